#pragma once
// The diagram mode of the plan pane: one scrolling column with each document's header and each
// statement's title, text, summary with step links, warnings, index suggestions and canvas, and a
// "More" hint at the right edge while the plans go on past it. Selection and zoom apply in place:
// a selection marks two canvases, a zoom resizes the canvases and their badges; only new
// documents rebuild the column. A long document's statements are shaped (laid out, their steps
// numbered, summarised) on the pool: its boxes say so until their diagrams come.

#include "OrvekUI/Plans/PlanSelection.h"
#include "SQLKit/Plans/PlanDocument.h"
#include "SQLKit/Plans/PlanShape.h"
#include "SQLKit/Plans/PlanSummary.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QToolButton;

namespace orvek {

class IndexSuggestionBadges;
class IndexSuggestionsSection;
class PlanDiagramCanvas;
class PlanView;

class PlanDiagramArea : public QWidget {
    Q_OBJECT
public:
    // One statement's box. Its contents are made when the box first comes near the viewport (the
    // first few at once); until then the box only holds the place, and its widgets are none.
    struct Section {
        qint64 document = 0;
        qint64 statement = 0;
        QWidget* box = nullptr;
        bool built = false;
        // The statement shaped when its place is held, kept for the canvas when the box is made;
        // none while `shaping`.
        std::shared_ptr<const PlanShape> shape;
        bool shaping = false;
        QSizeF diagramSize; // the laid-out diagram at 100 %, for the held place
        // The statement's own part of the summary, made once: only the suggestions' part follows
        // the advice.
        std::optional<std::vector<PlanSummaryPart>> statementParts;
        QLabel* title = nullptr;
        QLabel* text = nullptr;
        QLabel* summary = nullptr;
        IndexSuggestionsSection* index = nullptr;
        PlanDiagramCanvas* canvas = nullptr; // none without a plan
        IndexSuggestionBadges* badges = nullptr;
        QLabel* noPlan = nullptr;
        QList<QWidget*> prose; // text, summary, warnings, index suggestions: wrapped to the view
    };

    // Statements whose boxes are made with the column, whatever the viewport.
    static constexpr qsizetype builtAtOnce = 8;

    PlanDiagramArea(PlanView& pane, QWidget* parent = nullptr);

    // "Query 2: Query cost (relative to the batch): 37%"
    static QString statementTitle(qsizetype position, double costPercent);
    // The header of one document: its kind, its place among several, and its save button.
    static QWidget* documentHeader(const PlanView& pane, const PlanDocument& document, QWidget* parent);

    void rebuild();
    void selectionChanged(const std::optional<PlanSelection>& before);
    void setZoom(double zoom);
    void refreshAdvice();
    void roomyChanged();
    // Scrolls the selected operator's card into view, making its statement's box first.
    void revealSelection();
    // How far a statement's diagram stands below the top of its box: its title, text, summary,
    // warnings and index suggestions, as laid out now (estimated for a box not made yet).
    double aboveDiagram(qint64 document, qint64 statement) const;
    // The width the column's margins and a vertical scroll bar take from the area.
    int sideRoom() const;

    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* column() const { return m_column; }
    const std::vector<Section>& sections() const { return m_sections; }
    const Section* section(qint64 document, qint64 statement) const;
    QList<QWidget*> headers() const { return m_headers; }
    QToolButton* moreButton() const { return m_more; }
    QWidget* moreStrip() const { return m_strip; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void addStatement(const PlanDocument& document, qsizetype position, bool shapeLater);
    // Shapes a long document's statements on the pool, then gives each box its diagram.
    void shapeLater(const PlanDocument& document);
    struct Shaped {
        std::shared_ptr<const PlanShape> shape; // none without a plan
        std::vector<PlanSummaryPart> parts;
    };
    void shaped(qint64 document, std::vector<Shaped> statements);
    void build(Section& section);
    // Makes the boxes within a screen of the viewport.
    void buildNear();
    int heldHeight(const Section& section) const;
    void updateSummary(Section& section);
    void updateBadges(Section& section);
    void placeHint();
    bool roomy() const;
    // The width the prose of a box wraps at: 900 at most, and no wider than the view, so it reads
    // without scrolling sideways however wide the diagram below it is.
    int proseWidth() const;
    void fitProse(Section& section);

    PlanView& m_pane;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    std::vector<Section> m_sections;
    QList<QWidget*> m_headers;
    QWidget* m_strip = nullptr;
    QToolButton* m_more = nullptr;
    quint64 m_generation = 0; // of the column: shapes for an older one are dropped
};

} // namespace orvek
