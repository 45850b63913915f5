#include "AIClient/NetworkTransport.h"
#include "AIClient/OpenAICompatibleClient.h"

#include "TestAwait.h"
#include "support/FakeChatServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvek;
using namespace orvek::test;
using namespace Qt::Literals::StringLiterals;

namespace {

OpenAICompatibleClient clientFor(const QString& base, std::optional<QString> key = std::nullopt,
                                 std::optional<double> temperature = std::nullopt) {
    return OpenAICompatibleClient(AIEndpoint(QUrl(base), u"gpt-test"_s, key, temperature),
                                  std::make_shared<NetworkTransport>());
}

QJsonObject bodyOf(const FakeRequest& request) {
    return QJsonDocument::fromJson(request.body).object();
}

struct Streamed {
    QStringList pieces;
    std::optional<AIError> failure;
};

QCoro::Task<Streamed> collect(PieceStream stream) {
    Streamed out;
    while (auto piece = co_await stream.next()) {
        if (!*piece) {
            out.failure = piece->error();
            break;
        }
        out.pieces.append(**piece);
    }
    co_return out;
}

QByteArray delta(const char* text) {
    return "data: {\"choices\":[{\"delta\":{\"content\":\"" + QByteArray(text) + "\"}}]}\n\n";
}

const std::vector<ChatMessage> question{ChatMessage(ChatMessage::Role::system, u"Be brief."_s),
                                        ChatMessage(ChatMessage::Role::user, u"Hi"_s)};

} // namespace

TEST(AIError, Descriptions) {
    struct Case {
        AIError error;
        QString text;
    };
    const Case cases[] = {
        {AIError::http(401, u"Invalid key"_s),
         u"The AI server answered 401: Invalid key Check the API key."_s},
        {AIError::http(403, std::nullopt), u"The AI server answered 403. Check the API key."_s},
        {AIError::http(404, u""_s),
         u"The AI server answered 404:  Check the base URL (it usually ends in /v1) and the model name."_s},
        {AIError::http(429, u"slow down"_s),
         u"The AI server answered 429: slow down The server is rate-limiting requests; try again shortly."_s},
        {AIError::http(402, u"pay"_s), u"The AI server answered 402: pay"_s},
        {AIError::http(502, std::nullopt), u"The AI server answered 502."_s},
        {AIError::invalidResponse(u"no choices"_s),
         u"The AI server's answer couldn't be read (no choices)."_s},
        {AIError::transport(u"Connection refused"_s), u"Couldn't reach the AI server: Connection refused"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.description(), c.text);
}

TEST(AIEndpoint, AnthropicHostsTakeNoTemperature) {
    struct Case {
        const char* url;
        bool anthropic;
    };
    const Case cases[] = {
        {"https://api.anthropic.com/v1", true},
        {"https://API.ANTHROPIC.COM/v1", true},
        {"https://anthropic.com/v1", true},
        {"https://notanthropic.com/v1", false},
        {"https://anthropic.com.evil.net", false},
        {"http://localhost:11434/v1", false},
        {"file:///v1", false},
    };
    for (const auto& c : cases) {
        const QUrl url(QString::fromUtf8(c.url));
        EXPECT_EQ(AIEndpoint::isAnthropic(url), c.anthropic) << c.url;
        EXPECT_EQ(AIEndpoint(url, u"m"_s, std::nullopt, 0.2).temperature.has_value(), !c.anthropic) << c.url;
    }
}

TEST(OpenAICompatibleClient, RequestPathsAndHeaders) {
    for (const char* base : {"https://api.example.com/v1", "https://api.example.com/v1/"}) {
        const auto client = clientFor(QString::fromUtf8(base));
        EXPECT_EQ(client.request(u"models"_s, std::nullopt).url.toString(),
                  u"https://api.example.com/v1/models"_s);
        const HTTPRequest chat = client.request(u"chat/completions"_s, QByteArray("{}"));
        EXPECT_EQ(chat.url.toString(), u"https://api.example.com/v1/chat/completions"_s);
        EXPECT_EQ(chat.method, "POST");
        EXPECT_EQ(chat.timeout, 120);
    }
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    const Headers json{{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    struct Case {
        const char* base;
        std::optional<QString> key;
        bool body;
        Headers extra;
    };
    const Case cases[] = {
        {"https://api.example.com/v1", std::nullopt, false, {}},
        {"https://api.example.com/v1", u"   "_s, true, {}},
        {"https://api.example.com/v1", u"  sk-1 \n"_s, true, {{"Authorization", "Bearer sk-1"}}},
        {"https://api.anthropic.com/v1",
         u"k"_s,
         false,
         {{"Authorization", "Bearer k"}, {"x-api-key", "k"}, {"anthropic-version", "2023-06-01"}}},
        {"https://api.anthropic.com/v1", u"k"_s, true, {{"Authorization", "Bearer k"}, {"x-api-key", "k"}}},
        {"https://api.anthropic.com/v1", std::nullopt, false, {{"anthropic-version", "2023-06-01"}}},
    };
    for (const auto& c : cases) {
        const auto client = clientFor(QString::fromUtf8(c.base), c.key);
        const HTTPRequest request =
            client.request(u"models"_s, c.body ? std::optional<QByteArray>("{}") : std::nullopt);
        EXPECT_EQ(request.headers, json + c.extra) << c.base;
    }
}

TEST(OpenAICompatibleClient, ChatBodies) {
    const auto plain = clientFor(u"http://127.0.0.1/v1"_s);
    EXPECT_EQ(
        *plain.chatBody({ChatMessage(ChatMessage::Role::user, u"Hi"_s)}, false, 5, true),
        QByteArray(
            R"({"max_tokens":5,"messages":[{"content":"Hi","role":"user"}],"model":"gpt-test","stream":false})"));
    const auto warm = clientFor(u"http://127.0.0.1/v1"_s, std::nullopt, 0.5);
    EXPECT_EQ(QJsonDocument::fromJson(*warm.chatBody({}, true, std::nullopt, true)).object(),
              (QJsonObject{{u"model"_s, u"gpt-test"_s},
                           {u"messages"_s, QJsonArray()},
                           {u"temperature"_s, 0.5},
                           {u"stream"_s, true}}));
    EXPECT_FALSE(QJsonDocument::fromJson(*warm.chatBody({}, true, std::nullopt, false))
                     .object()
                     .contains(u"temperature"_s));
    const auto broken =
        clientFor(u"http://127.0.0.1/v1"_s, std::nullopt, std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(broken.chatBody({}, true, std::nullopt, true).has_value());
}

TEST(OpenAICompatibleClient, StatusCheck) {
    struct Case {
        int status;
        QByteArray body;
        std::optional<QString> message; // none: passes
        bool fails;
    };
    const QByteArray long300 = QByteArray(299, 'x') + "\xC3\xA9"; // byte 300 inside a character
    const Case cases[] = {
        {200, "", std::nullopt, false},
        {299, "whatever", std::nullopt, false},
        {199, "", std::nullopt, true},
        {300, "", std::nullopt, true},
        {401, R"({"error":{"message":"Invalid key"}})", u"Invalid key"_s, true},
        {400, R"({"error":{"message":"inner"},"message":"top"})", u"inner"_s, true},
        {400, R"({"error":{"type":"x"},"message":"top"})", u"top"_s, true},
        {400, R"({"error":{"message":""}})", u""_s, true},
        {400, R"({"error":"plain string"})", u"{\"error\":\"plain string\"}"_s, true},
        {400, R"({"detail":"nothing known"})", u"{\"detail\":\"nothing known\"}"_s, true},
        {500, "  Upstream went away\n", u"Upstream went away"_s, true},
        {502, "", std::nullopt, true},
        {500, QByteArray(400, 'a'), QString(300, u'a'), true},
        {500, long300, std::nullopt, true},
    };
    for (const auto& c : cases) {
        const auto result = OpenAICompatibleClient::check(HTTPResponse{c.status}, c.body);
        EXPECT_EQ(result.has_value(), !c.fails) << c.status << ' ' << c.body.toStdString();
        if (c.fails && !result) {
            EXPECT_EQ(result.error(), AIError::http(c.status, c.message)) << c.body.toStdString();
        }
    }
}

TEST(OpenAICompatibleClient, EventLines) {
    const QString end = OpenAICompatibleClient::endMarker();
    struct Case {
        QString line;
        std::optional<QString> piece;
        std::optional<AIError> failure;
    };
    const AIError notJSON = AIError::invalidResponse(u"an event wasn't JSON"_s);
    const Case cases[] = {
        {u": keep-alive"_s, std::nullopt, std::nullopt},
        {u"event: message"_s, std::nullopt, std::nullopt},
        {u""_s, std::nullopt, std::nullopt},
        {u"[DONE]"_s, std::nullopt, std::nullopt},
        {u"DATA: [DONE]"_s, std::nullopt, std::nullopt},
        {u"data: [DONE]"_s, end, std::nullopt},
        {u"  data:[DONE]\t"_s, end, std::nullopt},
        {u"data: {\"choices\":[]}"_s, std::nullopt, std::nullopt},
        {u"data: {\"choices\":[{\"delta\":{\"content\":\"\"}}]}"_s, std::nullopt, std::nullopt},
        {u"data: {\"choices\":[{\"delta\":{\"role\":\"assistant\"}}]}"_s, std::nullopt, std::nullopt},
        {u"data: {\"choices\":[{\"delta\":{\"content\":\" a\\nb \"}},{\"delta\":{\"content\":\"x\"}}]}"_s,
         u" a\nb "_s, std::nullopt},
        {u"data:{\"choices\":[{\"delta\":{\"content\":\"x\"}}]}"_s, u"x"_s, std::nullopt},
        {u"data: {\"choices\":null,\"error\":null}"_s, std::nullopt, std::nullopt},
        {u"data: not json"_s, std::nullopt, notJSON},
        {u"data: "_s, std::nullopt, notJSON},
        {u"data: {\"choices\":"_s, std::nullopt, notJSON},
        {u"data: {\"error\":\"overloaded\"}"_s, std::nullopt, notJSON},
        {u"data: {\"choices\":[{\"delta\":{\"content\":5}}]}"_s, std::nullopt, notJSON},
        {u"data: {\"error\":{\"message\":\"overloaded\"},\"choices\":[{\"delta\":{\"content\":\"x\"}}]}"_s,
         std::nullopt, AIError::http(500, u"overloaded"_s)},
        {u"data: {\"error\":{}}"_s, std::nullopt, AIError::http(500, std::nullopt)},
    };
    for (const auto& c : cases) {
        const auto result = OpenAICompatibleClient::piece(c.line);
        if (c.failure) {
            ASSERT_FALSE(result.has_value()) << c.line.toStdString();
            EXPECT_EQ(result.error(), *c.failure) << c.line.toStdString();
        } else {
            ASSERT_TRUE(result.has_value()) << c.line.toStdString();
            EXPECT_EQ(*result, c.piece) << c.line.toStdString();
        }
    }
}

TEST(OpenAICompatibleClient, RejectsTemperature) {
    EXPECT_TRUE(
        OpenAICompatibleClient::rejectsTemperature(AIError::http(400, u"Unsupported: TEMPERATURE"_s)));
    EXPECT_FALSE(OpenAICompatibleClient::rejectsTemperature(AIError::http(400, std::nullopt)));
    EXPECT_FALSE(OpenAICompatibleClient::rejectsTemperature(AIError::http(422, u"temperature"_s)));
    EXPECT_FALSE(OpenAICompatibleClient::rejectsTemperature(AIError::transport(u"temperature"_s)));
}

TEST(OpenAICompatibleClient, ModelsAreSortedByCodePoint) {
    FakeChatServer server;
    server.handler = [](const FakeRequest& request) {
        if (request.method != "GET" || request.path != "/v1/models") return FakeReply::json(404, "");
        return FakeReply::json(200,
                               R"({"object":"list","data":[{"id":"b"},{"id":"B"},{"id":"a"},{"id":"a"}]})");
    };
    const auto models = await(clientFor(server.baseURL(), u"sk-1"_s).models());
    ASSERT_TRUE(models.has_value()) << models.error().description().toStdString();
    EXPECT_EQ(*models, (QStringList{u"B"_s, u"a"_s, u"a"_s, u"b"_s}));
    EXPECT_EQ(server.requests().at(0).header("Authorization"), QByteArray("Bearer sk-1"));

    for (const QByteArray& body :
         {QByteArray(R"({"models":[]})"), QByteArray(R"({"data":[{"name":"x"}]})"), QByteArray("[]")}) {
        server.handler = [body](const FakeRequest&) { return FakeReply::json(200, body); };
        const auto failed = await(clientFor(server.baseURL()).models());
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error(), AIError::invalidResponse(u"no model list"_s)) << body.toStdString();
    }
    server.handler = [](const FakeRequest&) {
        return FakeReply::json(401, R"({"error":{"message":"bad key"}})");
    };
    const auto denied = await(clientFor(server.baseURL()).models());
    ASSERT_FALSE(denied.has_value());
    EXPECT_EQ(denied.error().description(), u"The AI server answered 401: bad key Check the API key."_s);
}

TEST(OpenAICompatibleClient, CompleteAndTest) {
    FakeChatServer server;
    QByteArray reply =
        R"({"choices":[{"message":{"role":"assistant","content":"  OK\n"}},{"message":{"content":"no"}}]})";
    server.handler = [&reply](const FakeRequest&) { return FakeReply::json(200, reply); };
    const auto client = clientFor(server.baseURL(), std::nullopt, 0.2);
    const auto tested = await(client.test());
    ASSERT_TRUE(tested.has_value());
    EXPECT_EQ(*tested, u"OK"_s);
    const QJsonObject sent = bodyOf(server.requests().at(0));
    EXPECT_EQ(sent.value(u"max_tokens"_s).toInt(), 5);
    EXPECT_EQ(sent.value(u"stream"_s).toBool(true), false);
    EXPECT_EQ(sent.value(u"temperature"_s).toDouble(), 0.2);
    EXPECT_EQ(sent.value(u"messages"_s).toArray().at(0).toObject().value(u"content"_s).toString(),
              u"Reply with the single word OK."_s);
    EXPECT_EQ(server.requests().at(0).path, "/v1/chat/completions");

    reply = R"({"choices":[{"message":{"content":null}}]})";
    EXPECT_EQ(await(client.complete(question, std::nullopt)).value(), QString());
    EXPECT_FALSE(bodyOf(server.requests().back()).contains(u"max_tokens"_s));
    reply = R"({"choices":[{"message":{"content":" \n "}}]})";
    EXPECT_EQ(await(client.test()).value(), QString());
    for (const QByteArray& empty :
         {QByteArray(R"({"choices":[]})"), QByteArray(R"({"id":"x"})"), QByteArray("oops")}) {
        reply = empty;
        const auto failed = await(client.complete(question, std::nullopt));
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error(), AIError::invalidResponse(u"no choices"_s)) << empty.toStdString();
    }
}

TEST(OpenAICompatibleClient, OneRetryWithoutTemperature) {
    struct Case {
        std::optional<double> temperature;
        int status;
        QByteArray error;
        size_t requests;
        bool secondRejects;
    };
    const Case cases[] = {
        {0.7, 400, R"({"error":{"message":"'Temperature' is not supported with this model."}})", 2, false},
        {0.7, 400, R"({"error":{"message":"'temperature' is not supported."}})", 2, true},
        {std::nullopt, 400, R"({"error":{"message":"temperature"}})", 1, true},
        {0.7, 400, "", 1, false},
        {0.7, 422, R"({"error":{"message":"temperature"}})", 1, false},
    };
    for (const auto& c : cases) {
        FakeChatServer server;
        server.handler = [&c](const FakeRequest& request) {
            if (bodyOf(request).contains(u"temperature"_s) || c.secondRejects)
                return FakeReply::json(c.status, c.error);
            return FakeReply::json(200, R"({"choices":[{"message":{"content":"fine"}}]})");
        };
        const auto answer =
            await(clientFor(server.baseURL(), std::nullopt, c.temperature).complete(question, 9));
        ASSERT_EQ(server.requests().size(), c.requests) << c.error.toStdString();
        if (c.requests == 2) {
            QJsonObject first = bodyOf(server.requests()[0]);
            first.remove(u"temperature"_s);
            EXPECT_EQ(bodyOf(server.requests()[1]), first);
            EXPECT_EQ(answer.has_value(), !c.secondRejects);
        } else {
            EXPECT_FALSE(answer.has_value());
        }
    }
}

TEST(OpenAICompatibleClient, StreamsPiecesUntilDone) {
    FakeChatServer server;
    FakeReply reply = FakeReply::events({": hello\n\nevent: message\n", delta("SELECT"), delta(" 1;\\n"),
                                         "data: {\"choices\":[]}\n\n", "data: [DONE]\n\n", delta("after")});
    reply.chunkDelayMs = 2;
    server.handler = [reply](const FakeRequest&) { return reply; };
    const Streamed streamed = await(collect(clientFor(server.baseURL(), u"k"_s, 0.3).stream(question)));
    EXPECT_FALSE(streamed.failure.has_value());
    EXPECT_EQ(streamed.pieces, (QStringList{u"SELECT"_s, u" 1;\n"_s}));
    const QJsonObject sent = bodyOf(server.requests().at(0));
    EXPECT_TRUE(sent.value(u"stream"_s).toBool());
    EXPECT_FALSE(sent.contains(u"max_tokens"_s));
    EXPECT_EQ(sent.value(u"messages"_s).toArray().size(), 2);

    // A body that ends without the marker ends the stream normally too.
    server.handler = [](const FakeRequest&) { return FakeReply::events({delta("a"), delta("b")}); };
    const Streamed unmarked = await(collect(clientFor(server.baseURL()).stream(question)));
    EXPECT_FALSE(unmarked.failure.has_value());
    EXPECT_EQ(unmarked.pieces, (QStringList{u"a"_s, u"b"_s}));
}

TEST(OpenAICompatibleClient, StreamFailures) {
    struct Case {
        FakeReply reply;
        QStringList pieces;
        AIError failure;
    };
    FakeReply dropped = FakeReply::events({delta("one"), "data: {\"choi"});
    dropped.dropAfterChunks = true;
    FakeReply errorBody =
        FakeReply::events({"{\n  \"error\": {\n", "    \"message\": \"context too long\"\n  }\n}\n"});
    errorBody.status = 400;
    const Case cases[] = {
        {FakeReply::events(
             {delta("one"), delta("two"), "data: {\"error\":{\"message\":\"overloaded\"}}\n\n"}),
         {u"one"_s, u"two"_s},
         AIError::http(500, u"overloaded"_s)},
        {FakeReply::events({delta("one"), "data: <html>\n\n", delta("two")}),
         {u"one"_s},
         AIError::invalidResponse(u"an event wasn't JSON"_s)},
        {errorBody, {}, AIError::http(400, u"context too long"_s)},
        {FakeReply::json(401, R"({"error":{"message":"bad key"}})"), {}, AIError::http(401, u"bad key"_s)},
    };
    for (const auto& c : cases) {
        FakeChatServer server;
        server.handler = [&c](const FakeRequest&) { return c.reply; };
        const Streamed streamed = await(collect(clientFor(server.baseURL()).stream(question)));
        EXPECT_EQ(streamed.pieces, c.pieces);
        ASSERT_TRUE(streamed.failure.has_value());
        EXPECT_EQ(*streamed.failure, c.failure);
    }
    FakeChatServer server;
    server.handler = [&dropped](const FakeRequest&) { return dropped; };
    const Streamed broken = await(collect(clientFor(server.baseURL()).stream(question)));
    EXPECT_EQ(broken.pieces, QStringList{u"one"_s});
    ASSERT_TRUE(broken.failure.has_value());
    EXPECT_EQ(broken.failure->kind, AIError::Kind::transport);
}

TEST(OpenAICompatibleClient, StreamRetriesOnceWithoutTemperature) {
    FakeChatServer server;
    server.handler = [](const FakeRequest& request) {
        if (bodyOf(request).contains(u"temperature"_s))
            return FakeReply::json(400, R"({"error":{"message":"Unsupported value: 'temperature'"}})");
        return FakeReply::events({delta("ok"), "data: [DONE]\n"});
    };
    const Streamed streamed = await(collect(clientFor(server.baseURL(), std::nullopt, 1.0).stream(question)));
    EXPECT_FALSE(streamed.failure.has_value());
    EXPECT_EQ(streamed.pieces, QStringList{u"ok"_s});
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST(OpenAICompatibleClient, DroppingTheStreamStopsTheTransfer) {
    FakeChatServer server;
    FakeReply reply = FakeReply::events({delta("first")});
    reply.neverEnd = true;
    server.handler = [reply](const FakeRequest&) { return reply; };
    {
        PieceStream stream = clientFor(server.baseURL()).stream(question);
        auto first = [](PieceStream* s) -> QCoro::Task<QString> {
            auto piece = co_await s->next();
            co_return piece&&* piece ? **piece : QString();
        }(&stream);
        EXPECT_EQ(await(std::move(first)), u"first"_s);
    }
    EXPECT_TRUE(waitUntil([&] { return server.disconnects() == 1; }));
}
