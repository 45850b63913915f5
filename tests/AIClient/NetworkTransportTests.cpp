#include "AIClient/NetworkTransport.h"

#include "TestAwait.h"
#include "support/FakeChatServer.h"

#include <QSslCertificate>

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::test;
using namespace Qt::Literals::StringLiterals;

namespace {

HTTPRequest get(const QString& url, double timeout = 30) {
    HTTPRequest request;
    request.url = QUrl(url);
    request.method = "GET";
    request.timeout = timeout;
    return request;
}

struct Drained {
    QStringList lines;
    std::optional<AIError> failure;
};

QCoro::Task<Drained> drain(LineStream lines) {
    Drained out;
    while (auto line = co_await lines.next()) {
        if (!*line) {
            out.failure = line->error();
            break;
        }
        out.lines.append(**line);
    }
    co_return out;
}

} // namespace

TEST(NetworkTransport, AnyStatusComesBackWithItsBody) {
    FakeChatServer server;
    server.handler = [](const FakeRequest& request) {
        return request.path == "/v1/models" ? FakeReply::json(200, "{\"data\":[]}")
                                            : FakeReply::json(500, "{\"error\":{\"message\":\"boom\"}}");
    };
    auto transport = std::make_shared<NetworkTransport>();
    const auto ok = await(transport->data(get(server.baseURL() + u"/models"_s)));
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->response.status, 200);
    EXPECT_EQ(ok->body, "{\"data\":[]}");

    for (const int status : {404, 500}) {
        server.handler = [status](const FakeRequest&) {
            return FakeReply::json(status, "{\"message\":\"no\"}");
        };
        const auto failed = await(transport->data(get(server.baseURL() + u"/x"_s)));
        ASSERT_TRUE(failed.has_value()) << status;
        EXPECT_EQ(failed->response.status, status);
        EXPECT_EQ(failed->body, "{\"message\":\"no\"}");
        auto streamed = await(transport->lines(get(server.baseURL() + u"/x"_s)));
        ASSERT_TRUE(streamed.has_value()) << status;
        EXPECT_EQ(streamed->response.status, status);
        EXPECT_EQ(await(drain(std::move(streamed->lines))).lines, QStringList{u"{\"message\":\"no\"}"_s});
    }
    // Keep-alive: every request of this test went over the one connection.
    EXPECT_EQ(server.connections(), 1);
}

TEST(NetworkTransport, LinesArriveAsTheyCompleteAcrossChunks) {
    FakeChatServer server;
    FakeReply reply = FakeReply::events({"data: one\r", "\ndata: t", "w\xC3", "\xA9\xE2\x80",
                                         "\xA8"
                                         "data: three\n\n: comment\r\nlast\r\n"});
    reply.chunkDelayMs = 5; // a slow stream: each chunk is its own read
    server.handler = [reply](const FakeRequest&) { return reply; };
    auto transport = std::make_shared<NetworkTransport>();
    auto opened = await(transport->lines(get(server.baseURL() + u"/chat/completions"_s)));
    ASSERT_TRUE(opened.has_value());
    const Drained drained = await(drain(std::move(opened->lines)));
    EXPECT_FALSE(drained.failure.has_value());
    EXPECT_EQ(drained.lines, (QStringList{u"data: one"_s, QString::fromUtf8("data: tw\xC3\xA9"),
                                          u"data: three"_s, QString(), u": comment"_s, u"last"_s}));

    // A whole body (not streamed in chunks) whose last line has no terminator still delivers it.
    server.handler = [](const FakeRequest&) { return FakeReply::json(200, "one\ntwo"); };
    auto whole = await(transport->lines(get(server.baseURL() + u"/chat/completions"_s)));
    ASSERT_TRUE(whole.has_value());
    const Drained lines = await(drain(std::move(whole->lines)));
    EXPECT_FALSE(lines.failure.has_value());
    EXPECT_EQ(lines.lines, (QStringList{u"one"_s, u"two"_s}));
}

TEST(NetworkTransport, ABodyThatBreaksOffDeliversItsLinesThenFails) {
    FakeChatServer server;
    FakeReply reply = FakeReply::events({"data: a\n", "data: b\ndata: partial"});
    reply.dropAfterChunks = true;
    reply.chunkDelayMs = 5;
    server.handler = [reply](const FakeRequest&) { return reply; };
    auto transport = std::make_shared<NetworkTransport>();
    auto opened = await(transport->lines(get(server.baseURL() + u"/chat/completions"_s)));
    ASSERT_TRUE(opened.has_value());
    const Drained drained = await(drain(std::move(opened->lines)));
    EXPECT_EQ(drained.lines, (QStringList{u"data: a"_s, u"data: b"_s}));
    ASSERT_TRUE(drained.failure.has_value());
    EXPECT_EQ(drained.failure->kind, AIError::Kind::transport);
}

TEST(NetworkTransport, DroppingTheLinesStopsTheTransfer) {
    FakeChatServer server;
    FakeReply reply = FakeReply::events({"data: first\n"});
    reply.neverEnd = true;
    server.handler = [reply](const FakeRequest&) { return reply; };
    auto transport = std::make_shared<NetworkTransport>();
    auto opened = await(transport->lines(get(server.baseURL() + u"/chat/completions"_s)));
    ASSERT_TRUE(opened.has_value());
    {
        LineStream lines = std::move(opened->lines);
        auto reading = [](LineStream* stream) -> QCoro::Task<QString> {
            auto line = co_await stream->next();
            co_return line&&* line ? **line : QString();
        }(&lines);
        EXPECT_EQ(await(std::move(reading)), u"data: first"_s);
    } // dropped here
    EXPECT_TRUE(waitUntil([&] { return server.disconnects() == 1; }));
}

TEST(NetworkTransport, AnIdleTransferTimesOut) {
    FakeChatServer server;
    FakeReply reply = FakeReply::events({"data: first\n"});
    reply.neverEnd = true;
    server.handler = [reply](const FakeRequest&) { return reply; };
    auto transport = std::make_shared<NetworkTransport>();
    auto opened = await(transport->lines(get(server.baseURL() + u"/chat/completions"_s, 1.0)));
    ASSERT_TRUE(opened.has_value());
    const Drained drained = await(drain(std::move(opened->lines)));
    EXPECT_EQ(drained.lines, QStringList{u"data: first"_s});
    ASSERT_TRUE(drained.failure.has_value());
    EXPECT_EQ(drained.failure->kind, AIError::Kind::transport);
}

TEST(NetworkTransport, UnreachableServersAndOtherSchemesAreTransportFailures) {
    quint16 closedPort = 0;
    {
        FakeChatServer gone;
        closedPort = gone.port();
    }
    auto transport = std::make_shared<NetworkTransport>();
    const auto refused = await(transport->data(get(u"http://127.0.0.1:%1/v1/models"_s.arg(closedPort))));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, AIError::Kind::transport);
    const auto ftp = await(transport->data(get(u"ftp://127.0.0.1/v1/models"_s)));
    ASSERT_FALSE(ftp.has_value());
    EXPECT_EQ(ftp.error().kind, AIError::Kind::transport);
}

TEST(NetworkTransport, AnAnswerThatIsNotHTTPFails) {
    FakeChatServer server;
    server.handler = [](const FakeRequest&) {
        FakeReply reply;
        reply.raw = QByteArray("SSH-2.0-OpenSSH_9.2\r\nnot http at all\r\n");
        return reply;
    };
    auto transport = std::make_shared<NetworkTransport>();
    const auto answer = await(transport->data(get(server.baseURL() + u"/models"_s)));
    ASSERT_FALSE(answer.has_value());
    EXPECT_NE(answer.error().kind, AIError::Kind::http);
}

TEST(NetworkTransport, RedirectsNeverCarryTheKeyToAnotherServer) {
    FakeChatServer elsewhere;
    elsewhere.handler = [](const FakeRequest&) { return FakeReply::json(200, "{\"data\":[]}"); };
    FakeChatServer server;
    const QByteArray away = elsewhere.baseURL().toUtf8() + "/models";
    server.handler = [away](const FakeRequest& request) {
        if (request.path == "/v1/models") return FakeReply::redirect(307, "/v1/moved");
        return FakeReply::redirect(302, away);
    };
    auto transport = std::make_shared<NetworkTransport>();
    HTTPRequest request = get(server.baseURL() + u"/models"_s);
    request.headers = {
        {"Authorization", "Bearer sk-secret"}, {"x-api-key", "sk-secret"}, {"Accept", "application/json"}};
    const auto answer = await(transport->data(request));
    // The model list follows the chat's rule: another server is never asked, with the key or without.
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().kind, AIError::Kind::transport);
    EXPECT_TRUE(answer.error().description().contains(u"it was not sent there"_s))
        << answer.error().description().toStdString();
    ASSERT_EQ(server.requests().size(), 2u);
    // Same scheme, host and port: the key goes along.
    EXPECT_EQ(server.requests()[1].path, "/v1/moved");
    EXPECT_EQ(server.requests()[1].header("Authorization"), QByteArray("Bearer sk-secret"));
    EXPECT_TRUE(elsewhere.requests().empty());
}

// A prompt posted to a local server is never resent to another one, even over plain http where a
// 307 or 308 would carry it (and the tab's SQL) across the network in the clear.
TEST(NetworkTransport, APromptIsNeverRedirectedToAnotherServer) {
    FakeChatServer elsewhere;
    elsewhere.handler = [](const FakeRequest&) { return FakeReply::json(200, "{}"); };
    const QByteArray away = elsewhere.baseURL().toUtf8() + "/chat/completions";
    for (const int status : {307, 308}) {
        FakeChatServer server;
        server.handler = [away, status](const FakeRequest&) { return FakeReply::redirect(status, away); };
        auto transport = std::make_shared<NetworkTransport>();
        HTTPRequest request = get(server.baseURL() + u"/chat/completions"_s);
        request.method = "POST";
        request.body =
            QByteArray(R"({"messages":[{"role":"user","content":"SELECT secret FROM dbo.Payroll"}]})");
        const auto answer = await(transport->data(request));
        ASSERT_FALSE(answer.has_value()) << status;
        EXPECT_EQ(answer.error().kind, AIError::Kind::transport) << status;
        EXPECT_TRUE(answer.error().description().contains(u"it was not sent there"_s))
            << answer.error().description().toStdString();
        EXPECT_EQ(server.requests().size(), 1u) << status;
    }
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST(NetworkTransport, RedirectLoopsEndAfterFive) {
    FakeChatServer server;
    server.handler = [](const FakeRequest&) { return FakeReply::redirect(302, "/v1/again"); };
    auto transport = std::make_shared<NetworkTransport>();
    const auto answer = await(transport->data(get(server.baseURL() + u"/models"_s)));
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().kind, AIError::Kind::transport);
    EXPECT_EQ(server.requests().size(), size_t(NetworkTransport::maxRedirects + 1));
}

TEST(NetworkTransport, RedirectRules) {
    HTTPRequest post;
    post.url = QUrl(u"https://api.example.com/v1/chat/completions"_s);
    post.method = "POST";
    post.body = QByteArray("{}");
    post.headers = {{"Authorization", "Bearer k"}, {"x-api-key", "k"}, {"Content-Type", "application/json"}};

    const auto downgrade = NetworkTransport::redirected(post, 307, QUrl(u"http://api.example.com/v1/x"_s));
    ASSERT_FALSE(downgrade.has_value());
    EXPECT_EQ(downgrade.error().kind, AIError::Kind::transport);
    EXPECT_FALSE(NetworkTransport::redirected(post, 307, QUrl(u"file:///etc/passwd"_s)).has_value());

    struct Case {
        int status;
        const char* target;
        bool followed; // nothing goes to another origin
        QByteArray method;
        bool body;
        bool key;
    };
    const Case cases[] = {
        {307, "https://api.example.com/v2/chat", true, "POST", true, true},
        {308, "https://api.example.com:443/v2/chat", true, "POST", true, true},
        {307, "https://API.example.com/v2/chat", true, "POST", true, true},
        {307, "https://other.example.com/v1/chat", false, "", false, false},
        {308, "https://other.example.com/v1/chat", false, "", false, false},
        {307, "https://api.example.com:8443/v1/chat", false, "", false, false},
        {303, "https://api.example.com/v1/result", true, "GET", false, true},
        {302, "https://api.example.com/v1/result", true, "GET", false, true},
        {303, "https://other.example.com/v1/result", false, "", false, false},
        {301, "https://other.example.com/v1/result", false, "", false, false},
    };
    for (const auto& c : cases) {
        const auto next = NetworkTransport::redirected(post, c.status, QUrl(QString::fromUtf8(c.target)));
        ASSERT_EQ(next.has_value(), c.followed) << c.target;
        if (!next) {
            EXPECT_EQ(next.error().kind, AIError::Kind::transport) << c.target;
            continue;
        }
        EXPECT_EQ(next->method, c.method) << c.target;
        EXPECT_EQ(next->body.has_value(), c.body) << c.target;
        EXPECT_EQ(next->header("Authorization").has_value(), c.key) << c.target;
        EXPECT_EQ(next->header("x-api-key").has_value(), c.key) << c.target;
        EXPECT_EQ(next->header("Content-Type"), QByteArray("application/json")) << c.target;
    }
}

TEST(NetworkTransport, TLSIsVerifiedAgainstTheAddedRoots) {
    FakeChatServer server(true);
    server.handler = [](const FakeRequest&) { return FakeReply::json(200, "{\"data\":[]}"); };
    const QSslCertificate root(server.ca().certificatePem.toUtf8());
    ASSERT_FALSE(root.isNull());

    auto trusting = std::make_shared<NetworkTransport>(QList<QSslCertificate>{root});
    const auto ok = await(trusting->data(get(server.baseURL() + u"/models"_s)));
    ASSERT_TRUE(ok.has_value()) << ok.error().description().toStdString();
    EXPECT_EQ(ok->response.status, 200);

    auto plain = std::make_shared<NetworkTransport>();
    const auto refused = await(plain->data(get(server.baseURL() + u"/models"_s)));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, AIError::Kind::transport);
    EXPECT_EQ(server.requests().size(), 1u);
}
