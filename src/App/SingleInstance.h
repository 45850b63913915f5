#pragma once
// One running application per user: the first start listens on a local socket only its user may
// open; a later start hands its arguments over that socket and ends.

#include "App/InstanceMessage.h"

#include <QObject>
#include <QString>

#include <expected>

class QLocalServer;

namespace orvek {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role { primary, handedOver };

    // In $XDG_RUNTIME_DIR, else in <temp>/orvek-<uid>; either only when it is a private folder of this
    // user. Empty when neither is: that start listens on no socket and hands nothing over.
    static QString defaultSocketPath();
    // The socket's path for the given runtime and temporary folders (runtime may be empty), or why
    // neither is safe to listen in.
    static std::expected<QString, QString> socketPathIn(const QString& runtimeFolder,
                                                        const QString& tempFolder);
    // `path` as a folder only this user can enter: made with mode 0700 when absent; when present it must
    // be a real folder (not a link) owned by this user with mode 0700. Otherwise the reason it isn't.
    static std::expected<QString, QString> privateFolder(const QString& path, bool create);

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Who holds the support folder's lock (SupportFolderLock): this start, or another process that
    // still runs, however busy or stopped it is.
    enum class Folder { ours, heldByAnother };

    // How long a start waits for the running instance to take its message. An instance that is
    // alive but busy (restoring a long session, a loaded machine) answers late, and a start that gave
    // up on it would tell the user it does not answer: the wait is long enough for that, and short
    // enough that a hung instance is still reported.
    static constexpr int answerWaitMilliseconds = 10000;

    // Hands `message` to the instance already running and answers handedOver. When none answers
    // and the support folder is ours, takes over a stale socket and becomes the primary instance.
    // When another process holds the folder, only that process may run on it: this start asks it
    // until `waitMilliseconds` are over (it may still be starting up) and, given no answer, fails
    // with the text to tell the user, leaving its socket alone. Blocks for at most about
    // `waitMilliseconds` (called before the window exists). Without a path: primary, listening on
    // nothing, unless the folder is another's.
    std::expected<Role, QString> claim(const InstanceMessage& message,
                                       int waitMilliseconds = answerWaitMilliseconds,
                                       Folder folder = Folder::ours);

Q_SIGNALS:
    void messageReceived(const orvek::InstanceMessage& message);

private:
    void accept();

    QString m_path;
    QLocalServer* m_server = nullptr;
};

} // namespace orvek
