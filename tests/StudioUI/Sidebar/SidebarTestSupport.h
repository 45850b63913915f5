/*
 * Builds a fixture that runs the sidebar widgets against a test server, with helpers to walk the
 * object tree and read its menus. SetUp stores the password and connection first, then creates the
 * models, then shows an empty window, to which a test adds the explorer alone or the whole
 * sidebar. The widgets reach the models through raw pointers gathered in one context, so the
 * window has to go before the models do. Tests address rows by path-like ids and open them from
 * the server downwards.
 */
#pragma once
#include "../Support/RecordingAnalyses.h"
#include "../Support/RecordingDataTools.h"
#include "../Support/RecordingDesktop.h"
#include "../Support/RecordingNavigation.h"
#include "../Support/RecordingSidebarRequests.h"
#include "../Support/RecordingSidebars.h"
#include "../Support/RecordingWindows.h"
#include "QStringPrinting.h"
// The sidebar over the explorer's small TDS catalog: a saved connection to the test server whose
// password sits in the development password file of a throw-away support folder, the real
// saved-connections model over the real stores, an editor window model for the tabs scripts open
// in, and a shown window to present sheets on. Runs and trace windows are recorded.

#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/Explorer/ExplorerCatalog.h"
#include "AppLogic/Layout/PaneLayout.h"
#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Trace/TraceRegistry.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/EditorWindowServices.h"
#include "OrvekUI/Modal/Modal.h"
#include "Persistence/FilePasswordStore.h"
#include "Persistence/UserDefaults.h"
#include "StudioUI/DataTools/ObjectActions.h"
#include "StudioUI/Hubs/EditorSidebarPane.h"
#include "StudioUI/Hubs/StudioNavigator.h"
#include "StudioUI/Sidebar/EditorSidebar.h"
#include "StudioUI/Sidebar/ExplorerRowModel.h"
#include "StudioUI/Sidebar/ExplorerTreeView.h"
#include "StudioUI/Sidebar/ObjectExplorerView.h"
#include "StudioUI/Tools/StudioTools.h"
#include "TextKit/ManualTimeSource.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

namespace orvek::testing {

using namespace Qt::Literals::StringLiterals;

// The titles of a menu's entries in order, "-" for separators, submenus as "title ▸".
inline QStringList menuTitles(const QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            out << (a->text().isEmpty() ? u"-"_s : a->text()); // a section shows its title
        else if (a->menu())
            out << a->text() + u" \u25B8"_s;
        else
            out << a->text();
    }
    // Separators at either end or doubled are not shown; neither are they listed.
    while (!out.isEmpty() && out.front() == u"-")
        out.removeFirst();
    while (!out.isEmpty() && out.back() == u"-")
        out.removeLast();
    // Walking backwards keeps the indexes still to visit valid after a removal: A, -, -, -, B
    // loses index 3, then index 2, and ends as A, -, B. A section with its own title differs from
    // "-" and stays.
    for (qsizetype i = out.size() - 1; i > 0; --i)
        if (out[i] == u"-" && out[i - 1] == u"-") out.removeAt(i);
    return out;
}

// Matches the whole text, including any & mnemonic, and does not search submenus; null means no
// match.
inline QAction* menuAction(const QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

class SidebarTest : public ExplorerServerTest {
protected:
    void SetUp() override {
        ExplorerServerTest::SetUp();
        addProbe(*server);
        addExplorerCatalog(*server);
        filePasswords = std::make_shared<FilePasswordStore>(dir.path());
        // The password is filed under the connection's id, and env gets this store before the
        // models are built from env. A failed ASSERT here ends SetUp; GoogleTest then skips the
        // test body but still runs TearDown.
        ASSERT_TRUE(filePasswords->setPassword(server->options().password, saved.id).has_value());
        env.passwords = filePasswords;
        saved.colorTag = ConnectionColorTag::development;
        ASSERT_TRUE(env.connectionStore->save({saved}).has_value());
        defaults = std::make_shared<UserDefaults>(dir.path() + u"/defaults.json"_s, TimeSource::live());
        panes = std::make_unique<PaneLayout>(defaults.get(), orvek::testing::ManualTimeSource::make());
        EditorWindowServices s{.env = env};
        s.defaults = defaults;
        s.actualPlan = &actualPlan;
        s.statistics = &statistics;
        editor = std::make_unique<EditorWindowModel>(std::move(s));
        connections = std::make_unique<ConnectionsViewModel>(env, TraceRegistry::shared());
        explorer = makeModel();
        explorer->setChangeInterval(0);
        pane = std::make_unique<EditorSidebarPane>(defaults.get());
        window = std::make_unique<QWidget>();
        window->resize(340, 640);
        window->show();
        Modal::clearShown();
        Modal::clearAnswers();
    }

    void TearDown() override {
        Modal::clearAnswers();
        // Deletes the view or sidebar, which are children of the window, while the models they
        // point to still exist. Events left over are then run before the members go.
        window.reset();
        settle();
    }

    // Usable only after SetUp, as editor, explorer and connections are null until then.
    ObjectExplorerContext explorerContext() {
        return {.requests = requests,
                .editor = editor.get(),
                .explorer = explorer.get(),
                .connections = connections.get(),
                .navigator = &navigator,
                .actions = &actions,
                .tools = &tools,
                .windows = &windows,
                .analysis = &analyses};
    }

    // The explorer pane alone, filling the window.
    ObjectExplorerView* makeView() {
        view = new ObjectExplorerView(explorerContext(), window.get());
        view->resize(window->size());
        view->show();
        settle(2);
        return view;
    }

    EditorSidebar* makeSidebar() {
        // This leaves view unset: assign it from sidebar->explorerView() before using tree(),
        // select() or contextTitles().
        sidebar = new EditorSidebar({.explorer = explorerContext(), .panes = panes.get(), .pane = pane.get()},
                                    window.get());
        sidebar->resize(window->size());
        sidebar->show();
        settle(2);
        return sidebar;
    }

    ExplorerTreeView* tree() const { return view->tree(); }
    int rowOf(const QString& id) const { return tree()->rows()->indexOf(id); }
    // ASSERT returns from this helper only, so the calling test goes on after a failure.
    void select(const QString& id) {
        tree()->selectOnly(id);
        ASSERT_EQ(tree()->selectedIDs(), QStringList{id});
    }
    // The context menu the tree would open on these ids; empty titles when none.
    QStringList contextTitles(const QStringList& ids, QMenu& menu) {
        // The caller owns the menu, so its entries can still be fetched with menuAction() after
        // this returns.
        if (!view->fillContextMenu(&menu, ids)) return {};
        return menuTitles(&menu);
    }

    // Each id below extends its parent's, so the columns of Orders end in
    // /f:databases/i:database:.Sales/f:tables/i:table:dbo.Orders/f:columns.
    QString serverKey() const { return ExplorerIds::server(saved.id); }
    QString databasesID() const { return serverKey() + u"/f:databases"_s; }
    QString salesID() const { return databasesID() + u"/i:database:.Sales"_s; }
    QString tablesID() const { return salesID() + u"/f:tables"_s; }
    QString ordersID() const { return tablesID() + u"/i:table:dbo.Orders"_s; }
    QString ordersColumnsID() const { return ordersID() + u"/f:columns"_s; }

    void connectLocal() {
        QCoro::waitFor(explorer->connect(saved));
        ASSERT_TRUE(explorer->server(saved.id).has_value());
        settle(2);
    }
    // EXPECT is used because ASSERT cannot stand in a function that returns a value; an unknown id
    // yields a default node.
    ExplorerNode node(const QString& id) const {
        auto found = explorer->find(id);
        EXPECT_TRUE(found.has_value()) << id.toStdString();
        return found.value_or(ExplorerNode{});
    }
    void open(const QString& id) {
        const ExplorerNode n = node(id);
        explorer->setExpanded(n, true, false);
        QCoro::waitFor(explorer->expand(n));
        settle(2);
    }
    void openDownToOrders() {
        connectLocal();
        // The order matters: open() looks its node up in the model, so each level has to be there
        // before the next id is asked for.
        for (const QString& id : {serverKey(), databasesID(), salesID(), tablesID()})
            open(id);
    }

    // Each round handles pending events for up to 20 ms, then waits 5 ms with events still
    // running, so short timers can fire. The default four rounds wait at least 20 ms.
    static void settle(int rounds = 4) {
        for (int i = 0; i < rounds; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QTest::qWait(5);
        }
    }

    RecordingDesktop desktop;
    RecordingWindows windows;
    RecordingAnalyses analyses;
    RecordingNavigation objectNavigation;
    RecordingSidebars sidebars;
    // What the explorer and the history asked of the editor window.
    RecordingSidebarRequests requests;
    std::shared_ptr<FilePasswordStore> filePasswords;
    std::shared_ptr<UserDefaults> defaults;
    std::unique_ptr<PaneLayout> panes;
    // Both toggles are declared before editor, which is given their addresses, so they outlive it.
    PersistedToggle actualPlan{u"editorIncludeActualPlan"_s, nullptr, false};
    PersistedToggle statistics{u"editorStatisticsIOTime"_s, nullptr, false};
    std::unique_ptr<EditorWindowModel> editor;
    std::unique_ptr<ConnectionsViewModel> connections;
    std::unique_ptr<ObjectExplorerModel> explorer;
    std::unique_ptr<EditorSidebarPane> pane;
    StudioNavigator navigator;
    ObjectActions actions;
    RecordingDataTools dataTools;
    StudioTools tools{dataTools};
    std::unique_ptr<QWidget> window;
    // The window owns both widgets through Qt parenting; these pointers dangle once TearDown has
    // reset it.
    ObjectExplorerView* view = nullptr;
    EditorSidebar* sidebar = nullptr;

    // These are aliases into requests, not copies, so they show whatever is recorded later. Note
    // that opened refers to requests.inserted.
    std::vector<std::pair<EditorTabModel*, QString>>& ran = requests.ran;
    std::vector<QUuid>& edited = requests.edited;
    std::vector<TableDetail>& browsed = requests.browsed;
    QStringList& opened = requests.inserted;
};

} // namespace orvek::testing
