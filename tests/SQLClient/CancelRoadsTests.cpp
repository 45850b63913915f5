// Cancel and the bound of a row on both roads a session travels: in the clear and through TLS (the
// connection form's default). A server that honours the attention keeps the session on either, and
// the user is told only what happened.
#include "ServerFixture.h"

#include "support/TestCertificates.h"

#include <QElapsedTimer>

#include <atomic>
#include <thread>

using namespace orvek;
using namespace orvek::testing;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

std::vector<QString> messageTexts(EventLog& log) {
    std::vector<QString> said;
    for (const auto& m : log.all<StreamEvents::Message>())
        said.push_back(m.text);
    return said;
}

// How a session travels: as the connection form asks (encrypt on or off), or encrypted because the
// server demands it although the form left encryption off.
struct Road {
    const char* name;
    bool encrypt;
    bool serverRequires = false;
    bool encrypted() const { return encrypt || serverRequires; }
};
constexpr Road roads[] = {
    {"in the clear", false}, {"through TLS", true}, {"through TLS the server demands", false, true}};

class CancelRoadsTest : public ServerFixture {
protected:
    void SetUp() override {
        const TestCertificate ca = makeTestCa();
        const TestCertificate certificate = makeServerCertificate(ca);
        ASSERT_FALSE(certificate.certificatePem.isEmpty()) << "could not make the test certificates";
        TdsServerOptions options;
        options.tls = TdsTlsOptions{certificate.certificatePem, certificate.privateKeyPem, false};
        startServer(options);
        options.tls->required = true;
        strict = std::make_unique<TdsTestServer>(options);
        addSessionRules(*strict);
        ASSERT_TRUE(strict->start()) << strict->lastError().toStdString();
        addAnswer(u"after"_s, {intRows(1)});
    }

    TdsTestServer& serverOf(const Road& road) { return road.serverRequires ? *strict : *server; }

    void addAnswer(const QString& text, const std::vector<TdsAction>& actions) {
        server->addRule({text, false, actions});
        strict->addRule({text, false, actions});
    }

    std::shared_ptr<FreeTDSConnection> open(const Road& road) {
        ConnectionConfig c = config();
        c.port = serverOf(road).port();
        c.encrypt = road.encrypt;
        c.trustServerCertificate = true;
        auto result = connectWith(c);
        EXPECT_TRUE(result) << (result ? "" : result.error().description().toStdString());
        if (!result) return nullptr;
        EXPECT_EQ(serverOf(road).sessions().back().encrypted, road.encrypted());
        return result->pointer;
    }

    // The session is the one it was, and runs the next batch.
    void expectKept(FreeTDSConnection& connection, int session) {
        const auto after = QCoro::waitFor(connection.query(u"after"_s));
        EXPECT_TRUE(after) << errorText(after).toStdString();
        EXPECT_EQ(connection.sessionID(), session);
        EXPECT_EQ(connection.resetCount(), 0);
    }

    std::unique_ptr<TdsTestServer> strict;
};

} // namespace

// A cancel while rows stream, while the server holds its answer, and while a value or packets never
// end: on every road the attention goes out in the session's own framing, the server acknowledges
// it, the batch ends cancelled without a word of blame, and the session stays; a second run on it is
// cancelled the same way.
TEST_F(CancelRoadsTest, CancelEndsTheRunAndKeepsTheSessionOnEveryRoad) {
    auto gate = std::make_shared<TdsGate>();
    TdsResultSet endlessRows = intRows(3);
    endlessRows.generatedRowCount = std::int64_t(1) << 40;
    const struct {
        const char* name;
        std::vector<TdsAction> answer;
    } shapes[] = {
        {"rows", {endlessRows}},
        {"held", {intRows(1), TdsFlush{}, TdsHold{gate}}},
        {"endless value", {TdsEndless{TdsEndless::Kind::value, true}}},
        {"endless packets", {TdsEndless{TdsEndless::Kind::emptyPackets, true}}},
    };
    for (const auto& shape : shapes)
        addAnswer(u"cancelled "_s + QString::fromUtf8(shape.name), shape.answer);
    for (const Road& road : roads)
        for (const auto& shape : shapes) {
            SCOPED_TRACE(std::string(road.name) + ", " + shape.name);
            const QString text = u"cancelled "_s + QString::fromUtf8(shape.name);
            TdsTestServer& target = serverOf(road);
            auto connection = open(road);
            ASSERT_TRUE(connection);
            // Long enough that a session kept is the acknowledgement's doing, never the cut-off's.
            connection->setAttentionGrace(60s);
            const int session = connection->sessionID();
            for (const char* round : {"first run", "second run"}) {
                SCOPED_TRACE(round);
                const int attentionsBefore = attentionsReceived(target);
                const int requestsBefore = int(target.sessions().back().requests.size());
                std::thread canceller([&] {
                    QElapsedTimer waited;
                    waited.start();
                    // The request of this round, not the first round's of the same text.
                    while (waited.elapsed() < 10000 &&
                           int(target.sessions().back().requests.size()) <= requestsBefore)
                        std::this_thread::sleep_for(5ms);
                    connection->cancel();
                });
                EventLog log;
                const auto r = QCoro::waitFor(connection->stream(text, 100, log.handler()));
                canceller.join();
                ASSERT_FALSE(r);
                EXPECT_EQ(std::get<SQLError>(r.error()), SQLError::cancelled());
                EXPECT_EQ(messageTexts(log), std::vector<QString>{});
                EXPECT_EQ(attentionsReceived(target), attentionsBefore + 1);
                expectKept(*connection, session);
            }
        }
    gate->open();
}

// Without a cancel, a stream that takes more than its longest row without a row ending is stopped on
// every road, so the library's memory stays bounded, and the user is told just that: a server that
// honours the attention keeps the session; one that sends on regardless loses it. Neither is said to
// have ignored a cancel nobody made.
TEST_F(CancelRoadsTest, AnAnswerPastTheLongestRowIsStoppedAndSaysSoOnEveryRoad) {
    constexpr int longestRow = 64 << 20;
    const QString stopped =
        u"The server sent more than 64 MB without finishing a row, so the batch was stopped."_s;
    const QString closed = u"The server sent more than 64 MB without finishing a row and went on after the "
                           u"attention, so the connection was closed."_s;
    addAnswer(u"endless row kept"_s, {TdsEndless{TdsEndless::Kind::value, true}});
    addAnswer(u"endless row ignored"_s, {TdsEndless{TdsEndless::Kind::value, false}});
    for (const Road& road : roads)
        for (const bool answersAttention : {true, false}) {
            SCOPED_TRACE(std::string(road.name) + (answersAttention ? ", kept" : ", ignored"));
            TdsTestServer& target = serverOf(road);
            auto connection = open(road);
            ASSERT_TRUE(connection);
            connection->setAttentionGrace(60s);
            connection->setLongestRow(longestRow);
            const int session = connection->sessionID();
            const int attentionsBefore = attentionsReceived(target);
            EventLog log;
            const auto r = QCoro::waitFor(connection->stream(
                answersAttention ? u"endless row kept"_s : u"endless row ignored"_s, 100, log.handler()));
            ASSERT_FALSE(r);
            const SQLError error = std::get<SQLError>(r.error());
            EXPECT_EQ(error.kind, answersAttention ? SQLError::Kind::driver : SQLError::Kind::connectionLost);
            EXPECT_EQ(error.message, answersAttention ? stopped : closed);
            EXPECT_EQ(messageTexts(log), std::vector<QString>{});
            EXPECT_GT(attentionsReceived(target), attentionsBefore);
            const auto after = QCoro::waitFor(connection->query(u"after"_s));
            EXPECT_TRUE(after) << errorText(after).toStdString();
            EXPECT_EQ(connection->resetCount(), answersAttention ? 0 : 1);
            EXPECT_EQ(connection->sessionID() == session, answersAttention);
        }
}
