#pragma once
// The connection and shared state of one Back Up or Restore Database sheet. The connection is the
// sheet's own: opened on first use (callers asking at once share one open), kept while the sheet is
// shown, and closed with it. Long steps run through `runWithProgress`, which turns the server's
// "NN percent processed." messages into `percent` and every other message into `log` lines.
// Main thread only.

#include "AppLogic/DatabaseMaintenance/BackupCatalog.h"
#include "AppLogic/DatabaseMaintenance/MaintenanceError.h"
#include "AppLogic/DatabaseMaintenance/ServerDefaults.h"
#include "AppLogic/DockerSupport/DockerContainer.h"
#include "AppLogic/DockerSupport/DockerControlling.h"

#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <expected>
#include <memory>
#include <optional>

namespace orvek {

class MaintenanceSession : public QObject {
    Q_OBJECT
public:
    using Connection = std::shared_ptr<StreamingSQLConnection>;
    // SharedConnection: a bare shared_ptr inside std::expected doesn't compile in an awaited task.
    using Opened = SharedConnection<StreamingSQLConnection>;
    template <typename T>
    using Result = std::expected<T, MaintenanceError>;

    MaintenanceSession(QString host, int port, BackupCatalog::Opener open,
                       std::shared_ptr<DockerControlling> docker, QObject* parent = nullptr);
    ~MaintenanceSession() override;

    const QString& host() const { return m_host; }
    int port() const { return m_port; }
    const std::shared_ptr<DockerControlling>& docker() const { return m_docker; }

    bool isClosed() const { return m_closed; }
    const std::optional<ServerDefaults>& defaults() const { return m_defaults; }
    const std::optional<DockerContainer>& container() const { return m_container; }
    const std::optional<QString>& busy() const { return m_busy; }
    std::optional<int> percent() const { return m_percent; }
    const QStringList& log() const { return m_log; }
    const std::optional<QString>& error() const { return m_error; }

    // The models set these around their own steps.
    void setBusy(std::optional<QString> label);
    void setError(std::optional<QString> text);

    // The session's connection, opened on demand; fails with "The dialog was closed." once closed.
    QCoro::Task<Result<Opened>> connection();
    // The text to show for a failure; a lost connection is forgotten (and closed in the background)
    // so the next step opens a new one.
    QString failure(const MaintenanceError& error);
    // Reads `defaults` and the local `container`; failures land in `error`.
    QCoro::Task<> loadCommon();
    // Runs one step; the cleanup statements run after it, whether it failed or not, and their failure
    // adds a line to `error` without changing the result. True when every statement of the step ran.
    QCoro::Task<bool> runWithProgress(QStringList statements, QString label, QStringList cleanup);
    // Ends the session; harmless twice. An open in flight finishes and its connection is closed.
    QCoro::Task<> close();

    static QString closedText();

Q_SIGNALS:
    void isClosedChanged();
    void defaultsChanged();
    void containerChanged();
    void busyChanged();
    void percentChanged();
    void logChanged();
    void errorChanged();
    void openEnded(); // an open in flight finished, well or not

private:
    struct Opening;
    struct MessageSink;

    QCoro::Task<> runOpen(std::shared_ptr<Opening> opening);
    void apply(MessageSink& sink);
    void setDefaults(std::optional<ServerDefaults> value);
    void setContainer(std::optional<DockerContainer> value);
    void setPercent(std::optional<int> value);
    void setLog(QStringList value);

    const QString m_host;
    const int m_port;
    const BackupCatalog::Opener m_open;
    const std::shared_ptr<DockerControlling> m_docker;
    Connection m_connection;
    std::shared_ptr<Opening> m_opening;
    bool m_closed = false;
    std::optional<ServerDefaults> m_defaults;
    std::optional<DockerContainer> m_container;
    std::optional<QString> m_busy;
    std::optional<int> m_percent;
    QStringList m_log;
    std::optional<QString> m_error;
};

} // namespace orvek
