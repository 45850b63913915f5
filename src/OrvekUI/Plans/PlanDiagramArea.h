#pragma once
// The diagram mode of the plan pane: one scrolling column with each document's header and each
// statement's title, text, summary with step links, warnings, index suggestions and canvas, and a
// "More" hint at the right edge while the plans go on past it. Selection and zoom apply in place:
// a selection marks two canvases, a zoom resizes the canvases and their badges; only new
// documents rebuild the column. A long document's statements are shaped (laid out, their steps
// numbered, summarised) on the pool: its boxes say so until their diagrams come.
//
// The column is a virtual list: a plan file may hold hundreds of thousands of statements, and a
// widget for each (even an empty one holding its place) makes every paint and layout walk them
// all, while their heights together pass the largest size a widget may have. So the scroll area
// holds no content widget; the column places the boxes near the view on its viewport itself, and
// every other statement is only a row of known (measured when last made) or estimated height.

#include "OrvekUI/Plans/PlanSelection.h"
#include "OrvekUI/Plans/PlanStagedColumn.h"
#include "SQLKit/Plans/PlanDocument.h"
#include "SQLKit/Plans/PlanShape.h"
#include "SQLKit/Plans/PlanSummary.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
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
    // One statement's box. It is made when it comes near the viewport (the first few at once) and
    // put away again when it is far from it in a long plan; meanwhile it is a row of the column,
    // and its widgets are none. A plan of hundreds of thousands of statements holds a section for
    // each, made in one turn: what only a made box needs is held apart, and the rest is kept small
    // (a fresh page of memory costs the main thread a fault on first touch).
    struct Section {
        // The made box's parts; the warnings are its labels named "warning".
        struct Parts {
            QLabel* title = nullptr;
            QLabel* text = nullptr;
            QLabel* summary = nullptr;
            IndexSuggestionsSection* index = nullptr;
            PlanDiagramCanvas* canvas = nullptr; // none without a plan
            IndexSuggestionBadges* badges = nullptr;
            QLabel* noPlan = nullptr;
        };

        QWidget* box = nullptr; // none while not made
        // The box's parts while it is made.
        std::unique_ptr<Parts> parts;
        // The statement shaped when its place is held, kept for the canvas when the box is made;
        // none while `shaping`. A long document keeps only its large statements' shapes while
        // their boxes are not made (a small one is shaped again at once when made): a plan of
        // hundreds of thousands of statements would hold a shape for each. With it, the
        // statement's own part of the summary, made once: only the suggestions' part follows the
        // advice. Both none until made; held in one block, as most rows hold neither.
        struct Kept {
            std::shared_ptr<const PlanShape> shape;
            std::shared_ptr<const std::vector<PlanSummaryPart>> statementParts;
        };
        std::unique_ptr<Kept> kept;
        QSizeF diagramSize; // the laid-out diagram at 100 %
        qint32 document = 0;
        qint32 statement = 0;
        qint32 row = 0; // in the column
        // The height of the box above its diagram when it was last made: its row's height while
        // it is put away; none when never made.
        qint32 measuredAbove = -1;
        bool built = false;
        bool shaping = false;

        QLabel* title() const { return parts ? parts->title : nullptr; }
        QLabel* text() const { return parts ? parts->text : nullptr; }
        QLabel* summary() const { return parts ? parts->summary : nullptr; }
        IndexSuggestionsSection* index() const { return parts ? parts->index : nullptr; }
        PlanDiagramCanvas* canvas() const { return parts ? parts->canvas : nullptr; }
        IndexSuggestionBadges* badges() const { return parts ? parts->badges : nullptr; }
        QLabel* noPlan() const { return parts ? parts->noPlan : nullptr; }
        const std::shared_ptr<const PlanShape>& shape() const { return kept ? kept->shape : noShape; }
        const std::shared_ptr<const std::vector<PlanSummaryPart>>& statementParts() const {
            return kept ? kept->statementParts : noParts;
        }
        void setShape(std::shared_ptr<const PlanShape> shape) { keep().shape = std::move(shape); }
        void setStatementParts(std::shared_ptr<const std::vector<PlanSummaryPart>> parts) {
            keep().statementParts = std::move(parts);
        }
        // Lets go of the shape and the summary part.
        void forgetShape() { kept.reset(); }

    private:
        Kept& keep() {
            if (!kept) kept = std::make_unique<Kept>();
            return *kept;
        }
        static inline const std::shared_ptr<const PlanShape> noShape;
        static inline const std::shared_ptr<const std::vector<PlanSummaryPart>> noParts;
    };

    // Statements whose boxes are made with the column, whatever the viewport.
    static constexpr qsizetype builtAtOnce = 8;
    // Boxes kept made however far from the view: a plan of fewer statements never loses any.
    static constexpr qsizetype keptMade = PlanStagedColumn::keptMade;
    // The column's margins around the boxes and its spacing between them.
    static constexpr int margin = 12;
    static constexpr int spacing = 18;
    // A statement of at most this many operators is shaped when its box is made, not kept shaped.
    static constexpr qsizetype lightShape = 64;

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
    // What Fit reads, a diagram's size at 100 % and the height above it: one pair for each
    // statement whose box is or was made (its own heights), and one for each document's other
    // statements, which share the estimated height above their diagrams: the widest and the
    // tallest of their diagrams, kept from where they were laid out, so a Fit over hundreds of
    // thousands of statements does not walk them. Statements still being shaped are left out.
    void fitExtents(std::vector<QSizeF>& sizes, std::vector<double>& above);
    // Whether a long document's statements are being shaped on the pool.
    bool shapingAny() const { return m_shapingDocuments > 0; }
    // Fit again once the shapes being made come (a Fit asked while they were being made).
    void fitWhenShaped(bool fit) { m_fitWhenShaped = fit; }

    // The scroll area has no content widget: the boxes and headers are children of its viewport,
    // which is the column.
    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* column() const { return m_column; }
    // The boxes made now.
    qsizetype madeCount() const;
    // Where a statement's box starts in the column's content (its scroll coordinates); -1 for an
    // unknown one.
    qint64 statementTop(qint64 document, qint64 statement);
    // The column's whole content height, every row at its known or estimated height.
    qint64 contentHeight();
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
        std::shared_ptr<const PlanShape> shape;                    // none without a plan, or for a light one
        std::shared_ptr<const std::vector<PlanSummaryPart>> parts; // with the shape
        QSizeF size;                                               // the laid-out diagram at 100 %
    };
    void shaped(qint64 document, std::vector<Shaped> statements);
    void build(Section& section);
    // Shapes a small statement put away shaped no longer, for its box.
    void shapeNow(Section& section);
    // Puts a made box away, keeping its measured height for its row.
    void unbuild(Section& section);
    // Makes the boxes within a screen of the viewport, puts far ones away in a long plan, and
    // places what is made on the viewport.
    void buildNear();
    // Measures the made rows, sums the rows' heights and sets the scroll ranges, keeping the row
    // at the top of the view where it is.
    void measure();
    // Moves the made boxes and the headers to where the scroll bars say.
    void place();
    // Another measure and placing, in a later turn (after a box's contents changed their sizes).
    void arrangeLater();
    Section* sectionAt(qint64 document, qint64 statement);
    const std::optional<PlanSelection>& paneSelection() const;
    // The height of a statement whose box is not made, with the font the column measures in.
    int heldRowHeight(const Section& section, const PlanStagedColumn::Font& font) const;
    int heldHeight(const Section& section) const;
    int heldHeight(const Section& section, int lineSpacing) const;
    void updateSummary(Section& section);
    void updateBadges(Section& section);
    void placeHint();
    bool roomy() const;
    // The width the prose of a box wraps at: 900 at most, and no wider than the view, so it reads
    // without scrolling sideways however wide the diagram below it is.
    int proseWidth() const;
    // The box's text, summary, warnings and index suggestions: wrapped to the view.
    static QList<QWidget*> prose(const Section& section);
    void fitProse(Section& section);

    PlanView& m_pane;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    std::vector<Section> m_sections;
    std::vector<PlanStagedColumn::Row> m_rows;             // the headers and the sections
    std::vector<size_t> m_headerRows;                      // per header, its row
    std::vector<size_t> m_made;                            // the sections whose boxes are made, in m_sections
    std::vector<std::pair<qint64, size_t>> m_firstSection; // document id, its first section
    QList<QWidget*> m_headers;
    QWidget* m_strip = nullptr;
    QToolButton* m_more = nullptr;
    quint64 m_generation = 0; // of the column: shapes for an older one are dropped
    // Per document (as m_firstSection), the widest and the tallest diagram of its statements
    // never made; none until worked out again (after the widest or the tallest of them was made,
    // or the shapes came).
    std::vector<std::optional<QSizeF>> m_heldExtent;
    std::vector<size_t> m_everMade; // the sections whose boxes were made, in m_sections
    int m_shapingDocuments = 0;
    bool m_fitWhenShaped = false;

    friend class PlanStagedItems<PlanDiagramArea, Section>;
    PlanStagedItems<PlanDiagramArea, Section> m_columnRows{*this,     m_sections,   m_rows,
                                                           m_headers, m_headerRows, m_made};
    std::optional<PlanStagedColumn> m_staged; // made with the scroll area
};

} // namespace orvek
