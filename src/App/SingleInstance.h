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

    // In $XDG_RUNTIME_DIR (private to the user), else the temporary folder under the user's name.
    static QString defaultSocketPath();

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands `message` to the instance already running and answers handedOver; when none answers,
    // takes over a stale socket and becomes the primary instance. Blocks for at most about
    // `waitMilliseconds` (called before the window exists).
    std::expected<Role, QString> claim(const InstanceMessage& message, int waitMilliseconds = 2000);

Q_SIGNALS:
    void messageReceived(const orvek::InstanceMessage& message);

private:
    void accept();

    QString m_path;
    QLocalServer* m_server = nullptr;
};

} // namespace orvek
