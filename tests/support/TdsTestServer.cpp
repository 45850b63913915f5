#include "support/TdsTestServer.h"

#include "support/TdsEncoding.h"
#include "support/TdsTransport.h"

#include <QDate>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QUuid>

#include <openssl/ssl.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace orvek::test {

using namespace TdsEncoding;

namespace {

enum PacketType : std::uint8_t {
    SqlBatch = 0x01,
    Rpc = 0x03,
    Reply = 0x04,
    Attention = 0x06,
    BulkLoad = 0x07,
    TransactionManager = 0x0E,
    Login7 = 0x10,
    Sspi = 0x11,
    PreLogin = 0x12,
};

enum Encryption : std::uint8_t {
    EncryptOff = 0,
    EncryptOn = 1,
    EncryptNotSupported = 2,
    EncryptRequired = 3
};

constexpr std::size_t headerSize = 8;
constexpr qsizetype maxMessageSize = 64 << 20;
constexpr std::size_t sendThreshold = 32 * 1024;

void logLine(int session, const QString& text) {
    std::fprintf(stderr, "tds-test-server: session %d: %s\n", session, text.toLocal8Bit().constData());
}

QString procedureName(std::uint16_t id) {
    static const char* const names[] = {nullptr,
                                        "sp_cursor",
                                        "sp_cursoropen",
                                        "sp_cursorprepare",
                                        "sp_cursorexecute",
                                        "sp_cursorprepexec",
                                        "sp_cursorunprepare",
                                        "sp_cursorfetch",
                                        "sp_cursoroption",
                                        "sp_cursorclose",
                                        "sp_executesql",
                                        "sp_prepare",
                                        "sp_execute",
                                        "sp_prepexec",
                                        "sp_prepexecrpc",
                                        "sp_unprepare"};
    if (id >= 1 && id < std::size(names)) return QString::fromLatin1(names[id]);
    return QStringLiteral("procedure id %1").arg(id);
}

QString normalizedStatement(const QString& text) {
    return text.simplified();
}

// What stops an answer early.
enum class Interrupt { None, Attention, Closed };

// Everything the sessions share with the server object.
struct ServerState {
    TdsServerOptions options;
    mutable std::mutex mutex;
    mutable std::condition_variable sessionClosed;
    std::vector<TdsRule> rules;
    std::vector<TdsSessionRecord> records;
    std::vector<std::pair<int, int>> openSockets;            // session id, socket
    std::vector<std::pair<int, std::thread>> sessionThreads; // session id, its thread
    std::vector<int> finishedSessions;                       // threads that ended and wait to be joined
    std::thread acceptThread;
    int listenSocket = -1;
    quint16 port = 0;
    QString lastError;
    std::atomic<bool> stopping{false};
    bool running = false;
    SSL_CTX* tls = nullptr;

    void acceptLoop();
    void serve(int id, int socket);
    // The rule that answers the statement; `spend` false only looks (no use is counted).
    std::optional<TdsRule> match(const TdsStatement& statement, bool spend = true);

    template <typename F>
    void update(int id, F&& change) {
        std::lock_guard lock(mutex);
        change(records[static_cast<std::size_t>(id - 1)]);
    }
};

class Session;

// The answer being written: tokens are appended, cut into packets of the session's size and sent in
// batches, so a long stream never sits in memory as a whole. As SQL Server does, a packet goes out
// when it is full or the message ends; only `flush` sends a partial one.
class AnswerWriter {
public:
    AnswerWriter(Session& session, std::uint8_t type = Reply)
        : m_session(session)
        , m_type(type) {}
    std::string tokens;
    bool pump();        // sends whole packets once enough is buffered (checks for attention when it sends)
    bool sendPackets(); // sends every full packet now, keeping the partial last one (before a pause)
    bool flush();       // sends everything so far, the last packet without end-of-message
    bool finish();      // sends the rest as the message's last packet
    // Whether any of the message was produced; a cancelled answer that produced nothing has no
    // message to end.
    bool started() const { return m_sent || !m_wire.empty() || tokens.size() > m_start; }
    Interrupt interrupt = Interrupt::None;

private:
    void cut(std::size_t size, bool last);
    void cutFull();
    bool sendWire();
    Session& m_session;
    std::uint8_t m_type;
    std::size_t m_start = 0; // first unsent byte of tokens
    std::string m_wire;
    bool m_sent = false; // a packet of this message went out
};

class Session {
public:
    Session(ServerState& server, int id, int socket)
        : server(server)
        , id(id)
        , socket(socket)
        , transport(socket) {}
    void run();

    ServerState& server;
    const int id;
    const int socket;
    TdsTransport transport;
    int packetSize = 4096;
    std::uint8_t packetNumber = 1;

    bool sendPacketBytes(const std::string& wire) { return transport.write(wire.data(), wire.size()); }
    void appendPacket(std::string& wire, std::uint8_t type, const char* data, std::size_t size, bool last);
    // Polls for an ATTENTION (or the peer closing) without blocking.
    Interrupt pollInterrupt(int timeoutMs);

private:
    struct Message {
        std::uint8_t type = 0;
        QByteArray payload;
    };
    bool readPacket(std::uint8_t& type, std::uint8_t& status, QByteArray& payload);
    bool readMessage(Message& message);
    bool sendMessage(std::uint8_t type, const std::string& payload);
    bool preLogin(bool& loginOnlyTls);
    bool tlsHandshake();
    bool login(bool loginOnlyTls);
    void batch(const QByteArray& payload);
    void rpc(const QByteArray& payload);
    bool skipAllHeaders(TdsEncoding::Reader& reader);
    void transactionManager(const QByteArray& payload);
    void request(TdsRequest request, bool rpc);
    std::vector<TdsAction> builtIn(const QString& text);
    // How the answer ends: a batch's DONE; an RPC's RETURNSTATUS, RETURNVALUEs and DONEPROC; or, for a
    // batch that is one EXEC of a procedure, RETURNSTATUS and DONEPROC (no DONE follows).
    enum class Shape { Batch, Rpc, ProcedureBatch };
    Interrupt answer(const std::vector<TdsAction>& actions, Shape shape, const TdsRule* rule,
                     QString& failure);
    bool knowsDatabase(const QString& name) const;
    void checkDescriptor(const QString& what);
    void putTransactionChange(std::string& out, TdsTransactionChange::Kind kind);
    bool putOutputs(std::string& out, const TdsRule* rule, QString& failure) const;
    Interrupt endlessAnswer(AnswerWriter& out, const TdsEndless& endless, QString& failure);
    void attentionDone();
    void sendAttentionAcknowledgement();
    void applyReadingOptions(const QString& text);
    bool applyCompileOptions(const QString& text);
    std::vector<TdsAction> compiledOnly(const QString& text, const QString& scopedText,
                                        const QString& scopedDatabase) const;
    void fail(const QString& why) {
        logLine(id, why);
        broken = true;
    }

    QString database;
    int tranCount = 0;
    // The open transaction's descriptor as the ENVCHANGE told the client (0: none), and the next one.
    std::uint64_t transactionDescriptor = 0;
    std::uint32_t descriptorsIssued = 0;
    // The descriptor the request being read carried in its ALL_HEADERS.
    std::uint64_t requestDescriptor = 0;
    // The RPC being answered: every parameter, at its ordinal.
    std::vector<TdsEncoding::Parameter> callParameters;
    bool implicitTransactions = false;
    bool showplanXml = false;
    bool statisticsXml = false;
    bool statisticsIO = false;
    bool statisticsTime = false;
    // SET PARSEONLY and SET NOEXEC: a batch is parsed (or compiled), not run.
    bool parseOnly = false;
    bool noExec = false;
    bool broken = false;
    // What the client reads: its TDS version, SET TEXTSIZE (SQL Server's 4096 unless the login asked
    // for ODBC's settings) and SET NOCOUNT.
    std::uint32_t tdsVersion = 0x74000004;
    std::int64_t textSize = 4096;
    bool noCount = false;
    TdsEncoding::Wire wire() const { return {tdsVersion, textSize, database}; }
    // A message and a DONE as the client's version reads them: before TDS 7.2 a message's line
    // number is two bytes and a DONE's count four.
    void putMessage(std::string& out, const TdsMessage& message, const QString& serverName) const {
        TdsEncoding::putMessage(out, message, serverName, tdsVersion);
    }
    void putDone(std::string& out, TdsEncoding::Token token, std::uint16_t status,
                 std::uint64_t rowCount) const {
        TdsEncoding::putDone(out, token, status, rowCount, tdsVersion);
    }
    // Plans and statistics messages around an answer, as the session's options ask.
    std::vector<TdsAction> withSessionOptions(std::vector<TdsAction> actions, const TdsRule* rule) const;
    bool setsSessionOption(const QString& text);
};

void Session::appendPacket(std::string& wire, std::uint8_t type, const char* data, std::size_t size,
                           bool last) {
    const std::size_t length = size + headerSize;
    const int spid = 50 + id;
    const char header[headerSize] = {static_cast<char>(type),           static_cast<char>(last ? 0x01 : 0x00),
                                     static_cast<char>(length >> 8),    static_cast<char>(length & 0xFF),
                                     static_cast<char>(spid >> 8),      static_cast<char>(spid & 0xFF),
                                     static_cast<char>(packetNumber++), 0};
    wire.append(header, headerSize);
    wire.append(data, size);
}

void AnswerWriter::cut(std::size_t size, bool last) {
    m_session.appendPacket(m_wire, m_type, tokens.data() + m_start, size, last);
    m_start += size;
}

bool AnswerWriter::sendWire() {
    if (m_wire.empty()) return true;
    const bool ok = m_session.sendPacketBytes(m_wire);
    m_wire.clear();
    m_sent = true;
    if (!ok) {
        interrupt = Interrupt::Closed;
        return false;
    }
    return true;
}

void AnswerWriter::cutFull() {
    const std::size_t payload = static_cast<std::size_t>(m_session.packetSize) - headerSize;
    // A packet is cut only when more follows, so the message's last packet is never empty.
    while (tokens.size() - m_start > payload)
        cut(payload, false);
    if (m_start > 0) {
        tokens.erase(0, m_start);
        m_start = 0;
    }
}

bool AnswerWriter::sendPackets() {
    cutFull();
    return sendWire();
}

bool AnswerWriter::pump() {
    cutFull();
    if (m_wire.size() >= sendThreshold) {
        if (!sendWire()) return false;
        interrupt = m_session.pollInterrupt(0);
        if (interrupt != Interrupt::None) return false;
    }
    return true;
}

bool AnswerWriter::flush() {
    if (!pump() && interrupt != Interrupt::None) return false;
    if (tokens.size() > m_start) cut(tokens.size() - m_start, false);
    tokens.clear();
    m_start = 0;
    return sendWire();
}

bool AnswerWriter::finish() {
    const std::size_t payload = static_cast<std::size_t>(m_session.packetSize) - headerSize;
    while (tokens.size() - m_start > payload)
        cut(payload, false);
    cut(tokens.size() - m_start, true);
    tokens.clear();
    m_start = 0;
    return sendWire();
}

Interrupt Session::pollInterrupt(int timeoutMs) {
    if (!transport.waitReadable(timeoutMs)) return Interrupt::None;
    std::uint8_t type = 0, status = 0;
    QByteArray payload;
    if (!readPacket(type, status, payload)) return Interrupt::Closed;
    if (type == Attention) return Interrupt::Attention;
    fail(QStringLiteral("packet type 0x%1 arrived while an answer was being sent; closing")
             .arg(type, 2, 16, QLatin1Char('0')));
    return Interrupt::Closed;
}

bool Session::readPacket(std::uint8_t& type, std::uint8_t& status, QByteArray& payload) {
    char header[headerSize];
    std::size_t got = 0;
    if (!transport.read(header, headerSize, &got)) {
        if (got > 0) fail(QStringLiteral("truncated packet: the connection ended inside a packet header"));
        return false;
    }
    type = static_cast<std::uint8_t>(header[0]);
    status = static_cast<std::uint8_t>(header[1]);
    const std::size_t length = static_cast<std::size_t>(static_cast<std::uint8_t>(header[2])) << 8 |
                               static_cast<std::uint8_t>(header[3]);
    switch (type) {
    case SqlBatch:
    case Rpc:
    case Attention:
    case BulkLoad:
    case TransactionManager:
    case Login7:
    case Sspi:
    case PreLogin:
        break;
    default:
        fail(QStringLiteral("malformed packet: unknown packet type 0x%1; closing")
                 .arg(type, 2, 16, QLatin1Char('0')));
        return false;
    }
    if (length < headerSize || length > 32768) {
        fail(QStringLiteral("malformed packet: length %1; closing").arg(length));
        return false;
    }
    payload.resize(static_cast<qsizetype>(length - headerSize));
    if (!transport.read(payload.data(), length - headerSize)) {
        fail(QStringLiteral("truncated packet: the connection ended inside a packet"));
        return false;
    }
    return true;
}

bool Session::readMessage(Message& message) {
    message = {};
    for (;;) {
        std::uint8_t type = 0, status = 0;
        QByteArray payload;
        if (!readPacket(type, status, payload)) return false;
        if (message.payload.isEmpty() && message.type == 0) message.type = type;
        if (type != message.type) {
            fail(QStringLiteral("malformed message: packet type 0x%1 inside a message of type 0x%2; closing")
                     .arg(type, 2, 16, QLatin1Char('0'))
                     .arg(message.type, 2, 16, QLatin1Char('0')));
            return false;
        }
        message.payload += payload;
        if (message.payload.size() > maxMessageSize) {
            fail(QStringLiteral("message larger than %1 bytes; closing").arg(maxMessageSize));
            return false;
        }
        if (status & 0x02) { // the client cancelled the message it was sending
            message = {};
            continue;
        }
        if (status & 0x01) return true;
    }
}

bool Session::sendMessage(std::uint8_t type, const std::string& payload) {
    std::string wire;
    const std::size_t size = static_cast<std::size_t>(packetSize) - headerSize;
    std::size_t at = 0;
    do {
        const std::size_t part = std::min(size, payload.size() - at);
        appendPacket(wire, type, payload.data() + at, part, at + part == payload.size());
        at += part;
    } while (at < payload.size());
    return transport.write(wire.data(), wire.size());
}

bool Session::preLogin(bool& loginOnlyTls) {
    Message message;
    if (!readMessage(message)) return false;
    if (message.type != PreLogin) {
        fail(QStringLiteral("expected PRELOGIN, got packet type 0x%1; closing")
                 .arg(message.type, 2, 16, QLatin1Char('0')));
        return false;
    }
    // Option list: token, offset, length (both big-endian), ended by 0xFF.
    const QByteArray& p = message.payload;
    std::optional<std::uint8_t> clientEncryption;
    for (qsizetype at = 0;; at += 5) {
        if (at >= p.size()) {
            fail(QStringLiteral("malformed PRELOGIN: no terminator; closing"));
            return false;
        }
        const auto token = static_cast<std::uint8_t>(p[at]);
        if (token == 0xFF) break;
        if (at + 5 > p.size()) {
            fail(QStringLiteral("malformed PRELOGIN: truncated option; closing"));
            return false;
        }
        const int offset = static_cast<std::uint8_t>(p[at + 1]) << 8 | static_cast<std::uint8_t>(p[at + 2]);
        const int length = static_cast<std::uint8_t>(p[at + 3]) << 8 | static_cast<std::uint8_t>(p[at + 4]);
        if (offset + length > p.size()) {
            fail(QStringLiteral("malformed PRELOGIN: option %1 outside the packet; closing").arg(token));
            return false;
        }
        if (token == 0x01 && length >= 1) clientEncryption = static_cast<std::uint8_t>(p[offset]);
    }
    const std::uint8_t client = clientEncryption.value_or(EncryptNotSupported);
    std::uint8_t answer = EncryptNotSupported;
    bool tls = false;
    bool refuse = false;
    loginOnlyTls = false;
    if (server.tls) {
        if (server.options.tls->required) {
            answer = EncryptRequired;
            tls = client != EncryptNotSupported;
            refuse = !tls;
        } else if (client == EncryptNotSupported) {
            answer = EncryptNotSupported;
        } else if (client == EncryptOff) {
            answer = EncryptOff; // only the login travels encrypted
            tls = true;
            loginOnlyTls = true;
        } else {
            answer = EncryptOn;
            tls = true;
        }
    }
    std::string reply;
    const std::uint8_t tokens[] = {0x00, 0x01, 0x02, 0x03, 0x04};
    const std::uint16_t lengths[] = {6, 1, 1, 0, 1};
    std::uint16_t offset = 5 * 5 + 1;
    for (int i = 0; i < 5; ++i) {
        reply.push_back(static_cast<char>(tokens[i]));
        reply.push_back(static_cast<char>(offset >> 8));
        reply.push_back(static_cast<char>(offset & 0xFF));
        reply.push_back(static_cast<char>(lengths[i] >> 8));
        reply.push_back(static_cast<char>(lengths[i] & 0xFF));
        offset = static_cast<std::uint16_t>(offset + lengths[i]);
    }
    reply.push_back(static_cast<char>(0xFF));
    const char version[6] = {16, 0, 0x07, static_cast<char>(0xD0), 0, 0}; // 16.0.2000
    reply.append(version, 6);
    reply.push_back(static_cast<char>(answer));
    reply.push_back(0); // INSTOPT: the default instance
    reply.push_back(0); // MARS off
    if (!sendMessage(Reply, reply)) return false;
    if (refuse) {
        fail(QStringLiteral("the client will not encrypt and encryption is required; closing"));
        return false;
    }
    if (tls) return tlsHandshake();
    return true;
}

bool Session::tlsHandshake() {
    QString error;
    if (!transport.beginTls(server.tls, &error)) {
        fail(error);
        return false;
    }
    for (;;) {
        Message message;
        if (!readMessage(message)) {
            if (!broken) fail(QStringLiteral("the client closed during the TLS handshake"));
            return false;
        }
        if (message.type != PreLogin) {
            fail(QStringLiteral("expected a TLS handshake in PRELOGIN, got packet type 0x%1; closing")
                     .arg(message.type, 2, 16, QLatin1Char('0')));
            return false;
        }
        QByteArray reply;
        bool done = false;
        if (!transport.handshake(message.payload, reply, done, &error)) {
            fail(error);
            return false;
        }
        if (!reply.isEmpty() && !sendMessage(PreLogin, reply.toStdString())) return false;
        if (done) break;
    }
    transport.setEncrypted(true);
    return true;
}

bool Session::login(bool loginOnlyTls) {
    Message message;
    if (!readMessage(message)) {
        if (!broken) fail(QStringLiteral("the client closed before LOGIN7"));
        return false;
    }
    // With login-only encryption the LOGIN7 arrives through TLS and everything after it, the answer
    // included, in clear.
    if (loginOnlyTls) transport.setEncrypted(false);
    if (message.type != Login7) {
        fail(QStringLiteral("expected LOGIN7, got packet type 0x%1; closing")
                 .arg(message.type, 2, 16, QLatin1Char('0')));
        return false;
    }
    const QByteArray& p = message.payload;
    Reader r(p);
    std::uint32_t length = 0, version = 0, requestedPacketSize = 0;
    if (p.size() < 94 || !r.u32(length) || !r.u32(version) || !r.u32(requestedPacketSize)) {
        fail(QStringLiteral("malformed LOGIN7: %1 bytes; closing").arg(p.size()));
        return false;
    }
    tdsVersion = std::min<std::uint32_t>(version, 0x74000004);
    auto field = [&](int at, QString& value) {
        Reader f(p, at);
        std::uint16_t offset = 0, characters = 0;
        if (!f.u16(offset) || !f.u16(characters)) return false;
        if (characters == 0) return true; // an empty field may point anywhere
        Reader text(p, offset);
        return text.utf16(characters, value);
    };
    QString host, user, password, app, serverName, language, requestedDatabase;
    if (!field(36, host) || !field(40, user) || !field(48, app) || !field(52, serverName) ||
        !field(64, language) || !field(68, requestedDatabase)) {
        fail(QStringLiteral("malformed LOGIN7: a field lies outside the packet; closing"));
        return false;
    }
    {
        // The password travels with each byte's nibbles swapped and XORed with 0xA5.
        Reader f(p, 44);
        std::uint16_t offset = 0, characters = 0;
        QByteArray raw;
        Reader bytes(p, 0);
        if (!f.u16(offset) || !f.u16(characters) || !bytes.skip(offset) ||
            !bytes.bytes(characters * 2, raw)) {
            fail(QStringLiteral("malformed LOGIN7: the password lies outside the packet; closing"));
            return false;
        }
        for (char& c : raw) {
            const auto b = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ 0xA5);
            c = static_cast<char>(static_cast<std::uint8_t>(b << 4 | b >> 4));
        }
        Reader decoded(raw);
        decoded.utf16(characters, password);
    }
    database = requestedDatabase.isEmpty() ? server.options.database : requestedDatabase;
    if (language.isEmpty()) language = QStringLiteral("us_english");
    server.update(id, [&](TdsSessionRecord& record) {
        record.user = user;
        record.database = database;
        record.appName = app;
        record.hostName = host;
    });

    std::string tokens;
    if (user != server.options.user || password != server.options.password) {
        putMessage(tokens,
                   TdsMessage{18456, 1, 14, 1, QStringLiteral("Login failed for user '%1'.").arg(user), {}},
                   server.options.serverName);
        putDone(tokens, Done, DoneError, 0);
        sendMessage(Reply, tokens);
        fail(QStringLiteral("login failed for user '%1'; closing").arg(user));
        return false;
    }
    if (!knowsDatabase(database)) {
        // SQL Server names the database first, then refuses the login as a whole.
        putMessage(
            tokens,
            TdsMessage{4060,
                       1,
                       11,
                       1,
                       QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.")
                           .arg(database),
                       {}},
            server.options.serverName);
        putMessage(tokens,
                   TdsMessage{18456, 1, 14, 1, QStringLiteral("Login failed for user '%1'.").arg(user), {}},
                   server.options.serverName);
        putDone(tokens, Done, DoneError, 0);
        sendMessage(Reply, tokens);
        // The session ends as SQL Server ends it; not a fault of the client's, so nothing is logged.
        broken = true;
        return false;
    }
    if (requestedPacketSize >= 512 && requestedPacketSize <= 32767)
        packetSize = static_cast<int>(requestedPacketSize);
    else
        packetSize = std::clamp(server.options.packetSize, 512, 32767);
    server.update(id, [&](TdsSessionRecord& record) {
        record.tdsVersion = version;
        record.packetSize = packetSize;
    });

    putEnvChange(tokens, 1, database, QStringLiteral("master"));
    putMessage(
        tokens,
        TdsMessage{5701, 2, 10, 1, QStringLiteral("Changed database context to '%1'.").arg(database), {}},
        server.options.serverName);
    putCollationEnvChange(tokens);
    putEnvChange(tokens, 2, language, QString());
    putMessage(
        tokens,
        TdsMessage{5703, 1, 10, 1, QStringLiteral("Changed language setting to %1.").arg(language), {}},
        server.options.serverName);
    {
        std::string body;
        putU8(body, 1); // SQL interface
        // The TDS version goes back big-endian: 0x74000004 for 7.4. SQL Server answers the first
        // 7.0 and 7.1 logins (0x70000000, 0x71000000) with their old form, 0x07000000 and 0x07010000;
        // from 7.1 revision 1 (0x71000001) on, with the value the client sent.
        const std::uint32_t answered = tdsVersion == 0x70000000   ? 0x07000000
                                       : tdsVersion == 0x71000000 ? 0x07010000
                                                                  : tdsVersion;
        // fODBC in OptionFlags2 sets TEXTSIZE to its largest, as an ODBC driver's login does.
        if (p.size() > 25 && (static_cast<std::uint8_t>(p[25]) & 0x02) != 0) textSize = 2147483647;
        for (int shift = 24; shift >= 0; shift -= 8)
            body.push_back(static_cast<char>((answered >> shift) & 0xFF));
        putBVarChar(body, QStringLiteral("Microsoft SQL Server"));
        const char programVersion[4] = {16, 0, 0x07, static_cast<char>(0xD0)};
        body.append(programVersion, 4);
        putU8(tokens, LoginAck);
        putU16(tokens, static_cast<std::uint16_t>(body.size()));
        tokens += body;
    }
    putEnvChange(tokens, 4, QString::number(packetSize), QString::number(packetSize));
    putDone(tokens, Done, DoneFinal, 0);
    return sendMessage(Reply, tokens);
}

// A client of TDS 7.2+ sends the descriptor of the transaction the last ENVCHANGE opened, or 0 when
// none is open; another one is a client fault worth a line (the answer goes on).
void Session::checkDescriptor(const QString& what) {
    if (requestDescriptor == transactionDescriptor) return;
    logLine(id, QStringLiteral("%1 carries transaction descriptor 0x%2, the open transaction's is 0x%3")
                    .arg(what)
                    .arg(requestDescriptor, 16, 16, QLatin1Char('0'))
                    .arg(transactionDescriptor, 16, 16, QLatin1Char('0')));
}

bool Session::knowsDatabase(const QString& name) const {
    if (!server.options.databases) return true;
    static const char* const system[] = {"master", "tempdb", "model", "msdb"};
    // Names compare ignoring case, as under the default collation.
    const auto same = [&](const QString& other) { return name.compare(other, Qt::CaseInsensitive) == 0; };
    return std::any_of(std::begin(system), std::end(system),
                       [&](const char* s) { return same(QString::fromLatin1(s)); }) ||
           same(server.options.database) ||
           std::any_of(server.options.databases->begin(), server.options.databases->end(), same);
}

// ALL_HEADERS: its length, then headers of length, type and data; type 2 holds the transaction
// descriptor (8 bytes) and the outstanding request count.
bool Session::skipAllHeaders(Reader& reader) {
    requestDescriptor = 0;
    if (tdsVersion < 0x72000000) return true; // headers came with TDS 7.2
    const qsizetype start = reader.position();
    std::uint32_t total = 0;
    if (!reader.u32(total) || total < 4 || reader.remaining() < static_cast<qsizetype>(total) - 4) {
        fail(QStringLiteral("malformed request: bad ALL_HEADERS length %1; closing").arg(total));
        return false;
    }
    while (reader.position() < start + static_cast<qsizetype>(total)) {
        const qsizetype at = reader.position();
        std::uint32_t length = 0;
        std::uint16_t type = 0;
        if (!reader.u32(length) || length < 6 || at + static_cast<qsizetype>(length) > start + total ||
            !reader.u16(type)) {
            fail(QStringLiteral("malformed request: bad header in ALL_HEADERS; closing"));
            return false;
        }
        if (type == 2 && length >= 14) reader.u64(requestDescriptor);
        reader.skip(at + static_cast<qsizetype>(length) - reader.position());
    }
    return true;
}

void Session::batch(const QByteArray& payload) {
    Reader r(payload);
    if (!skipAllHeaders(r)) return;
    if (r.remaining() % 2 != 0) {
        fail(QStringLiteral("malformed SQL batch: odd text length; closing"));
        return;
    }
    TdsRequest req;
    req.kind = TdsRequest::Kind::Batch;
    req.transactionDescriptor = requestDescriptor;
    callParameters.clear();
    r.utf16(r.remaining() / 2, req.text);
    request(std::move(req), false);
}

void Session::rpc(const QByteArray& payload) {
    Reader r(payload);
    if (!skipAllHeaders(r)) return;
    TdsRequest req;
    req.kind = TdsRequest::Kind::Rpc;
    req.transactionDescriptor = requestDescriptor;
    std::uint16_t nameLength = 0, flags = 0;
    if (!r.u16(nameLength)) return fail(QStringLiteral("malformed RPC: truncated name; closing"));
    if (nameLength == 0xFFFF) {
        std::uint16_t procedureId = 0;
        if (!r.u16(procedureId))
            return fail(QStringLiteral("malformed RPC: truncated procedure id; closing"));
        req.procedure = procedureName(procedureId);
    } else if (!r.utf16(nameLength, req.procedure)) {
        return fail(QStringLiteral("malformed RPC: truncated name; closing"));
    }
    if (!r.u16(flags)) return fail(QStringLiteral("malformed RPC: truncated option flags; closing"));
    std::vector<Parameter> parameters;
    while (!r.atEnd()) {
        // A batch separator ends this call; further batched calls are not served.
        std::uint8_t next = static_cast<std::uint8_t>(payload[r.position()]);
        if (next == 0x80 || next == 0xFF || next == 0xFE) {
            logLine(id, QStringLiteral("batched RPC calls after %1 are ignored").arg(req.procedure));
            break;
        }
        Parameter parameter;
        QString error;
        if (!r.parameter(parameter, &error))
            return fail(
                QStringLiteral("malformed RPC parameter of %1: %2; closing").arg(req.procedure, error));
        parameters.push_back(std::move(parameter));
    }
    std::size_t first = 0;
    if (req.procedure.compare(QStringLiteral("sp_executesql"), Qt::CaseInsensitive) == 0) {
        req.procedure = QStringLiteral("sp_executesql");
        if (!parameters.empty()) req.text = parameters[0].value;
        if (parameters.size() > 1) req.declaration = parameters[1].value;
        first = std::min<std::size_t>(2, parameters.size());
    } else {
        req.text = req.procedure;
    }
    for (std::size_t i = first; i < parameters.size(); ++i) {
        const Parameter& p = parameters[i];
        req.parameters.push_back((p.name.isEmpty() ? QString() : p.name + u' ') + p.type +
                                 QStringLiteral(" = ") + p.value +
                                 (p.output ? QStringLiteral(" OUTPUT") : QString()));
    }
    callParameters = std::move(parameters);
    request(std::move(req), true);
}

// A transaction manager request (packet type 14), as a TDS 7.2+ client begins and ends a local
// transaction without T-SQL: the request type, then its payload. The answer carries the ENVCHANGEs
// of what changed and a DONE; a commit or rollback with fBeginXact begins the next transaction too.
void Session::transactionManager(const QByteArray& payload) {
    Reader r(payload);
    if (!skipAllHeaders(r)) return;
    TdsRequest req;
    req.kind = TdsRequest::Kind::TransactionManager;
    req.transactionDescriptor = requestDescriptor;
    checkDescriptor(QStringLiteral("a transaction manager request"));
    req.received = QDateTime::currentDateTimeUtc();
    std::uint16_t type = 0;
    if (!r.u16(type)) return fail(QStringLiteral("malformed transaction manager request; closing"));
    // A B_VARBYTE name (its length in bytes), which only a named transaction carries.
    const auto skipName = [&] {
        std::uint8_t length = 0;
        return r.u8(length) && r.skip(length);
    };
    std::uint8_t isolation = 0, flags = 0;
    bool beginsNext = false;
    bool refused = false;
    std::string tokens;
    switch (type) {
    case 5: // TM_BEGIN_XACT: isolation level, name
        req.text = QStringLiteral("TM_BEGIN_XACT");
        if (!r.u8(isolation) || !skipName()) return fail(QStringLiteral("malformed TM_BEGIN_XACT; closing"));
        if (tranCount++ == 0) putTransactionChange(tokens, TdsTransactionChange::Kind::Begin);
        break;
    case 7: // TM_COMMIT_XACT and TM_ROLLBACK_XACT: name, flags, and with fBeginXact the next one's
    case 8: // isolation level and name
        req.text = type == 7 ? QStringLiteral("TM_COMMIT_XACT") : QStringLiteral("TM_ROLLBACK_XACT");
        if (!skipName() || !r.u8(flags)) return fail(QStringLiteral("malformed %1; closing").arg(req.text));
        beginsNext = (flags & 0x01) != 0;
        if (beginsNext && (!r.u8(isolation) || !skipName()))
            return fail(QStringLiteral("malformed %1; closing").arg(req.text));
        if (tranCount == 0) {
            putMessage(tokens,
                       type == 7 ? TdsMessage{3902,
                                              1,
                                              16,
                                              1,
                                              QStringLiteral("The COMMIT TRANSACTION request has no "
                                                             "corresponding BEGIN TRANSACTION."),
                                              {}}
                                 : TdsMessage{3903,
                                              1,
                                              16,
                                              1,
                                              QStringLiteral("The ROLLBACK TRANSACTION request has no "
                                                             "corresponding BEGIN TRANSACTION."),
                                              {}},
                       server.options.serverName);
            beginsNext = false;
            refused = true;
        } else {
            tranCount = type == 7 ? tranCount - 1 : 0;
            if (tranCount == 0)
                putTransactionChange(tokens, type == 7 ? TdsTransactionChange::Kind::Commit
                                                       : TdsTransactionChange::Kind::Rollback);
        }
        if (beginsNext && tranCount++ == 0) putTransactionChange(tokens, TdsTransactionChange::Kind::Begin);
        break;
    case 9: // TM_SAVE_XACT: a savepoint's name
        req.text = QStringLiteral("TM_SAVE_XACT");
        if (!skipName()) return fail(QStringLiteral("malformed TM_SAVE_XACT; closing"));
        break;
    default:
        req.text = QStringLiteral("TM request %1").arg(type);
        break;
    }
    server.update(id, [&](TdsSessionRecord& record) { record.requests.push_back(std::move(req)); });
    putDone(tokens, Done,
            static_cast<std::uint16_t>((refused ? DoneError : 0) | (tranCount ? DoneInXact : 0)), 0);
    sendMessage(Reply, tokens);
}

// `EXEC [db].sys.sp_executesql N'...';` as one batch: the statement and its database, else empties.
std::pair<QString, QString> scopedStatement(const QString& text) {
    static const QRegularExpression wrapped(
        QStringLiteral(
            "^\\s*EXEC(?:UTE)?\\s+(?:\\[((?:[^\\]]++|\\]\\])+)\\]|(\\w+))\\.sys\\.sp_executesql\\s+"
            "N'((?:[^']++|'')*+)'\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = wrapped.match(text);
    if (!m.hasMatch()) return {};
    QString database = m.capturedStart(1) < 0 ? m.captured(2) : m.captured(1);
    database.replace(QStringLiteral("]]"), QStringLiteral("]"));
    QString statement = m.captured(3);
    statement.replace(QStringLiteral("''"), QStringLiteral("'"));
    return {statement, database};
}

void Session::request(TdsRequest req, bool rpc) {
    req.received = QDateTime::currentDateTimeUtc();
    checkDescriptor(rpc ? QStringLiteral("an RPC") : QStringLiteral("a batch"));
    if (!rpc) std::tie(req.statement, req.database) = scopedStatement(req.text);
    const QString scopedText = req.statement;
    const QString scopedDatabase = req.database;
    const QString text = req.text;
    const QString procedure = req.procedure;
    server.update(id, [&](TdsSessionRecord& record) { record.requests.push_back(std::move(req)); });
    // Under SET PARSEONLY or SET NOEXEC a batch is parsed or compiled, never run: no rule answers it
    // (none spends a use), no statement has an effect, and only the errors parsing (or compiling)
    // finds come back.
    if (!rpc && applyCompileOptions(text) && (parseOnly || noExec)) {
        QString failure;
        (void)answer(compiledOnly(text, scopedText, scopedDatabase), Shape::Batch, nullptr, failure);
        if (!failure.isEmpty())
            fail(QStringLiteral("cannot answer \"%1\": %2; closing").arg(text.left(80), failure));
        return;
    }
    // Set inside sp_executesql, an option lasts only while that runs.
    if (!rpc && scopedDatabase.isEmpty()) applyReadingOptions(text);
    std::optional<TdsRule> rule = server.match(TdsStatement{text, database});
    if (!rule && !scopedDatabase.isEmpty()) rule = server.match(TdsStatement{scopedText, scopedDatabase});
    std::optional<std::vector<TdsAction>> actions;
    if (rule) actions = rule->actions;
    if (showplanXml && !setsSessionOption(text)) {
        // Compiled, not run: only the plan comes back.
        actions = std::vector<TdsAction>{};
        if (rule && !rule->plan.isEmpty()) actions = withSessionOptions({}, &*rule);
    } else if (!actions) {
        if (!rpc || procedure == QStringLiteral("sp_executesql")) {
            actions = builtIn(scopedDatabase.isEmpty() ? text : scopedText);
        } else {
            actions = std::vector<TdsAction>{TdsMessage{
                2812, 62, 16, 1, QStringLiteral("Could not find stored procedure '%1'.").arg(procedure), {}}};
        }
    } else {
        actions = withSessionOptions(std::move(*actions), &*rule);
    }
    // A batch that is one EXEC of a procedure some rule stands for is answered as SQL Server answers
    // EXEC in a batch; the built-in answers know no procedures.
    static const QRegularExpression procedureBatch(
        QStringLiteral("^\\s*EXEC(?:UTE)?\\s+(?:@\\w+\\s*=\\s*)?[\\w\\[#\"][^;]*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const bool callsProcedure =
        rule && !showplanXml && scopedDatabase.isEmpty() && procedureBatch.match(text).hasMatch();
    const Shape shape = rpc ? Shape::Rpc : callsProcedure ? Shape::ProcedureBatch : Shape::Batch;
    QString failure;
    (void)answer(*actions, shape, rule ? &*rule : nullptr, failure);
    if (!failure.isEmpty())
        fail(QStringLiteral("cannot answer \"%1\": %2; closing").arg(text.left(80), failure));
}

// The client cancelled: the attention is recorded.
void Session::attentionDone() {
    TdsRequest req;
    req.kind = TdsRequest::Kind::Attention;
    req.received = QDateTime::currentDateTimeUtc();
    server.update(id, [&](TdsSessionRecord& record) { record.requests.push_back(std::move(req)); });
}

// The attention is on record before its acknowledgement leaves: a client that reads the
// acknowledgement may look at the record at once.
void Session::sendAttentionAcknowledgement() {
    attentionDone();
    std::string tokens;
    putDone(tokens, Done, DoneAttention, 0);
    sendMessage(Reply, tokens);
}

// SET TEXTSIZE and SET NOCOUNT in a batch take effect whatever answers it: a rule stands in for its
// statements' results, not for the options they set.
void Session::applyReadingOptions(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[;\\r\\n]+"));
    static const QRegularExpression textSizeOption(QStringLiteral("^SET\\s+TEXTSIZE\\s+(-?\\d+)$"),
                                                   QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression noCountOption(QStringLiteral("^SET\\s+NOCOUNT\\s+(ON|OFF)$"),
                                                  QRegularExpression::CaseInsensitiveOption);
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
        const QString statement = normalizedStatement(part);
        QRegularExpressionMatch m;
        if ((m = textSizeOption.match(statement)).hasMatch()) {
            // 0 (or less) goes back to the default; no more than 2 GB.
            const qlonglong size = m.captured(1).toLongLong();
            textSize = size <= 0 ? 4096 : std::min<qlonglong>(size, 2147483647);
        } else if ((m = noCountOption.match(statement)).hasMatch()) {
            noCount = m.captured(1).compare(QStringLiteral("ON"), Qt::CaseInsensitive) == 0;
        }
    }
}

// SET PARSEONLY and SET NOEXEC take effect at once, whatever else the batch holds (SQL Server sets
// PARSEONLY while it parses); true when the batch holds any other statement.
bool Session::applyCompileOptions(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[;\\r\\n]+"));
    static const QRegularExpression option(QStringLiteral("^SET\\s+(PARSEONLY|NOEXEC)\\s+(ON|OFF)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    bool others = false;
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
        const QString statement = normalizedStatement(part);
        if (statement.isEmpty()) continue;
        const QRegularExpressionMatch m = option.match(statement);
        if (!m.hasMatch()) {
            others = true;
            continue;
        }
        const bool on = m.captured(2).compare(QStringLiteral("ON"), Qt::CaseInsensitive) == 0;
        (m.captured(1).compare(QStringLiteral("PARSEONLY"), Qt::CaseInsensitive) == 0 ? parseOnly : noExec) =
            on;
    }
    return others;
}

// What a batch gets when it is only parsed (PARSEONLY) or compiled (NOEXEC): the errors of the rule
// that would answer it which parsing finds (syntax errors, as SQL Server words them), and under
// NOEXEC alone also those compiling finds (names that do not resolve). Its result sets, other
// messages, DONE counts, USE and transactions are the run's, so none comes back; its pauses, holds,
// flushes, endless streams and disconnects stand for the server and the network, which behave the
// same whatever the batch asks.
std::vector<TdsAction> Session::compiledOnly(const QString& text, const QString& scopedText,
                                             const QString& scopedDatabase) const {
    static const int parsing[] = {102, 103, 105, 111, 113, 153, 156, 170, 319, 1018, 1038, 4145};
    static const int compiling[] = {137, 207, 208, 209, 4104};
    std::optional<TdsRule> rule = server.match(TdsStatement{text, database}, false);
    if (!rule && !scopedDatabase.isEmpty())
        rule = server.match(TdsStatement{scopedText, scopedDatabase}, false);
    std::vector<TdsAction> kept;
    if (!rule) return kept;
    for (const TdsAction& action : rule->actions) {
        if (std::holds_alternative<TdsDelay>(action) || std::holds_alternative<TdsHold>(action) ||
            std::holds_alternative<TdsFlush>(action) || std::holds_alternative<TdsEndless>(action) ||
            std::holds_alternative<TdsDisconnect>(action)) {
            kept.push_back(action);
            continue;
        }
        const auto* message = std::get_if<TdsMessage>(&action);
        if (!message || message->severity <= 10) continue;
        const bool found =
            std::ranges::find(parsing, message->number) != std::end(parsing) ||
            (!parseOnly && std::ranges::find(compiling, message->number) != std::end(compiling));
        if (found) kept.push_back(*message);
    }
    return kept;
}

bool Session::setsSessionOption(const QString& text) {
    static const QRegularExpression option(QStringLiteral("^SET\\s+(SHOWPLAN_XML|STATISTICS)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return option.match(normalizedStatement(text)).hasMatch();
}

std::vector<TdsAction> Session::withSessionOptions(std::vector<TdsAction> actions,
                                                   const TdsRule* rule) const {
    if (!rule) return actions;
    std::vector<TdsAction> out;
    if (statisticsTime && !showplanXml)
        out.push_back(TdsMessage{
            3613,
            1,
            0,
            1,
            QStringLiteral("SQL Server parse and compile time: \n   CPU time = 0 ms, elapsed time = 1 ms."),
            {}});
    // A closing DONE that flags an error stays last.
    std::optional<TdsAction> closing;
    if (!actions.empty() && std::holds_alternative<TdsDone>(actions.back())) {
        closing = actions.back();
        actions.pop_back();
    }
    for (TdsAction& a : actions)
        out.push_back(std::move(a));
    if ((showplanXml || statisticsXml) && !rule->plan.isEmpty()) {
        TdsResultSet plan;
        plan.columns = {{QStringLiteral("Microsoft SQL Server 2005 XML Showplan"), TdsType::NVarChar, -1}};
        plan.rows = {{QVariant(rule->plan)}};
        out.push_back(std::move(plan));
    }
    if (statisticsIO && !showplanXml)
        for (const auto& [table, reads] : rule->tableReads)
            out.push_back(TdsMessage{
                3615,
                1,
                0,
                1,
                QStringLiteral(
                    "Table '%1'. Scan count 1, logical reads %2, physical reads 0, page server reads 0, "
                    "read-ahead reads 0, page server read-ahead reads 0, lob logical reads 0, lob physical "
                    "reads 0, lob page server reads 0, lob read-ahead reads 0, lob page server read-ahead "
                    "reads 0.")
                    .arg(table)
                    .arg(reads),
                {}});
    if (statisticsTime && !showplanXml)
        out.push_back(TdsMessage{
            3612,
            1,
            0,
            1,
            QStringLiteral("\n SQL Server Execution Times:\n   CPU time = 0 ms,  elapsed time = 1 ms."),
            {}});
    if (closing) out.push_back(std::move(*closing));
    return out;
}

std::vector<TdsAction> Session::builtIn(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[;\\r\\n]+"));
    static const QRegularExpression beginTran(QStringLiteral("^BEGIN\\s+TRAN(SACTION)?\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression commit(QStringLiteral("^COMMIT\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rollback(QStringLiteral("^ROLLBACK\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression endAll(
        QStringLiteral("^WHILE\\s+@@TRANCOUNT\\s*>\\s*0\\s+(COMMIT|ROLLBACK)(\\s+TRAN(SACTION)?)?$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression implicitMode(QStringLiteral("^SET\\s+IMPLICIT_TRANSACTIONS\\s+(ON|OFF)$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression set(QStringLiteral("^SET\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression sessionOption(
        QStringLiteral("^SET\\s+(SHOWPLAN_XML|STATISTICS\\s+XML|STATISTICS\\s+(?:IO|TIME)(?:\\s*,\\s*(?:IO|"
                       "TIME))?)\\s+(ON|OFF)$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression use(QStringLiteral("^USE\\s+(?:\\[((?:[^\\]]|\\]\\])+)\\]|(\\S+))$"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression trancount(
        QStringLiteral("^SELECT\\s+@@TRANCOUNT(?:\\s+(?:AS\\s+)?\\[?(\\w+)\\]?)?$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression spid(
        QStringLiteral("^SELECT\\s+@@SPID(?:\\s+(?:AS\\s+)?\\[?(\\w+)\\]?)?$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression opensTransaction(
        QStringLiteral("^(INSERT|UPDATE|DELETE|MERGE|CREATE|ALTER|DROP|TRUNCATE|GRANT|REVOKE|OPEN|FETCH)\\b|"
                       "^SELECT\\b.*\\bFROM\\b"),
        QRegularExpression::CaseInsensitiveOption);

    std::vector<TdsAction> actions;
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
        const QString statement = normalizedStatement(part);
        if (statement.isEmpty()) continue;
        QRegularExpressionMatch m;
        // The client hears of a transaction when the outermost level begins or ends.
        const int countBefore = tranCount;
        bool rolledBack = false;
        if ((m = endAll.match(statement)).hasMatch()) {
            // The loop ends every nesting level, committing or rolling back alike.
            tranCount = 0;
            rolledBack = m.captured(1).compare(QStringLiteral("ROLLBACK"), Qt::CaseInsensitive) == 0;
        } else if (beginTran.match(statement).hasMatch()) {
            // Under implicit transactions an explicit BEGIN nests inside the implied one.
            tranCount += implicitTransactions && tranCount == 0 ? 2 : 1;
        } else if (commit.match(statement).hasMatch()) {
            if (tranCount == 0)
                actions.push_back(
                    TdsMessage{3902,
                               1,
                               16,
                               1,
                               QStringLiteral("The COMMIT TRANSACTION request has no corresponding "
                                              "BEGIN TRANSACTION."),
                               {}});
            else
                --tranCount;
        } else if (rollback.match(statement).hasMatch()) {
            if (tranCount == 0)
                actions.push_back(
                    TdsMessage{3903,
                               1,
                               16,
                               1,
                               QStringLiteral("The ROLLBACK TRANSACTION request has no corresponding "
                                              "BEGIN TRANSACTION."),
                               {}});
            tranCount = 0;
            rolledBack = true;
        } else if ((m = implicitMode.match(statement)).hasMatch()) {
            implicitTransactions = m.captured(1).compare(QStringLiteral("ON"), Qt::CaseInsensitive) == 0;
        } else if ((m = sessionOption.match(statement)).hasMatch()) {
            const bool on = m.captured(2).compare(QStringLiteral("ON"), Qt::CaseInsensitive) == 0;
            const QString names = m.captured(1).toUpper();
            if (names == u"SHOWPLAN_XML")
                showplanXml = on;
            else if (names == u"STATISTICS XML")
                statisticsXml = on;
            else {
                for (const QString& name : names.mid(11).split(u',')) {
                    if (name.trimmed() == u"IO") statisticsIO = on;
                    if (name.trimmed() == u"TIME") statisticsTime = on;
                }
            }
        } else if (set.match(statement).hasMatch()) {
            // Other SET options are accepted without effect.
        } else if ((m = use.match(statement)).hasMatch()) {
            // A bracketed name doubles each "]" inside it.
            const QString name = m.captured(1).isEmpty()
                                     ? m.captured(2)
                                     : m.captured(1).replace(QStringLiteral("]]"), QStringLiteral("]"));
            if (knowsDatabase(name))
                actions.push_back(TdsUseDatabase{name});
            else
                actions.push_back(
                    TdsMessage{911,
                               1,
                               16,
                               1,
                               QStringLiteral("Database '%1' does not exist. Make sure that the "
                                              "name is entered correctly.")
                                   .arg(name),
                               {}});
        } else if ((m = trancount.match(statement)).hasMatch()) {
            TdsResultSet result;
            result.columns.push_back(TdsColumn{m.captured(1), TdsType::Int, 0, 0, 0, false});
            result.rows.push_back({QVariant(static_cast<qlonglong>(tranCount))});
            actions.push_back(std::move(result));
        } else if ((m = spid.match(statement)).hasMatch()) {
            TdsResultSet result;
            result.columns.push_back(TdsColumn{m.captured(1), TdsType::SmallInt, 0, 0, 0, false});
            result.rows.push_back({QVariant(static_cast<qlonglong>(50 + id))});
            actions.push_back(std::move(result));
        } else if (implicitTransactions && tranCount == 0 && opensTransaction.match(statement).hasMatch()) {
            tranCount = 1;
        }
        if (countBefore == 0 && tranCount > 0)
            actions.push_back(TdsTransactionChange{TdsTransactionChange::Kind::Begin});
        else if (countBefore > 0 && tranCount == 0)
            actions.push_back(TdsTransactionChange{rolledBack ? TdsTransactionChange::Kind::Rollback
                                                              : TdsTransactionChange::Kind::Commit});
    }
    return actions;
}

void Session::putTransactionChange(std::string& out, TdsTransactionChange::Kind kind) {
    // Begin: the new descriptor, no old value; commit and rollback: no new value, the old descriptor.
    const bool begins = kind == TdsTransactionChange::Kind::Begin;
    if (begins == (transactionDescriptor != 0)) return; // already open, or none to end
    if (begins) transactionDescriptor = static_cast<std::uint64_t>(id) << 32 | ++descriptorsIssued;
    putU8(out, EnvChange);
    putU16(out, 11);
    putU8(out, begins ? 8 : kind == TdsTransactionChange::Kind::Commit ? 9 : 10);
    if (!begins) putU8(out, 0);
    putU8(out, 8);
    putU64(out, transactionDescriptor);
    if (begins) putU8(out, 0);
    if (!begins) transactionDescriptor = 0;
}

// A parameter's type as received ("int", "nvarchar(50)", "decimal(10,2)", "varbinary(max)",
// "datetime2(3)") as a column of that type.
std::optional<TdsColumn> parameterColumn(const QString& name, const QString& type) {
    static const QRegularExpression form(QStringLiteral("^(\\w+)(?:\\((max|\\d+)(?:,(\\d+))?\\))?$"));
    const QRegularExpressionMatch m = form.match(type);
    if (!m.hasMatch()) return std::nullopt;
    static const std::pair<const char*, TdsType> names[] = {
        {"int", TdsType::Int},
        {"bigint", TdsType::BigInt},
        {"smallint", TdsType::SmallInt},
        {"tinyint", TdsType::TinyInt},
        {"bit", TdsType::Bit},
        {"real", TdsType::Real},
        {"float", TdsType::Float},
        {"decimal", TdsType::Decimal},
        {"numeric", TdsType::Numeric},
        {"money", TdsType::Money},
        {"smallmoney", TdsType::Money},
        {"char", TdsType::Char},
        {"varchar", TdsType::VarChar},
        {"nchar", TdsType::NChar},
        {"nvarchar", TdsType::NVarChar},
        {"binary", TdsType::Binary},
        {"varbinary", TdsType::VarBinary},
        {"datetime", TdsType::DateTime},
        {"smalldatetime", TdsType::SmallDateTime},
        {"datetime2", TdsType::DateTime2},
        {"date", TdsType::Date},
        {"time", TdsType::Time},
        {"datetimeoffset", TdsType::DateTimeOffset},
        {"uniqueidentifier", TdsType::UniqueIdentifier},
        {"xml", TdsType::Xml},
    };
    TdsColumn column;
    column.name = name;
    const QString base = m.captured(1);
    const auto found = std::find_if(std::begin(names), std::end(names),
                                    [&](const auto& n) { return base == QLatin1String(n.first); });
    if (found == std::end(names)) return std::nullopt;
    column.type = found->second;
    if (base == QStringLiteral("smallmoney")) column.length = 4;
    const QString size = m.captured(2);
    const bool wide = column.type == TdsType::NChar || column.type == TdsType::NVarChar;
    if (column.type == TdsType::Decimal || column.type == TdsType::Numeric) {
        column.precision = size.toInt();
        column.scale = m.captured(3).toInt();
    } else if (column.type == TdsType::Time || column.type == TdsType::DateTime2 ||
               column.type == TdsType::DateTimeOffset) {
        column.precision = 1; // the scale as given, time(0) included
        column.scale = size.toInt();
    } else if (size == QStringLiteral("max")) {
        column.length = -1;
    } else if (!size.isEmpty()) {
        column.length = size.toInt() * (wide ? 2 : 1);
    }
    return column;
}

// A scripted or received value as the column's encoder takes it.
QVariant columnValue(const QVariant& value, const TdsColumn& column) {
    if (!value.isValid() || value.isNull() || value.typeId() == QMetaType::Nullptr) return {};
    const QString text = value.toString();
    switch (column.type) {
    case TdsType::Int:
    case TdsType::BigInt:
    case TdsType::SmallInt:
    case TdsType::TinyInt:
        return value.toLongLong();
    case TdsType::Bit:
        return value.typeId() == QMetaType::QString ? text != QStringLiteral("0") : value.toBool();
    case TdsType::Real:
    case TdsType::Float:
        return value.toDouble();
    case TdsType::Binary:
    case TdsType::VarBinary:
        if (value.typeId() == QMetaType::QByteArray) return value;
        return QByteArray::fromHex(text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)
                                       ? text.mid(2).toLatin1()
                                       : text.toLatin1());
    case TdsType::Date:
        return value.typeId() == QMetaType::QDate ? value : QVariant(QDate::fromString(text, Qt::ISODate));
    case TdsType::DateTime:
    case TdsType::SmallDateTime:
        if (value.typeId() == QMetaType::QDateTime) return value;
        return QDateTime::fromString(QString(text).replace(u' ', u'T'), Qt::ISODateWithMs);
    case TdsType::Time:
    case TdsType::DateTime2:
    case TdsType::DateTimeOffset: {
        if (value.typeId() != QMetaType::QString) return value;
        // Received as "2000-01-01 23:20:00.000 +02:00"; the encoder reads ISO 8601 text.
        QString iso = text;
        if (column.type == TdsType::DateTimeOffset)
            iso.replace(QStringLiteral(" +"), QStringLiteral("+"))
                .replace(QStringLiteral(" -"), QStringLiteral("-"));
        return iso.replace(u' ', u'T');
    }
    case TdsType::UniqueIdentifier:
        return QUuid::fromString(text);
    default:
        return text; // decimal, numeric and money as exact text; character types and xml
    }
}

// The RETURNVALUE of each OUTPUT parameter of the call, in parameter order: the rule's value for its
// name, else the value it was sent with.
bool Session::putOutputs(std::string& out, const TdsRule* rule, QString& failure) const {
    for (std::size_t ordinal = 0; ordinal < callParameters.size(); ++ordinal) {
        const Parameter& p = callParameters[ordinal];
        if (!p.output) continue;
        const std::optional<TdsColumn> column = parameterColumn(p.name, p.type);
        if (!column) {
            failure = QStringLiteral("no type to return OUTPUT parameter %1 (%2) in").arg(p.name, p.type);
            return false;
        }
        QVariant value = p.isNull ? QVariant() : QVariant(p.value);
        if (rule)
            for (const auto& [name, scripted] : rule->outputs)
                if (name.compare(p.name, Qt::CaseInsensitive) == 0) value = scripted;
        if (!putReturnValue(out, static_cast<std::uint16_t>(ordinal), *column, columnValue(value, *column),
                            &failure, wire()))
            return false;
    }
    return true;
}

Interrupt Session::answer(const std::vector<TdsAction>& actions, Shape shape, const TdsRule* rule,
                          QString& failure) {
    AnswerWriter out(*this);
    const Token doneToken = shape == Shape::Batch ? Done : DoneInProc;
    struct Pending {
        std::uint16_t status = 0;
        std::uint64_t count = 0;
        bool fromResultSet = false;
    };
    std::optional<Pending> pending;
    bool errorSinceDone = false;
    auto flushPending = [&](bool more) {
        if (!pending) return;
        // Under SET NOCOUNT ON no DONE carries a count.
        const std::uint16_t counted = noCount ? pending->status & ~DoneCount : pending->status;
        putDone(out.tokens, doneToken,
                static_cast<std::uint16_t>(counted | (more ? DoneMore : 0) | (tranCount ? DoneInXact : 0)),
                pending->count);
        pending.reset();
    };
    auto emitsTokens = [](const TdsAction& a) {
        return !std::holds_alternative<TdsDelay>(a) && !std::holds_alternative<TdsDisconnect>(a) &&
               !std::holds_alternative<TdsHold>(a) && !std::holds_alternative<TdsFlush>(a);
    };
    // Waits, answering an attention or the peer closing at once.
    // A server that does not answer at once keeps the attention for the end of the pause, with one
    // that came before it (`attended`).
    auto wait = [&](std::chrono::milliseconds duration, bool answersAttention, bool attended) {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            const qint64 left = duration.count() - timer.elapsed();
            const Interrupt i = pollInterrupt(static_cast<int>(std::clamp<qint64>(left, 0, 1 << 30)));
            if (i == Interrupt::Attention && !answersAttention) {
                attended = true;
                continue;
            }
            if (i != Interrupt::None) return i;
            if (left <= 0) return attended ? Interrupt::Attention : Interrupt::None;
        }
    };
    auto stop = [&](Interrupt why) {
        if (why == Interrupt::Attention) {
            // As SQL Server answers a cancel: the complete tokens produced so far end the cancelled
            // answer's message, then the acknowledgement, a DONE with DONE_ATTN, is a message of its own.
            // An answer cancelled before it produced anything still ends, with just its own DONE (a
            // procedure's DONEPROC): a client reads the request's answer first and only then looks for
            // the acknowledgement.
            if (!out.started())
                putDone(out.tokens, shape == Shape::Batch ? Done : DoneProc,
                        static_cast<std::uint16_t>(tranCount ? DoneInXact : 0), 0);
            if (!out.finish()) return Interrupt::Closed;
            sendAttentionAcknowledgement();
        }
        return why;
    };

    Interrupt result = pollInterrupt(0);
    // A server busy from its first step (a pause that notices no attention) has not looked for one
    // before it either: an attention already here, sent as soon as the batch was, waits for the end
    // of that pause like one sent during it.
    // So does an answer that never ends and takes no notice of one.
    const auto* busyFirst = actions.empty() ? nullptr : std::get_if<TdsDelay>(&actions.front());
    const auto* endlessFirst = actions.empty() ? nullptr : std::get_if<TdsEndless>(&actions.front());
    const bool heldAttention =
        result == Interrupt::Attention &&
        ((busyFirst && !busyFirst->answersAttention) || (endlessFirst && !endlessFirst->answersAttention));
    if (heldAttention) result = Interrupt::None;
    if (heldAttention && endlessFirst) attentionDone(); // noted, and never answered
    if (result != Interrupt::None) return stop(result);

    for (std::size_t index = 0; index < actions.size(); ++index) {
        const TdsAction& action = actions[index];
        if (const auto* set = std::get_if<TdsResultSet>(&action)) {
            flushPending(true);
            if (!putColMetadata(out.tokens, set->columns, &failure, wire())) return Interrupt::Closed;
            const std::int64_t total = set->generatedRowCount ? *set->generatedRowCount
                                                              : static_cast<std::int64_t>(set->rows.size());
            if (total > 0 && set->rows.empty()) {
                failure = QStringLiteral("generatedRowCount needs at least one row to repeat");
                return Interrupt::Closed;
            }
            // Each distinct row is encoded once; a generated stream repeats the bytes. A row holding
            // a long value is checked now with that value left out (a (max) value always fits) and
            // encoded as it goes out, its PLP chunks sent between, as SQL Server streams a large
            // value: the server never holds its bytes whole.
            std::vector<std::optional<std::string>> encoded;
            encoded.reserve(set->rows.size());
            for (const TdsRow& row : set->rows) {
                TdsRow checked = row;
                bool streamed = false;
                for (std::size_t c = 0; c < checked.size() && c < set->columns.size(); ++c)
                    if (isLongValue(set->columns[c], checked[c])) {
                        checked[c] = QVariant(QString());
                        streamed = true;
                    }
                std::string bytes;
                if (!putRow(bytes, set->columns, checked, &failure, {}, wire())) return Interrupt::Closed;
                encoded.push_back(streamed ? std::nullopt : std::optional<std::string>(std::move(bytes)));
            }
            for (std::int64_t i = 0; i < total; ++i) {
                if (i > 0 && set->delayBetweenRows.count() > 0) {
                    if (!(set->flushBetweenRows ? out.flush() : out.sendPackets()))
                        return stop(out.interrupt);
                    if ((result = wait(set->delayBetweenRows, true, false)) != Interrupt::None)
                        return stop(result);
                }
                const std::size_t at = static_cast<std::size_t>(i) % encoded.size();
                if (encoded[at]) {
                    out.tokens += *encoded[at];
                } else {
                    // An attention met inside the row is answered once the row is whole, so the
                    // client never reads a DONE in the middle of a value.
                    Interrupt seen = Interrupt::None;
                    const Drain drain = [&] {
                        if (seen == Interrupt::Closed || out.pump()) return;
                        seen = out.interrupt;
                        out.interrupt = Interrupt::None;
                    };
                    if (!putRow(out.tokens, set->columns, set->rows[at], &failure, drain, wire()))
                        return Interrupt::Closed;
                    if (seen != Interrupt::None) return stop(seen);
                }
                if (!out.pump()) return stop(out.interrupt);
            }
            pending = Pending{DoneCount, static_cast<std::uint64_t>(total), true};
        } else if (const auto* message = std::get_if<TdsMessage>(&action)) {
            flushPending(true);
            putMessage(out.tokens, *message, server.options.serverName);
            if (message->severity > 10) errorSinceDone = true;
        } else if (const auto* done = std::get_if<TdsDone>(&action)) {
            if (pending && pending->fromResultSet)
                pending.reset(); // the script's DONE stands in for the result set's own
            else
                flushPending(true);
            pending = Pending{static_cast<std::uint16_t>((done->rowCount ? DoneCount : 0) |
                                                         (done->error || errorSinceDone ? DoneError : 0)),
                              static_cast<std::uint64_t>(done->rowCount.value_or(0)), false};
            errorSinceDone = false;
        } else if (const auto* use = std::get_if<TdsUseDatabase>(&action)) {
            flushPending(true);
            putEnvChange(out.tokens, 1, use->database, database);
            putMessage(out.tokens,
                       TdsMessage{5701,
                                  1,
                                  10,
                                  1,
                                  QStringLiteral("Changed database context to '%1'.").arg(use->database),
                                  {}},
                       server.options.serverName);
            database = use->database;
            server.update(id, [&](TdsSessionRecord& record) { record.database = database; });
        } else if (const auto* delay = std::get_if<TdsDelay>(&action)) {
            // A finished result's DONE is made before the pause; the full packets go out, the partial
            // last one waits as SQL Server's would.
            const bool more = std::any_of(actions.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                                          actions.end(), emitsTokens);
            if (more) flushPending(true);
            if (!out.sendPackets()) return stop(out.interrupt);
            if ((result = wait(delay->duration, delay->answersAttention, index == 0 && heldAttention)) !=
                Interrupt::None)
                return stop(result);
        } else if (const auto* hold = std::get_if<TdsHold>(&action)) {
            const bool more = std::any_of(actions.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                                          actions.end(), emitsTokens);
            if (more) flushPending(true);
            // Held before what came first goes out: a test that has read that finds the answer held.
            if (hold->gate) hold->gate->enter();
            const bool flushed = out.sendPackets();
            // Looks for an attention between looks at the gate.
            while (flushed && hold->gate && !hold->gate->isOpen() &&
                   (result = pollInterrupt(5)) == Interrupt::None) {
            }
            if (hold->gate) hold->gate->leave();
            if (!flushed) return stop(out.interrupt);
            if (result != Interrupt::None) return stop(result);
        } else if (std::holds_alternative<TdsFlush>(action)) {
            const bool more = std::any_of(actions.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                                          actions.end(), emitsTokens);
            if (more) flushPending(true);
            if (!out.flush()) return stop(out.interrupt);
        } else if (const auto* change = std::get_if<TdsTransactionChange>(&action)) {
            flushPending(true);
            putTransactionChange(out.tokens, change->kind);
        } else if (const auto* endless = std::get_if<TdsEndless>(&action)) {
            flushPending(true);
            return endlessAnswer(out, *endless, failure);
        } else if (std::holds_alternative<TdsDisconnect>(action)) {
            out.flush();
            ::shutdown(socket, SHUT_RDWR);
            return Interrupt::Closed;
        }
        if (!out.pump()) return stop(out.interrupt);
    }

    if (shape != Shape::Batch) {
        flushPending(true);
        const int status = rule && rule->returnStatus ? *rule->returnStatus : errorSinceDone ? 1 : 0;
        putU8(out.tokens, ReturnStatus);
        putU32(out.tokens, static_cast<std::uint32_t>(status));
        if (shape == Shape::Rpc && !putOutputs(out.tokens, rule, failure)) return Interrupt::Closed;
        // The EXEC statement of a batch ends with the procedure's DONEPROC: SQL Server sends no DONE
        // of its own for it, so a batch that is one EXEC ends there.
        putDone(out.tokens, DoneProc,
                static_cast<std::uint16_t>((errorSinceDone ? DoneError : 0) | (tranCount ? DoneInXact : 0)),
                0);
    } else if (pending) {
        flushPending(false);
    } else {
        putDone(out.tokens, Done,
                static_cast<std::uint16_t>((errorSinceDone ? DoneError : 0) | (tranCount ? DoneInXact : 0)),
                0);
    }
    if (!out.finish()) return Interrupt::Closed;
    return Interrupt::None;
}

// Sends until the client goes away, or, when asked to, until an attention: a value of 'x's in PLP
// chunks of unknown total length, or empty packets. An attention that is not answered is recorded
// each time it comes.
Interrupt Session::endlessAnswer(AnswerWriter& out, const TdsEndless& endless, QString& failure) {
    auto attended = [&](Interrupt seen) {
        if (seen != Interrupt::Attention) return false;
        if (endless.answersAttention) return true;
        attentionDone();
        return false;
    };
    // A client that gave up while a write waited on it may have sent an attention first, still
    // unread here: it reached the server all the same.
    auto closed = [&] {
        if (pollInterrupt(0) == Interrupt::Attention) attentionDone();
        return Interrupt::Closed;
    };
    if (endless.kind == TdsEndless::Kind::emptyPackets) {
        if (!out.flush()) return out.interrupt;
        std::string wire;
        for (int i = 0; i < 64; ++i)
            appendPacket(wire, Reply, nullptr, 0, false);
        while (!server.stopping.load()) {
            if (!sendPacketBytes(wire)) return closed();
            // A short look for an attention after each small burst paces the stream below what the
            // client reads (a packet costs the client far more than the server), so no backlog of
            // packets sits in the socket buffers ahead of an acknowledgement.
            const Interrupt seen = pollInterrupt(1);
            if (seen == Interrupt::Closed) return seen;
            if (attended(seen)) {
                // The empty packets left the message open: an empty last packet ends it, then the
                // acknowledgement follows in a message of its own.
                std::string last;
                appendPacket(last, Reply, nullptr, 0, true);
                if (!sendPacketBytes(last)) return Interrupt::Closed;
                sendAttentionAcknowledgement();
                return Interrupt::Attention;
            }
        }
        return Interrupt::Closed;
    }
    const std::vector<TdsColumn> columns{TdsColumn{QStringLiteral("endless"), TdsType::NVarChar, -1}};
    if (!putColMetadata(out.tokens, columns, &failure, wire())) return Interrupt::Closed;
    putU8(out.tokens, Row);
    putU64(out.tokens, 0xFFFFFFFFFFFFFFFEull); // PLP of unknown length
    const std::string chunk = [] {
        std::string bytes;
        for (int i = 0; i < 4000; ++i)
            bytes += "x\0";
        return bytes;
    }();
    while (!server.stopping.load()) {
        putU32(out.tokens, static_cast<std::uint32_t>(chunk.size()));
        out.tokens += chunk;
        if (out.pump()) continue;
        if (out.interrupt == Interrupt::Closed) return closed();
        const Interrupt seen = std::exchange(out.interrupt, Interrupt::None);
        if (attended(seen)) {
            putU32(out.tokens, 0); // the value and the cancelled answer's message end first
            if (!out.finish()) return Interrupt::Closed;
            sendAttentionAcknowledgement();
            return Interrupt::Attention;
        }
    }
    return Interrupt::Closed;
}

void Session::run() {
    bool loginOnlyTls = false;
    if (!preLogin(loginOnlyTls)) return;
    if (transport.encrypted()) {
        server.update(id, [&](TdsSessionRecord& record) {
            record.loginEncrypted = true;
            record.encrypted = !loginOnlyTls;
        });
    }
    if (!login(loginOnlyTls)) return;
    while (!broken) {
        Message message;
        if (!readMessage(message)) return;
        switch (message.type) {
        case SqlBatch:
            batch(message.payload);
            break;
        case Rpc:
            rpc(message.payload);
            break;
        case TransactionManager:
            transactionManager(message.payload);
            break;
        case Attention:
            // The answer had already ended: acknowledge the cancel with its DONE.
            sendAttentionAcknowledgement();
            break;
        default:
            fail(QStringLiteral("unexpected packet type 0x%1 after login; closing")
                     .arg(message.type, 2, 16, QLatin1Char('0')));
            return;
        }
    }
}

void ServerState::acceptLoop() {
    for (;;) {
        const int socket = ::accept(listenSocket, nullptr, nullptr);
        if (stopping) {
            if (socket >= 0) ::close(socket);
            return;
        }
        if (socket < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            std::fprintf(stderr, "tds-test-server: accept failed: %s\n", std::strerror(errno));
            return;
        }
        const int one = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard lock(mutex);
        TdsSessionRecord record;
        record.id = static_cast<int>(records.size()) + 1;
        record.connected = QDateTime::currentDateTimeUtc();
        records.push_back(record);
        openSockets.emplace_back(record.id, socket);
        // Threads of sessions that ended are joined here, so a long-running server does not pile them up.
        for (const int finished : std::exchange(finishedSessions, {})) {
            const auto it = std::find_if(sessionThreads.begin(), sessionThreads.end(),
                                         [&](const auto& entry) { return entry.first == finished; });
            if (it == sessionThreads.end()) continue;
            it->second.join();
            sessionThreads.erase(it);
        }
        sessionThreads.emplace_back(record.id,
                                    std::thread([this, id = record.id, socket] { serve(id, socket); }));
    }
}

void ServerState::serve(int id, int socket) {
    {
        Session session(*this, id, socket);
        session.run();
    }
    std::lock_guard lock(mutex);
    std::erase_if(openSockets, [&](const auto& entry) { return entry.first == id; });
    ::close(socket);
    records[static_cast<std::size_t>(id - 1)].closed = QDateTime::currentDateTimeUtc();
    finishedSessions.push_back(id);
    sessionClosed.notify_all();
}

std::optional<TdsRule> ServerState::match(const TdsStatement& statement, bool spend) {
    const QString& text = statement.text;
    const QString trimmed = text.trimmed();
    std::lock_guard lock(mutex);
    for (TdsRule& rule : rules) {
        if (rule.remainingUses == 0) continue;
        bool matched;
        if (rule.respond && rule.pattern.isEmpty()) {
            matched = true;
        } else if (rule.regex) {
            const QRegularExpression expression(rule.pattern, QRegularExpression::CaseInsensitiveOption |
                                                                  QRegularExpression::MultilineOption);
            matched = expression.match(text).hasMatch();
        } else {
            matched = trimmed == rule.pattern.trimmed();
        }
        if (!matched) continue;
        if (rule.respond) {
            std::optional<std::vector<TdsAction>> answer = rule.respond(statement);
            if (!answer) continue;
            if (spend && rule.remainingUses > 0) --rule.remainingUses;
            TdsRule used = rule;
            used.actions = std::move(*answer);
            return used;
        }
        if (spend && rule.remainingUses > 0) --rule.remainingUses;
        return rule;
    }
    return std::nullopt;
}

} // namespace

struct TdsTestServer::Impl : ServerState {};

TdsTestServer::TdsTestServer(TdsServerOptions options)
    : d(std::make_unique<Impl>()) {
    d->options = std::move(options);
}

TdsTestServer::~TdsTestServer() {
    stop();
    if (d->tls) SSL_CTX_free(d->tls);
}

bool TdsTestServer::start() {
    if (d->running) return true;
    if (d->options.tls) {
        QString error;
        if (!d->tls) d->tls = TdsTransport::makeContext(*d->options.tls, &error);
        if (!d->tls) {
            d->lastError = error;
            return false;
        }
    }
    d->listenSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (d->listenSocket < 0) {
        d->lastError = QStringLiteral("socket: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const int one = 1;
    ::setsockopt(d->listenSocket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(d->options.port);
    socklen_t size = sizeof address;
    if (::bind(d->listenSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(d->listenSocket, 64) != 0 ||
        ::getsockname(d->listenSocket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        d->lastError = QStringLiteral("cannot listen on 127.0.0.1:%1: %2")
                           .arg(d->options.port)
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(d->listenSocket);
        d->listenSocket = -1;
        return false;
    }
    d->port = ntohs(address.sin_port);
    d->stopping = false;
    d->running = true;
    d->acceptThread = std::thread([this] { d->acceptLoop(); });
    return true;
}

void TdsTestServer::stop() {
    if (!d->running) return;
    d->stopping = true;
    ::shutdown(d->listenSocket, SHUT_RDWR);
    d->acceptThread.join();
    ::close(d->listenSocket);
    d->listenSocket = -1;
    std::vector<std::pair<int, std::thread>> threads;
    {
        std::lock_guard lock(d->mutex);
        for (const auto& [id, socket] : d->openSockets)
            ::shutdown(socket, SHUT_RDWR);
        threads.swap(d->sessionThreads);
        d->finishedSessions.clear();
    }
    for (auto& [id, thread] : threads)
        thread.join();
    d->running = false;
}

quint16 TdsTestServer::port() const {
    return d->port;
}

QString TdsTestServer::lastError() const {
    return d->lastError;
}

const TdsServerOptions& TdsTestServer::options() const {
    return d->options;
}

void TdsTestServer::addRule(TdsRule rule) {
    std::lock_guard lock(d->mutex);
    d->rules.push_back(std::move(rule));
}

void TdsTestServer::clearRules() {
    std::lock_guard lock(d->mutex);
    d->rules.clear();
}

std::vector<TdsSessionRecord> TdsTestServer::sessions() const {
    std::lock_guard lock(d->mutex);
    return d->records;
}

bool TdsTestServer::waitForClosedSessions(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(d->mutex);
    return d->sessionClosed.wait_for(lock, timeout, [&] {
        return std::count_if(d->records.begin(), d->records.end(),
                             [](const auto& r) { return r.closed.has_value(); }) >= count;
    });
}

} // namespace orvek::test
