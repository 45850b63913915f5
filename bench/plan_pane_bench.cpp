// The plan pane offscreen over large plans: one plan of 2,000 operators, and 200 statements of 10
// operators each, in diagram mode. Goals: first paint < 150 ms, a zoom step < 16 ms, Tree and Top
// Operators < 100 ms each, a selection change < 16 ms. The last line is "plan pane select ms: X"
// (the median selection change over both documents). With ORVEK_GRAB_DIR set it also saves what
// the pane shows after the first paint, zoomed out and after the selections, to compare by eye or
// byte for byte across changes to the drawing.
#include "OrvekUI/Plans/PlanView.h"
#include "throwaway_home.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvek;

namespace {

PlanNode op(qint64 id) {
    static const char* const names[][2] = {{"Nested Loops", "Inner Join"},
                                           {"Hash Match", "Inner Join"},
                                           {"Index Seek", "Index Seek"},
                                           {"Clustered Index Scan", "Clustered Index Scan"},
                                           {"Sort", "Sort"},
                                           {"Compute Scalar", "Compute Scalar"}};
    const auto& n = names[id % 6];
    PlanNode node(id, QString::fromLatin1(n[0]), QString::fromLatin1(n[1]));
    node.estimatedRows = double(10 + id * 7 % 5000);
    node.actualRows = id % 5 == 0 ? qint64(node.estimatedRows * 30) : qint64(node.estimatedRows);
    node.actualExecutions = 1;
    node.editExtras().actualElapsedMs = id % 40;
    node.estimatedCost = 0.01 * double(id % 100);
    node.operatorCostPercent = double(id % 7) / 3;
    node.editExtras().estimateCPU = 0.0001 * double(id % 50);
    node.editExtras().estimateIO = 0.003 * double(id % 11);
    node.editExtras().avgRowSize = 20;
    node.object = QStringLiteral("[Shop].[dbo].[Table%1].[IX_Table%1_Key] [t%1]").arg(id % 37);
    if (id % 13 == 0) node.warnings = {QStringLiteral("Columns With No Statistics: [t].[Key]")};
    return node;
}

// Operators numbered breadth first, each with up to two inputs.
PlanNode tree(qint64 count) {
    std::vector<PlanNode> nodes;
    nodes.reserve(size_t(count));
    for (qint64 i = 0; i < count; ++i)
        nodes.push_back(op(i));
    // Children before parents: build from the last operator up.
    for (qint64 i = count - 1; i > 0; --i) {
        const qint64 parent = (i - 1) / 2;
        nodes[size_t(parent)].children.insert(nodes[size_t(parent)].children.begin(),
                                              std::move(nodes[size_t(i)]));
    }
    return std::move(nodes[0]);
}

PlanStatement statement(qint64 operators, int position) {
    PlanStatement s(
        QStringLiteral("SELECT t.Key, SUM(t.Total)\nFROM dbo.Table%1 t\nGROUP BY t.Key").arg(position),
        QStringLiteral("SELECT"), 1.5);
    s.costPercent = 100.0 / 200;
    s.nodes = tree(operators);
    return s;
}

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// Taken outside the timed spans.
void grabTo(QWidget& pane, const char* what, int load) {
    const QString dir = qEnvironmentVariable("ORVEK_GRAB_DIR");
    if (dir.isEmpty()) return;
    pane.grab().save(dir + QStringLiteral("/plan-pane-%1-%2.png").arg(load).arg(QLatin1StringView(what)));
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // First, before anything reads them: the program never sees the user's own folders.
    const orvek::bench::ThrowawayHome ownHome;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    struct Load {
        const char* what;
        std::vector<PlanDocument> documents;
        std::vector<PlanSelection> selections;
    };
    std::vector<Load> loads(2);
    loads[0].what = "one plan of 2,000 operators";
    loads[0].documents.emplace_back(0, QStringLiteral("<big/>"),
                                    std::vector<PlanStatement>{statement(2000, 0)});
    loads[0].documents[0].isActual = true;
    for (qint64 n : {5, 700, 1999, 3, 1500, 40, 999, 2, 1800, 77})
        loads[0].selections.push_back({0, 0, n});
    loads[1].what = "200 statements of 10 operators";
    std::vector<PlanStatement> many;
    for (int i = 0; i < 200; ++i)
        many.push_back(statement(10, i));
    loads[1].documents.emplace_back(0, QStringLiteral("<many/>"), std::move(many));
    for (qint64 s : {0, 199, 57, 120, 3, 180, 90, 11, 150, 42})
        loads[1].selections.push_back({0, s, s % 10});

    std::vector<double> selects;
    for (Load& load : loads) {
        QElapsedTimer t;
        t.start();
        PlanView::Inputs inputs;
        inputs.documents = load.documents;
        PlanView pane(std::move(inputs));
        pane.resize(1280, 860);
        pane.show();
        QApplication::processEvents();
        pane.repaint();
        const double first = ms(t);
        const int which = int(&load - loads.data());
        grabTo(pane, "first", which);

        std::vector<double> zooms;
        for (int i = 0; i < 8; ++i) {
            t.restart();
            PlanView::ZoomCommand step;
            step.kind = i < 4 ? PlanView::ZoomCommand::Kind::zoomOut : PlanView::ZoomCommand::Kind::zoomIn;
            pane.applyZoom(step);
            QApplication::processEvents();
            pane.repaint();
            zooms.push_back(ms(t));
            if (i == 3) grabTo(pane, "zoomed-out", which);
        }
        std::vector<double> changes;
        for (const PlanSelection& s : load.selections) {
            t.restart();
            pane.setSelected(s);
            QApplication::processEvents();
            pane.repaint();
            changes.push_back(ms(t));
        }
        grabTo(pane, "selected", which);
        t.restart();
        pane.setMode(PlanView::Mode::tree);
        QApplication::processEvents();
        pane.repaint();
        const double tree = ms(t);
        t.restart();
        pane.setMode(PlanView::Mode::operators);
        QApplication::processEvents();
        pane.repaint();
        const double operators = ms(t);
        pane.setMode(PlanView::Mode::diagram);
        QApplication::processEvents();

        std::printf(
            "%s: first paint %.1f ms (goal < 150), zoom step median %.1f ms max %.1f ms (goal < 16), "
            "Tree %.1f ms, Top Operators %.1f ms (goal < 100 each), selection median %.1f ms max %.1f ms "
            "(goal < 16)\n",
            load.what, first, median(zooms), *std::max_element(zooms.begin(), zooms.end()), tree, operators,
            median(changes), *std::max_element(changes.begin(), changes.end()));
        selects.insert(selects.end(), changes.begin(), changes.end());
    }
    std::printf("plan pane select ms: %.1f\n", median(selects));
    return 0;
}
