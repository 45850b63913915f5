#pragma once
// A scriptable HTTP/1.1 server on loopback, plain or TLS, for the assistant's transport, client and
// window tests: it reads requests (keep-alive: several per connection), records them and answers
// what the handler says: a whole body, chunked pieces (each after an optional delay), a connection
// dropped in the middle of the body, a body that never ends, raw bytes that aren't HTTP, or a
// chat answer streamed the way an OpenAI-compatible endpoint does.

#include "support/TestCertificates.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <optional>
#include <vector>

class QTcpSocket;

namespace orvek::test {

struct FakeRequest {
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int connection = 0; // which accepted connection carried it, from 1

    std::optional<QByteArray> header(const QByteArray& name) const;
    // The body read as a JSON object (empty when it is none).
    QJsonObject json() const;
};

struct FakeReply {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QList<QByteArray> chunks; // sent chunked when `chunked`, else joined with a Content-Length
    bool chunked = false;
    int chunkDelayMs = 0;          // between chunks
    bool dropAfterChunks = false;  // close the connection instead of ending the body
    bool neverEnd = false;         // send the chunks, then nothing more
    std::optional<QByteArray> raw; // sent as it is, then the connection closes
    bool closeAfter = false;       // close the connection once the reply is out

    static FakeReply json(int status, const QByteArray& body);
    static FakeReply events(const QList<QByteArray>& chunks);
    static FakeReply redirect(int status, const QByteArray& location);
    // A chat completion streamed as one delta holding `text`, then the end marker; the connection
    // closes after it.
    static FakeReply chatAnswer(const QString& text);
};

class FakeChatServer final : public QObject {
public:
    // tls: a server certificate for 127.0.0.1 and localhost signed by `ca` (made when absent).
    explicit FakeChatServer(bool tls = false);
    ~FakeChatServer() override;

    quint16 port() const;
    // "http://127.0.0.1:<port>/v1" (https with tls).
    QString baseURL() const;
    const TestCertificate& ca() const { return m_ca; }

    std::function<FakeReply(const FakeRequest&)> handler;
    const std::vector<FakeRequest>& requests() const { return m_requests; }
    int connections() const { return m_connections; }
    int disconnects() const { return m_disconnects; }

private:
    void accept();
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const FakeReply& reply);
    void sendChunks(QPointer<QTcpSocket> socket, FakeReply reply, int index);

    QTcpServer* m_server = nullptr;
    bool m_tls = false;
    TestCertificate m_ca;
    TestCertificate m_certificate;
    std::vector<FakeRequest> m_requests;
    int m_connections = 0;
    int m_disconnects = 0;
};

} // namespace orvek::test
