/*
 * Checks how an editor window creates assistant chats and shows them in tabs. makeAIChat gathers
 * the schema, connection, database and rules into a system prompt without sending anything;
 * openAIChat also puts the chat in a tool tab and, when there is a question, starts the reply.
 * Both talk to a ScriptedTransport, so the tests can set the answer beforehand and count the
 * requests afterwards. Streaming runs on the event loop, and a test has to wait for it before
 * reading the reply.
 */
#include "AppLogic/AI/AIChatModel.h"
#include "AppLogic/AI/AISchemaScope.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"

#include "../Workspace/WorkspaceTestSupport.h"
#include "ScriptedTransport.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace orvek::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Names run from T0 to one less than the count, and the tables have no columns, so each appears in
// a prompt as its name with empty parentheses.
SchemaSnapshot snapshotOf(int tables) {
    SchemaSnapshot snapshot;
    for (int i = 0; i < tables; ++i) {
        SchemaObject object;
        object.schema = u"dbo"_s;
        object.name = u"T%1"_s.arg(i);
        snapshot.objects.push_back(object);
    }
    return snapshot;
}

// Members are initialized in this order, and the order matters: the window is made from the
// workspace, and the client takes the transport. The transport is shared so that a test can still
// change its answer and read its log after the client has it.
struct AIWindow {
    Workspace ws;
    std::unique_ptr<EditorWindowModel> window = ws.window();
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    OpenAICompatibleClient client{AIEndpoint(QUrl(u"https://ai.example.com/v1"_s), u"m"_s), transport};

    // Relies on the system message being the first in every chat; at() throws if there is none.
    QString systemPrompt(const std::shared_ptr<AIChatModel>& chat) const {
        return chat->messages().at(0).content;
    }
};

} // namespace

TEST(EditorWindowAI, WriteRequestsTakeSmallDatabasesWhole) {
    AIWindow w;
    EditorTabModel* tab = w.window->newTab(std::nullopt, std::nullopt, QString());
    struct Case {
        std::optional<int> tables;
        AISchemaScope scope;
        AIAction action;
        bool whole;
    };
    // A write request with the query scope gets the whole database up to 60 tables and not from 61
    // on. Other actions keep their scope whatever the size, and choosing the whole database sends
    // it without regard to the threshold.
    const Case cases[] = {
        {60, AISchemaScope::query(), AIAction::write, true},
        {61, AISchemaScope::query(), AIAction::write, false},
        {std::nullopt, AISchemaScope::query(), AIAction::write, false}, // nothing to send either way
        {60, AISchemaScope::query(), AIAction::explain, false},
        {61, AISchemaScope::database(), AIAction::write, true},
    };
    for (const auto& c : cases) {
        tab->setSchema(c.tables ? std::optional<SchemaSnapshot>(snapshotOf(*c.tables)) : std::nullopt,
                       std::nullopt);
        const auto chat = w.window->makeAIChat(c.action, u"SELECT * FROM T1"_s, u"orders per day"_s, tab,
                                               w.client, c.scope, std::nullopt);
        const QString prompt = w.systemPrompt(chat);
        // The SQL mentions only T1, so T59 can get into the prompt only when the whole database is
        // sent. It exists in both sizes, since 60 tables end at T59 and 61 at T60.
        EXPECT_EQ(prompt.contains(u"dbo.T59()"_s), c.whole) << (c.tables ? *c.tables : -1);
        // A query scope that isn't widened still has to send the table the SQL names.
        if (c.tables && !c.whole && c.action == AIAction::explain) {
            EXPECT_TRUE(prompt.contains(u"dbo.T1()"_s));
        }
    }
    EXPECT_TRUE(w.transport->sent.empty()); // making a chat sends nothing
}

TEST(EditorWindowAI, TheTabGivesServerDatabaseAndRules) {
    AIWindow w;
    const SavedConnection sales = w.ws.add(u"Sales"_s);
    EditorTabModel* tab = w.window->newTab(sales.id, u"Shop"_s, QString());
    const auto chat = w.window->makeAIChat(AIAction::explain, u"SELECT 1"_s, std::nullopt, tab, w.client,
                                           AISchemaScope::query(), u"No cursors."_s);
    EXPECT_TRUE(w.systemPrompt(chat).contains(u"\nThe current database is Shop on server Sales."_s));
    // The rules are the last part of the system prompt, with nothing after them.
    EXPECT_TRUE(w.systemPrompt(chat).endsWith(u"breaks them:\nNo cursors."_s));
    EXPECT_EQ(chat->originTabID(), tab->id());
    EXPECT_EQ(chat->serverID(), sales.id);
    EXPECT_EQ(chat->database(), u"Shop"_s);
    EXPECT_EQ(chat->messages().at(1).role, ChatMessage::Role::user);

    // With the saved connection removed there is no name for the server, so the sentence shrinks
    // to the database instead of showing an id or a gap.
    w.ws.saved.clear();
    w.ws.resave();
    const auto gone = w.window->makeAIChat(AIAction::explain, u"SELECT 1"_s, std::nullopt, tab, w.client,
                                           AISchemaScope::query(), std::nullopt);
    EXPECT_TRUE(w.systemPrompt(gone).contains(u"\nThe current database is Shop."_s));

    // A chat without a tab has no origin, and the sentence about the current database is left out
    // altogether.
    const auto loose = w.window->makeAIChat(AIAction::explain, u"SELECT 1"_s, std::nullopt, nullptr, w.client,
                                            AISchemaScope::query(), std::nullopt);
    EXPECT_EQ(loose->originTabID(), std::nullopt);
    EXPECT_FALSE(w.systemPrompt(loose).contains(u"current database"_s));
}

TEST(EditorWindowAI, OpeningAChatShowsItInAToolTabAndStreamsTheReply) {
    AIWindow w;
    // Set before the chat is opened, because opening sends the request at once. The body has the
    // form of a streamed reply: two pieces of content, one per data line, and then the end mark.
    w.transport->answer = [](const HTTPRequest&) {
        return std::expected<HTTPData, AIError>(
            HTTPData{"data: {\"choices\":[{\"delta\":{\"content\":\"It returns\"}}]}\n"
                     "data: {\"choices\":[{\"delta\":{\"content\":\" one.\"}}]}\ndata: [DONE]\n",
                     HTTPResponse{200}});
    };
    EditorTabModel* query = w.window->newTab(std::nullopt, std::nullopt, u"SELECT 1"_s);
    const auto chat = w.window->openAIChat(AIAction::explain, u"SELECT 1"_s, std::nullopt, query, w.client,
                                           AISchemaScope::query(), std::nullopt);
    EditorTabModel* shown = w.window->selectedTab();
    ASSERT_NE(shown, query);
    EXPECT_EQ(shown->kind().kind, EditorTabKind::Case::tool);
    EXPECT_EQ(shown->title(), u"AI: Explain Query"_s);
    EXPECT_EQ(shown->toolSystemImage(), chat->systemImage());
    EXPECT_EQ(w.window->toolContents.value(shown->id()).model.get(), chat.get());
    ASSERT_TRUE(waitUntil([&] { return !chat->isStreaming(); }));
    // The pieces are joined as they are into one message, so the space before "one." has to come
    // from the second piece.
    EXPECT_EQ(chat->messages().back(), ChatMessage(ChatMessage::Role::assistant, u"It returns one."_s));
    ASSERT_EQ(w.transport->sent.size(), 1u);
    EXPECT_EQ(w.transport->sent[0].url.toString(), u"https://ai.example.com/v1/chat/completions"_s);

    // Showing the same chat again selects its tab.
    const qsizetype count = qsizetype(w.window->tabs().size());
    // Moves the selection away first; otherwise the check below would pass even if openTool
    // selected nothing.
    w.window->setSelectedTabID(query->id());
    ToolTabContent again = chat->toolContent();
    again.model = chat;
    // The content has the same reuse key as before, so the existing tab is returned and the number
    // of tabs stays the same.
    EXPECT_EQ(w.window->openTool(again), shown);
    EXPECT_EQ(w.window->selectedTabID(), shown->id());
    EXPECT_EQ(qsizetype(w.window->tabs().size()), count);

    // Closed tabs lose their entry at the next open.
    w.window->close(shown->id());
    // Opening some other tool is what triggers the cleanup; its own entry is stored under the id
    // of the new tab.
    ToolTabContent other{u"Other"_s, u"icon"_s, u"other"_s, {}};
    EditorTabModel* fresh = w.window->openTool(other);
    EXPECT_FALSE(w.window->toolContents.contains(shown->id()));
    EXPECT_EQ(w.window->toolContents.value(fresh->id()).reuseKey, u"other"_s);
}

TEST(EditorWindowAI, ABlankChatWaitsForTheFirstQuestion) {
    AIWindow w;
    const auto chat = w.window->openAIChat(AIAction::chat, QString(), u""_s, nullptr, w.client,
                                           AISchemaScope::query(), std::nullopt);
    EXPECT_TRUE(chat->isBlank());
    // Only the system message exists, and visible() leaves it out, so there is nothing to show.
    // Without a question no request goes out, unlike the explain chat above.
    EXPECT_EQ(chat->messages().size(), 1u);
    EXPECT_TRUE(chat->visible().empty());
    EXPECT_FALSE(chat->isStreaming());
    EXPECT_TRUE(w.transport->sent.empty());
}
