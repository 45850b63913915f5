// The editor's assistant actions against an OpenAI-compatible server on loopback: what each action
// sends, when it refuses, the production question, the side panel or a tool tab, the rules files,
// the context menu's items, the "Ask AI" submenu and answers inserted into a tab.

#include "../GrabPalette.h"
#include "../Support/EditorTestSupport.h"
#include "AIClient/NetworkTransport.h"
#include "AppLogic/AI/AIAssistantSettings.h"
#include "AppLogic/AI/AIChatModel.h"
#include "AppLogic/AI/AIPanelModel.h"
#include "AppLogic/AI/AISettings.h"
#include "AppLogic/Layout/PaneLayout.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Plans/PlanView.h"
#include "OrvekUI/Style/TextContrast.h"
#include "StudioUI/Hubs/AIHub.h"
#include "StudioUI/Hubs/EditorContextMenus.h"
#include "StudioUI/Hubs/EditorMirrors.h"
#include "StudioUI/Results/ResultsPane.h"
#include "StudioUI/Shell/SettingsNavigation.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "StudioUI/Window/EditorCommandTarget.h"
#include "StudioUI/Window/EditorMenuCommands.h"
#include "TextKit/ManualTimeSource.h"
#include "support/FakeChatServer.h"

#include <QFile>
#include <QJsonArray>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

namespace orvek::testing {
namespace {

// A file that can't be opened is reported and gives an empty text; the test goes on. ASSERT can't
// be used here, as it returns without a value and this function returns one.
QString fixture(const QString& name) {
    QFile file(QStringLiteral(ORVEK_FIXTURES_DIR) + u"/plans/"_s + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

// Two servers take part: the base fixture's SQL server, which answers the runs, and `chat`, which
// answers the assistant. `settings` is shared with the hub, so a test that changes it changes what
// the actions do from then on.
class AIEditorActions : public EditorServerTest {
protected:
    void SetUp() override {
        EditorServerTest::SetUp();
        chat.handler = [](const test::FakeRequest&) { return test::FakeReply::chatAnswer(u"Looks fine."_s); };
        // A tested endpoint: the assistant is ready from the start.
        AISettings stored;
        stored.baseURL = chat.baseURL();
        stored.model = u"local-model"_s;
        // The fingerprint is taken over the base URL and the model, among others. It matches as
        // long as those stay the same, so changing the URL later makes the assistant not ready
        // again.
        stored.verified = AIAssistantSettings::fingerprint(stored.baseURL, stored.model, QString());
        // Stored before AIAssistantSettings is built below, because that is built over the same
        // defaults.
        AppSettings::setAISettings(stored, *defaults);
        settings =
            std::make_shared<AIAssistantSettings>(defaults, keyStore, std::make_shared<NetworkTransport>());
        // Ready once the keyring has given the key (none here), which it does on the password thread.
        ASSERT_TRUE(waitUntil([&] { return settings->isReady(); }));
        // The assistant's hub comes first, since remakeHub is handed a plain pointer to it. `ai`
        // has to be kept for as long as the editor's hub may use that pointer.
        ai = std::make_unique<AIHub>(settings, assistantServices());
        remakeHub({.assistant = ai.get()});
        panes = std::make_unique<PaneLayout>(defaults.get(), orvek::testing::ManualTimeSource::make());
    }
    void TearDown() override {
        // Goes before the base fixture's TearDown, while the services it was built with are still
        // there.
        ai.reset();
        EditorServerTest::TearDown();
    }

    // The panel installed, visible or hidden, unpinned so that its overlay can open.
    void installPanel(bool visible) {
        // May be called again in the same test to switch the visibility, as the side panel test
        // does.
        panes->ai().setPinned(false);
        panes->ai().setVisible(visible);
        ai->install(*panes);
    }

    SavedConnection& addConnection(const QString& name, ConnectionColorTag tag) {
        saved.push_back(SavedConnection(QUuid::createUuid(), name, u"127.0.0.1"_s, server->port(),
                                        server->options().user, std::nullopt, false, false, std::nullopt,
                                        tag));
        // The whole list is stored before the connection is returned, so a tab can be opened on it
        // straight away. The port is the test SQL server's.
        EXPECT_TRUE(store->save(saved).has_value());
        // A reference into `saved`: use it before adding another connection, which may move the
        // elements.
        return saved.back();
    }

    // The chat shown in the selected tool tab, or none.
    std::shared_ptr<AIChatModel> toolChat() const {
        EditorTabModel* shown = model->selectedTab();
        if (!shown || shown->kind().kind != EditorTabKind::Case::tool) return nullptr;
        // Gives null for a tool tab with no stored content and for one whose model isn't a chat,
        // so callers need just one check.
        return std::dynamic_pointer_cast<AIChatModel>(model->toolContents.value(shown->id()).model);
    }
    // The text of every message a request sent, joined by line feeds.
    static QString sentText(const test::FakeRequest& request) {
        // Reads what went over the wire, messages of every role included. userText below reads the
        // chat model instead, where the text is there at once, without waiting for the server.
        QStringList out;
        for (const auto& message : request.json().value(u"messages"_s).toArray())
            out << message.toObject().value(u"content"_s).toString();
        return out.join(u'\n');
    }
    static QString userText(const AIChatModel& c) {
        // Leaves out the other roles, so a test that looks for SQL here isn't misled by
        // instructions or by the server's answer.
        QStringList out;
        for (const ChatMessage& m : c.messages())
            if (m.role == ChatMessage::Role::user) out << m.content;
        return out.join(u'\n');
    }
    static std::vector<std::pair<QString, QString>> alerts() {
        std::vector<std::pair<QString, QString>> out;
        // Things shown that aren't alerts are skipped, so a size check on this list counts alerts
        // alone; Modal::shown() is the wider check.
        for (const auto& shown : Modal::shown())
            if (const auto* alert = std::get_if<ModalAlert>(&shown))
                out.emplace_back(alert->text, alert->informativeText);
        return out;
    }

    // Declared first of these members and so destroyed last, after the settings and the hub that
    // talk to it.
    test::FakeChatServer chat;
    std::shared_ptr<StoredPassword> keyStore = std::make_shared<StoredPassword>();
    std::shared_ptr<AIAssistantSettings> settings;
    std::unique_ptr<AIHub> ai;
    std::unique_ptr<PaneLayout> panes;
};

TEST_F(AIEditorActions, EachActionRefusesWithItsMessageAndSendsNothing) {
    struct Case {
        AIAction action;
        QString text;
        TextRange selection;
        QString title;
        QString message;
    };
    const QString select = u"Select some SQL or put the cursor in a statement."_s;
    // The first two cases have nothing to take: an empty text, and white space alone with the
    // caret at 1. The last one has comment marks without a word between them, which is no
    // description.
    const Case cases[] = {
        {AIAction::explain, u""_s, {}, u"Explain Query"_s, select},
        {AIAction::optimize, u"  \n\t\n"_s, {1, 1}, u"Optimize Query"_s, select},
        // Before any run there is no error, even with SQL selected.
        {AIAction::fixError,
         u"SELECT 1/0"_s,
         {0, 10},
         u"Explain and Fix Error"_s,
         u"Run the query first: there's no error to explain."_s},
        {AIAction::reviewPlan,
         u"SELECT 1"_s,
         {},
         u"Review Execution Plan"_s,
         u"Run the query with Include Actual Plan (or Estimated Plan) first: there's no plan to review."_s},
        {AIAction::write,
         u"--\n/* */\n"_s,
         {},
         u"Write SQL from Description"_s,
         u"Write what you want as a comment (for example \u201c-- customers with two orders last "
         u"month\u201d), "
         u"select it, and try again."_s},
    };
    for (const auto& c : cases) {
        Modal::clearShown();
        auto* tab = newTab(c.text);
        // `this->` is needed because the local variable hides the fixture's method of the same
        // name, even inside its own initializer.
        SQLEditorController& editor = this->editor(*tab);
        editor.setSelection(c.selection);
        // Counted after newTab, so a difference can come only from ask opening a chat.
        const std::size_t tabs = model->tabs().size();
        ai->ask(c.action, *tab, &editor, false);
        ASSERT_EQ(alerts().size(), 1u) << c.title.toStdString();
        EXPECT_EQ(alerts()[0], std::make_pair(c.title, c.message));
        EXPECT_EQ(model->tabs().size(), tabs);
    }
    // Not ready: the set-up alert, whatever the action.
    settings->setEnabled(false);
    Modal::clearShown();
    // This tab holds a proper statement that Explain would otherwise send, so the alert can come
    // only from the assistant being turned off.
    auto* tab = newTab(u"SELECT 1"_s);
    ai->ask(AIAction::explain, *tab, &editor(*tab), false);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0],
              std::make_pair(u"AI assistant"_s,
                             u"Set up an OpenAI-compatible endpoint in Settings \u25b8 AI and press "
                             u"Test first."_s));
    // A request would reach the server some time after ask returns. Checking without settling
    // could pass while one was still on its way.
    settle();
    EXPECT_TRUE(chat.requests().empty());
}

TEST_F(AIEditorActions, ExplainSendsTheSelectionElseTheStatementElseTheWholeText) {
    const QString text = u"-- orders\nSELECT id FROM orders;\n\n\nSELECT name FROM people;\n"_s;
    struct Case {
        TextRange selection;
        QString sent;
    };
    // In this text the first statement covers 10 to 32, three line feeds follow, and the second
    // statement starts at 35. So {42, 46} selects "name", and a caret at 38 lies inside the second
    // SELECT.
    const qsizetype people = text.indexOf(u"SELECT name");
    // This gives 34, the empty line just before the second statement. A caret there belongs to
    // neither statement, so the whole text goes, trimmed at both ends.
    const qsizetype blank = text.indexOf(u"\n\n\n") + 2; // the empty line between the statements
    const Case cases[] = {
        {{people + 7, people + 11}, u"name"_s},
        {{people + 3, people + 3}, u"SELECT name FROM people;"_s},
        {{blank, blank}, text.trimmed()},
    };
    for (const auto& c : cases) {
        auto* tab = newTab(text);
        SQLEditorController& editor = this->editor(*tab);
        editor.setSelection(c.selection);
        ai->ask(AIAction::explain, *tab, &editor, false);
        const auto shown = toolChat();
        ASSERT_TRUE(shown) << c.sent.toStdString();
        EXPECT_EQ(shown->originTabID(), tab->id());
        EXPECT_TRUE(userText(*shown).contains(c.sent)) << userText(*shown).toStdString();
        // The leading comment belongs to the first part of the text, so finding it would mean that
        // more was sent than the selection or the statement. In the whole-text case it has to be
        // there, hence the condition.
        if (c.sent != text.trimmed()) {
            EXPECT_FALSE(userText(*shown).contains(u"-- orders"_s));
        }
        // The answer arrives in pieces; the last message is complete only once streaming has
        // ended. Waiting here also keeps the requests in the order of the cases, which the indexes
        // after the loop rely on.
        ASSERT_TRUE(waitUntil([&] { return !shown->isStreaming(); }));
        EXPECT_EQ(shown->messages().back(), ChatMessage(ChatMessage::Role::assistant, u"Looks fine."_s));
        EXPECT_EQ(shown->error(), std::nullopt);
    }
    ASSERT_EQ(chat.requests().size(), 3u);
    EXPECT_EQ(chat.requests()[0].json().value(u"model"_s).toString(), u"local-model"_s);
    EXPECT_TRUE(sentText(chat.requests()[1]).contains(u"SELECT name FROM people;"_s));
    EXPECT_TRUE(Modal::shown().empty());
}

TEST_F(AIEditorActions, WriteSendsTheCommentedDescriptionAndFixErrorTheRunsErrors) {
    auto* tab = newTab(u"-- customers with two orders last month\n"_s);
    SQLEditorController& editor = this->editor(*tab);
    editor.setSelection({0, editor.text().size()});
    ai->ask(AIAction::write, *tab, &editor, false);
    auto shown = toolChat();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(userText(*shown).contains(u"customers with two orders last month"_s));
    // The comment marks are taken off and the words stay: "-- customers with two orders" goes out
    // as "customers with two orders".
    EXPECT_FALSE(userText(*shown).contains(u"--"_s));

    // The server answers the INSERT with an error and a closing done, so the run leaves an error
    // on the tab for the next action to use.
    addRule(u"INSERT INTO t VALUES (1)"_s,
            {TdsMessage{2627, 1, 14, 1,
                        u"Violation of PRIMARY KEY constraint 'PK_t'. Cannot insert duplicate key in object "
                        u"'dbo.t'. The duplicate key value is (1)."_s,
                        QString()},
             TdsDone{std::nullopt, true}});
    auto* failing = newTab(u"INSERT INTO t VALUES (1)"_s);
    SQLEditorController& failingEditor = this->editor(*failing);
    EditorContextMenus::run(*hub, *failing, failingEditor, RunMode::script);
    // The error exists only once the run has ended. Asked sooner, the action would refuse with its
    // "no error to explain" alert.
    ASSERT_TRUE(idle(*failing));
    ai->ask(AIAction::fixError, *failing, &failingEditor, false);
    shown = toolChat();
    ASSERT_TRUE(shown);
    const QString sent = userText(*shown);
    EXPECT_TRUE(sent.contains(u"INSERT INTO t VALUES (1)"_s));
    EXPECT_TRUE(sent.contains(u"Violation of PRIMARY KEY constraint"_s));
    // Searched with the words around it, because "(1)" alone also stands in the INSERT, which is
    // sent as it is. What gets cut is the key value that the server's message quotes.
    EXPECT_FALSE(sent.contains(u"value is (1)"_s)); // the value is not sent
}

TEST_F(AIEditorActions, OnlyAProductionConnectionAsksAndCancelSendsNothing) {
    struct Case {
        ConnectionColorTag tag;
        std::optional<int> answer; // none: no question expected
        bool sends;
    };
    // The question's buttons are Send and Cancel in that order, and 1000 picks the first, 1001 the
    // second. Staging and untagged connections must send without asking.
    const Case cases[] = {
        {ConnectionColorTag::production, 1001, false},
        {ConnectionColorTag::production, 1000, true},
        {ConnectionColorTag::staging, std::nullopt, true},
        {ConnectionColorTag::none, std::nullopt, true},
    };
    for (const auto& c : cases) {
        // The connections of all rounds share one name, so the tag is what makes the difference
        // and the name can't.
        const SavedConnection& saved = addConnection(u"Payroll"_s, c.tag);
        auto* tab = model->newTab(saved.id, std::nullopt, u"SELECT salary FROM staff"_s);
        Modal::clearShown();
        // Queued before ask, which shows the question while it runs. In the rounds without an
        // answer, an unexpected question would show up in Modal::shown().
        if (c.answer) Modal::queueAnswer(*c.answer);
        const std::size_t tabs = model->tabs().size();
        ai->ask(AIAction::explain, *tab, &editor(*tab), false);
        if (c.answer) {
            ASSERT_EQ(alerts().size(), 1u);
            EXPECT_EQ(alerts()[0].first, u"Send production SQL to the AI server?"_s);
            EXPECT_EQ(
                alerts()[0].second,
                u"\u201cPayroll\u201d is a production connection. Its SQL (including any values typed in "
                u"it) and table definitions will be sent to 127.0.0.1."_s);
            EXPECT_EQ(std::get<ModalAlert>(Modal::shown()[0]).buttons, (QStringList{u"Send"_s, u"Cancel"_s}));
        } else {
            EXPECT_TRUE(Modal::shown().empty());
        }
        // A chat that goes ahead opens one tool tab. After Cancel the count is unchanged, so not
        // even an empty chat is left behind.
        EXPECT_EQ(model->tabs().size(), tabs + (c.sends ? 1 : 0)) << int(c.tag);
    }
}

TEST_F(AIEditorActions, TheSidePanelsVisibilityDecidesWhereTheChatGoes) {
    auto* tab = newTab(u"SELECT 1;\nSELECT 2;"_s);
    SQLEditorController& editor = this->editor(*tab);

    // Hidden: a tool tab.
    installPanel(false);
    ai->ask(AIAction::explain, *tab, &editor);
    ASSERT_TRUE(toolChat());
    EXPECT_EQ(ai->panel().chat(), nullptr);

    // Visible: the panel's chat is replaced, its overlay opens, no tab opens.
    model->setSelectedTabID(tab->id());
    installPanel(true);
    // Counted after the first ask has opened its tool tab, so from here on any growth would mean a
    // chat that missed the panel.
    const std::size_t tabs = model->tabs().size();
    ai->ask(AIAction::explain, *tab, &editor);
    // Holding the pointer keeps the first chat alive after the panel has let it go, which allows
    // both the comparison and the look at its streaming state further down.
    const std::shared_ptr<AIChatModel> first = ai->panel().chat();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isStreaming());
    EXPECT_TRUE(panes->ai().overlayOpen());
    ai->ask(AIAction::optimize, *tab, &editor);
    ASSERT_NE(ai->panel().chat(), first);
    EXPECT_EQ(ai->panel().chat()->action(), AIAction::optimize);
    EXPECT_TRUE(waitUntil([&] { return !first->isStreaming(); })); // the replaced reply was stopped
    EXPECT_EQ(model->tabs().size(), tabs);

    // Chat with nothing selected only reveals the panel; with a selection it sends that SQL there.
    panes->ai().setVisible(false);
    panes->ai().setVisible(true);
    const std::shared_ptr<AIChatModel> before = ai->panel().chat();
    // A caret at 0 lies in SELECT 1; and Explain would take that statement. Chat goes by the
    // selection alone, so here it sends nothing and the panel keeps its chat.
    editor.setSelection({0, 0});
    ai->ask(AIAction::chat, *tab, &editor);
    EXPECT_EQ(ai->panel().chat(), before);
    EXPECT_TRUE(panes->ai().overlayOpen());
    // "SELECT 1;" takes 0 to 9 and the line feed is at 9, so 10 to 19 is exactly "SELECT 2;".
    editor.setSelection({10, 19});
    ai->ask(AIAction::chat, *tab, &editor);
    ASSERT_NE(ai->panel().chat(), before);
    EXPECT_TRUE(userText(*ai->panel().chat()).contains(u"SELECT 2;"_s));
    EXPECT_EQ(model->tabs().size(), tabs);
    ASSERT_TRUE(waitUntil([&] { return !ai->panel().chat()->isStreaming(); }));
}

TEST_F(AIEditorActions, APanelQuestionTakesTheQueryWhenIncludedAndComesBackWhenDeclined) {
    installPanel(true);
    const SavedConnection& payroll = addConnection(u"Payroll"_s, ConnectionColorTag::production);
    auto* tab = model->newTab(payroll.id, std::nullopt, u"SELECT salary FROM staff"_s);
    // Called for its effect: it makes the tab's editor, and the returned reference isn't needed.
    editor(*tab);
    // Emptied first, so the draft found after the refusal can only be the question that
    // sendFromPanel put back.
    ai->panel().setDraft(QString());

    Modal::queueAnswer(1001);
    ai->sendFromPanel(u"Why is this slow?"_s);
    EXPECT_EQ(ai->panel().draft(), u"Why is this slow?"_s);
    EXPECT_EQ(ai->panel().chat(), nullptr);

    struct Case {
        bool include;
        bool hasSQL;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        // The flag decides between a question with the tab's SQL and the question alone. The
        // user's words must be in the chat either way.
        ai->panel().setIncludeQuery(c.include);
        Modal::queueAnswer(1000);
        ai->sendFromPanel(u"Why is this slow?"_s);
        const auto shown = ai->panel().chat();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->action(), AIAction::chat);
        EXPECT_TRUE(userText(*shown).contains(u"Why is this slow?"_s));
        EXPECT_EQ(userText(*shown).contains(u"SELECT salary FROM staff"_s), c.hasSQL);
        // Lets the reply finish, so the next round doesn't replace a chat that is still streaming.
        ASSERT_TRUE(waitUntil([&] { return !shown->isStreaming(); }));
    }

    // A quick action needs a query tab.
    model->openText(u"{}"_s, EditorLanguage::json, u"data.json"_s);
    auto* plan = model->openPlan(*PlanDocument::parse(1, fixture(u"estimated_scan.sqlplan"_s)), u"Plan"_s,
                                 std::nullopt);
    // A plan tab is selected on purpose: the JSON tab opened before it still counts as a query
    // tab, just of another language, and wouldn't bring the refusal.
    model->setSelectedTabID(plan->id());
    // The production questions answered above are still in the list; without this the count of 1
    // below would fail.
    Modal::clearShown();
    ai->runFromPanel(AIAction::optimize);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0], std::make_pair(u"Optimize Query"_s, u"Open a query tab first."_s));
}

TEST_F(AIEditorActions, APlanReviewChecksTheConnectionTabAndHasNoOriginForAFile) {
    installPanel(false);
    const SavedConnection& payroll = addConnection(u"Payroll"_s, ConnectionColorTag::production);
    auto* connected = model->newTab(payroll.id, std::nullopt, QString());
    const auto document = PlanDocument::parse(1, fixture(u"nested_lookup.sqlplan"_s));
    ASSERT_TRUE(document.has_value());

    Modal::queueAnswer(1000);
    // The two tab arguments do different work. `connected` supplies the connection, whose
    // production tag brings the question. The null before it means that no tab is the plan's
    // origin, so originTabID is empty.
    ai->reviewPlan({*document}, nullptr, connected);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].first, u"Send production SQL to the AI server?"_s);
    const auto shown = toolChat();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->action(), AIAction::reviewPlan);
    EXPECT_EQ(shown->originTabID(), std::nullopt);
    EXPECT_FALSE(userText(*shown).isEmpty());

    Modal::clearShown();
    const std::size_t tabs = model->tabs().size();
    // No answer is queued and just one alert is expected, so an empty plan has to be refused
    // before the production question is reached.
    ai->reviewPlan({}, nullptr, connected);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0],
              std::make_pair(u"Review Execution Plan"_s, u"This plan has no operators to review."_s));
    EXPECT_EQ(model->tabs().size(), tabs);
}

TEST_F(AIEditorActions, UnreadableRuleFilesAreNamedInOneAlertAndTheOthersAreSent) {
    const QString readable = dir.filePath(u"house.md"_s);
    QFile file(readable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Never use SELECT *.");
    // Closing writes the buffered text out, so the rules reader finds it on disk.
    file.close();
    AIRules rules;
    // The readable file stands between two missing ones, so reading has to go on after a failure.
    // The alert names both in list order and without their folders: "gone/naming.md" becomes
    // "naming.md".
    rules.files = {dir.filePath(u"gone/naming.md"_s), readable, dir.filePath(u"missing.sql"_s)};
    settings->setRules(rules);

    auto* tab = newTab(u"SELECT * FROM t"_s);
    ai->ask(AIAction::explain, *tab, &editor(*tab), false);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0],
              std::make_pair(u"SQL rules"_s,
                             u"Couldn't read naming.md, missing.sql. Fix or remove it in Settings "
                             u"\u25b8 AI; the other rules were sent."_s));
    const auto shown = toolChat();
    ASSERT_TRUE(shown);
    // The rules travel in the chat's first message, not in the user's text.
    EXPECT_TRUE(shown->messages().at(0).content.contains(u"Never use SELECT *."_s));
}

TEST_F(AIEditorActions, SchemasContextSummaryAndSettings) {
    SchemaSnapshot snapshot;
    // Out of order and with two schemas repeated, so the list has to be made distinct and sorted.
    // Ignoring case gives audit, dbo, Sales; a plain comparison would put Sales first, as capitals
    // sort before small letters.
    for (const auto& [schema, name] : {std::pair{u"Sales"_s, u"Orders"_s},
                                       {u"dbo"_s, u"t1"_s},
                                       {u"audit"_s, u"Log"_s},
                                       {u"dbo"_s, u"t2"_s},
                                       {u"Sales"_s, u"Lines"_s}}) {
        SchemaObject object;
        object.schema = schema;
        object.name = name;
        snapshot.objects.push_back(object);
    }
    auto* tab = newTab(u"SELECT * FROM Sales.Orders"_s);
    tab->setSchema(snapshot, std::nullopt);
    EXPECT_EQ(ai->schemas(), (QStringList{u"audit"_s, u"dbo"_s, u"Sales"_s}));
    // Of the five objects the tab's text names one, Sales.Orders, and that is what counts at
    // first. The database scope below counts all five, whatever the text says.
    EXPECT_EQ(ai->contextSummary(), u"Sends 1 table"_s);
    settings->setSchemaScope(AISchemaScope::database());
    EXPECT_EQ(ai->contextSummary(), u"Sends 5 tables"_s);

    auto* plan = model->openPlan(*PlanDocument::parse(1, fixture(u"estimated_scan.sqlplan"_s)), u"Plan"_s,
                                 std::nullopt);
    model->setSelectedTabID(plan->id());
    EXPECT_EQ(ai->contextSummary(), u"Open a query tab to send its tables"_s);
    EXPECT_TRUE(ai->schemas().isEmpty());

    windows.settings.clear();
    ai->openSettings();
    EXPECT_EQ(windows.settings, std::vector<SettingsPane>{SettingsPane::ai});
}

TEST_F(AIEditorActions, TheContextMenusItemsFollowReadinessAndLanguage) {
    QStringList all;
    for (AIAction action : AIActions::menuOrder)
        all << u"Ask AI: "_s + AIActions::title(action);
    // `all` is built with the same functions that the menu may use, so one title is also checked
    // against fixed words.
    EXPECT_EQ(all.front(), u"Ask AI: Explain Query"_s);
    struct Case {
        EditorLanguage language;
        bool enabled;
        bool items;
    };
    const Case cases[] = {
        {EditorLanguage::sql, true, true},   {EditorLanguage::xml, true, false},
        {EditorLanguage::json, true, false}, {EditorLanguage::text, true, false},
        {EditorLanguage::sql, false, false},
    };
    for (const auto& c : cases) {
        // The setting outlasts the round. The last case leaves the assistant off, so it has to be
        // turned on again before the menu is used after the loop.
        settings->setEnabled(c.enabled);
        auto* tab = newTab(u"SELECT 1"_s);
        tab->setLanguage(c.language);
        const auto groups = EditorContextMenus::editorGroups(*hub, *tab, editor(*tab));
        QStringList titles;
        // The assistant's items are the third group. The group has to be there even when it is
        // empty, because it is reached by its index in every case.
        for (const auto& item : groups[2]) {
            titles << item.title;
            EXPECT_EQ(item.key, std::nullopt);
        }
        EXPECT_EQ(titles, c.items ? all : QStringList()) << int(c.language) << c.enabled;
    }
    // Choosing an item asks with the panel's visibility deciding.
    settings->setEnabled(true);
    auto* tab = newTab(u"SELECT 1"_s);
    installPanel(true);
    const auto items = ai->menuItems(*tab, editor(*tab));
    ASSERT_EQ(items.size(), 6u);
    // Runs the item's function directly, without building a menu. The panel is visible, so the
    // chat appears there.
    items[0].action();
    ASSERT_TRUE(ai->panel().chat());
    EXPECT_EQ(ai->panel().chat()->action(), AIAction::explain);
    ASSERT_TRUE(waitUntil([&] { return !ai->panel().chat()->isStreaming(); }));

    // A new URL without a passing test takes the items away too.
    settings->setBaseURL(u"http://127.0.0.1:1/v1"_s);
    // The stored fingerprint was taken over the old URL and doesn't match the new one, so the
    // assistant is no longer ready although it is still turned on.
    EXPECT_TRUE(ai->menuItems(*tab, editor(*tab)).empty());
}

// An editor window that is never in front: the menus' items that need one stay disabled.
struct WindowBehind final : EditorCommandTarget {
    // The submenu tested below works even with this answer: its actions go through the hub and the
    // selected tab, not through this target.
    bool takesCommands() const override { return false; }
    bool isRunning() const override { return false; }
    bool canValidate() const override { return false; }
    bool perform(KeyCommand) override { return false; }
    void saveSelected(bool) override {}
    void validate() override {}
    void closeSelectedTab() override {}
    void unsplit() override {}
    void localHistory() override {}
};

TEST_F(AIEditorActions, TheAskAISubmenuComesWithReadinessAndActsOnTheSelectedQueryTab) {
    QMenuBar bar;
    // Declared before `menus` so that it is destroyed after it, since the menu commands are given
    // this object to work with.
    WindowBehind behind;
    EditorMenuCommands menus(*hub, behind, nullptr);
    menus.install(&bar);
    QMenu* ask = nullptr;
    for (QAction* a : menus.queryMenu()->actions())
        if (a->menu() && a->text() == u"Ask AI") ask = a->menu();
    ASSERT_NE(ask, nullptr);
    QStringList titles;
    for (QAction* a : ask->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{u"Explain Query"_s, u"Optimize Query"_s, u"Review Execution Plan"_s,
                                   u"Explain and Fix Error"_s, u"Write SQL from Description"_s, u"Chat"_s}));
    // Each change of the setting is checked without running events in between, so the submenu must
    // follow it at once.
    EXPECT_TRUE(ask->menuAction()->isVisible());
    settings->setEnabled(false);
    EXPECT_FALSE(ask->menuAction()->isVisible());
    settings->setEnabled(true);
    EXPECT_TRUE(ask->menuAction()->isVisible());

    // A tab of another kind: nothing happens.
    model->openText(u"{}"_s, EditorLanguage::json, u"data.json"_s);
    auto* plan = model->openPlan(*PlanDocument::parse(1, fixture(u"estimated_scan.sqlplan"_s)), u"Plan"_s,
                                 std::nullopt);
    model->setSelectedTabID(plan->id());
    std::size_t tabs = model->tabs().size();
    // The first entry is Explain. From the menu it does nothing on a plan tab, whereas
    // runFromPanel answers the same situation with an alert.
    ask->actions()[0]->trigger();
    EXPECT_TRUE(Modal::shown().empty());
    EXPECT_EQ(model->tabs().size(), tabs);

    // A query tab without an editor yet: its stored text goes.
    auto* tab = newTab(u"SELECT 42"_s);
    tabs = model->tabs().size();
    // No editor has been made for this tab, so the SQL can come only from the tab's own text. No
    // panel is installed either, so the chat opens as a tool tab and the count grows by one.
    ask->actions()[0]->trigger();
    const auto shown = toolChat();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->originTabID(), tab->id());
    EXPECT_TRUE(userText(*shown).contains(u"SELECT 42"_s));
    EXPECT_EQ(model->tabs().size(), tabs + 1);
    ASSERT_TRUE(waitUntil([&] { return !shown->isStreaming(); }));

    // What it looks like, light and dark; with ORVEK_GRAB_DIR set each is saved as a PNG.
    const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR");
    for (const bool dark : {false, true}) {
        ask->setPalette(dark ? grabDarkPalette() : QPalette());
        // The menu has never been shown, so its style and size must be settled by hand before it
        // is drawn into the image.
        ask->ensurePolished();
        ask->adjustSize();
        const QImage image = ask->grab().toImage();
        EXPECT_GT(image.width(), 100);
        if (!out.isEmpty())
            image.save(out + (dark ? u"/ask-ai-menu-dark.png"_s : u"/ask-ai-menu-light.png"_s));
    }
}

TEST_F(AIEditorActions, AnswersGoIntoTheEditorOverItsSelectionElseAreAppended) {
    installPanel(true);
    auto* shownTab = newTab(u"SELECT a FROM t"_s);
    SQLEditorController& editor = this->editor(*shownTab);
    struct Case {
        TextRange selection;
        QString result;
    };
    // In "SELECT a FROM t" the range 7 to 8 is the "a", which "b, c" replaces. The text is 15
    // long, so an empty selection at 15 is a caret at its end.
    const Case cases[] = {
        {{7, 8}, u"SELECT b, c FROM t"_s},
        {{15, 15}, u"SELECT a FROM t WHERE 1 = 1"_s},
    };
    for (const auto& c : cases) {
        // Each round starts from the same text, since the one before has changed it and the
        // offsets would no longer fit.
        editor.setText(u"SELECT a FROM t"_s);
        editor.setSelection(c.selection);
        const QString insert = c.selection.isEmpty() ? u" WHERE 1 = 1"_s : u"b, c"_s;
        EXPECT_TRUE(model->insert(insert, shownTab->id(), hub->controllers()));
        EXPECT_EQ(editor.text(), c.result);
    }

    // A tab whose editor was never made: appended on a line of its own, and the tab selected.
    auto* unseen = newTab(u"SELECT 1"_s);
    model->setSelectedTabID(shownTab->id());
    // There is no editor to take the text, so this gives false. The insert that follows still
    // succeeds, because it then appends to the tab's stored text.
    EXPECT_FALSE(hub->controllers().replaceSelection(unseen->id(), u"SELECT 2"_s));
    EXPECT_TRUE(model->insert(u"SELECT 2"_s, unseen->id(), hub->controllers()));
    // The stored text doesn't end with a line feed, so one is put in between; otherwise the result
    // would read "SELECT 1SELECT 2".
    EXPECT_EQ(unseen->text(), u"SELECT 1\nSELECT 2"_s);
    EXPECT_EQ(model->selectedTabID(), unseen->id());
    // In the line ending the tab's text has.
    auto* windows = newTab(u"SELECT 1\r\nSELECT 2"_s);
    model->setSelectedTabID(shownTab->id());
    EXPECT_TRUE(model->insert(u"SELECT 3\nSELECT 4\n"_s, windows->id(), hub->controllers()));
    // Both the break put in before the answer and the line feeds inside it became CR LF, so the
    // tab doesn't end up with mixed line endings. The answer's own last break is kept.
    EXPECT_EQ(windows->text(), u"SELECT 1\r\nSELECT 2\r\nSELECT 3\r\nSELECT 4\r\n"_s);

    // Only a query tab takes an answer.
    auto* json = model->openText(u"{}"_s, EditorLanguage::json, u"data.json"_s);
    EXPECT_TRUE(model->insert(u"x"_s, json->id(),
                              hub->controllers())); // a text tab is a query tab of another language
    // An id that belongs to no tab is reported with false.
    EXPECT_FALSE(model->insert(u"x"_s, QUuid::createUuid(), hub->controllers()));
}

TEST_F(AIEditorActions, QuickActionsAndPlanReviewsOpenTheirChatInTheVisiblePanel) {
    installPanel(true);
    auto* tab = newTab(u"SELECT 1;\nSELECT 2;"_s);
    editor(*tab).setSelection({10, 19});
    // runFromPanel isn't given a tab; it works on the selected one.
    model->setSelectedTabID(tab->id());
    const std::size_t tabs = model->tabs().size();

    // A quick action takes the selected tab's editor: its selection is what goes.
    ai->runFromPanel(AIAction::explain);
    const std::shared_ptr<AIChatModel> explained = ai->panel().chat();
    ASSERT_TRUE(explained);
    EXPECT_EQ(explained->action(), AIAction::explain);
    EXPECT_EQ(explained->originTabID(), tab->id());
    EXPECT_TRUE(userText(*explained).contains(u"SELECT 2;"_s));
    EXPECT_FALSE(userText(*explained).contains(u"SELECT 1;"_s));
    ASSERT_TRUE(waitUntil([&] { return !explained->isStreaming(); }));

    // A plan review of the tab's plans replaces the panel's chat; no tool tab opens.
    const auto document = PlanDocument::parse(1, fixture(u"nested_lookup.sqlplan"_s));
    ASSERT_TRUE(document.has_value());
    // The first question left the overlay open. Closing it here makes the check below show that
    // the review opened it.
    panes->ai().closeOverlay();
    ai->reviewPlan({*document}, tab, nullptr);
    const std::shared_ptr<AIChatModel> reviewed = ai->panel().chat();
    ASSERT_TRUE(reviewed);
    // `explained` still holds the first chat, so its address can't have been reused and different
    // pointers really mean different chats.
    EXPECT_NE(reviewed, explained);
    EXPECT_EQ(reviewed->action(), AIAction::reviewPlan);
    EXPECT_EQ(reviewed->originTabID(), tab->id());
    EXPECT_TRUE(panes->ai().overlayOpen());
    EXPECT_EQ(model->tabs().size(), tabs);
    EXPECT_TRUE(Modal::shown().empty());
    ASSERT_TRUE(waitUntil([&] { return !reviewed->isStreaming(); }));
}

// The Execution plan tab of a query tab's results, as the editor window builds it, asks for the
// review of its plans while the assistant is ready when the plan view is made.
TEST_F(AIEditorActions, TheResultsPlanViewAsksForAReviewWhileTheAssistantIsReady) {
    installPanel(true);
    TdsRule rule{u"SELECT 1"_s, false, {intRows(1)}};
    // The server hands out this plan for the statement, which gives the results pane a plan to
    // show.
    rule.plan = fixture(u"estimated_scan.sqlplan"_s);
    server->addRule(rule);
    auto* tab = newTab(u"SELECT 1"_s);
    // The window is the parent and deletes this area with itself, so the test doesn't.
    auto* groups = new EditorGroupsArea(*hub, window.get());
    groups->resize(window->size());
    groups->show();
    settle();
    auto* view = qobject_cast<EditorTabView*>(groups->groupView(0)->content());
    ASSERT_NE(view, nullptr);
    auto* pane = qobject_cast<ResultsPane*>(view->results());
    ASSERT_NE(pane, nullptr);
    // Runs the explain again and returns the view now in the pane, or null if the pane shows
    // something else. Each call may replace the view, so an earlier pointer must not be used after
    // it.
    const auto planView = [&]() -> PlanView* {
        QCoro::waitFor(tab->runModel()->explain(u"SELECT 1"_s, std::nullopt, 0));
        settle();
        pane->setTab(ResultsPane::planTag);
        return qobject_cast<PlanView*>(pane->content());
    };

    PlanView* plan = planView();
    ASSERT_NE(plan, nullptr);
    // isVisibleTo asks whether the button would show if the plan view did, so the result doesn't
    // depend on the windows around it.
    ASSERT_TRUE(plan->askAIButton()->isVisibleTo(plan));
    if (const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR"); !out.isEmpty()) {
        // As the application draws: every text readable on its background.
        const QPalette light = QApplication::palette();
        for (const bool dark : {false, true}) {
            QApplication::setPalette(TextContrast::readablePalette(dark ? grabDarkPalette() : light));
            plan = planView(); // its links take their colour when it is made
            pane->grab().save(out + u"/results-plan-ask-ai-"_s + (dark ? u"dark"_s : u"light"_s) + u".png"_s);
        }
        // The palette belongs to the whole application and would otherwise carry over into later
        // tests. The view is then made once more, so that the button clicked below belongs to the
        // current one.
        QApplication::setPalette(light);
        plan = planView();
    }
    plan->askAIButton()->click();
    const std::shared_ptr<AIChatModel> reviewed = ai->panel().chat();
    ASSERT_TRUE(reviewed);
    EXPECT_EQ(reviewed->action(), AIAction::reviewPlan);
    EXPECT_EQ(reviewed->originTabID(), tab->id());
    // An operator from the plan fixture: the SQL sent doesn't hold these words, so the plan itself
    // must have gone.
    EXPECT_TRUE(userText(*reviewed).contains(u"Clustered Index Scan"_s));
    ASSERT_TRUE(waitUntil([&] { return !reviewed->isStreaming(); }));

    // Turned off, the next run's plan view offers no review.
    settings->setEnabled(false);
    // The button is decided when the view is made, so turning the assistant off shows only after
    // another run.
    plan = planView();
    ASSERT_NE(plan, nullptr);
    EXPECT_FALSE(plan->askAIButton()->isVisibleTo(plan));
}

TEST_F(AIEditorActions, AnAnswerGoesIntoTheMirrorOfASplitTabWhileItsGroupHasTheFocus) {
    installPanel(true);
    const QString text = u"SELECT name FROM people"_s;
    auto* tab = newTab(text);
    SQLEditorController& own = editor(*tab);
    model->split(*tab, SplitOrientation::right);
    ASSERT_TRUE(model->isInBothGroups(*tab));
    const std::shared_ptr<SQLEditorController> mirror = hub->mirrors().controller(*tab, 1);
    // One tab now has two editors, its own in group 0 and the mirror in group 1. If they were the
    // same object, the focus couldn't make a difference below.
    ASSERT_NE(mirror.get(), &own);
    struct Case {
        int focusedGroup;
        QString result;
    };
    const Case cases[] = {
        {1, u"SELECT id FROM people"_s},     // over the mirror's selection
        {0, u"idSELECT name FROM people"_s}, // at the tab's own caret
    };
    for (const auto& c : cases) {
        // The text is reset before the selections are set, because replacing it can move them. The
        // two editors then stand at different places: 0 in the tab's own, 7 to 11, "name", in the
        // mirror.
        own.setText(text);
        own.setSelection({0, 0});
        mirror->setSelection({7, 11});
        model->focus(c.focusedGroup);
        EXPECT_TRUE(hub->controllers().replaceSelection(tab->id(), u"id"_s)) << c.focusedGroup;
        EXPECT_EQ(own.text(), c.result) << c.focusedGroup;
        // Both the tab's own editor and its stored text must have the result, even when the answer
        // went in through the mirror.
        EXPECT_EQ(tab->text(), c.result) << c.focusedGroup;
    }
}

} // namespace
} // namespace orvek::testing
