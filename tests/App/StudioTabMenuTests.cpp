// Every item of a tab's menu, chosen through the real menu with the mouse and with the keys, on
// every kind of place a tab can stand in the composed window: one group, two groups, the second
// group's only tab, a pinned tab, a tool tab, a data browser and a chat. Whatever the item takes
// away (the tab, its group, the split), the menu and the strip that owns it are still there while
// the menu handles the click or the key: Qt goes on using both once the item's signal returns,
// and a strip deleted under it corrupted the heap where no sanitizer looks. A tab's view taken
// away by the item goes once the event is done too.

#include "AIClient/AIEndpoint.h"
#include "AIClient/NetworkTransport.h"
#include "AIClient/OpenAICompatibleClient.h"
#include "App/Studio.h"
#include "AppLogic/AI/AIAction.h"
#include "AppLogic/AI/AIChatModel.h"
#include "AppLogic/AI/AISchemaScope.h"
#include "AppLogic/Tools/DatabaseEndpoint.h"
#include "AppLogic/Tools/IndexMaintenanceModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "SQLClient/SQLConnection.h"
#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/DataEdit/BrowseQuery.h"
#include "StudioScriptedServer.h"
#include "StudioTestHarness.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/TabRenameState.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "StudioUI/Tabs/TabStrip.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <vector>

namespace orvek::apptest {
namespace {

enum class Hand { mouse, keys };

// Where the right-clicked tab stands.
enum class Place { oneGroup, twoGroups, secondGroupOnly, pinned, tool, browser, chat };

struct Situation {
    Place place;
    const char* id;
};

void PrintTo(const Situation& situation, std::ostream* out) {
    *out << situation.id;
}

const std::vector<Situation> situations = {
    {Place::oneGroup, "OneGroup"},
    {Place::twoGroups, "TwoGroups"},
    {Place::secondGroupOnly, "SecondGroupsOnlyTab"},
    {Place::pinned, "PinnedTabAloneInTheSecondGroup"},
    {Place::tool, "ToolTabAloneInTheSecondGroup"},
    {Place::browser, "DataBrowserAloneInTheSecondGroup"},
    {Place::chat, "ChatAloneInTheSecondGroup"},
};

// Counts the watched objects destroyed while an input event was still being handled: a click, a
// key, or the shortcut a key fired. A marker posted as the event arrives is delivered only once
// that event is done, and before anything its handling deleted later, so a deletion deferred to
// the end of the event is told apart from one inside it even when the event loop runs right after
// (as a click through the window does). Watches one menu, or with none the whole application.
class HandlingWatch : public QObject {
public:
    explicit HandlingWatch(QObject* menu = nullptr) {
        if (menu)
            menu->installEventFilter(this);
        else
            QCoreApplication::instance()->installEventFilter(this);
    }
    ~HandlingWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    void menu(QObject* menu) { menu->installEventFilter(this); }
    void guard(QObject* object) {
        connect(object, &QObject::destroyed, this, [this] { deletedWhileHandling += m_handling; });
    }
    int deletedWhileHandling = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
            if (!m_handling) QCoreApplication::postEvent(this, new QEvent(QEvent::User));
            m_handling = true;
            break;
        default:
            break;
        }
        return false;
    }
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User) return QObject::event(event);
        m_handling = false;
        return true;
    }

private:
    bool m_handling = false;
};

class StudioTabMenu : public ::testing::TestWithParam<Situation> {
protected:
    void SetUp() override {
        server.rules.append(versionProbeRule());
        ASSERT_TRUE(server.start()) << server.errors().toStdString();
        saved = SavedConnection(QUuid::createUuid(), u"Local Test"_s, u"127.0.0.1"_s, server.port, u"orvek"_s,
                                std::nullopt, false, false);
        ASSERT_TRUE(app.connections->save({saved}).has_value());
        ASSERT_TRUE(app.passwords->setPassword(u"orvek-test-password"_s, saved.id).has_value());
        EditorWindow& window = app.start();
        window.resize(1400, 900);
        settle();
    }
    void TearDown() override {
        closeDialogs();
        app.stop();
    }

    // The event loop's turns, with the deletions it runs once the event that asked for them is
    // done (a key sent straight to a widget comes from outside any loop, where only an explicit
    // pass runs them).
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    EditorWindowModel& model() { return app.model(); }
    EditorGroupsArea* area() { return app.window()->groupsArea(); }
    TabStrip* strip(int group) {
        EditorGroupView* view = area()->groupView(group);
        return view ? view->strip() : nullptr;
    }

    // The window as at start: no tabs, one group, no dialog, no rename.
    void reset() {
        closeDialogs();
        app.studio->hub().renaming().setEditingID(std::nullopt);
        while (!model().tabs().empty())
            model().close(model().tabs().front()->id());
        settle();
    }
    static void closeDialogs() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) dialog->reject();
        settle();
    }

    EditorTabModel* query() { return model().newTab(saved.id, std::nullopt, QString()); }
    // Out of the first group into the second, shown there.
    void toSecondGroup(EditorTabModel* tab) {
        model().moveToOtherGroup(*tab, 0);
        model().select(tab->id(), 1);
        settle();
    }

    // Builds the place; the tab to right-click and the group whose strip shows it.
    std::pair<EditorTabModel*, int> build(Place place) {
        EditorTabModel* a = query();
        EditorTabModel* b = query();
        settle();
        switch (place) {
        case Place::oneGroup: {
            query();
            settle();
            return {b, 0};
        }
        case Place::twoGroups: {
            EditorTabModel* c = query();
            settle();
            toSecondGroup(b);
            toSecondGroup(c);
            return {b, 1};
        }
        case Place::secondGroupOnly:
        case Place::pinned: {
            EditorTabModel* c = query();
            settle();
            toSecondGroup(c);
            if (place == Place::pinned) model().setPinned(true, *c);
            settle();
            return {c, 1};
        }
        case Place::tool: {
            const auto noRows = [](QString) -> QCoro::Task<RowsResult> { co_return std::vector<SQLRow>{}; };
            EditorTabModel* tool =
                model().openTool(IndexMaintenanceModel::toolContent(std::make_shared<IndexMaintenanceModel>(
                    DatabaseEndpoint{saved.id, saved.name, u"Shop"_s}, noRows)));
            settle();
            toSecondGroup(tool);
            return {tool, 1};
        }
        case Place::browser: {
            TableDetail orders;
            orders.schema = u"dbo"_s;
            orders.name = u"Orders"_s;
            ColumnDetail id;
            id.name = u"Id"_s;
            id.type = u"int"_s;
            orders.columns = {id};
            EditorTabModel* browser = model().openBrowser(orders, {}, saved.id, u"Shop"_s);
            settle();
            toSecondGroup(browser);
            return {browser, 1};
        }
        case Place::chat: {
            // A blank chat: nothing is asked of the endpoint until a question is typed.
            const OpenAICompatibleClient client(
                AIEndpoint(QUrl(u"http://127.0.0.1:9/v1"_s), u"local-model"_s),
                std::make_shared<NetworkTransport>());
            model().openAIChat(AIAction::chat, QString(), u""_s, nullptr, client, AISchemaScope::query(),
                               std::nullopt);
            settle();
            EditorTabModel* chat = model().selectedTab();
            toSecondGroup(chat);
            return {chat, 1};
        }
        }
        (void)a;
        return {nullptr, 0};
    }

    // The tab's menu, opened as the hand opens it: a right click on its chip through the window,
    // or the menu key on the chip holding the focus.
    QMenu* openMenu(EditorTabModel* tab, int group, Hand hand) {
        TabStrip* owner = strip(group);
        QToolButton* chip = owner ? owner->chip(tab->id()) : nullptr;
        if (!chip || !chip->isVisible()) return nullptr;
        const QPoint at(chip->width() / 2, chip->height() / 2);
        if (hand == Hand::mouse) {
            QWidget* window = app.window();
            QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, chip->mapTo(window, at));
        } else {
            chip->setFocus(Qt::TabFocusReason);
            QContextMenuEvent event(QContextMenuEvent::Keyboard, at, chip->mapToGlobal(at));
            QCoreApplication::sendEvent(chip, &event);
        }
        QMenu* menu = owner->contextMenu();
        if (!menu || !test::waitUntil([&] { return menu->isVisible(); })) return nullptr;
        return menu;
    }

    // The enabled items a user can choose: "Language" stands for its submenu's items.
    static std::vector<QString> choices(QMenu* menu) {
        std::vector<QString> out;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible() || !a->isEnabled()) continue;
            if (a->menu()) {
                for (QAction* inner : a->menu()->actions())
                    if (!inner->isSeparator() && inner->isEnabled())
                        out.push_back(a->text() + u'/' + inner->text());
            } else {
                out.push_back(a->text());
            }
        }
        return out;
    }
    static QAction* find(QMenu* menu, const QString& title) {
        for (QAction* a : menu->actions())
            if (a->text() == title) return a;
        return nullptr;
    }

    // Brings the item under the hand: the pointer pressed on it, or the arrows walked to it.
    static bool reach(QMenu* menu, QAction* item, Hand hand) {
        if (hand == Hand::mouse) {
            QTest::mousePress(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(item).center());
            return menu->activeAction() == item;
        }
        for (int i = 0; i < 2 * menu->actions().size() && menu->activeAction() != item; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        return menu->activeAction() == item;
    }
    // Chooses the item, and says whether the menu and its strip lived through the click or key
    // that chose it.
    bool choose(QMenu* menu, const QString& choice, Hand hand) {
        HandlingWatch watch(menu);
        watch.guard(menu);
        watch.guard(menu->parentWidget());
        // The tabs' views too: a tab closed or moved takes its view, which may hold what has the
        // focus.
        for (EditorTabView* view : app.window()->findChildren<EditorTabView*>())
            watch.guard(view);
        const QStringList path = choice.split(u'/');
        QAction* item = find(menu, path.front());
        if (!item) return ADD_FAILURE() << "no item " << choice.toStdString(), true;
        if (path.size() > 1) {
            if (!reach(menu, item, hand))
                return ADD_FAILURE() << "did not reach " << choice.toStdString(), true;
            QMenu* inner = item->menu();
            if (hand == Hand::keys) QTest::keyClick(menu, Qt::Key_Right);
            if (!test::waitUntil([&] { return inner->isVisible(); }))
                return ADD_FAILURE() << "the submenu did not open", true;
            watch.menu(inner);
            menu = inner;
            item = find(inner, path.back());
            if (!item) return ADD_FAILURE() << "no item " << choice.toStdString(), true;
        }
        if (hand == Hand::mouse) {
            const QPoint at = menu->actionGeometry(item).center();
            QTest::mouseMove(menu->windowHandle(), at);
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, at);
        } else {
            if (!reach(menu, item, hand))
                return ADD_FAILURE() << "did not reach " << choice.toStdString(), true;
            QTest::keyClick(menu, Qt::Key_Return);
        }
        settle();
        return watch.deletedWhileHandling == 0;
    }

    // The groups the window shows are the model's, and each strip shows its group's tabs.
    void expectWindowFollowsModel() {
        const int groups = model().isSplit() ? 2 : 1;
        for (int g = 0; g < 2; ++g) {
            EditorGroupView* view = area()->groupView(g);
            EXPECT_EQ(view != nullptr, g < groups) << "group " << g;
            if (!view) continue;
            EXPECT_TRUE(view->isVisible()) << "group " << g;
            // A chip whose tab is being renamed stands hidden behind the field.
            for (EditorTabModel* tab : model().tabsInGroup(g))
                EXPECT_NE(view->strip()->chip(tab->id()), nullptr)
                    << tab->title().toStdString() << " in group " << g;
        }
        // Only the window's own groups are left among its widgets, once the event is done.
        EXPECT_EQ(app.window()->findChildren<EditorGroupView*>().size(), groups);
    }

    StudioHarness app;
    StudioScriptedServer server{app.folder()};
    SavedConnection saved;
};

TEST_P(StudioTabMenu, EveryItemLeavesTheMenuAndItsStripUntilItsClickOrKeyIsDone) {
    const Situation& situation = GetParam();
    auto [tab, group] = build(situation.place);
    ASSERT_NE(tab, nullptr);
    QMenu* first = openMenu(tab, group, Hand::mouse);
    ASSERT_NE(first, nullptr);
    const std::vector<QString> all = choices(first);
    first->hide();
    // The items whose roads took the group away are offered wherever they apply.
    std::vector<QString> needed = {u"Close"_s, u"Close All Tabs"_s,
                                   situation.place == Place::pinned ? u"Unpin Tab"_s : u"Pin Tab"_s,
                                   u"Copy Title"_s};
    if (group == 1) needed.insert(needed.end(), {u"Move to Other Group"_s, u"Unsplit"_s});
    for (const QString& item : needed) {
        EXPECT_NE(std::ranges::find(all, item), all.end()) << item.toStdString();
    }

    for (const QString& choice : all) {
        for (Hand hand : {Hand::mouse, Hand::keys}) {
            SCOPED_TRACE(choice.toStdString() + (hand == Hand::mouse ? " (mouse)" : " (keys)"));
            reset();
            auto [target, in] = build(situation.place);
            ASSERT_NE(target, nullptr);
            QMenu* menu = openMenu(target, in, hand);
            ASSERT_NE(menu, nullptr);
            EXPECT_TRUE(choose(menu, choice, hand))
                << "the menu, its strip or a tab's view was deleted while the menu was handling the choice";
            closeDialogs();
            expectWindowFollowsModel();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Places, StudioTabMenu, ::testing::ValuesIn(situations),
                         [](const ::testing::TestParamInfo<Situation>& info) {
                             return std::string(info.param.id);
                         });

} // namespace
} // namespace orvek::apptest
