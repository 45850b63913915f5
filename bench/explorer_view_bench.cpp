// The sidebar over the explorer bench's server (20,000 tables, their Columns folders reopened by
// the restore), offscreen. A 5 ms main-thread timer records the longest gap while the rows land in
// the tree view; then filter keystrokes are typed into the explorer's filter field over the
// 200,000-odd visible rows, each measured until the tree has taken the new rows and repainted.
// Goals: the slowest keystroke under 30 ms and no main-thread stall, loading or typing, over 50 ms.
// Last line "explorer max stall ms: X" (the longest stall of both phases).
#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Layout/PaneLayout.h"
#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Trace/TraceRegistry.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/EditorWindowServices.h"
#include "Persistence/ConnectionStore.h"
#include "Persistence/UserDefaults.h"
#include "SQLClient/FreeTDSConnection.h"
#include "SQLClient/FreeTDSEnvironment.h"
#include "StudioUI/Hubs/EditorSidebarPane.h"
#include "StudioUI/Hubs/StudioNavigator.h"
#include "StudioUI/Sidebar/EditorSidebar.h"
#include "StudioUI/Sidebar/ExplorerRowModel.h"
#include "StudioUI/Sidebar/ExplorerTreeView.h"
#include "TextKit/TimeSource.h"
#include "explorer_catalog.h"
#include "quiet_desktop.h"
#include "support/TdsTestServer.h"
#include "throwaway_home.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace orvek;
using namespace orvek::test;
using namespace orvek::bench;

int main(int argc, char** argv) {
    // First, before anything reads them: the program never sees the user's own folders.
    const orvek::bench::ThrowawayHome ownHome;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    FreeTDSEnvironment::setUp(); // before any thread
    QApplication app(argc, argv);
    // A first argument gives another count of tables, for a quick look.
    const int tableCount = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20'000;
    if (!FreeTDSEnvironment::libraryInitialized()) {
        std::fprintf(stderr, "FreeTDS failed to initialize\n");
        return 1;
    }
    TdsTestServer server;
    addBigCatalog(server, tableCount);
    if (!server.start()) {
        std::fprintf(stderr, "test server: %s\n", qPrintable(server.lastError()));
        return 1;
    }

    QTemporaryDir dir;
    BigServer big(server, dir.path(), tableCount);
    AppEnvironment& env = big.env;
    const auto& store = big.store;
    const QString& tablesID = big.tablesID;
    const std::vector<QString>& columnFolders = big.columnFolders;

    UserDefaults defaults(dir.path() + QStringLiteral("/defaults.json"), TimeSource::live());
    auto sharedDefaults = std::make_shared<UserDefaults>(dir.path() + QStringLiteral("/window-defaults.json"),
                                                         TimeSource::live());
    PersistedToggle actualPlan{QStringLiteral("editorIncludeActualPlan"), nullptr, false};
    PersistedToggle statistics{QStringLiteral("editorStatisticsIOTime"), nullptr, false};
    EditorWindowServices services{.env = env};
    services.defaults = sharedDefaults;
    services.actualPlan = &actualPlan;
    services.statistics = &statistics;
    EditorWindowModel editor(std::move(services));
    ConnectionsViewModel connections(env, TraceRegistry::shared());
    ObjectExplorerModel model(env, store);
    StudioNavigator navigator;
    PaneLayout panes(&defaults, TimeSource::live());
    EditorSidebarPane pane(&defaults);
    bench::QuietSidebarRequests requests;
    EditorSidebar sidebar({.explorer = {.requests = requests,
                                        .editor = &editor,
                                        .explorer = &model,
                                        .connections = &connections,
                                        .navigator = &navigator},
                           .panes = &panes,
                           .pane = &pane});
    sidebar.resize(320, 900);
    sidebar.show();
    ObjectExplorerView* view = sidebar.explorerView();
    ExplorerTreeView* tree = view->tree();
    int synced = 0;
    QObject::connect(tree->rows(), &ExplorerRowModel::synced, [&] { ++synced; });

    Stall stall;
    stall.clock.start();
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] { stall.tick(); });
    ticker.start();

    QElapsedTimer clock;
    clock.start();
    model.restore();
    // Whether the last columns came, checked between two turns of the window: the folders still
    // awaited are read from the back and dropped as they load, so a check reads what landed since
    // the last one, not all 20,000 folders; reading them all in one gap would stall the window by
    // this program's own doing.
    std::vector<QString> awaited(columnFolders.begin(), columnFolders.end());
    // The explorer reopens remembered folders in id order: the first to land goes last, so each
    // check pops what landed since rather than finding the back still awaited until the very end.
    std::sort(awaited.begin(), awaited.end(), std::greater<>());
    const auto allColumns = [&] {
        if (!model.states().value(tablesID).isLoaded()) return false;
        while (!awaited.empty() && model.states().value(awaited.back()).isLoaded())
            awaited.pop_back();
        return awaited.empty();
    };
    if (!waitFor(allColumns, 600'000)) {
        std::fprintf(stderr, "the last columns never came: %s\n",
                     qPrintable(model.lastError().value_or(QString())));
        return 1;
    }
    waitFor([&] { return false; }, 300); // the last rows land
    std::printf("rows in the tree: %d after %d updates, %lld ms\n", tree->rows()->rowCount(), synced,
                static_cast<long long>(clock.elapsed()));
    std::printf("explorer view max stall ms while loading: %lld\n", static_cast<long long>(stall.worst));
    std::fflush(stdout);
    const qint64 loadingStall = stall.worst;
    // Every folder once more, now that the gaps are measured: one listed again after it was dropped
    // from the awaited would otherwise go unseen.
    for (const QString& folder : columnFolders)
        if (!model.states().value(folder).isLoaded()) {
            std::fprintf(stderr, "columns not loaded at the end: %s\n", qPrintable(folder));
            return 1;
        }

    stall.reset();
    qint64 slowest = 0;
    QLineEdit* field = view->filterField();
    field->setFocus();
    const QString typed = QStringLiteral("column7");
    for (QChar c : typed) {
        waitFor([&] { return false; }, 120); // a typist's pace, past the model's change interval
        const int before = synced;
        const int rowsBefore = tree->rows()->rowCount();
        QElapsedTimer key;
        key.start();
        QTest::keyClick(field, c.toLatin1());
        waitFor([&] { return synced > before; }, 10'000);
        tree->viewport()->repaint();
        const qint64 ms = key.elapsed();
        slowest = std::max(slowest, ms);
        std::printf("keystroke '%c': %d -> %d rows in %lld ms\n", c.toLatin1(), rowsBefore,
                    tree->rows()->rowCount(), static_cast<long long>(ms));
    }
    for (int i = 0; i < int(typed.size()); ++i) {
        waitFor([&] { return false; }, 120);
        const int before = synced;
        QElapsedTimer key;
        key.start();
        QTest::keyClick(field, Qt::Key_Backspace);
        waitFor([&] { return synced > before; }, 10'000);
        tree->viewport()->repaint();
        slowest = std::max(slowest, key.elapsed());
    }
    std::printf("rows after clearing the filter: %d\n", tree->rows()->rowCount());
    std::printf("explorer view max stall ms while typing: %lld\n", static_cast<long long>(stall.worst));
    std::printf("explorer view keystroke ms: %lld\n", static_cast<long long>(slowest));
    std::printf("explorer max stall ms: %lld\n", static_cast<long long>(std::max(loadingStall, stall.worst)));
    return 0;
}
