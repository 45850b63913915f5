// Diagram drawing speed, offscreen. Two 2,000-operator plans (a bushy tree of joins and a chain of
// compute scalars) set into a 1280×800 plan view and painted: update and first paint (goal < 100 ms),
// then zoom steps about 0.2, 1 and 3, each repainted (goal: median < 16 ms). A 500-table ER
// diagram painted at fit (goal: median < 30 ms) and dragged a box at a time (goal: median step < 16 ms);
// hovering its lines must copy no model. The last line is "plan zoom step ms: X", the slowest of
// the zoom medians. With ORVEK_GRAB_DIR set the plan views are also saved as pictures after the
// first paint and at each zoom, to compare across changes to the drawing.
#include "OrvekUI/Diagrams/ERDiagramController.h"
#include "OrvekUI/Plans/PlanDiagramCanvas.h"
#include "throwaway_home.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

PlanNode scan(qint64& id) {
    PlanNode node(id++, u"Clustered Index Scan"_s, u"Clustered Index Scan"_s);
    node.object = u"[Shop].[dbo].[OrderLines].[PK_OrderLines] [l%1]"_s.arg(id);
    node.estimatedRows = 1000 + double(id % 97);
    node.operatorCostPercent = 0.05;
    return node;
}

// A balanced tree of hash joins over scans: `count` operators in all.
PlanNode bushy(qint64& id, int count) {
    if (count <= 1) return scan(id);
    PlanNode join(id++, u"Hash Match"_s, u"Inner Join"_s);
    join.estimatedRows = 5000;
    join.operatorCostPercent = 0.05;
    const int left = (count - 1) / 2, right = count - 1 - left;
    if (left > 0) join.children.push_back(bushy(id, left));
    join.children.push_back(bushy(id, right));
    return join;
}

PlanNode chain(int count) {
    qint64 id = count; // built from the leaf up, so no recursion 2,000 deep
    PlanNode node = scan(id);
    for (int i = count - 1; i >= 1; --i) {
        PlanNode parent(i, u"Compute Scalar"_s, u"Compute Scalar"_s);
        parent.estimatedRows = 1000;
        parent.operatorCostPercent = 0.05;
        parent.children.push_back(std::move(node));
        node = std::move(parent);
    }
    return node;
}

PlanStatement statement(PlanNode root) {
    PlanStatement s(u"SELECT * FROM dbo.OrderLines"_s, u"SELECT"_s, 120.5);
    s.nodes = std::move(root);
    return s;
}

struct PlanFigures {
    double firstPaint = 0;
    double zoom[3] = {};
};

// Taken outside the timed spans.
void grabTo(QWidget* view, const char* name, const QString& what) {
    const QString dir = qEnvironmentVariable("ORVEK_GRAB_DIR");
    if (dir.isEmpty()) return;
    view->grab().save(dir + QStringLiteral("/plan-canvas-%1-%2.png").arg(QLatin1StringView(name), what));
}

PlanFigures benchPlan(const char* name, const PlanStatement& plan) {
    PlanFigures f;
    QScrollArea area;
    auto* canvas = new PlanDiagramCanvas;
    area.setWidget(canvas);
    area.resize(1280, 800);
    area.show();
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    canvas->setPlan(plan, std::nullopt, 1);
    area.viewport()->repaint();
    f.firstPaint = ms(t);
    grabTo(area.viewport(), name, QStringLiteral("first"));

    const double zooms[] = {0.2, 1, 3};
    for (int z = 0; z < 3; ++z) {
        std::vector<double> steps;
        for (int i = 0; i < 15; ++i) {
            const double zoom = i % 2 ? zooms[z] * 1.25 : zooms[z];
            t.restart();
            canvas->setPlan(plan, std::nullopt, std::min(zoom, 3.0));
            area.viewport()->repaint();
            steps.push_back(ms(t));
        }
        f.zoom[z] = median(steps);
        if (!qEnvironmentVariableIsEmpty("ORVEK_GRAB_DIR")) {
            grabTo(area.viewport(), name, QString::number(zooms[z]));
            // Somewhere in the middle too: cards cut by the viewport's edges.
            area.horizontalScrollBar()->setValue(area.horizontalScrollBar()->maximum() / 2 + 37);
            area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum() / 2 + 11);
            grabTo(area.viewport(), name, QString::number(zooms[z]) + QStringLiteral("-middle"));
            area.horizontalScrollBar()->setValue(0);
            area.verticalScrollBar()->setValue(0);
        }
    }
    std::printf("%s plan (%lld operators, %d layout): update and first paint %.1f ms (goal < 100); zoom step "
                "median at 0.2 %.2f ms, at 1 %.2f ms, at 3 %.2f ms (goal < 16)\n",
                name, qint64(canvas->diagram() ? canvas->diagram()->nodes.size() : 0), canvas->layouts(),
                f.firstPaint, f.zoom[0], f.zoom[1], f.zoom[2]);
    return f;
}

ERModel erModel(int tables) {
    std::vector<TableDetail> details;
    for (int i = 0; i < tables; ++i) {
        TableDetail t;
        t.schema = i % 5 ? u"dbo"_s : u"sales"_s;
        t.name = u"Table%1"_s.arg(i, 3, 10, QChar(u'0'));
        ColumnDetail idColumn;
        idColumn.name = u"Id"_s;
        idColumn.type = u"int"_s;
        t.columns.push_back(idColumn);
        t.primaryKey = KeyDetail{};
        t.primaryKey->columns = {KeyColumn{u"Id"_s, false}};
        for (int c = 0; c < 2 + i % 14; ++c) {
            ColumnDetail column;
            column.name = u"Column%1"_s.arg(c);
            column.type = c % 3 ? u"nvarchar(100)"_s : u"decimal(18,2)"_s;
            column.isNullable = c % 2;
            t.columns.push_back(column);
        }
        // Up to two foreign keys to earlier tables.
        for (int k = 1; k <= 2 && i - k * 7 >= 0; ++k) {
            const int parent = i - k * 7 - i % 3;
            if (parent < 0) continue;
            ColumnDetail fkColumn;
            fkColumn.name = u"Ref%1Id"_s.arg(k);
            fkColumn.type = u"int"_s;
            t.columns.push_back(fkColumn);
            ForeignKeyDetail fk;
            fk.name = u"FK_%1_%2"_s.arg(t.name).arg(k);
            fk.columns = {fkColumn.name};
            fk.refSchema = parent % 5 ? u"dbo"_s : u"sales"_s;
            fk.refTable = u"Table%1"_s.arg(parent, 3, 10, QChar(u'0'));
            fk.refColumns = {u"Id"_s};
            t.foreignKeys.push_back(fk);
        }
        details.push_back(std::move(t));
    }
    return ERModel(details);
}

} // namespace

int main(int argc, char** argv) {
    // First, before anything reads them: the program never sees the user's own folders.
    const orvek::bench::ThrowawayHome ownHome;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    qint64 id = 1;
    const PlanFigures bushyFigures = benchPlan("bushy", statement(bushy(id, 2000)));
    const PlanFigures chainFigures = benchPlan("chain", statement(chain(2000)));

    ERDiagramController er;
    er.resize(1280, 800);
    er.show();
    QCoreApplication::processEvents();
    ERDiagramState state;
    state.model = erModel(500);
    state.frames = ERLayout::layout(state.model, {}, ERMetrics{}, {});
    er.setState(state);
    er.zoomToFit();
    QCoreApplication::processEvents();
    std::vector<double> fits;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        er.viewport()->repaint();
        fits.push_back(ms(t));
    }
    std::printf(
        "ER diagram, %zu tables, %zu relationships, at fit (zoom %.3f): paint median %.1f ms (goal < 30)\n",
        state.model.tables.size(), state.model.relationships.size(), er.zoom(), median(fits));
    // The same view drawn unbanded, in the same minute, to compare with the banded paint above.
    const int bands = er.canvas()->paintBands(), banded = er.canvas()->lastPaintBands();
    er.canvas()->setPaintBands(1);
    std::vector<double> wholes;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        er.viewport()->repaint();
        wholes.push_back(ms(t));
    }
    er.canvas()->setPaintBands(bands);
    std::printf("ER diagram at fit: drawn in %d bands (at most %d); unbanded, paint median %.1f ms\n", banded,
                bands, median(wholes));
    // The fit picture, to compare across changes to the drawing pixel for pixel.
    if (const QString dir = qEnvironmentVariable("ORVEK_GRAB_DIR"); !dir.isEmpty())
        er.viewport()->grab().save(dir + QStringLiteral("/er-diagram-fit.png"));
    // More pictures for that comparison: thin and wide lines, small and large text, a line hovered,
    // a box selected and rows tinted, and boxes cut by the viewport's edges.
    if (const QString dir = qEnvironmentVariable("ORVEK_GRAB_DIR"); !dir.isEmpty()) {
        ERDiagramState marked = state;
        marked.hovered = state.model.relationships[40].id;
        marked.selected = state.model.tables[30].id;
        marked.highlighted = {{state.model.tables[30].id, {u"id"_s, u"column1"_s}},
                              {state.model.tables[31].id, {u"ref1id"_s}}};
        for (const bool mark : {false, true}) {
            er.setState(mark ? marked : state);
            for (const double zoom : {0.1, 0.17, 0.5, 0.83, 1.0, 2.3}) {
                er.zoomToFit();
                er.zoomBy(zoom / er.zoom());
                er.scrollTo({37.5, 11.25});
                er.viewport()->repaint();
                er.viewport()->grab().save(
                    dir + u"/er-diagram-%1%2.png"_s.arg(zoom).arg(mark ? u"-marked"_s : QString()));
            }
        }
        er.setState(state);
        er.zoomToFit();
        QCoreApplication::processEvents();
    }

    // Drag a box at zoom 1 from its middle, a pointer step at a time.
    er.zoomBy(1 / er.zoom());
    ERDiagramCanvas* canvas = er.canvas();
    const QString table = state.model.tables[250].id;
    er.reveal(table);
    QCoreApplication::processEvents();
    const ERRect frame = state.frames.value(table);
    const auto toViewport = [&](QPointF point) { return (point - er.visibleBounds().topLeft()) * er.zoom(); };
    QPointF at = toViewport(QPointF(frame.x + 20, frame.y + 8));
    QMouseEvent press(QEvent::MouseButtonPress, at, er.viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(er.viewport(), &press);
    std::vector<double> drags;
    for (int i = 0; i < 40; ++i) {
        at += QPointF(3, 2);
        QElapsedTimer t;
        t.start();
        QMouseEvent move(QEvent::MouseMove, at, er.viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(er.viewport(), &move);
        er.viewport()->repaint();
        drags.push_back(ms(t));
    }
    QMouseEvent release(QEvent::MouseButtonRelease, at, er.viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, {});
    QApplication::sendEvent(er.viewport(), &release);
    std::printf("ER drag step, repainted: median %.2f ms (goal < 16)\n", median(drags));

    // Hover across the lines: the canvas only reports ids; the model it holds stays the same storage.
    int reports = 0;
    QObject::connect(canvas, &ERDiagramCanvas::hoverChanged, canvas,
                     [&](const std::optional<QString>&) { ++reports; });
    const ERTable* storage = canvas->state()->model.tables.data();
    const int rebuilds = canvas->routeRebuilds();
    for (const auto& [relationship, points] : canvas->routes()) {
        if (points.size() < 2) continue;
        const QPointF mid((points[0].x + points[1].x) / 2, (points[0].y + points[1].y) / 2);
        canvas->moved(mid);
        if (reports > 200) break;
    }
    const bool copied =
        canvas->state()->model.tables.data() != storage || canvas->routeRebuilds() != rebuilds;
    std::printf("ER hover: %d reports, model copied: %s, routes recomputed: %d\n", reports,
                copied ? "yes" : "no", canvas->routeRebuilds() - rebuilds);

    const double worst = std::max({bushyFigures.zoom[0], bushyFigures.zoom[1], bushyFigures.zoom[2],
                                   chainFigures.zoom[0], chainFigures.zoom[1], chainFigures.zoom[2]});
    std::printf("plan zoom step ms: %.2f\n", worst);
    return 0;
}
