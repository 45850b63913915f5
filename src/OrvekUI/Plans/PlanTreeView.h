#pragma once
// The tree mode of the plan pane: each document's header, then a card per statement with its
// heading, text, warnings and index suggestions over an outline of its operators that folds per
// row; only the cards near the view are made. An outline is a flat list of its visible rows, walked with an
// explicit stack, drawn by one delegate; collapsing a row forgets the folds below it.

#include "OrvekUI/Plans/PlanSelection.h"
#include "OrvekUI/Plans/PlanStagedColumn.h"
#include "SQLKit/Plans/PlanDocument.h"

#include <QFontMetrics>
#include <QListView>
#include <QScrollArea>
#include <QSet>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QFrame;
class QLabel;

namespace orvek {

class IndexSuggestionsSection;
class PlanView;

class PlanOutline : public QListView {
    Q_OBJECT
public:
    struct Row {
        const PlanNode* node = nullptr;
        int depth = 0;
    };
    static constexpr int indent = 16;

    PlanOutline(PlanView& pane, qint64 document, qint64 statement, const PlanNode& root,
                QWidget* parent = nullptr);

    // The visible rows of a tree under the folded node ids: a folded row hides all below it.
    static std::vector<Row> visibleRows(const PlanNode& root, const QSet<qint64>& folded);

    const std::vector<Row>& rows() const;
    bool isFolded(qint64 node) const { return m_folded.contains(node); }
    void toggle(qint64 node);
    void unfoldAll();
    qint64 document() const { return m_document; }
    qint64 statement() const { return m_statement; }
    // The tooltip of the mark under a point of a row drawn in `rect`, and the mark's area: "Parallel"
    // on the parallel mark, the warnings on the warning mark, `rowsTip` on the row count; none
    // elsewhere.
    static std::optional<std::pair<QString, QRect>> markTip(const Row& row, const QRect& rect,
                                                            const QFontMetrics& metrics, QPoint point,
                                                            const QString& rowsTip);
    // The chevron's area of a visible row, in viewport coordinates.
    QRect chevronRect(int row) const;
    // The visible row of an operator, or -1.
    int rowOf(qint64 node) const;
    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    class Model;
    void relist();

    PlanView& m_pane;
    const qint64 m_document;
    const qint64 m_statement;
    const PlanNode& m_root;
    QSet<qint64> m_folded;
    Model* m_model = nullptr;
};

// The tree's column is a virtual list, as the diagram's is: a plan file may hold hundreds of
// thousands of statements, and a card for each makes every paint and layout walk them all while
// their heights together pass the largest size a widget may have. So the scroll area holds no
// content widget; the cards near the view are made and placed on its viewport, and every other
// statement is only a row of known (measured when last made) or estimated height.
class PlanTreeView : public QScrollArea {
    Q_OBJECT
public:
    // The column's margins around the cards and its spacing between them.
    static constexpr int margin = 10;
    static constexpr int spacing = 14;

    explicit PlanTreeView(PlanView& pane, QWidget* parent = nullptr);

    void rebuild();
    void selectionChanged();
    void refreshAdvice();
    void unfoldAll();
    // Scrolls the selected operator's row into view, making its card and unfolding its outline
    // where the row is hidden.
    void revealSelection();

    // The made cards' parts, in the order the cards were made: a card is made when it comes near
    // the viewport (the first few at once) and put away again when it is far from it in a long
    // plan.
    const std::vector<PlanOutline*>& outlines() const { return m_outlines; }
    PlanOutline* outline(qint64 document, qint64 statement) const;
    const std::vector<IndexSuggestionsSection*>& sections() const { return m_sections; }
    QList<QLabel*> headings() const { return m_headings; }
    // The cards made now.
    qsizetype madeCount() const { return qsizetype(m_made.size()); }
    // Where a statement's card starts in the column's content (its scroll coordinates); -1 for an
    // unknown one.
    qint64 statementTop(qint64 document, qint64 statement);
    // The column's whole content height, every row at its known or estimated height.
    qint64 contentHeight();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A plan of hundreds of thousands of statements holds a card for each, made in one turn: what
    // only a made card needs is held apart, and the rest is kept small.
    struct Card {
        struct Parts {
            QLabel* heading = nullptr;
            PlanOutline* outline = nullptr;
            IndexSuggestionsSection* section = nullptr;
        };
        QFrame* box = nullptr;        // none while not made
        std::unique_ptr<Parts> parts; // while made
        qint32 document = 0;
        qint32 statement = 0;
        qint32 row = 0;       // in the column
        qint32 operators = 0; // the outline's rows, unfolded
        qint32 measured = -1; // the card's height when it was last made; none when never made
        bool built = false;
    };
    void build(Card& card);
    void unbuild(Card& card);
    // Counts a long document's operators on the pool, then gives its held cards their heights.
    void countLater(const PlanDocument& document);
    void counted(qint64 document, const std::vector<int>& counts);
    // Makes the cards within a screen of the viewport, puts far ones away in a long plan, and
    // places what is made on the viewport.
    void buildNear();
    // Measures the made rows, sums the rows' heights and sets the scroll ranges, keeping the row
    // at the top of the view where it is.
    void measure();
    void place();
    void arrangeLater();
    const std::optional<PlanSelection>& paneSelection() const;
    // The height of a card not made, with the font the column measures in.
    int heldRowHeight(const Card& card, const PlanStagedColumn::Font& font) const;
    Card* cardAt(qint64 document, qint64 statement);

    PlanView& m_pane;
    std::vector<Card> m_cards;
    std::vector<PlanStagedColumn::Row> m_rows;          // the headers and the cards
    std::vector<size_t> m_headerRows;                   // per header, its row
    std::vector<std::pair<qint64, size_t>> m_firstCard; // document id, its first card
    std::vector<size_t> m_made;                         // the made cards, in m_cards
    quint64 m_generation = 0;                           // of the column: counts for an older one are dropped
    QList<QWidget*> m_headers;
    std::vector<PlanOutline*> m_outlines;
    std::vector<IndexSuggestionsSection*> m_sections;
    QList<QLabel*> m_headings;

    friend class PlanStagedItems<PlanTreeView, Card>;
    PlanStagedItems<PlanTreeView, Card> m_columnRows{*this, m_cards, m_rows, m_headers, m_headerRows, m_made};
    PlanStagedColumn m_staged{m_columnRows, *this, *this, margin, spacing};
};

} // namespace orvek
