#include "App/SingleInstance.h"

#include "Persistence/AppIdentity.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {
constexpr char acknowledgement = '\x01';
}

QString SingleInstance::defaultSocketPath() {
    const QString name = QString::fromLatin1(AppIdentity::bundleIdentifier) + u".socket"_s;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath() + u"/orvek-"_s + qEnvironmentVariable("USER");
    QDir().mkpath(folder);
    return folder + u'/' + name;
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent)
    , m_path(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    if (m_server) m_server->close();
}

std::expected<SingleInstance::Role, QString> SingleInstance::claim(const InstanceMessage& message,
                                                                   int waitMilliseconds) {
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (socket.waitForConnected(waitMilliseconds)) {
        socket.write(InstanceMessages::encode(message));
        socket.waitForBytesWritten(waitMilliseconds);
        if (socket.waitForReadyRead(waitMilliseconds) && socket.read(1) == QByteArray(1, acknowledgement))
            return Role::handedOver;
        return std::unexpected(u"Orvek Riva Dovero is already running but did not answer."_s);
    }
    // Nobody answered: a socket file left by an instance that ended abruptly goes now.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path))
        return std::unexpected(u"Couldn't listen for other starts of Orvek Riva Dovero: "_s +
                               m_server->errorString());
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return Role::primary;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            InstanceMessages::Decoded decoded = InstanceMessages::take(*buffer);
            if (decoded.failed) {
                socket->abort();
                return;
            }
            if (!decoded.message) return;
            socket->write(QByteArray(1, acknowledgement));
            socket->flush();
            socket->disconnectFromServer();
            Q_EMIT messageReceived(*decoded.message);
        });
    }
}

} // namespace orvek
