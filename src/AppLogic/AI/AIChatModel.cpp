/*
 * Each reply is a coroutine with its own shared `Reply`, and `m_reply` names the one in charge of
 * the chat. `respond` appends an empty assistant message; `run` fills it piece by piece from the
 * streamer, removes it if nothing came and ends the streaming state. `stop` and a second `respond`
 * cancel the old `Reply`, whose coroutine tidies up only if `m_reply` is still its own. `send`
 * puts the draft into the messages first, since `respond` sends the list as it stands. Signals
 * follow the change, so a slot reads the new value.
 */
#include "AppLogic/AI/AIChatModel.h"

#include "AppLogic/AI/AIPrompts.h"
#include "AppLogic/AI/AIRedaction.h"
#include "AppLogic/Async/MainThread.h"
#include "TextKit/Unicode.h"

#include <QCoreApplication>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

bool isAssistant(const ChatMessage& message) {
    return message.role == ChatMessage::Role::assistant;
}

// What goes to the server, whichever road a message came in by (the first question, a follow-up,
// one sent again, the context around it): its secrets blanked. The answers are the server's own.
std::vector<ChatMessage> blanked(std::vector<ChatMessage> history) {
    for (ChatMessage& message : history)
        if (!isAssistant(message)) message.content = AIRedaction::redactSecrets(message.content);
    return history;
}

} // namespace

// `respond` calls `shared_from_this`, which throws for an object that no std::shared_ptr owns;
// with the constructor private, callers get their chats from here.
std::shared_ptr<AIChatModel> AIChatModel::make(AIAction action, std::vector<ChatMessage> messages,
                                               std::optional<QUuid> originTabID,
                                               std::optional<QUuid> serverID, std::optional<QString> database,
                                               AIStreamer streamer) {
    // Deleted from the event loop: the last holder may let go inside one of the chat's own calls.
    return std::shared_ptr<AIChatModel>(new AIChatModel(action, std::move(messages), originTabID, serverID,
                                                        std::move(database), std::move(streamer)),
                                        [](AIChatModel* chat) { chat->deleteLater(); });
}

AIChatModel::AIChatModel(AIAction action, std::vector<ChatMessage> messages, std::optional<QUuid> originTabID,
                         std::optional<QUuid> serverID, std::optional<QString> database, AIStreamer streamer)
    : m_id(QUuid::createUuid())
    , m_action(action)
    , m_originTabID(originTabID)
    , m_serverID(serverID)
    , m_database(std::move(database))
    , m_streamer(std::move(streamer))
    , m_messages(std::move(messages)) {}

AIChatModel::~AIChatModel() = default;

void AIChatModel::setDraft(const QString& draft) {
    assertMainThread();
    if (draft == m_draft) return;
    m_draft = draft;
    Q_EMIT draftChanged();
}

// Compares the whole lists, so an empty piece of a reply, which changes no text, signals nothing.
void AIChatModel::setMessages(std::vector<ChatMessage> messages) {
    if (messages == m_messages) return;
    m_messages = std::move(messages);
    Q_EMIT messagesChanged();
}

void AIChatModel::setIsStreaming(bool streaming) {
    if (streaming == m_isStreaming) return;
    m_isStreaming = streaming;
    Q_EMIT isStreamingChanged();
}

void AIChatModel::setError(std::optional<QString> error) {
    if (error == m_error) return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

QString AIChatModel::title() const {
    return u"AI: "_s + AIActions::title(m_action);
}

QString AIChatModel::systemImage() const {
    return u"ai-sparkles"_s;
}

QString AIChatModel::reuseKey() const {
    return u"ai-chat:"_s + m_id.toString(QUuid::WithoutBraces).toUpper();
}

// True for a chat without messages too, as all_of holds for an empty range.
bool AIChatModel::isBlank() const {
    return std::all_of(m_messages.begin(), m_messages.end(),
                       [](const ChatMessage& m) { return m.role == ChatMessage::Role::system; });
}

std::vector<ChatMessage> AIChatModel::visible() const {
    std::vector<ChatMessage> out;
    for (const ChatMessage& message : m_messages)
        if (message.role != ChatMessage::Role::system) out.push_back(message);
    return out;
}

QStringList AIChatModel::latestCode() const {
    // While a reply streams, its own message is the last assistant one: the code of an earlier
    // answer is no longer returned, even if the new one has none yet.
    for (auto message = m_messages.rbegin(); message != m_messages.rend(); ++message)
        if (isAssistant(*message)) return AIPrompts::codeBlocks(message->content);
    return {};
}

QCoro::Task<> AIChatModel::respond() {
    assertMainThread();
    if (m_reply) m_reply->cancel();
    setError(std::nullopt);
    setIsStreaming(true);
    // Copied before the placeholder is added, so the empty answer isn't sent to the server as part
    // of the history.
    std::vector<ChatMessage> history = m_messages;
    std::vector<ChatMessage> withPlaceholder = m_messages;
    withPlaceholder.emplace_back(ChatMessage::Role::assistant, QString());
    m_messages = std::move(withPlaceholder);
    Q_EMIT messagesChanged();
    auto reply = std::make_shared<Reply>();
    // Set before `run` is called: a QCoro task runs at once up to its first suspension, and `run`
    // compares `m_reply` with its own reply when it ends.
    m_reply = reply;
    return run(shared_from_this(), std::move(history), std::move(reply));
}

QCoro::Task<> AIChatModel::run(std::shared_ptr<AIChatModel> self, std::vector<ChatMessage> history,
                               std::shared_ptr<Reply> reply) {
    PieceStream pieces = self->m_streamer(blanked(std::move(history)));
    reply->canceller = pieces.canceller();
    while (!reply->cancelled) {
        auto piece = co_await pieces.next();
        // An empty optional is the end of the stream. The flag is read again because `stop` may
        // have been called during the wait; a piece that arrives after that is dropped.
        if (!piece || reply->cancelled) break;
        if (!*piece) {
            self->setError(piece->error().description());
            break;
        }
        // Without an assistant message at the end there is nothing to extend, so the piece is
        // skipped rather than added to a question.
        if (self->m_messages.empty() || !isAssistant(self->m_messages.back())) continue;
        std::vector<ChatMessage> messages = self->m_messages;
        messages.back().content += **piece;
        self->setMessages(std::move(messages));
    }
    // A reply replaced by a newer one leaves the chat to it; the current one tidies up.
    if (self->m_reply != reply) co_return;
    self->m_reply.reset();
    // Reached after a normal end, an error or a stop. An answer with some text stays, even when an
    // error cut it short.
    if (!self->m_messages.empty() && isAssistant(self->m_messages.back()) &&
        self->m_messages.back().content.isEmpty()) {
        std::vector<ChatMessage> messages = self->m_messages;
        messages.pop_back();
        self->setMessages(std::move(messages));
    }
    self->setIsStreaming(false);
}

std::optional<QCoro::Task<>> AIChatModel::send() {
    assertMainThread();
    const QString question = Unicode::trimmedWhitespaceAndLineBreaks(m_draft).toString();
    if (question.isEmpty() || m_isStreaming) return std::nullopt;
    // Cleared only once the question is accepted: a draft refused because a reply is streaming
    // stays in the field.
    setDraft(QString());
    std::vector<ChatMessage> messages = m_messages;
    // Shown as it was sent, as the first question is.
    messages.emplace_back(ChatMessage::Role::user, AIRedaction::redactSecrets(question));
    setMessages(std::move(messages));
    return respond();
}

// Leaves `m_reply` and the streaming flag to `run`, which resets them once it resumes; until then
// `send` still refuses a question.
void AIChatModel::stop() {
    assertMainThread();
    if (m_reply) m_reply->cancel();
}

} // namespace orvek
