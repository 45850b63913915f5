#pragma once
// The staged making of a plan pane's column (the diagram's statement boxes, the tree's cards): the
// rows' heights and tops, the scroll ranges, and which rows are made when. What is in sight is made
// in the turn that shows it, the screens around it a few rows a turn after it, and a long column
// puts away the rows far from the view. The view owns the rows and their widgets and says what
// each row is through `Rows`.

#include <QList>
#include <QWidget>
#include <QtGlobal>

#include <algorithm>
#include <vector>

class QAbstractScrollArea;

namespace orvek {

class PlanStagedColumn {
public:
    // The font's measures a held row's height is worked out from, read once where every row is
    // measured: reading them from the font costs a lookup each time, and a long column has
    // hundreds of thousands of rows.
    struct Font {
        int lineSpacing = 0;
        int height = 0;
    };
    // A row of the column: a document's header or an item (a statement's box or card). A long
    // column holds hundreds of thousands, made in one turn: kept small.
    struct Row {
        qint32 header = -1; // in the view's headers
        qint32 item = -1;   // in the view's items
    };
    // What the column's view tells about its rows. A row is a header or an item (a statement's
    // box or card); items are named by the view's own index of them.
    class Rows {
    public:
        virtual size_t rowCount() const = 0;
        // A row's height: a made item's from its box at `width`, another's as held.
        virtual int rowHeight(size_t row, int width, const Font& font) const = 0;
        virtual const QList<QWidget*>& headers() const = 0;
        virtual size_t headerRow(qsizetype header) const = 0;
        // The made items, in the order they were made.
        virtual const std::vector<size_t>& made() const = 0;
        virtual size_t rowOf(size_t item) const = 0;
        virtual QWidget* boxOf(size_t item) const = 0;
        // An item's row whose box is not made.
        virtual bool unmadeAt(size_t row) const = 0;
        virtual void make(size_t row) = 0;
        // A made item kept however far from the view: the selection's.
        virtual bool keptAnyway(size_t item) const = 0;
        virtual void putAway(size_t item) = 0;

    protected:
        ~Rows() = default;
    };

    // Boxes kept made however far from the view: a column of fewer rows never loses any.
    static constexpr qsizetype keptMade = 64;

    // `area` scrolls the column, whose rows are children of its viewport; `owner` gives the font
    // and holds the later turns' work.
    PlanStagedColumn(Rows& rows, QAbstractScrollArea& area, QWidget& owner, int margin, int spacing);

    // Makes the rows near the view, puts far ones away in a long column, and places what is made
    // on the viewport.
    void buildNear();
    // Another measure and placing, in a later turn (after a box's contents changed their sizes).
    void arrangeLater();
    // Measures the made rows, sums the rows' heights and sets the scroll ranges, keeping the row
    // at the top of the view where it is.
    void measure();
    // Moves the made boxes and the headers to where the scroll bars say.
    void place();
    // Scrolls as a scroll area brings a point of its content into view, with the margins around it.
    void scrollToContent(int x, int y, int xMargin, int yMargin);
    // A new column: everything measured again.
    void reset();
    // Every row measured again at the next measure, not only the made ones.
    void invalidateHeights() { m_heightsValid = false; }

    // Per row as last measured; the tops have one more entry, the content's end.
    const std::vector<int>& heights() const { return m_heights; }
    std::vector<int>& heights() { return m_heights; }
    const std::vector<qint64>& tops() const { return m_tops; }
    // The tops, measured first where they are not known for the rows now.
    const std::vector<qint64>& measuredTops();
    int contentWidth() const { return m_contentWidth; }

private:
    Rows& m_rows;
    QAbstractScrollArea& m_area;
    QWidget& m_owner;
    const int m_margin;
    const int m_spacing;
    std::vector<int> m_heights;
    std::vector<qint64> m_tops;
    bool m_heightsValid = false; // false: every row is measured again, not only the made ones
    bool m_measured = false;
    bool m_arranging = false;
    bool m_arrangeQueued = false;
    int m_contentWidth = 0;
};

// The rows of a view whose items each hold their `row`, `box`, `built`, `document` and
// `statement`, read from the view's own lists. The view (a friend) makes and puts away an item's
// box (`build`, `unbuild`), gives the height of an item whose box is not made (`heldRowHeight`),
// and tells the pane's selection (`paneSelection`), whose item stays made.
template <typename Owner, typename Item>
class PlanStagedItems final : public PlanStagedColumn::Rows {
public:
    PlanStagedItems(Owner& owner, std::vector<Item>& items, const std::vector<PlanStagedColumn::Row>& rows,
                    const QList<QWidget*>& headers, const std::vector<size_t>& headerRows,
                    const std::vector<size_t>& made)
        : m_owner(owner)
        , m_items(items)
        , m_rowList(rows)
        , m_headers(headers)
        , m_headerRows(headerRows)
        , m_made(made) {}

    size_t rowCount() const override { return m_rowList.size(); }
    int rowHeight(size_t row, int width, const PlanStagedColumn::Font& font) const override {
        const PlanStagedColumn::Row& r = m_rowList[row];
        if (r.header >= 0) return m_headers[r.header]->sizeHint().height();
        const Item& item = m_items[size_t(r.item)];
        if (!item.built) return m_owner.heldRowHeight(item, font);
        QWidget* box = item.box;
        const int h = box->hasHeightForWidth() ? box->heightForWidth(width) : box->sizeHint().height();
        return std::max(h, box->minimumSizeHint().height());
    }
    const QList<QWidget*>& headers() const override { return m_headers; }
    size_t headerRow(qsizetype header) const override { return m_headerRows[size_t(header)]; }
    const std::vector<size_t>& made() const override { return m_made; }
    size_t rowOf(size_t item) const override { return size_t(m_items[item].row); }
    QWidget* boxOf(size_t item) const override { return m_items[item].box; }
    bool unmadeAt(size_t row) const override {
        const PlanStagedColumn::Row& r = m_rowList[row];
        return r.item >= 0 && !m_items[size_t(r.item)].built;
    }
    void make(size_t row) override { m_owner.build(m_items[size_t(m_rowList[row].item)]); }
    bool keptAnyway(size_t item) const override {
        const Item& i = m_items[item];
        const auto& sel = m_owner.paneSelection();
        return sel && sel->document == i.document && sel->statement == i.statement;
    }
    void putAway(size_t item) override { m_owner.unbuild(m_items[item]); }

private:
    Owner& m_owner;
    std::vector<Item>& m_items;
    const std::vector<PlanStagedColumn::Row>& m_rowList;
    const QList<QWidget*>& m_headers;
    const std::vector<size_t>& m_headerRows;
    const std::vector<size_t>& m_made;
};

} // namespace orvek
