/*
 * Plays AI answers by hand to check how a chat grows, stops, fails and is handed from the panel to
 * a tab. A chat made by chatWith() asks its streamer for a reply; the streamer records the history
 * it was given and a producer, through which the test pushes pieces, finishes or fails. What is
 * pushed reaches the chat through the event loop, so a test waits before it looks at the messages.
 * Calls are numbered in the order the replies were started, and calls->at(n) picks out one reply
 * when several have been asked for.
 */
#include "AppLogic/AI/AIChatModel.h"
#include "AppLogic/AI/AIPanelModel.h"

#include "ScriptedTransport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace orvek::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using Role = ChatMessage::Role;

const ChatMessage systemPrompt(Role::system, u"You are helpful."_s);
const ChatMessage question(Role::user, u"Explain SELECT 1"_s);

// By default the chat has a system prompt and one question, ready for respond(). Making it starts
// no reply, so a streamer has no calls until respond(), send() or a panel asks for one.
std::shared_ptr<AIChatModel> chatWith(const ManualStreamer& streamer,
                                      std::vector<ChatMessage> messages = {systemPrompt, question},
                                      AIAction action = AIAction::explain) {
    return AIChatModel::make(action, std::move(messages), std::nullopt, std::nullopt, std::nullopt,
                             streamer.streamer());
}

// An empty conversation gives an empty string, since back() on an empty vector is undefined.
QString lastContent(const AIChatModel& chat) {
    return chat.messages().empty() ? QString() : chat.messages().back().content;
}

} // namespace

TEST(AIChatModel, AStreamWithoutPiecesLeavesTheConversation) {
    ManualStreamer streamer;
    const auto chat = chatWith(streamer);
    QSignalSpy streaming(chat.get(), &AIChatModel::isStreamingChanged);
    (void)chat->respond();
    EXPECT_TRUE(chat->isStreaming());
    EXPECT_EQ(chat->messages().size(), 3u); // the empty placeholder
    ASSERT_EQ(streamer.calls->size(), 1u);
    // The history sent has two messages while the conversation has three: the placeholder for the
    // answer is shown but not sent.
    EXPECT_EQ(streamer.calls->at(0).history, (std::vector<ChatMessage>{systemPrompt, question}));
    streamer.last().finish();
    ASSERT_TRUE(waitUntil([&] { return !chat->isStreaming(); }));
    // The stream ended without a piece, so the placeholder is removed again and no empty answer
    // stays behind. That isn't an error either.
    EXPECT_EQ(chat->messages(), (std::vector<ChatMessage>{systemPrompt, question}));
    EXPECT_EQ(chat->error(), std::nullopt);
    EXPECT_EQ(streaming.count(), 2);
}

TEST(AIChatModel, PiecesThenAFailure) {
    ManualStreamer streamer;
    const auto chat = chatWith(streamer);
    QSignalSpy changes(chat.get(), &AIChatModel::messagesChanged);
    (void)chat->respond();
    streamer.last().push(u"It returns"_s);
    streamer.last().push(u" one row."_s);
    streamer.last().fail(AIError::http(500, u"overloaded"_s));
    ASSERT_TRUE(waitUntil([&] { return !chat->isStreaming(); }));
    // A failure keeps the text that had arrived. The pieces are joined into one assistant message,
    // and the error is held apart from the conversation.
    EXPECT_EQ(chat->messages().back(), ChatMessage(Role::assistant, u"It returns one row."_s));
    EXPECT_EQ(chat->error(), u"The AI server answered 500: overloaded"_s);
    EXPECT_EQ(changes.count(), 3); // the placeholder, then once a piece

    // The partial answer goes with the next question; the error clears when it starts.
    chat->setDraft(u"  And then?\n"_s);
    ASSERT_TRUE(chat->send().has_value());
    EXPECT_EQ(chat->draft(), QString());
    EXPECT_EQ(chat->error(), std::nullopt);
    EXPECT_EQ(streamer.calls->at(1).history,
              (std::vector<ChatMessage>{systemPrompt, question,
                                        ChatMessage(Role::assistant, u"It returns one row."_s),
                                        ChatMessage(Role::user, u"And then?"_s)}));
    // Ends the second reply as well, so that nothing is still streaming when the test leaves.
    streamer.last().finish();
    ASSERT_TRUE(waitUntil([&] { return !chat->isStreaming(); }));
}

TEST(AIChatModel, StopKeepsWhatArrivedAndSetsNoError) {
    ManualStreamer streamer;
    const auto chat = chatWith(streamer);
    (void)chat->respond();
    streamer.last().push(u"a"_s);
    streamer.last().push(u"b"_s);
    // Both pieces have to be in the conversation before stop() is called; otherwise the test
    // couldn't tell kept text from text that had not arrived yet.
    ASSERT_TRUE(waitUntil([&] { return lastContent(*chat) == u"ab"_s; }));
    chat->stop();
    ASSERT_TRUE(waitUntil([&] { return !chat->isStreaming(); }));
    EXPECT_TRUE(streamer.last().isCancelled()); // the stream, and the transfer behind it, stop
    EXPECT_EQ(chat->messages().back(), ChatMessage(Role::assistant, u"ab"_s));
    EXPECT_EQ(chat->error(), std::nullopt);

    (void)chat->respond();
    // Stopped before a piece came, so the placeholder is dropped and the earlier answer "ab" is
    // the last message again.
    chat->stop();
    ASSERT_TRUE(waitUntil([&] { return !chat->isStreaming(); }));
    EXPECT_EQ(chat->messages().back(), ChatMessage(Role::assistant, u"ab"_s)); // the empty answer went
    EXPECT_FALSE(chat->hasRunningReply());
}

TEST(AIChatModel, SendRefusals) {
    ManualStreamer streamer;
    const auto chat = chatWith(streamer);
    // There are two reasons to refuse: a draft of nothing but white space, and a reply that is
    // still running. In both cases the draft stays exactly as typed, so the user loses nothing,
    // and no call is made to the streamer.
    chat->setDraft(u" \n\t"_s);
    EXPECT_FALSE(chat->send().has_value());
    EXPECT_EQ(chat->draft(), u" \n\t"_s);
    (void)chat->respond();
    chat->setDraft(u"next"_s);
    EXPECT_FALSE(chat->send().has_value());
    EXPECT_EQ(chat->draft(), u"next"_s);
    EXPECT_EQ(streamer.calls->size(), 1u);
    streamer.last().finish();
    ASSERT_TRUE(waitUntil([&] { return !chat->isStreaming(); }));
}

// Whatever road a message takes to the server (the first question, a follow-up, a reply asked
// again, the context in the system prompt), its secrets are blanked on the way; the answers are
// sent back as the server wrote them.
TEST(AIChatModel, EveryMessageSentHasItsSecretsBlanked) {
    ManualStreamer streamer;
    const ChatMessage context(Role::system, u"Rules: connect with sqlcmd -U sa -P RulePw1"_s);
    const ChatMessage first(Role::user, u"CREATE LOGIN a WITH PASSWORD = 'FirstPw2'"_s);
    const auto chat = chatWith(streamer, {context, first});
    // Collects the planted secrets that turn up in a history. Echo5 isn't among them, because it
    // comes from an assistant answer, which is meant to go back unchanged.
    const auto leaks = [](const std::vector<ChatMessage>& history) {
        QStringList found;
        for (const ChatMessage& m : history)
            for (const QString& secret : {u"RulePw1"_s, u"FirstPw2"_s, u"FollowPw3"_s, u"FollowPw4"_s})
                if (m.content.contains(secret)) found << secret;
        return found;
    };
    (void)chat->respond();
    streamer.last().push(u"Use PASSWORD = 'Echo5'."_s);
    streamer.last().finish();
    ASSERT_TRUE(waitUntil([&] { return !chat->isStreaming(); }));

    chat->setDraft(u"  And CREATE LOGIN z WITH PASSWORD = 'FollowPw3'; :connect srv -U sa -P FollowPw4\n"_s);
    ASSERT_TRUE(chat->send().has_value());
    streamer.last().finish();
    ASSERT_TRUE(waitUntil([&] { return !chat->isStreaming(); }));
    (void)chat->respond(); // asked again
    streamer.last().finish();
    ASSERT_TRUE(waitUntil([&] { return !chat->isStreaming(); }));

    // One call each for the first question, the follow-up and the repeated reply. The earlier
    // messages are sent again with the later calls, so their secrets have to be gone there too.
    ASSERT_EQ(streamer.calls->size(), 3u);
    for (const auto& call : *streamer.calls)
        EXPECT_TRUE(leaks(call.history).isEmpty()) << leaks(call.history).join(u", "_s).toStdString();
    // Its messages are the context, the first question, the assistant's answer and the follow-up,
    // which puts the follow-up at index 3.
    const std::vector<ChatMessage>& followUp = streamer.calls->at(1).history;
    ASSERT_EQ(followUp.size(), 4u);
    // The secret alone gives way to an ellipsis: the quotes, the -P switch and the login name
    // stay, so the statement can still be understood. The white space around the draft is trimmed.
    EXPECT_EQ(followUp[3].content,
              u"And CREATE LOGIN z WITH PASSWORD = '\u2026'; :connect srv -U sa -P \u2026"_s);
    EXPECT_EQ(followUp[2], ChatMessage(Role::assistant, u"Use PASSWORD = 'Echo5'."_s));
    // The conversation shows the follow-up as it went out.
    ASSERT_GE(chat->messages().size(), 4u);
    EXPECT_EQ(chat->messages()[3], followUp[3]);
}

TEST(AIChatModel, ANewReplyReplacesTheRunningOne) {
    ManualStreamer streamer;
    const auto chat = chatWith(streamer);
    (void)chat->respond();
    // Addressed by number and not through last(), because the test later needs the replaced reply
    // and the new one side by side.
    streamer.calls->at(0).producer.push(u"old"_s);
    ASSERT_TRUE(waitUntil([&] { return lastContent(*chat) == u"old"_s; }));
    (void)chat->respond();
    EXPECT_TRUE(streamer.calls->at(0).producer.isCancelled());
    streamer.calls->at(1).producer.push(u"new"_s);
    ASSERT_TRUE(waitUntil([&] { return lastContent(*chat) == u"new"_s; }));
    EXPECT_TRUE(chat->isStreaming()); // the replaced reply's end leaves the new one alone
    streamer.calls->at(1).producer.finish();
    ASSERT_TRUE(waitUntil([&] { return !chat->isStreaming(); }));
    // System prompt, question, "old" and "new": the replaced reply's partial text stays in the
    // conversation as a message of its own.
    EXPECT_EQ(chat->messages().size(), 4u);
}

TEST(AIChatModel, DerivedValues) {
    ManualStreamer streamer;
    const auto blank = chatWith(streamer, {systemPrompt}, AIAction::chat);
    // A system prompt alone still counts as blank, since visible() leaves system messages out and
    // the user would see nothing.
    EXPECT_TRUE(blank->isBlank());
    EXPECT_TRUE(blank->visible().empty());
    EXPECT_TRUE(chatWith(streamer, {})->isBlank());

    const auto fix = chatWith(streamer, {systemPrompt, question}, AIAction::fixError);
    EXPECT_EQ(fix->title(), u"AI: Explain and Fix Error"_s);
    // The key contains the chat's own ID, in capitals and without braces, so two chats with the
    // same title still have different keys.
    EXPECT_EQ(fix->reuseKey(), u"ai-chat:"_s + fix->id().toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(fix->toolContent(), (ToolTabContent{fix->title(), fix->systemImage(), fix->reuseKey()}));
    EXPECT_EQ(fix->visible(), std::vector<ChatMessage>{question});

    const auto answered =
        chatWith(streamer,
                 {systemPrompt, question, ChatMessage(Role::assistant, u"```sql\nSELECT 1\n```"_s),
                  ChatMessage(Role::user, u"more"_s), ChatMessage(Role::assistant, u"No code this time."_s)});
    // The latest assistant message decides. It has no code, so the result is empty, although an
    // earlier answer had a block.
    EXPECT_TRUE(answered->latestCode().isEmpty());
    const auto coded =
        chatWith(streamer, {ChatMessage(Role::assistant, u"```sql\nSELECT 1\n```"_s), question});
    // A user message after the answer doesn't hide its code. The fence and the "sql" tag are taken
    // off.
    EXPECT_EQ(coded->latestCode(), QStringList{u"SELECT 1"_s});
    EXPECT_TRUE(chatWith(streamer)->latestCode().isEmpty());
}

TEST(AIPanelModel, ShowResetAndHandOff) {
    ManualStreamer streamer;
    AIPanelModel panel;
    QSignalSpy chats(&panel, &AIPanelModel::chatChanged);
    panel.setDraft(u"q"_s);
    panel.reset();
    // Resetting makes one change of chat, while the draft and the choice to include the query stay
    // as they were.
    EXPECT_EQ(chats.count(), 1);
    EXPECT_EQ(panel.draft(), u"q"_s);
    EXPECT_TRUE(panel.includeQuery());

    const auto first = chatWith(streamer);
    // The second argument tells the panel whether to start a reply at once; with false, as for the
    // second chat, it just shows the conversation.
    panel.show(first, true);
    EXPECT_TRUE(first->isStreaming());
    const auto second = chatWith(streamer);
    panel.show(second, false);
    // Showing another chat cancels the reply of the one it replaces. Its end arrives through the
    // event loop, hence the wait that follows.
    EXPECT_TRUE(streamer.calls->at(0).producer.isCancelled());
    ASSERT_TRUE(waitUntil([&] { return !first->isStreaming(); }));
    EXPECT_FALSE(second->isStreaming());
    EXPECT_EQ(panel.chat(), second);

    panel.show(second, true);
    panel.show(second, true); // its own running reply is cancelled first
    // Call 0 belonged to the first chat, so the two shows of the second chat are calls 1 and 2.
    // The earlier is cancelled, the later keeps running.
    EXPECT_TRUE(streamer.calls->at(1).producer.isCancelled());
    EXPECT_FALSE(streamer.calls->at(2).producer.isCancelled());

    // Handing off takes the chat out of the panel without cancelling its reply. The panel forgets
    // it, so the reset below has no reply to cancel and a second handOff() gives null.
    const auto handed = panel.handOff();
    EXPECT_EQ(handed, second);
    EXPECT_EQ(panel.chat(), nullptr);
    panel.reset();
    EXPECT_FALSE(streamer.calls->at(2).producer.isCancelled()); // still running in its tab
    EXPECT_EQ(panel.handOff(), nullptr);
    streamer.calls->at(2).producer.push(u"tab"_s);
    streamer.calls->at(2).producer.finish();
    ASSERT_TRUE(waitUntil([&] { return !second->isStreaming(); }));
    // The reply goes on filling the chat after the panel has let go of it.
    EXPECT_EQ(lastContent(*second), u"tab"_s);

    QSignalSpy include(&panel, &AIPanelModel::includeQueryChanged);
    panel.setIncludeQuery(true);
    EXPECT_EQ(include.count(), 0);
    panel.setIncludeQuery(false);
    EXPECT_EQ(include.count(), 1);
    QSignalSpy drafts(&panel, &AIPanelModel::draftChanged);
    // The draft is still the "q" set at the start, having outlasted the shows, resets and the
    // hand-off, so setting it again sends no signal.
    panel.setDraft(u"q"_s);
    EXPECT_EQ(drafts.count(), 0);
}
