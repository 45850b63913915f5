// What FreeTDS never sends: malformed and unexpected packets must close only that session, and RPCs by
// procedure id with every parameter type must be recorded.
#include "FreeTdsClient.h"
#include "RawTdsClient.h"
#include "support/TdsTestServer.h"

#include <QRandomGenerator>

#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

using namespace orvek::test;
using namespace std::chrono_literals;

namespace {

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

QByteArray u16(int v) {
    return bytes({v & 0xFF, (v >> 8) & 0xFF});
}
QByteArray u32(std::uint32_t v) {
    return bytes({static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF), static_cast<int>(v >> 24)});
}
QByteArray name(const QString& text) {
    return bytes({static_cast<int>(text.size())}) + RawTdsClient::utf16(text);
}
const QByteArray collation = bytes({0x09, 0x04, 0xD0, 0x00, 0x34});

QByteArray nvarcharParameter(const QString& parameter, const std::optional<QString>& value,
                             int maxBytes = 8000) {
    QByteArray out = name(parameter) + bytes({0, 0xE7}) + u16(maxBytes) + collation;
    if (!value) return out + u16(0xFFFF);
    const QByteArray text = RawTdsClient::utf16(*value);
    return out + u16(static_cast<int>(text.size())) + text;
}

// DONE (or DONEPROC, 0xFE): token, status, current command (SELECT), 8-byte count.
QByteArray doneToken(int status, int count, int token = 0xFD) {
    return bytes({token, status & 0xFF, status >> 8, 0xC1, 0x00}) + u32(static_cast<std::uint32_t>(count)) +
           u32(0);
}

class RawProtocol : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.lastError().toStdString(); }
    // The server still serves a proper client after whatever the test sent.
    void expectStillServing() {
        auto connection = DbConnection::open(server.port(), user, password);
        ASSERT_TRUE(connection.has_value());
        bool ok = false;
        connection->run(QStringLiteral("SELECT @@TRANCOUNT"), &ok);
        EXPECT_TRUE(ok);
    }
    TdsTestServer server;
};

TEST_F(RawProtocol, MalformedOrUnexpectedPacketsCloseTheSession) {
    struct Case {
        const char* what;
        bool logInFirst;
        std::function<void(RawTdsClient&)> send;
    };
    const QByteArray login = RawTdsClient::login7Payload(user, password);
    const Case cases[] = {
        {"garbage instead of PRELOGIN", false,
         [](RawTdsClient& c) { c.sendRaw(QByteArrayLiteral("GET / HTTP/1.1\r\nHost: x\r\n\r\n")); }},
        {"a truncated header", false,
         [](RawTdsClient& c) {
             c.sendRaw(bytes({0x12, 0x01, 0x00}));
         }},
        {"a packet length below the header", false,
         [](RawTdsClient& c) {
             c.sendRaw(bytes({0x12, 1, 0, 4, 0, 0, 1, 0}));
         }},
        {"a payload cut short", false,
         [](RawTdsClient& c) {
             c.sendRaw(bytes({0x12, 1, 0, 100, 0, 0, 1, 0}) + QByteArray(20, 'x'));
         }},
        {"LOGIN7 before PRELOGIN", false, [&](RawTdsClient& c) { c.sendPacket(0x10, login); }},
        {"PRELOGIN without terminator", false,
         [](RawTdsClient& c) {
             c.sendPacket(0x12, bytes({0x00, 0x00, 0x05, 0x00, 0x06}));
         }},
        {"PRELOGIN option outside the packet", false,
         [](RawTdsClient& c) {
             c.sendPacket(0x12, bytes({0x01, 0x10, 0x00, 0x00, 0x01, 0xFF}));
         }},
        {"a truncated LOGIN7", false,
         [&](RawTdsClient& c) {
             c.sendPacket(0x12, RawTdsClient::preLoginPayload());
             c.readMessage();
             c.sendPacket(0x10, login.left(50));
         }},
        {"LOGIN7 fields outside the packet", false,
         [&](RawTdsClient& c) {
             c.sendPacket(0x12, RawTdsClient::preLoginPayload());
             c.readMessage();
             QByteArray bad = login;
             bad[40] = static_cast<char>(0xF0); // user name offset far past the end
             c.sendPacket(0x10, bad);
         }},
        {"a batch with a bad ALL_HEADERS length", true,
         [](RawTdsClient& c) {
             c.sendPacket(0x01, u32(2) + RawTdsClient::utf16(QStringLiteral("SELECT 1")));
         }},
        {"a batch with an odd text length", true,
         [](RawTdsClient& c) { c.sendPacket(0x01, RawTdsClient::allHeaders() + QByteArray("abc")); }},
        {"an unknown packet type", true, [](RawTdsClient& c) { c.sendPacket(0x2A, QByteArray("zz")); }},
        {"a bulk-load packet", true, [](RawTdsClient& c) { c.sendPacket(0x07, QByteArray("zz")); }},
        {"packet types mixed inside one message", true,
         [](RawTdsClient& c) {
             c.sendPacket(0x01, RawTdsClient::allHeaders(), 0x00);
             c.sendPacket(0x03, QByteArray("zz"));
         }},
        {"an RPC with a truncated parameter", true,
         [](RawTdsClient& c) {
             c.sendPacket(0x03, RawTdsClient::allHeaders() + u16(0xFFFF) + u16(10) + u16(0) +
                                    name(QStringLiteral("@x")) + bytes({0, 0x26, 4, 4, 1}));
         }},
        {"an RPC with an unknown parameter type", true,
         [](RawTdsClient& c) {
             c.sendPacket(0x03, RawTdsClient::allHeaders() + u16(0xFFFF) + u16(10) + u16(0) +
                                    name(QStringLiteral("@x")) + bytes({0, 0x99, 1, 2, 3}));
         }},
    };
    int sessions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawTdsClient client(server.port());
        ASSERT_TRUE(client.connected());
        if (c.logInFirst) {
            ASSERT_TRUE(client.logIn(user, password));
        }
        c.send(client);
        if (std::string(c.what) == "a truncated header" || std::string(c.what) == "a payload cut short") {
            client.close(); // the peer goes away inside the packet
        } else {
            EXPECT_TRUE(client.waitForClose());
        }
        ++sessions;
        EXPECT_TRUE(server.waitForClosedSessions(sessions, 5s));
    }
    expectStillServing();
}

// Random RPC parameters (known type bytes followed by random lengths and values) and random batches:
// each session gets an answer or is closed, and the server never falls over.
TEST_F(RawProtocol, RandomRequestsNeverBringTheServerDown) {
    QRandomGenerator random(20261213);
    const int typeIds[] = {0x1F, 0x22, 0x23, 0x24, 0x26, 0x28, 0x29, 0x2A, 0x2B, 0x30, 0x32, 0x34,
                           0x38, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x63, 0x68, 0x6A, 0x6C, 0x6D, 0x6E,
                           0x6F, 0x7A, 0x7F, 0xA5, 0xA7, 0xAD, 0xAF, 0xE7, 0xEF, 0xF1};
    auto noise = [&](int size) {
        QByteArray out(size, '\0');
        for (char& c : out)
            c = static_cast<char>(random.bounded(256));
        return out;
    };
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        RawTdsClient client(server.port());
        ASSERT_TRUE(client.logIn(user, password));
        QByteArray payload;
        if (round % 3 == 0) {
            payload = noise(random.bounded(1, 200)); // raw bytes where ALL_HEADERS should be
            client.sendPacket(round % 2 ? 0x01 : 0x03, payload);
        } else {
            payload = RawTdsClient::allHeaders() + u16(0xFFFF) + u16(10) + u16(0);
            for (int i = random.bounded(1, 4); i > 0; --i)
                payload += name(QStringLiteral("@p")) + bytes({random.bounded(4)}) +
                           bytes({typeIds[random.bounded(static_cast<int>(std::size(typeIds)))]}) +
                           noise(random.bounded(0, 40));
            client.sendPacket(0x03, payload);
        }
        // Either an answer comes or the session is closed; both are fine, hanging or crashing is not.
        const auto reply = client.readMessage();
        if (!reply) {
            EXPECT_TRUE(client.waitForClose());
        }
    }
    expectStillServing();
}

TEST_F(RawProtocol, RpcByProcedureIdRecordsEveryParameterType) {
    server.addRule(TdsRule{QStringLiteral("SELECT @p"), false, {TdsDone{1}}});
    RawTdsClient client(server.port());
    ASSERT_TRUE(client.logIn(user, password));
    QByteArray call = RawTdsClient::allHeaders() + u16(0xFFFF) + u16(10) + u16(0);
    call += nvarcharParameter(QString(), QStringLiteral("SELECT @p"));
    call += nvarcharParameter(QString(), QStringLiteral("@p int, @d decimal(10,2)"));
    call += name(QStringLiteral("@p")) + bytes({0, 0x26, 4, 4}) + u32(static_cast<std::uint32_t>(-42));
    call += name(QStringLiteral("@tiny")) + bytes({0, 0x30, 255});
    call += name(QStringLiteral("@d")) + bytes({0, 0x6A, 5, 10, 2, 5, 0}) + u32(12345);
    call += name(QStringLiteral("@m")) + bytes({0, 0x6E, 8, 8}) + u32(0xFFFFFFFF) +
            u32(static_cast<std::uint32_t>(-15000));
    call += name(QStringLiteral("@f")) + bytes({0, 0x6D, 8, 8, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}); // 1.5
    call += name(QStringLiteral("@g")) + bytes({0,    0x24, 16,   16,   0xFF, 0x19, 0x96, 0x6F, 0x86, 0x8B,
                                                0x11, 0xD0, 0xB4, 0x2D, 0x00, 0xC0, 0x4F, 0xC9, 0x64, 0xFF});
    // 730119 (0x0B2407) days after 0001-01-01 is 2000-01-01; 84000000 ms is 23:20; 3600 s is 01:00 UTC.
    const QByteArray day2000 = bytes({0x07, 0x24, 0x0B});
    call += name(QStringLiteral("@day")) + bytes({0, 0x28, 3}) + day2000;
    call += name(QStringLiteral("@t")) + bytes({0, 0x2A, 3, 7}) + bytes({0x00, 0xBD, 0x01, 0x05}) + day2000;
    call += name(QStringLiteral("@dto")) + bytes({0, 0x2B, 0, 8, 0x10, 0x0E, 0x00}) + day2000 + u16(120);
    call += name(QStringLiteral("@dt")) + bytes({0, 0x6F, 8, 8}) + u32(0) + u32(300);
    call += name(QStringLiteral("@bin")) + bytes({0, 0xA5, 0xFF, 0xFF}) + u32(2) + u32(0) + u32(2) +
            bytes({0x0A, 0xFF}) + u32(0);
    call += name(QStringLiteral("@v")) + bytes({0, 0xA7}) + u16(20) + collation + u16(3) + QByteArray("abc");
    // A char parameter in its collation's code page: 1252's euro, then Cyrillic_General_CI_AS's 1251.
    call +=
        name(QStringLiteral("@euro")) + bytes({0, 0xA7}) + u16(20) + collation + u16(1) + QByteArray("\x80");
    call += name(QStringLiteral("@cyr")) + bytes({0, 0xA7}) + u16(20) +
            bytes({0x19, 0x04, 0xD0, 0x00, 0x00}) + u16(2) + QByteArray("\xC6\xB8");
    call += nvarcharParameter(QStringLiteral("@n"), std::nullopt, 20);
    call += name(QStringLiteral("@bit")) + bytes({0, 0x68, 1, 0});
    ASSERT_TRUE(client.sendPacket(0x03, call));
    const auto reply = client.readMessage();
    ASSERT_TRUE(reply.has_value());
    // The answer ends with RETURNSTATUS 0 and a final DONEPROC.
    ASSERT_GE(reply->size(), 18);
    EXPECT_EQ(static_cast<std::uint8_t>(reply->at(reply->size() - 13)), 0xFE);
    EXPECT_EQ(static_cast<std::uint8_t>(reply->at(reply->size() - 18)), 0x79);

    const auto sessions = server.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    ASSERT_EQ(sessions[0].requests.size(), 1u);
    const TdsRequest& r = sessions[0].requests[0];
    EXPECT_EQ(r.kind, TdsRequest::Kind::Rpc);
    EXPECT_EQ(r.procedure, QStringLiteral("sp_executesql"));
    EXPECT_EQ(r.text, QStringLiteral("SELECT @p"));
    EXPECT_EQ(r.declaration, QStringLiteral("@p int, @d decimal(10,2)"));
    const std::vector<QString> expected = {
        QStringLiteral("@p int = -42"),
        QStringLiteral("@tiny tinyint = 255"),
        QStringLiteral("@d decimal(10,2) = -123.45"),
        QStringLiteral("@m money = -1.5000"),
        QStringLiteral("@f float = 1.5"),
        QStringLiteral("@g uniqueidentifier = 6F9619FF-8B86-D011-B42D-00C04FC964FF"),
        QStringLiteral("@day date = 2000-01-01"),
        QStringLiteral("@t datetime2(3) = 2000-01-01 23:20:00.000"),
        QStringLiteral("@dto datetimeoffset(0) = 2000-01-01 03:00:00 +02:00"),
        QStringLiteral("@dt datetime = 1900-01-01 00:00:01.000"),
        QStringLiteral("@bin varbinary(max) = 0x0AFF"),
        QStringLiteral("@v varchar(20) = abc"),
        QStringLiteral("@euro varchar(20) = €"),
        QStringLiteral("@cyr varchar(20) = Жё"),
        QStringLiteral("@n nvarchar(10) = NULL"),
        QStringLiteral("@bit bit = NULL"),
    };
    EXPECT_EQ(r.parameters, expected);
}

// The transaction ENVCHANGEs laid out as SQL Server sends them to a TDS 7.2+ client: a begin
// carries the new descriptor as its new value, a commit or rollback the ended one as its old value;
// transaction manager requests get them as T-SQL does.
TEST_F(RawProtocol, TransactionChangesCarryTheirDescriptors) {
    RawTdsClient client(server.port());
    ASSERT_TRUE(client.logIn(user, password));
    const auto descriptor = [](std::uint64_t low) {
        QByteArray bytes;
        const std::uint64_t value = std::uint64_t(1) << 32 | low; // session 1
        for (int i = 0; i < 8; ++i)
            bytes.append(static_cast<char>(value >> (8 * i)));
        return bytes;
    };
    const auto begun = [&](std::uint64_t n) {
        return QByteArray("\xE3\x0B\x00\x08\x08", 5) + descriptor(n) + '\0';
    };
    const auto ended = [&](char type, std::uint64_t n) {
        return QByteArray("\xE3\x0B\x00", 3) + type + QByteArray("\x00\x08", 2) + descriptor(n);
    };
    // ALL_HEADERS with the descriptor of the transaction open when the request goes (0: none).
    const auto headers = [&](std::uint64_t open) {
        QByteArray out = RawTdsClient::allHeaders();
        out.replace(10, 8, open ? descriptor(open) : QByteArray(8, '\0'));
        return out;
    };
    const auto batch = [&](std::uint64_t open, const char* text) {
        return headers(open) + RawTdsClient::utf16(QString::fromUtf8(text));
    };
    // Request type, then for TM_BEGIN_XACT isolation level and name; for a commit or rollback name,
    // flags and with fBeginXact the next one's isolation level and name.
    const auto manager = [&](std::uint64_t open, const char* request, int size) {
        return headers(open) + QByteArray(request, size);
    };
    struct Step {
        std::uint8_t type;
        QByteArray payload;
        QByteArray answer; // how the answer begins
    };
    const Step steps[] = {
        {0x0E, manager(0, "\x05\x00\x00\x00", 4), begun(1)},
        {0x01, batch(1, "COMMIT"), ended('\x09', 1)},
        {0x01, batch(0, "BEGIN TRAN"), begun(2)},
        {0x01, batch(2, "BEGIN TRAN"), QByteArray("\xFD", 1)}, // nested: nothing to tell
        {0x0E, manager(2, "\x08\x00\x00\x01\x00\x00", 6), ended('\x0A', 2) + begun(3)},
        {0x0E, manager(3, "\x07\x00\x00\x00", 4), ended('\x09', 3)},
        {0x0E, manager(0, "\x07\x00\x00\x00", 4), QByteArray("\xAA", 1)}, // 3902: none open
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.payload.toHex().toStdString());
        ASSERT_TRUE(client.sendPacket(step.type, step.payload));
        const auto reply = client.readMessage();
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->left(step.answer.size()).toHex(), step.answer.toHex());
    }
    const auto requests = server.sessions().at(0).requests;
    ASSERT_EQ(requests.size(), std::size(steps));
    EXPECT_EQ(requests[0].kind, TdsRequest::Kind::TransactionManager);
    EXPECT_EQ(requests[0].text, QStringLiteral("TM_BEGIN_XACT"));
    EXPECT_EQ(requests[4].text, QStringLiteral("TM_ROLLBACK_XACT"));
    EXPECT_EQ(requests[5].text, QStringLiteral("TM_COMMIT_XACT"));
}

TEST_F(RawProtocol, AttentionWhileIdleIsAcknowledged) {
    RawTdsClient client(server.port());
    ASSERT_TRUE(client.logIn(user, password));
    ASSERT_TRUE(client.sendPacket(0x06, QByteArray()));
    const auto reply = client.readMessage();
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ(reply->size(), 13);
    EXPECT_EQ(static_cast<std::uint8_t>(reply->at(0)), 0xFD);
    EXPECT_EQ(static_cast<std::uint8_t>(reply->at(1)), 0x20); // DONE_ATTN
    EXPECT_EQ(server.sessions().at(0).requests.at(0).kind, TdsRequest::Kind::Attention);
}

// A cancel sent the moment the batch is (both in one write, so the attention is waiting when the
// answer starts): a server that answers attentions acknowledges it at once; one busy from its first
// step, a pause that notices none, has not looked either and keeps it for the end of that pause, so
// a client that stops waiting leaves with no acknowledgement.
TEST_F(RawProtocol, AnAttentionSentWithTheBatchWaitsForABusyServersPause) {
    struct Case {
        QString text;
        bool answersAttention;
    };
    const Case cases[] = {{QStringLiteral("SELECT 'attentive'"), true},
                          {QStringLiteral("SELECT 'busy'"), false}};
    int sessions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        server.addRule(TdsRule{c.text, false, {TdsDelay{20s, c.answersAttention}}});
        RawTdsClient client(server.port());
        ASSERT_TRUE(client.logIn(user, password));
        const QByteArray batch = RawTdsClient::allHeaders() + RawTdsClient::utf16(c.text);
        ASSERT_TRUE(client.sendRaw(RawTdsClient::packet(0x01, batch) + RawTdsClient::packet(0x06, {})));
        if (c.answersAttention) {
            // The batch's own answer ends first, then the acknowledgement.
            const auto reply = client.readMessage();
            ASSERT_TRUE(reply.has_value());
            EXPECT_EQ(reply->toHex().toStdString(), doneToken(0x00, 0).toHex().toStdString());
            const auto acknowledgement = client.readMessage();
            ASSERT_TRUE(acknowledgement.has_value());
            EXPECT_EQ(acknowledgement->toHex().toStdString(), doneToken(0x20, 0).toHex().toStdString());
        }
        client.close();
        ASSERT_TRUE(server.waitForClosedSessions(++sessions, 10s));
        const auto requests = server.sessions().at(static_cast<std::size_t>(sessions - 1)).requests;
        ASSERT_EQ(requests.size(), c.answersAttention ? 2u : 1u);
        EXPECT_EQ(requests[0].text, c.text);
        if (c.answersAttention) {
            EXPECT_EQ(requests[1].kind, TdsRequest::Kind::Attention);
        }
    }
}

TdsResultSet counting(int rows) {
    TdsResultSet set;
    set.columns = {{QStringLiteral("n"), TdsType::Int, 0, 0, 0, false}};
    for (int i = 0; i < rows; ++i)
        set.rows.push_back({QVariant(qlonglong(i))});
    return set;
}

// The packets of one answer, up to and including its end-of-message packet.
std::vector<RawTdsClient::Packet> answerPackets(RawTdsClient& client) {
    std::vector<RawTdsClient::Packet> packets;
    while (const auto packet = client.readPacket()) {
        packets.push_back(*packet);
        if (packet->status & 0x01) break;
    }
    return packets;
}

QByteArray batchPacket(const QString& text) {
    return RawTdsClient::packet(0x01, RawTdsClient::allHeaders() + RawTdsClient::utf16(text));
}

// As SQL Server, the server sends a packet when it is full or the message ends: a pause, a hold or a
// gap between rows sends the full packets and keeps the partial last one, and only a flush (or a
// result set that flushes between rows) sends a partial packet before the end.
TEST_F(RawProtocol, PacketsGoOutFullUnlessTheAnswerFlushes) {
    auto open = std::make_shared<TdsGate>();
    open->open();
    TdsResultSet gaps = counting(3);
    gaps.delayBetweenRows = 1ms;
    TdsResultSet flushedGaps = gaps;
    flushedGaps.flushBetweenRows = true;
    const TdsMessage note{50000, 1, 0, 1, QStringLiteral("after"), {}};
    struct Case {
        const char* what;
        std::vector<TdsAction> actions;
        std::vector<int> partial; // indexes of the packets that flushed before the last, short ones
        int packets;
    };
    const Case cases[] = {
        {"a pause", {counting(2), TdsDelay{0ms}, note}, {}, 1},
        {"an open hold", {counting(2), TdsHold{open}, note}, {}, 1},
        {"gaps between rows", {gaps}, {}, 1},
        // 2,000 rows of five bytes fill two 4,088-byte payloads and part of a third.
        {"a pause after full packets", {counting(2000), TdsDelay{0ms}, note}, {}, 3},
        {"a flush", {counting(2), TdsFlush{}, TdsDelay{0ms}, note}, {0}, 2},
        {"a result flushing between rows", {flushedGaps}, {0, 1}, 3},
    };
    RawTdsClient client(server.port());
    ASSERT_TRUE(client.logIn(user, password));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.clearRules();
        server.addRule(TdsRule{QStringLiteral("SELECT paced"), false, c.actions});
        ASSERT_TRUE(client.sendRaw(batchPacket(QStringLiteral("SELECT paced"))));
        const auto packets = answerPackets(client);
        ASSERT_EQ(packets.size(), static_cast<std::size_t>(c.packets));
        for (std::size_t i = 0; i + 1 < packets.size(); ++i) {
            EXPECT_EQ(packets[i].status, 0x00) << i;
            const bool partial = std::ranges::find(c.partial, static_cast<int>(i)) != c.partial.end();
            EXPECT_EQ(packets[i].payload.size() < 4088, partial) << i << ": " << packets[i].payload.size();
        }
        EXPECT_EQ(packets.back().status, 0x01);
    }
}

// SQL Server answers an ATTENTION by ending the cancelled answer's message with the complete tokens
// it has made (an empty last packet when they are all out already), then acknowledges it with a
// message of its own holding only a DONE with DONE_ATTN; the session then serves the next batch.
TEST_F(RawProtocol, ACancelEndsTheAnswerThenAcknowledgesInAMessageOfItsOwn) {
    struct Case {
        const char* what;
        int rows;
        bool flushFirst;
        int packetsBeforeTheEnd; // sent before the attention, without end-of-message
    };
    const Case cases[] = {
        {"rows within one packet", 2, false, 0},
        {"rows over several packets", 2000, false, 2},
        {"rows flushed before the hold", 2, true, 1},
    };
    RawTdsClient client(server.port());
    ASSERT_TRUE(client.logIn(user, password));
    int attentions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto gate = std::make_shared<TdsGate>();
        std::vector<TdsAction> actions{counting(c.rows)};
        if (c.flushFirst) actions.push_back(TdsFlush{});
        actions.push_back(TdsHold{gate});
        actions.push_back(counting(1));
        server.clearRules();
        server.addRule(TdsRule{QStringLiteral("SELECT held"), false, actions});
        ASSERT_TRUE(client.sendRaw(batchPacket(QStringLiteral("SELECT held"))));
        std::vector<RawTdsClient::Packet> packets;
        for (int i = 0; i < c.packetsBeforeTheEnd; ++i) {
            auto packet = client.readPacket();
            ASSERT_TRUE(packet.has_value());
            EXPECT_EQ(packet->status, 0x00);
            packets.push_back(*packet);
        }
        for (int i = 0; i < 500 && gate->held() == 0; ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(gate->held(), 1);
        ASSERT_TRUE(client.sendPacket(0x06, QByteArray()));
        for (auto& packet : answerPackets(client))
            packets.push_back(std::move(packet));
        ASSERT_FALSE(packets.empty());
        ASSERT_EQ(packets.back().status, 0x01);
        QByteArray answer;
        for (const auto& packet : packets)
            answer += packet.payload;
        EXPECT_EQ(packets.back().payload.isEmpty(), c.flushFirst);
        // The cancelled answer ends with the first set's DONE (more to come, its count), nothing after.
        EXPECT_TRUE(answer.endsWith(doneToken(0x11, c.rows))) << answer.right(13).toHex().toStdString();
        EXPECT_EQ(answer.indexOf(bytes({0xFD, 0x20, 0x00})), -1);

        const auto acknowledgement = client.readMessage();
        ASSERT_TRUE(acknowledgement.has_value());
        EXPECT_EQ(*acknowledgement, doneToken(0x20, 0));
        ++attentions;

        server.clearRules();
        ASSERT_TRUE(client.sendRaw(batchPacket(QStringLiteral("SELECT @@TRANCOUNT"))));
        const auto next = client.readMessage();
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->at(0), static_cast<char>(0x81)); // COLMETADATA
    }
    const auto requests = server.sessions().at(0).requests;
    EXPECT_EQ(std::ranges::count(requests, TdsRequest::Kind::Attention, &TdsRequest::kind), attentions);
}

// A cancel before the answer produced anything (during a WAITFOR's pause, or while the server is
// held before its first row) ends the request's answer with just its own DONE, a procedure's with its
// DONEPROC, inside a transaction with DONE_INXACT; the acknowledgement follows as a message of its
// own, and the session serves the next request.
TEST_F(RawProtocol, ACancelBeforeAnyOutputEndsTheAnswerWithItsOwnDoneThenAcknowledges) {
    struct Case {
        const char* what;
        bool rpc;
        bool inTransaction;
        bool held; // a hold rather than a pause
        QByteArray answer;
    };
    const Case cases[] = {
        {"a batch's pause", false, false, false, doneToken(0x00, 0)},
        {"a batch held", false, false, true, doneToken(0x00, 0)},
        {"a batch in a transaction", false, true, false, doneToken(0x04, 0)}, // DONE_INXACT
        {"an RPC held", true, false, true, doneToken(0x00, 0, 0xFE)},
    };
    RawTdsClient client(server.port());
    ASSERT_TRUE(client.logIn(user, password));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto gate = std::make_shared<TdsGate>();
        server.clearRules();
        std::vector<TdsAction> actions;
        if (c.held)
            actions.push_back(TdsHold{gate});
        else
            actions.push_back(TdsDelay{std::chrono::hours(1)});
        actions.push_back(counting(1));
        server.addRule(TdsRule{QStringLiteral("SELECT waiting"), false, actions});
        if (c.inTransaction) {
            ASSERT_TRUE(client.sendRaw(batchPacket(QStringLiteral("BEGIN TRAN"))));
            ASSERT_TRUE(client.readMessage().has_value());
        }
        QByteArray request;
        if (c.rpc) {
            QByteArray call = RawTdsClient::allHeaders() + u16(0xFFFF) + u16(10) + u16(0);
            call += nvarcharParameter(QString(), QStringLiteral("SELECT waiting"));
            request = RawTdsClient::packet(0x03, call);
        } else {
            request = batchPacket(QStringLiteral("SELECT waiting"));
        }
        const std::size_t before = server.sessions().at(0).requests.size();
        ASSERT_TRUE(client.sendRaw(request));
        // The answer is under way (held, or in its pause) before the cancel goes.
        for (int i = 0;
             i < 500 && (c.held ? gate->held() == 0 : server.sessions().at(0).requests.size() == before); ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(client.sendPacket(0x06, QByteArray()));
        const auto answer = client.readMessage();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->toHex().toStdString(), c.answer.toHex().toStdString());
        const auto acknowledgement = client.readMessage();
        ASSERT_TRUE(acknowledgement.has_value());
        EXPECT_EQ(acknowledgement->toHex().toStdString(), doneToken(0x20, 0).toHex().toStdString());
        if (c.inTransaction) {
            ASSERT_TRUE(client.sendRaw(batchPacket(QStringLiteral("ROLLBACK"))));
            ASSERT_TRUE(client.readMessage().has_value());
        }
        server.clearRules();
        ASSERT_TRUE(client.sendRaw(batchPacket(QStringLiteral("SELECT @@TRANCOUNT"))));
        const auto next = client.readMessage();
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->at(0), static_cast<char>(0x81)); // COLMETADATA
    }
}

TEST_F(RawProtocol, MessagesOverSeveralPacketsAreJoinedAndIgnoredOnesDropped) {
    server.addRule(TdsRule{QStringLiteral("SELECT 'joined'"), false, {TdsDone{3}}});
    RawTdsClient client(server.port());
    ASSERT_TRUE(client.logIn(user, password));
    const QByteArray batch =
        RawTdsClient::allHeaders() + RawTdsClient::utf16(QStringLiteral("SELECT 'joined'"));
    ASSERT_TRUE(client.sendPacket(0x01, RawTdsClient::allHeaders() + QByteArray("xx"), 0x02)); // ignore bit
    ASSERT_TRUE(client.sendPacket(0x01, batch.left(25), 0x00));
    ASSERT_TRUE(client.sendPacket(0x01, batch.mid(25), 0x01));
    const auto reply = client.readMessage();
    ASSERT_TRUE(reply.has_value());
    const auto sessions = server.sessions();
    ASSERT_EQ(sessions.at(0).requests.size(), 1u);
    EXPECT_EQ(sessions[0].requests[0].text, QStringLiteral("SELECT 'joined'"));
}

} // namespace
