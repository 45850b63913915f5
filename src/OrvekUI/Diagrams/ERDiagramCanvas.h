#pragma once
// The drawing and pointer surface of an ER diagram: one box per table, one routed line per
// relationship. It is the viewport of its ERDiagramController, which scrolls and magnifies it; all
// geometry here is in canvas points. It never changes the host's model: selecting, hovering,
// expanding and moving are reported, and the host answers with a new state.

#include "OrvekUI/Diagrams/ERDiagramState.h"

#include <QBrush>
#include <QByteArray>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPen>
#include <QPixmap>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace orvek {

class ERDiagramController;

class ERDiagramCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr double maxExportPixels = 64'000'000;
    static constexpr double maxExportSide = 32'000;

    explicit ERDiagramCanvas(ERDiagramController* controller);

    // The pixel size of an export of `content` points at `scale`: large diagrams are scaled down to
    // at most 64 million pixels and 32,000 pixels a side rather than refused; none below a pixel.
    static std::optional<QSize> exportSize(ERSize content, double scale);
    // The width a column row gives its type, right-aligned, out of `row` (the row less its icon and
    // padding) beside a name `nameWidth` wide; a type wider than that is elided from the left.
    static double typeColumnWidth(double row, double nameWidth, double typeWidth);

    // The one way a diagram gets in. A state equal to the held one costs one comparison.
    void apply(const ERDiagramState& state);
    const std::optional<ERDiagramState>& state() const { return m_state; }
    const ERMetrics& metrics() const { return m_metrics; }
    // The canvas's size in points: the content, at least the visible area at the last geometry change.
    QSizeF canvasSize() const { return m_size; }
    const std::map<QString, std::vector<ERPoint>>& routes() const { return m_routes; }
    // How many times every route was computed afresh.
    int routeRebuilds() const { return m_routeRebuilds; }

    std::optional<QString> tableID(QPointF point) const;
    bool isExpander(QPointF point, const QString& table) const;
    std::optional<QString> relationshipID(QPointF point) const;

    // The whole diagram as PNG at `scale` pixels per point (less for very large diagrams), in the
    // light palette, without hover, selection or tints; none when there is nothing to draw.
    std::optional<QByteArray> pngData(double scale);

    // Pointer input in canvas points, from the controller (which owns the viewport's events);
    // `window` is the pointer in window pixels, for panning.
    void pressed(QPointF point, QPointF window, int clickCount);
    void dragged(QPointF point, QPointF window, QPointF viewportPoint);
    void released();
    void moved(QPointF point);
    void left();
    void contextMenu(QPointF point, QPoint global);
    // Draws the part of the canvas inside `dirty` (canvas points).
    void paint(QPainter& painter, const QRectF& dirty, const QPalette& palette) const;
    // Draws the viewport's `exposed` pixels on an untransformed `painter`: the canvas magnified by
    // `zoom`, its point `origin` at the viewport's top left. The same pixels as `paint`; a large
    // view is drawn in bands on several threads when that can't change them.
    void paintView(QPainter& painter, const QRect& exposed, double zoom, QPointF origin,
                   const QPalette& palette) const;
    // The most bands a view is drawn in at once; 1 draws it unbanded on the calling thread.
    void setPaintBands(int bands);
    int paintBands() const { return m_bands; }
    // How many bands the last view paint was drawn in (1: unbanded).
    int lastPaintBands() const { return m_lastBands; }

Q_SIGNALS:
    // A table dragged to a new top left corner, on release.
    void tableMoved(const QString& table, orvek::ERPoint point);
    // The relationship under the pointer changed; none when it left every line.
    void hoverChanged(const std::optional<QString>& relationship);
    // A click on a table, or none on empty space.
    void selectionRequested(const std::optional<QString>& table);
    void tableDoubleClicked(const QString& table);
    void expandToggled(const QString& table);
    // A context menu asked for over a table, at `global` screen pixels; the host pops up its own.
    void tableMenuRequested(const QString& table, QPoint global);

private:
    struct Drag {
        QString id;
        QPointF grab;
        ERRect frame;
    };
    // A text shaped once: its glyphs, placed from the top left of its box. A text the plain
    // drawing would reshape (line breaks, tabs) keeps its font and box and is drawn as before.
    struct PlacedText {
        enum class Ink { label, secondary, link };
        Ink ink = Ink::label;
        QPointF at;
        QList<QGlyphRun> glyphs;
        QString plain;
        QFont font;
        QRectF box;
        int flags = 0;
    };
    // A box's texts, elided and shaped for its width and fonts; kept across paints because shaping
    // is most of a large diagram's drawing.
    struct TableText {
        double width = 0;
        bool expanded = false;
        int dpi = 0;
        QString font;
        std::vector<PlacedText> texts;
        // Where the shaped glyphs can put ink, from the box's top left; none when a text is drawn
        // plainly, as a plain text may run past its box.
        std::optional<QRectF> ink;
    };
    const TableText& tableText(const ERTable& table, const ERRect& box, const ERRows& rows,
                               const QPaintDevice* device, const QString& fontKey) const;

    // What every box and line of one paint shares: its colours, the font's key and the column marks
    // at the paint's scale. Worked out once a paint rather than once a box or line, as a fit view of
    // hundreds of tables otherwise spends a good part of its paint asking for the same values.
    struct Look {
        QColor accent, headerTint, rowTint;
        // Pens and brushes are made once so that each draw hands the engine the same one: it
        // sets itself up again only for a pen or brush it has not just used.
        QBrush base, button;
        QPen outline, selectedOutline, line, emphasisedLine;
        QPen inks[3];
        QColor keyHue, referenceHue;
        QString fontKey;
        double ratio = 1;
        // The marks are made on first use: a diagram with no keys never draws one.
        mutable std::optional<QPixmap> keyMark, referenceMark;
        const QPixmap& mark(bool key) const;
        // The marks' images, for bands drawn off the GUI thread, where pixmaps can't be used.
        std::optional<QImage> keyImage, referenceImage;
    };
    Look look(const QPainter& painter, const QPalette& palette) const;

    // A box a view paint draws, with what its bands and its texts need, worked out beforehand on
    // the GUI thread.
    struct DrawnBox {
        const ERTable* table = nullptr;
        ERRect frame;
        ERRows rows;
        const TableText* text = nullptr;
    };
    struct DrawnLine {
        const ERRelationship* relationship = nullptr;
        const std::vector<ERPoint>* points = nullptr;
        QRectF reach; // canvas points, as culled
    };
    bool paintInBands(QPainter& painter, const QRect& exposed, double zoom, QPointF origin,
                      const QPalette& palette) const;

    void rebuildRoutes();
    void drawTable(QPainter& painter, const ERTable& table, const ERRect& frame, const Look& look) const;
    void drawBox(QPainter& painter, const ERTable& table, const ERRect& frame, const ERRows& rows,
                 const Look& look) const;
    // Without `fonts`, glyphs are drawn in the fonts they were shaped in, which only the GUI
    // thread may draw with.
    class ThreadFonts;
    static void drawTexts(QPainter& painter, const TableText& text, const ERRect& frame, const Look& look,
                          ThreadFonts* fonts = nullptr);
    void pushCursor(Qt::CursorShape shape);
    void popCursor();

    QPointer<ERDiagramController> m_controller;
    std::optional<ERDiagramState> m_state;
    ERMetrics m_metrics;
    std::map<QString, std::vector<ERPoint>> m_routes; // by relationship id, in id order
    QSizeF m_size;
    std::optional<Drag> m_drag;
    std::optional<QPointF> m_panFrom;
    std::vector<Qt::CursorShape> m_cursors;
    int m_routeRebuilds = 0;
    // By table id; emptied when the model changes.
    mutable QHash<QString, TableText> m_texts;
    int m_bands = 1;
    mutable int m_lastBands = 0;
    // The band workers; the GUI thread draws one band itself.
    mutable QThreadPool m_pool;
    // Held while a band worker makes its fonts: see ThreadFonts.
    mutable std::mutex m_fontMaking;
};

} // namespace orvek
