// The Files pane at scale, offscreen: a script folder of 50,000 files in 2,000 folders, one of
// them holding 5,000 files. Measured: a click on that folder until its rows are listed, taken into
// the list and painted; a type-select keystroke in the opened folder until the list has repainted;
// and Refresh with nothing changed on disk, which must take no row into the list again.
// Goals: expand < 100 ms, keystroke < 16 ms. Last line "files pane expand ms: X" (the median).
#include "AppLogic/FileTreeModel/FileTreeModel.h"
#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/EditorWindowServices.h"
#include "Persistence/UserDefaults.h"
#include "StudioUI/Files/FileRowsModel.h"
#include "StudioUI/Files/FileTreeView.h"
#include "StudioUI/Files/FilesCommands.h"
#include "StudioUI/Files/FilesPane.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/FilesHub.h"
#include "hand_time_source.h"
#include "quiet_desktop.h"

#include "TextKit/TimeSource.h"
#include "files_pane_history.h"
#include "throwaway_home.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void touch(const QString& path) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write("select 1\n");
}

// 1,999 folders of 22 or 23 scripts and "big" with 5,000: 50,000 files in 2,000 folders.
void makeTree(const QString& root) {
    QDir dir(root);
    dir.mkpath(u"big"_s);
    for (int i = 0; i < 5000; ++i)
        touch(root + u"/big/script_%1.sql"_s.arg(i, 4, 10, QChar(u'0')));
    int made = 5000;
    for (int folder = 0; folder < 1999; ++folder) {
        const QString name = u"folder_%1"_s.arg(folder, 4, 10, QChar(u'0'));
        dir.mkpath(name);
        const int count = (45000 - (made - 5000)) / (1999 - folder);
        for (int i = 0; i < count; ++i)
            touch(root + u'/' + name + u"/query_%1.sql"_s.arg(i, 2, 10, QChar(u'0')));
        made += count;
    }
}

void waitUntil(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char** argv) {
    // First, before anything reads them: the program never sees the user's own folders.
    const orvek::bench::ThrowawayHome ownHome;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir support;
    QTemporaryDir scripts;
    makeTree(scripts.path());

    auto defaults = std::make_shared<UserDefaults>(support.path() + u"/defaults.json"_s, TimeSource::live());
    PersistedToggle actualPlan(u"editorIncludeActualPlan"_s, nullptr, false);
    PersistedToggle statistics(u"editorStatisticsIOTime"_s, nullptr, false);
    // The window's clock, which type-select reads: the benchmark moves it between keys.
    auto time = std::make_shared<bench::HandTimeSource>(QDateTime::currentDateTime());
    EditorWindowServices s{.env = {.time = time}};
    s.defaults = defaults;
    s.actualPlan = &actualPlan;
    s.statistics = &statistics;
    EditorWindowModel model(std::move(s));
    KeymapStore keys(nullptr);
    bench::QuietDesktop desktop;
    bench::QuietWindows windows;
    bench::QuietAnalyses analyses;
    bench::QuietNavigation navigation;
    bench::QuietSidebar sidebar;
    EditorHub hub(model, desktop, windows, analyses, navigation, sidebar, defaults, &keys);
    QCoro::waitFor(model.openFolder(scripts.path()));
    // A Files pane state of its own.
    FilesHub files(FilesHub::Services{
        .fileTabs = model,
        .toolTabs = model,
        .desktop = desktop,
        .defaults = defaults,
        .time = time,
        .window = [&hub] { return hub.window(); },
        .actions = FilesCommands::windowActions(hub),
    });
    FileTreeModel& tree = files.tree();

    FilesPane pane(files);
    pane.resize(320, 900);
    pane.show();
    // The offscreen platform exposes a shown window at once: the wait only lets its first paint settle.
    (void)QTest::qWaitForWindowExposed(&pane);
    FileTreeView* view = pane.tree();
    waitUntil([&] { return view->rows()->rowCount() >= 2000; });
    QApplication::processEvents();

    const QString big = scripts.path() + u"/big"_s;
    std::vector<double> expands, keys5000, refreshes;
    int refreshInsertions = 0;
    for (int round = 0; round < 5; ++round) {
        // Closed again, and its listing forgotten, so each round lists it afresh.
        tree.collapseAll();
        QCoro::waitFor(tree.refresh());
        QApplication::processEvents();
        const QRect row = view->rowRect(big);
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        waitUntil([&] { return view->rows()->rowCount() >= 7000; });
        view->viewport()->repaint();
        expands.push_back(double(timer.nsecsElapsed()) / 1e6);

        // Type-select in the open folder: "script_4" steps to the first match from the selection.
        view->setFocus();
        for (const QString& text : {u"s"_s, u"c"_s, u"r"_s}) {
            time->advance(0.1);
            timer.restart();
            QTest::keyClicks(view, text);
            view->viewport()->repaint();
            keys5000.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        time->advance(5);

        // Refresh with nothing changed: no row inserted or removed.
        QSignalSpy inserted(view->rows(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(view->rows(), &QAbstractItemModel::rowsRemoved);
        timer.restart();
        QCoro::waitFor(tree.refresh());
        QApplication::processEvents();
        view->viewport()->repaint();
        refreshes.push_back(double(timer.nsecsElapsed()) / 1e6);
        refreshInsertions += int(inserted.count() + removed.count());
    }
    // Local History of a long script, as its own case (the time per step, and the opening).
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);

    std::printf("files pane type-select keystroke ms (5,000 rows open): %.2f (slowest %.2f)\n",
                median(keys5000), *std::max_element(keys5000.begin(), keys5000.end()));
    std::printf("files pane refresh ms (nothing changed): %.2f, rows taken again: %d\n", median(refreshes),
                refreshInsertions);
    std::printf("files pane expand ms: %.2f\n", median(expands));
    return 0;
}
