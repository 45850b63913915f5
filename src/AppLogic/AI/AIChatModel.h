#pragma once
// One conversation with the AI server: the messages sent and received, the reply streaming in, its
// error and the follow-up question being typed. Also the content of an editor tool tab. The chat
// never talks to the network: its streamer turns the history into a stream of text pieces.
//
// Chats are shared (a tool tab, the side panel and a running reply may hold one), so they are
// made with `make` and live in a std::shared_ptr; a running reply keeps its chat until it ends.
// Main thread only.

#include "AIClient/ChatMessage.h"
#include "AIClient/OpenAICompatibleClient.h"
#include "AppLogic/AI/AIAction.h"
#include "AppLogic/Tools/ToolTabContent.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvek {

// Turns the history to send into the pieces of the reply.
using AIStreamer = std::function<PieceStream(std::vector<ChatMessage>)>;

class AIChatModel : public QObject, public std::enable_shared_from_this<AIChatModel> {
    Q_OBJECT
public:
    static std::shared_ptr<AIChatModel> make(AIAction action, std::vector<ChatMessage> messages,
                                             std::optional<QUuid> originTabID, std::optional<QUuid> serverID,
                                             std::optional<QString> database, AIStreamer streamer);
    ~AIChatModel() override;

    const QUuid& id() const { return m_id; }
    AIAction action() const { return m_action; }
    const std::optional<QUuid>& originTabID() const { return m_originTabID; }
    const std::optional<QUuid>& serverID() const { return m_serverID; }
    const std::optional<QString>& database() const { return m_database; }

    const std::vector<ChatMessage>& messages() const { return m_messages; }
    bool isStreaming() const { return m_isStreaming; }
    const std::optional<QString>& error() const { return m_error; }
    const QString& draft() const { return m_draft; }
    void setDraft(const QString& draft);

    // "AI: " and the action's title.
    QString title() const;
    QString systemImage() const;
    // "ai-chat:" and the upper-case UUID.
    QString reuseKey() const;
    ToolTabContent toolContent() const { return {title(), systemImage(), reuseKey()}; }
    // Nothing asked yet: every message is a system message.
    bool isBlank() const;
    // The messages the chat views show: all but the system prompt.
    std::vector<ChatMessage> visible() const;
    // The SQL code blocks of the last assistant message.
    QStringList latestCode() const;
    bool hasRunningReply() const { return bool(m_reply); }

    // Starts the reply to the messages as they stand, cancelling a reply still running. The task
    // may be ignored.
    QCoro::Task<> respond();
    // Sends the trimmed draft as a question; nothing while a reply streams or the draft is blank.
    std::optional<QCoro::Task<>> send();
    // Cancels the running reply: what arrived stays, an empty answer goes, no error is set.
    void stop();

Q_SIGNALS:
    void messagesChanged();
    void isStreamingChanged();
    void errorChanged();
    void draftChanged();

private:
    struct Reply {
        bool cancelled = false;
        StreamCanceller<QString> canceller;
        void cancel() {
            cancelled = true;
            canceller.cancel();
        }
    };

    AIChatModel(AIAction action, std::vector<ChatMessage> messages, std::optional<QUuid> originTabID,
                std::optional<QUuid> serverID, std::optional<QString> database, AIStreamer streamer);
    static QCoro::Task<> run(std::shared_ptr<AIChatModel> self, std::vector<ChatMessage> history,
                             std::shared_ptr<Reply> reply);
    void setMessages(std::vector<ChatMessage> messages);
    void setIsStreaming(bool streaming);
    void setError(std::optional<QString> error);

    const QUuid m_id;
    const AIAction m_action;
    const std::optional<QUuid> m_originTabID;
    const std::optional<QUuid> m_serverID;
    const std::optional<QString> m_database;
    const AIStreamer m_streamer;
    std::vector<ChatMessage> m_messages;
    bool m_isStreaming = false;
    std::optional<QString> m_error;
    QString m_draft;
    std::shared_ptr<Reply> m_reply; // the running reply
};

} // namespace orvek
