#pragma once
// The only code that talks to an AI server: the OpenAI-compatible chat API (GET "models", POST
// "chat/completions") of one server chosen by the user. Knows nothing of prompts, SQL or windows.
// A value: copies are independent and each call stands alone. Main thread (the transport's).

#include "AIClient/AIEndpoint.h"
#include "AIClient/AIError.h"
#include "AIClient/ChatMessage.h"
#include "AIClient/HTTPTransport.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace orvek {

// The text pieces of a streamed reply, in order.
using PieceStream = AsyncStream<QString>;

class OpenAICompatibleClient {
public:
    static constexpr double defaultTimeout = 120;

    OpenAICompatibleClient(AIEndpoint endpoint, std::shared_ptr<HTTPTransport> transport)
        : m_endpoint(std::move(endpoint))
        , m_transport(std::move(transport)) {}

    const AIEndpoint& endpoint() const { return m_endpoint; }
    const std::shared_ptr<HTTPTransport>& transport() const { return m_transport; }
    // Seconds a request may wait for data.
    double timeout() const { return m_timeout; }
    void setTimeout(double seconds) { m_timeout = seconds; }

    // The server's model identifiers, sorted by code point, duplicates kept.
    QCoro::Task<std::expected<QStringList, AIError>> models() const;
    // The first choice's text of a whole (not streamed) reply.
    QCoro::Task<std::expected<QString, AIError>> complete(std::vector<ChatMessage> messages,
                                                          std::optional<int> maxTokens) const;
    // Returned at once; the pieces arrive as their lines are read. Dropping the stream stops the
    // transfer.
    PieceStream stream(std::vector<ChatMessage> messages) const;
    // The trimmed reply to "Reply with the single word OK.".
    QCoro::Task<std::expected<QString, AIError>> test() const;

    // --- The steps, open for tests.
    // The request for a path under the base URL: POST with a body, GET without.
    HTTPRequest request(const QString& path, std::optional<QByteArray> body) const;
    // The chat body; `withTemperature` false leaves the temperature out.
    std::expected<QByteArray, AIError> chatBody(const std::vector<ChatMessage>& messages, bool stream,
                                                std::optional<int> maxTokens, bool withTemperature) const;
    // Passes a status of 200-299; otherwise the Http failure with the body's message.
    static std::expected<void, AIError> check(const HTTPResponse& response, const QByteArray& body);
    // One line of an event stream: a piece, nothing, or the end marker.
    static std::expected<std::optional<QString>, AIError> piece(const QString& eventLine);
    // U+0000 followed by "[DONE]": no server text can hold it.
    static QString endMarker();
    // A 400 whose message mentions the temperature.
    static bool rejectsTemperature(const AIError& error);

private:
    AIEndpoint m_endpoint;
    std::shared_ptr<HTTPTransport> m_transport;
    double m_timeout = defaultTimeout;
};

} // namespace orvek
