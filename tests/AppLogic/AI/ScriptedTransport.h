/*
 * The transport passes both kinds of call through the same answer function, so one script serves
 * whole and streamed replies. Nothing leaves the process. With the streamer, a reply moves only
 * when the test pushes a piece or finishes it, which lets a test look at the states in between.
 */
#pragma once
// An HTTP transport that answers from a script and records what was sent, for the assistant's
// models; and a streamer whose pieces the test feeds by hand.

#include "AIClient/HTTPTransport.h"
#include "AIClient/OpenAICompatibleClient.h"
#include "support/EventLoopWait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

namespace orvek::testing {

class ScriptedTransport final : public HTTPTransport {
public:
    // A test that sets no answer gets a 404 as an ordinary response, not a transport error.
    std::function<std::expected<HTTPData, AIError>(const HTTPRequest&)> answer = [](const HTTPRequest&) {
        return std::expected<HTTPData, AIError>(HTTPData{"{}", HTTPResponse{404}});
    };
    std::vector<HTTPRequest> sent;

    // The request is taken by value because the coroutine must own it beyond the caller's
    // expression.
    QCoro::Task<std::expected<HTTPData, AIError>> data(HTTPRequest request) override {
        sent.push_back(request);
        co_return answer(request);
    }
    QCoro::Task<std::expected<HTTPLines, AIError>> lines(HTTPRequest request) override {
        sent.push_back(request);
        auto whole = answer(request);
        if (!whole) co_return std::unexpected(whole.error());
        auto [stream, producer] = makeStream<QString>();
        // Every line is pushed before the stream is handed over, so it has to keep pieces nobody
        // has read yet. A newline at the end of the body gives one more, empty line.
        for (const QByteArray& line : whole->body.split('\n'))
            producer.push(QString::fromUtf8(line));
        producer.finish();
        co_return HTTPLines{std::move(stream), whole->response};
    }

    // Builds the form of a whole reply, with the text under message; streamed replies carry it
    // under delta.
    static std::expected<HTTPData, AIError> reply(const QByteArray& content) {
        const QJsonObject message{{QStringLiteral("content"), QString::fromUtf8(content)}};
        const QJsonObject body{
            {QStringLiteral("choices"), QJsonArray{QJsonObject{{QStringLiteral("message"), message}}}}};
        return HTTPData{QJsonDocument(body).toJson(QJsonDocument::Compact), HTTPResponse{200}};
    }
};

// A streamer that records each history it was asked for and hands the test the producer.
struct ManualStreamer {
    struct Call {
        std::vector<ChatMessage> history;
        StreamProducer<QString> producer;
    };
    // Shared, so that copies of this struct and the functions from streamer() all write to one
    // log, even after the struct is gone.
    std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();

    std::function<PieceStream(std::vector<ChatMessage>)> streamer() const {
        return [calls = calls](std::vector<ChatMessage> history) {
            auto [stream, producer] = makeStream<QString>();
            calls->push_back(Call{std::move(history), producer});
            // A structured binding isn't moved implicitly on return, hence the explicit move. The
            // test's copy of the producer keeps feeding the stream.
            return std::move(stream);
        };
    }
    // Needs at least one call. The reference may dangle after the next one, since the vector can
    // grow.
    const StreamProducer<QString>& last() const { return calls->back().producer; }
};

} // namespace orvek::testing
