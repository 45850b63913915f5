#pragma once
// An OpenAI-compatible chat server on loopback for the assistant's editor actions: it records the
// JSON body of every request and streams the same short answer to each, one connection per
// request.

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <vector>

namespace orvek::testing {

class LoopbackChatServer : public QObject {
public:
    LoopbackChatServer() {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString baseURL() const { return QStringLiteral("http://127.0.0.1:%1/v1").arg(m_server.serverPort()); }
    // The request bodies, in order.
    const std::vector<QJsonObject>& requests() const { return m_requests; }
    // The answer streamed to every request.
    QString answer = QStringLiteral("Looks fine.");

    // The text of every message of a request, joined by line feeds.
    static QString texts(const QJsonObject& request) {
        QStringList out;
        for (const auto& message : request.value(QStringLiteral("messages")).toArray())
            out << message.toObject().value(QStringLiteral("content")).toString();
        return out.join(u'\n');
    }

private:
    void read(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        qsizetype length = 0;
        for (const QByteArray& line : buffer.left(end).split('\n'))
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        if (buffer.size() < end + 4 + length) return;
        m_requests.push_back(QJsonDocument::fromJson(buffer.mid(end + 4, length)).object());
        m_buffers.remove(socket);
        const QJsonObject delta{{QStringLiteral("content"), answer}};
        const QJsonObject piece{
            {QStringLiteral("choices"), QJsonArray{QJsonObject{{QStringLiteral("delta"), delta}}}}};
        const QByteArray body =
            "data: " + QJsonDocument(piece).toJson(QJsonDocument::Compact) + "\n\ndata: [DONE]\n\n";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n"
                      "Content-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    std::vector<QJsonObject> m_requests;
};

} // namespace orvek::testing
