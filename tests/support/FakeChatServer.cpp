/*
 * Accepts connections on loopback, cuts the incoming bytes into HTTP requests, records each and
 * writes back the reply that the test's handler returns. Control runs on the event loop from
 * `accept` to `readFrom` to `answer`, and on to `sendChunks` for chunked replies, so the thread
 * that owns the server has to keep its loop running. Per-connection state, the connection's number
 * and its unparsed bytes, lives in properties of the socket. A test sets the handler before the
 * first request arrives; without one each request gets a 404.
 */
#include "FakeChatServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace orvek::test {

namespace {

QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

// Names are compared without regard to case, as HTTP requires, and the first match wins when a
// header is repeated.
std::optional<QByteArray> FakeRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return std::nullopt;
}

QJsonObject FakeRequest::json() const {
    return QJsonDocument::fromJson(body).object();
}

FakeReply FakeReply::json(int status, const QByteArray& body) {
    FakeReply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.chunks = {body};
    return reply;
}

// Each list entry goes out as an HTTP chunk of its own, so a test can split an event across two
// entries to exercise a client's reassembly. The status stays at the default 200.
FakeReply FakeReply::events(const QList<QByteArray>& chunks) {
    FakeReply reply;
    reply.headers = {{"Content-Type", "text/event-stream"}};
    reply.chunks = chunks;
    reply.chunked = true;
    return reply;
}

// With no chunks the reply goes out with "Content-Length: 0", so the client knows at once that no
// body follows.
FakeReply FakeReply::redirect(int status, const QByteArray& location) {
    FakeReply reply;
    reply.status = status;
    reply.headers = {{"Location", location}};
    return reply;
}

// For the text "Hi" the body is `data: {"choices":[{"delta":{"content":"Hi"}}]}`, a blank line,
// `data: [DONE]` and another blank line. It is sent whole with a Content-Length, not chunked.
FakeReply FakeReply::chatAnswer(const QString& text) {
    const QJsonObject delta{{u"content"_s, text}};
    const QJsonObject piece{{u"choices"_s, QJsonArray{QJsonObject{{u"delta"_s, delta}}}}};
    FakeReply reply;
    reply.headers = {{"Content-Type", "text/event-stream"}, {"Connection", "close"}};
    reply.chunks = {"data: " + QJsonDocument(piece).toJson(QJsonDocument::Compact) + "\n\ndata: [DONE]\n\n"};
    reply.closeAfter = true;
    return reply;
}

FakeChatServer::FakeChatServer(bool tls)
    : m_tls(tls) {
    if (tls) {
        m_ca = makeTestCa();
        m_certificate = makeServerCertificate(m_ca);
        auto* server = new QSslServer(this);
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(m_certificate.certificatePem.toUtf8()));
        // The algorithm must match the generated key: QSslKey doesn't detect it and yields a null
        // key on a mismatch, and then no handshake succeeds.
        config.setPrivateKey(QSslKey(m_certificate.privateKeyPem.toUtf8(), QSsl::Ec));
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(config);
        // A client that refuses the certificate ends the handshake; the server just drops it.
        connect(server, &QSslServer::errorOccurred, this, [](QSslSocket*, QAbstractSocket::SocketError) {});
        connect(server, &QSslServer::sslErrors, this, [](QSslSocket*, const QList<QSslError>&) {});
        m_server = server;
    } else {
        m_server = new QTcpServer(this);
    }
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] { accept(); });
    // Port 0 lets the system pick a free one, so servers of parallel tests don't collide; `port`
    // and `baseURL` report the choice.
    m_server->listen(QHostAddress::LocalHost, 0);
}

FakeChatServer::~FakeChatServer() = default;

quint16 FakeChatServer::port() const {
    return m_server->serverPort();
}

QString FakeChatServer::baseURL() const {
    return (m_tls ? u"https://127.0.0.1:"_s : u"http://127.0.0.1:"_s) + QString::number(port()) + u"/v1"_s;
}

void FakeChatServer::accept() {
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        ++m_connections;
        socket->setProperty("connection", m_connections);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            ++m_disconnects;
            socket->deleteLater();
        });
        // Bytes that arrived before readyRead was connected raise no new signal, so a request
        // already received in full would otherwise wait forever.
        if (socket->bytesAvailable() > 0) readFrom(socket);
    }
}

// Requests may arrive in pieces or several at once. Bytes left over from the last call are put in
// front of the new ones, and the loop takes off one complete request at a time until only an
// incomplete rest remains.
void FakeChatServer::readFrom(QTcpSocket* socket) {
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) break;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        FakeRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon < 0) continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
        }
        // The 4 is the blank line that ends the head. With the head ending at 100 and a length of
        // 20, the buffer needs 124 bytes; until then it is left untouched and the head is parsed
        // again on the next read.
        if (buffer.size() < headEnd + 4 + length) break;
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);
        request.connection = socket->property("connection").toInt();
        // Recorded before the handler runs, so a handler that looks at `requests()` finds the
        // current one already there.
        m_requests.push_back(request);
        const FakeReply reply = handler ? handler(request) : FakeReply::json(404, "{}");
        answer(socket, reply);
    }
    socket->setProperty("buffer", buffer);
}

void FakeChatServer::answer(QTcpSocket* socket, const FakeReply& reply) {
    if (reply.raw) {
        socket->write(*reply.raw);
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    if (reply.chunked) {
        head += "Transfer-Encoding: chunked\r\n\r\n";
        socket->write(head);
        sendChunks(socket, reply, 0);
        return;
    }
    const QByteArray body = reply.chunks.join();
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    socket->write(head + body);
    // disconnectFromHost() first sends what is still waiting to be written, so the reply isn't cut
    // short.
    if (reply.closeAfter) socket->disconnectFromHost();
}

// Sends the piece at `index` and then calls itself for the next, directly or through a timer. The
// client may leave during a delay, which deletes the socket; the QPointer then turns null and the
// sequence stops. The reply is taken by value because it must outlive the handler's call.
void FakeChatServer::sendChunks(QPointer<QTcpSocket> socket, FakeReply reply, int index) {
    if (!socket) return;
    if (index < reply.chunks.size()) {
        const QByteArray& chunk = reply.chunks[index];
        // Chunk sizes are written in hexadecimal, so 26 bytes are announced as "1a". An empty
        // piece would be announced as 0, which ends the body.
        socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
        socket->flush();
        if (reply.chunkDelayMs > 0)
            QTimer::singleShot(reply.chunkDelayMs, this,
                               [this, socket, reply, index] { sendChunks(socket, reply, index + 1); });
        else
            sendChunks(socket, reply, index + 1);
        return;
    }
    // Checked first, so it wins over `dropAfterChunks` when both are set. The connection stays
    // open without the final chunk, and the client goes on waiting.
    if (reply.neverEnd) return;
    if (reply.dropAfterChunks) {
        // Mid-body, after the data went out: the connection is reset, as when a proxy or the
        // server gives up on a stream.
        socket->flush();
        // abort() throws away unsent data, so the short delay gives the last chunk time to leave
        // before the connection breaks.
        QTimer::singleShot(20, this, [socket] {
            if (socket) socket->abort();
        });
        return;
    }
    socket->write("0\r\n\r\n");
    socket->flush();
}

} // namespace orvek::test
