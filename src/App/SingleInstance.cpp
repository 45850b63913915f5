#include "App/SingleInstance.h"

#include "Persistence/AppIdentity.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {
constexpr char acknowledgement = '\x01';
}

QString SingleInstance::defaultSocketPath() {
    auto path = socketPathIn(qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath());
    if (path) return *path;
    std::fprintf(stderr, "Not listening for other starts of Orvek Riva Dovero: %s\n",
                 qPrintable(path.error()));
    return QString();
}

std::expected<QString, QString> SingleInstance::socketPathIn(const QString& runtimeFolder,
                                                             const QString& tempFolder) {
    const QString name = QString::fromLatin1(AppIdentity::bundleIdentifier) + u".socket"_s;
    // The runtime folder is the user's own by definition, but a wrong environment must not hand the
    // socket to a folder others can enter.
    if (!runtimeFolder.isEmpty())
        if (const auto folder = privateFolder(runtimeFolder, false)) return *folder + u'/' + name;
    // The temporary folder is shared: a folder named after the user id, trusted only once checked.
    const auto folder = privateFolder(tempFolder + u"/orvek-"_s + QString::number(::getuid()), true);
    if (!folder) return std::unexpected(folder.error());
    return *folder + u'/' + name;
}

std::expected<QString, QString> SingleInstance::privateFolder(const QString& path, bool create) {
    const QByteArray native = QFile::encodeName(path);
    if (create && ::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(path + u": "_s + QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info {};
    // lstat: a link planted in the folder's place is refused, never followed.
    if (::lstat(native.constData(), &info) != 0)
        return std::unexpected(path + u": "_s + QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(info.st_mode)) return std::unexpected(path + u" is not a folder."_s);
    if (info.st_uid != ::getuid()) return std::unexpected(path + u" belongs to another user."_s);
    if ((info.st_mode & 07777) != 0700)
        return std::unexpected(path + u" can be entered by other users (its mode is not 0700)."_s);
    return path;
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent)
    , m_path(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    if (m_server) m_server->close();
}

std::expected<SingleInstance::Role, QString> SingleInstance::claim(const InstanceMessage& message,
                                                                   int waitMilliseconds, Folder folder) {
    const QString notAnswering = u"Orvek Riva Dovero is already running but does not answer."_s;
    if (m_path.isEmpty()) {
        if (folder == Folder::heldByAnother)
            return std::unexpected(u"Orvek Riva Dovero is already running, and this start cannot reach it "
                                   "to hand over what it was asked to open."_s);
        return Role::primary;
    }
    // An algorithm deadline, before any window or time source exists: how long this start waits
    // for the running one to answer.
    const QDeadlineTimer deadline(std::max(waitMilliseconds, 0));
    const auto remaining = [&deadline] { return int(std::max<qint64>(deadline.remainingTime(), 0)); };
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(m_path);
        if (socket.waitForConnected(remaining())) {
            socket.write(InstanceMessages::encode(message));
            socket.waitForBytesWritten(remaining());
            if (socket.waitForReadyRead(remaining()) && socket.read(1) == QByteArray(1, acknowledgement))
                return Role::handedOver;
            return std::unexpected(notAnswering);
        }
        if (folder == Folder::ours) break;
        // The folder's holder is alive: it may not be listening yet, or be too busy to accept. Its
        // socket is never taken from it.
        if (deadline.hasExpired()) return std::unexpected(notAnswering);
        QThread::msleep(static_cast<unsigned long>(std::min(remaining(), 50)));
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
