#pragma once
// The tree mode of the plan pane: each document's header, then a card per statement with its
// heading, text, warnings and index suggestions over an outline of its operators that folds per
// row. An outline is a flat list of its visible rows, walked with an explicit stack, drawn by one
// delegate; collapsing a row forgets the folds below it.

#include "SQLKit/Plans/PlanDocument.h"

#include <QFontMetrics>
#include <QListView>
#include <QScrollArea>
#include <QSet>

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

class PlanTreeView : public QScrollArea {
    Q_OBJECT
public:
    explicit PlanTreeView(PlanView& pane, QWidget* parent = nullptr);

    void rebuild();
    void selectionChanged();
    void refreshAdvice();
    void unfoldAll();
    // Scrolls the selected operator's row into view, making its card and unfolding its outline
    // where the row is hidden.
    void revealSelection();

    // The made cards' parts, in the order the cards were made: a card is made when it first comes
    // near the viewport (the first few at once).
    const std::vector<PlanOutline*>& outlines() const { return m_outlines; }
    PlanOutline* outline(qint64 document, qint64 statement) const;
    const std::vector<IndexSuggestionsSection*>& sections() const { return m_sections; }
    QList<QLabel*> headings() const { return m_headings; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Card {
        qint64 document = 0;
        qint64 statement = 0;
        QFrame* box = nullptr;
        bool built = false;
    };
    void build(Card& card);
    void buildNear();

    PlanView& m_pane;
    std::vector<Card> m_cards;
    std::vector<PlanOutline*> m_outlines;
    std::vector<IndexSuggestionsSection*> m_sections;
    QList<QLabel*> m_headings;
};

} // namespace orvek
