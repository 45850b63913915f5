// Which view a tool tab shows for its model, and what the editor window does as a tool's host.

#include "../Support/ToolViewTestSupport.h"

#include "AppLogic/AI/AIChatModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/EditorWindowServices.h"
#include "AppLogic/Workspace/HistoryStore.h"
#include "AppLogic/Workspace/TabEditors.h"
#include "Persistence/ConnectionStore.h"
#include "Persistence/UserDefaults.h"
#include "TextKit/ManualTimeSource.h"
#include "ToolsUI/AI/AIChatRoutes.h"
#include "ToolsUI/AI/AIChatView.h"
#include "ToolsUI/DataCompare/DataCompareView.h"
#include "ToolsUI/ToolTabs/ToolCatalog.h"
#include "ToolsUI/ToolTabs/ToolTabView.h"
#include "ToolsUI/Tools/EditorToolHost.h"
#include "ToolsUI/Tools/ToolEmptyState.h"

#include <QTemporaryDir>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// A model that merely derives from a tool's model.
class DerivedCompareModel : public DataCompareModel {
public:
    using DataCompareModel::DataCompareModel;
};

// It declares no Q_OBJECT, so its meta-object is QObject's own. It stands for a model that no tool
// knows.
class PlainToolModel : public QObject {};

// Gives the message of the empty state, or a null string when the view is something else. A
// missing view gives the null string too, because qobject_cast passes null through, so a test that
// expects a real view has to check the pointer as well.
QString emptyText(const ToolTabView& view) {
    const auto* empty = qobject_cast<const ToolEmptyState*>(view.view());
    return empty ? empty->text() : QString();
}

// One content is built for the comparison and then only its model is swapped, so any change of
// view comes from the model alone.
TEST(ToolTabViewChoice, PicksTheViewByTheModelsExactClass) {
    CompareRowsFixture rows;
    RecordingToolHost host;
    ToolTabContent content = DataCompareModel::tabContent(rows.model());
    ToolTabView compare(content, host);
    EXPECT_TRUE(qobject_cast<DataCompareView*>(compare.view()));

    // DerivedCompareModel has no Q_OBJECT either, so its meta-object reports the base class and a
    // qobject_cast to DataCompareModel would accept it. Expecting no view here pins the choice to
    // the C++ type of the object, not to what it can be cast to.
    content.model = std::make_shared<DerivedCompareModel>(rows.source(), rows.target(), nullptr, nullptr);
    ToolTabView derived(content, host);
    EXPECT_EQ(emptyText(derived), u"This tool has no view."_s);

    content.model = std::make_shared<PlainToolModel>();
    ToolTabView plain(content, host);
    EXPECT_EQ(emptyText(plain), u"This tool has no view."_s);
    EXPECT_EQ(qobject_cast<const ToolEmptyState*>(plain.view())->systemImage(),
              u"questionmark.square.dashed"_s);

    // A content without a model must end in the same message as an unknown one, not in a crash.
    content.model.reset();
    ToolTabView none(content, host);
    EXPECT_EQ(emptyText(none), u"This tool has no view."_s);
}

// Makes a round trip for each listed tool: the tool builds a content, the catalog is searched by
// that content's model, and the entry found must name the same tool. A tool whose model is
// registered under another entry, or has no view, fails here under its own title, which the trace
// adds to the message.
TEST(ToolTabViewChoice, EveryDatabaseToolOpensUnderItsNameInItsOwnView) {
    RecordingToolHost host;
    const DatabaseEndpoint shop{QUuid::createUuid(), u"Local"_s, u"Shop"_s};
    const std::vector<ToolCatalog::DatabaseTool> tools = ToolCatalog::databaseTools();
    // With an empty list the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(tools.empty());
    QStringList titles;
    for (const ToolCatalog::DatabaseTool& tool : tools) {
        SCOPED_TRACE(tool.title().toStdString());
        titles << tool.title();
        const ToolTabContent content = tool.content(shop, nullptr);
        EXPECT_EQ(content.title, tool.title() + u": Shop"_s);
        const ToolCatalog::Entry* entry = ToolCatalog::find(content.model);
        // These two stop the test rather than merely record a failure, since the next lines
        // dereference the entry and its optional tool.
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->database.has_value());
        EXPECT_EQ(entry->database->title(), tool.title());
        ToolTabView view(content, host);
        // An empty string here means "not an empty state", which also holds for no view at all.
        // The pointer check that follows rules that out.
        EXPECT_EQ(emptyText(view), QString());
        EXPECT_NE(view.view(), nullptr);
    }
    // The set drops repeats, so the sizes differ as soon as two tools share a title: five titles
    // with one repeated give 5 against 4.
    EXPECT_EQ(titles.size(), QSet<QString>(titles.begin(), titles.end()).size()) << "one entry per tool";
}

// The model is a known one here, so the message differs from the "no view" one: what is lacking is
// the host's ability, not a view for the model.
TEST(ToolTabViewChoice, AChatNeedsAHostThatCanShowChats) {
    RecordingToolHost host; // a ToolHost, not an AIChatHost
    auto chat = AIChatModel::make(AIAction::explain, {}, std::nullopt, std::nullopt, std::nullopt, nullptr);
    ToolTabContent content = chat->toolContent();
    content.model = chat;
    ToolTabView view(content, host);
    EXPECT_EQ(emptyText(view), u"This window can't show AI chats."_s);
    EXPECT_EQ(qobject_cast<const ToolEmptyState*>(view.view())->systemImage(), u"sparkles"_s);
}

// The window model as a tool's host.
class EditorToolHostTest : public ::testing::Test {
protected:
    // Every store works in the temporary folder, so no test touches the user's own settings,
    // sessions or history. The window has to exist before the host, which is built on a reference
    // to it.
    void SetUp() override {
        EditorWindowServices s{.env = {.time = TimeSource::live()}};
        s.env.installID = u"INSTALL"_s;
        s.env.connectionStore = std::make_shared<ConnectionStore>(dir.path(), TimeSource::live());
        s.sessionStore = std::make_shared<EditorSessionStore>(dir.path());
        s.history = std::make_shared<HistoryStore>(dir.path());
        s.defaults = std::make_shared<UserDefaults>(dir.path() + u"/defaults.json"_s, TimeSource::live());
        // The services are moved into the window, so `s` must be complete by now; a store set on
        // it afterwards would not reach the window.
        window = std::make_unique<EditorWindowModel>(std::move(s));
        host = std::make_unique<EditorToolHost>(*window, editors, orvek::testing::ManualTimeSource::make());
    }
    // The tabs' editors: none takes a text; each one asked is counted.
    struct RefusingEditors final : TabEditors {
        // Refusing each text drives `insert` down its other path, where the text goes into the
        // tab's model. The counter tells whether the editor was asked at all.
        bool replaceSelection(const QUuid&, const QString&) override {
            ++asked;
            return false;
        }
        int asked = 0;
    };
    // Members are destroyed in reverse order: the host goes before the window and the editors it
    // was built on, and the folder is removed last, after the stores that use it.
    QTemporaryDir dir;
    RefusingEditors editors;
    std::unique_ptr<EditorWindowModel> window;
    std::unique_ptr<EditorToolHost> host;
};

TEST_F(EditorToolHostTest, AScriptOpensUnrunInANewQueryTabTitledForTheAction) {
    host->openScript(u"ALTER INDEX ALL ON dbo.Items REBUILD;"_s, u"Index Maintenance: Shop"_s, std::nullopt,
                     std::nullopt);
    EditorTabModel* tab = window->selectedTab();
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->title(), u"Index Maintenance: Shop"_s);
    EXPECT_EQ(tab->text(), u"ALTER INDEX ALL ON dbo.Items REBUILD;"_s);
    EXPECT_FALSE(tab->connectionID().has_value()) << "no server: an unconnected tab";
    EXPECT_TRUE(tab->kind().isQuery());
}

// Covers both results of `openPlan`: a value with the plan's tab selected, or an error with the
// tabs left as they were.
TEST_F(EditorToolHostTest, PlansOpenActualOnlyWithRunTimeCountersAndBadXmlOpensNothing) {
    // The %1 inside the statement is the only difference between the two good plans. It is filled
    // with nothing, or with an XML comment that holds the counter's name, so the name appearing in
    // the text is already enough for the plan to count as actual.
    const QString plan =
        u"<ShowPlanXML "
        u"xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\"><BatchSequence><Batch>"
        "<Statements><StmtSimple StatementText=\"SELECT 1\" StatementType=\"SELECT\">%1</StmtSimple>"
        "</Statements></Batch></BatchSequence></ShowPlanXML>"_s;
    struct Case {
        QString xml;
        bool actual;
    };
    const Case cases[] = {
        {plan.arg(QString()), false},
        {plan.arg(u"<!-- RunTimeCountersPerThread -->"_s), true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(host->openPlan(c.xml, u"Plan 7"_s).has_value());
        EditorTabModel* tab = window->selectedTab();
        ASSERT_TRUE(tab && tab->planDocument());
        EXPECT_EQ(tab->title(), u"Plan 7"_s);
        EXPECT_EQ(tab->planDocument()->isActual, c.actual);
    }
    // Counted after the good plans have opened their tabs, so an equal count afterwards means that
    // the malformed XML added none.
    const qsizetype before = window->tabs().size();
    const auto bad = host->openPlan(u"<ShowPlanXML><unclosed"_s, u"Plan 8"_s);
    EXPECT_FALSE(bad.has_value());
    EXPECT_EQ(window->tabs().size(), before);
}

TEST_F(EditorToolHostTest, InsertAddsALineBreakOnlyWhereOneIsMissing) {
    struct Case {
        QString before, inserted, after;
    };
    // The three cases are an empty tab, where a break would leave a blank first line, a text
    // without a final break, which gets one, and a text that already ends in one, which must not
    // get a second.
    const Case cases[] = {
        {QString(), u"SELECT 1"_s, u"SELECT 1"_s},
        {u"USE Shop"_s, u"SELECT 1"_s, u"USE Shop\nSELECT 1"_s},
        {u"USE Shop\n"_s, u"SELECT 1"_s, u"USE Shop\nSELECT 1"_s},
    };
    for (const Case& c : cases) {
        EditorTabModel* tab = window->newTab(std::nullopt, std::nullopt, c.before);
        // Takes the selection away from the target, so the last expectation proves that `insert`
        // selected the tab it wrote to.
        window->newTab(std::nullopt, std::nullopt, QString()); // selected instead
        EXPECT_TRUE(host->insert(c.inserted, tab->id()));
        EXPECT_EQ(tab->text(), c.after);
        EXPECT_EQ(window->selectedTabID(), tab->id());
    }
}

// The first id was never given to a tab, so it acts like that of a closed one; the second belongs
// to an open tab that holds a tool and no query text.
TEST_F(EditorToolHostTest, InsertRefusesClosedPlanAndToolTabsAndSelectsNothing) {
    EditorTabModel* query = window->newTab(std::nullopt, std::nullopt, u"x"_s);
    const QUuid closed = QUuid::createUuid();
    CompareRowsFixture rows;
    EditorTabModel* tool = window->openTool(DataCompareModel::tabContent(rows.model()));
    const QUuid toolID = tool->id();
    // Selects the query tab explicitly, so that the checks in the loop start from a known
    // selection whatever opening the tool did to it.
    window->setSelectedTabID(query->id());
    for (const QUuid& id : {closed, toolID}) {
        EXPECT_FALSE(host->insert(u"SELECT 1"_s, id));
        EXPECT_EQ(window->selectedTabID(), query->id());
    }
    EXPECT_EQ(query->text(), u"x"_s);
}

// The editor is asked exactly once and says no, yet `insert` still reports success, because the
// text was appended to the tab with the missing line break added.
TEST_F(EditorToolHostTest, ARefusingEditorStillGetsTheTextAppended) {
    EditorTabModel* tab = window->newTab(std::nullopt, std::nullopt, u"USE Shop"_s);
    EXPECT_TRUE(host->insert(u"SELECT 1"_s, tab->id()));
    EXPECT_EQ(editors.asked, 1);
    EXPECT_EQ(tab->text(), u"USE Shop\nSELECT 1"_s);
}

} // namespace

// The counterpart of the test with a plain recording host: the same kind of chat content gets a
// real chat view once the host is the editor window's.
TEST_F(EditorToolHostTest, AChatInAToolTabShowsTheChatWhoseCodeReachesTheWindow) {
    auto chat = AIChatModel::make(AIAction::explain, {}, std::nullopt, std::nullopt, std::nullopt, nullptr);
    ToolTabContent content = chat->toolContent();
    content.model = chat;
    ToolTabView view(content, *host);
    ASSERT_TRUE(qobject_cast<AIChatView*>(view.view()));

    // The routes the view gets are the window's: Open in New Tab and Insert land in its tabs.
    const AIChatRoutes routes = AIChatRoutes::of(*host);
    EditorTabModel* origin = window->newTab(std::nullopt, std::nullopt, u"USE Shop"_s);
    EXPECT_TRUE(routes.insert(u"SELECT 1"_s, origin->id()));
    EXPECT_EQ(origin->text(), u"USE Shop\nSELECT 1"_s);
    // A random id matches no tab, so the route has to hand back the host's refusal instead of
    // claiming success.
    EXPECT_FALSE(routes.insert(u"SELECT 2"_s, QUuid::createUuid()));
    routes.openScript(u"SELECT 3"_s, u"Explain"_s, std::nullopt, std::nullopt);
    ASSERT_TRUE(window->selectedTab());
    EXPECT_EQ(window->selectedTab()->text(), u"SELECT 3"_s);
}
