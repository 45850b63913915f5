#pragma once
// One statement's execution plan drawn as operator cards joined by arrows that carry rows from each
// child to its parent. The canvas lays the tree out once per statement, draws at the zoom its
// host gives it, selects on click, pans on drag, Space-drag and arrow keys, turns Ctrl chords,
// Ctrl+wheel and pinches into zoom requests for the host, and copies the selected operator.

#include "OrvekUI/Commands/EditCommand.h"
#include "OrvekUI/Plans/PlanDiagramText.h"
#include "SQLKit/Plans/NodeExplanation.h"
#include "SQLKit/Plans/PlanDiagram.h"
#include "SQLKit/Plans/PlanShape.h"
#include "SQLKit/Plans/PlanStatement.h"
#include "SQLKit/Plans/PlanSteps.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPointer>
#include <QStaticText>
#include <QWidget>

#include <memory>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QClipboard;
class QScrollArea;

namespace orvek {

class PlanScroller;

class PlanDiagramCanvas : public QWidget, public EditCommandTarget {
    Q_OBJECT
public:
    struct ZoomCommand {
        enum class Kind { scale, zoomIn, zoomOut, fit };
        Kind kind = Kind::scale;
        double factor = 1;               // scale only
        std::optional<QPointF> anchor{}; // scale about this canvas point (Ctrl+wheel)
        bool operator==(const ZoomCommand&) const = default;
    };

    static constexpr double arrowStep = 40;
    // The index badge square of a card (diagram coordinates).
    static QRectF badgeRect(const QRectF& frame);
    // None for no magnification, else a scale by 1 + magnification.
    static std::optional<ZoomCommand> zoomCommand(double magnification);
    // A card line cut to its room after its last whole word, then "…": never inside a number.
    static QString wordElided(const QString& text, const QFontMetricsF& metrics, double room);
    // A rows line loses its share, then its estimate, before a count is cut.
    static QString fittedRows(const QString& text, const QFontMetricsF& metrics, double room);

    explicit PlanDiagramCanvas(QWidget* parent = nullptr);
    ~PlanDiagramCanvas() override;

    // Called on every refresh of the host. An equal statement costs one comparison: no layout.
    void setPlan(const PlanStatement& statement, std::optional<qint64> selected, double zoom,
                 const QHash<qint64, QString>& badges = {});
    // The same over a statement the host keeps, read in place and never copied, with its shape when
    // the host made it already: the same pointer is the same statement, so a refresh costs no
    // comparison of a large plan's operators.
    void setPlan(std::shared_ptr<const PlanStatement> statement, std::shared_ptr<const PlanShape> shaped,
                 std::optional<qint64> selected, double zoom, const QHash<qint64, QString>& badges = {});
    void setOnSelect(std::function<void(qint64)> onSelect) { m_onSelect = std::move(onSelect); }
    void setOnZoom(std::function<void(ZoomCommand)> onZoom) { m_onZoom = std::move(onZoom); }
    // Attached to the enclosing scroll area at once when there is one, else when shown in one.
    void setScroller(PlanScroller* scroller);

    // None without a statement or without operators.
    const PlanDiagram* diagram() const { return m_shape ? &m_shape->diagram : nullptr; }
    // The statement's steps, numbered when it was laid out.
    const std::optional<PlanSteps>& steps() const { return m_shape ? m_shape->steps : noSteps; }
    std::optional<qint64> selected() const { return m_selected; }
    double zoom() const { return m_zoom; }
    // How many times a statement was laid out; a refresh with an equal statement adds none.
    int layouts() const { return m_layouts; }
    QAction* copyAction() const { return m_copy; }

    std::optional<qint64> nodeID(QPointF viewPoint) const;
    void select(QPointF viewPoint);
    std::optional<QString> tooltip(QPointF viewPoint) const;
    // Writes the selected operator's text; false (clipboard untouched) without one.
    bool copySelection(QClipboard* clipboard) const;
    // Copy: the selected operator's text; the diagram has no other Edit command.
    bool performEdit(EditCommand command) override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Line {
        QStaticText text;
        QRectF rect; // diagram coordinates
        int font = 0;
        int colour = 0;
    };
    struct Card {
        std::vector<Line> lines;
        std::optional<QStaticText> step;
        double stepWidth = 0;
    };

    void layOut(std::shared_ptr<const PlanStatement> statement, std::shared_ptr<const PlanShape> shaped);
    const PlanNode* nodeOf(qint64 id) const { return m_shape ? m_shape->node(id) : nullptr; }
    Card cardFor(const PlanDiagram::Node& node, const PlanDiagramText::Box& box) const;
    // The card of an operator, made on first use.
    const Card* cardOf(const PlanDiagram::Node& node) const;
    std::array<QRectF, 3> edgeRects(const PlanDiagram::Edge& edge) const;
    std::optional<QString> badgeTip(QPointF diagramPoint) const;
    QRectF tooltipRect(QPointF viewPoint) const;
    QScrollArea* enclosingScrollArea() const;
    void panTo(QPointF origin);
    std::optional<ZoomCommand> zoomChord(const QKeyEvent* event) const;
    void pushCursor(Qt::CursorShape shape);
    void popCursor();
    // The arrow with its shaft through the given corners, drawn as `overlays` of it drawn over
    // each other would leave it.
    void drawArrow(QPainter& painter, const PlanDiagram::Edge& edge, const std::array<QPointF, 4>& shaft,
                   int overlays = 1) const;
    void drawCard(QPainter& painter, const PlanDiagram::Node& node) const;

    static inline const std::optional<PlanSteps> noSteps;
    std::shared_ptr<const PlanStatement> m_statement;
    std::shared_ptr<const PlanShape> m_shape; // of m_statement's tree
    // Made as cards are first drawn.
    mutable QHash<qint64, NodeExplanation> m_explanations;
    mutable QHash<qint64, Card> m_cards;
    std::optional<qint64> m_selected;
    double m_zoom = 1;
    QHash<qint64, QString> m_badgeTips;
    std::function<void(qint64)> m_onSelect;
    std::function<void(ZoomCommand)> m_onZoom;
    QPointer<PlanScroller> m_scroller;
    bool m_spaceHeld = false;
    std::optional<QPointF> m_panFrom; // global position of the last drag event
    std::vector<Qt::CursorShape> m_cursors;
    std::vector<QFont> m_fonts; // by the card fonts, sized for this screen when laid out
    QAction* m_copy = nullptr;
    int m_layouts = 0;
};

} // namespace orvek
