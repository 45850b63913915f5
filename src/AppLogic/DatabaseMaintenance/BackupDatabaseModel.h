#pragma once
// The model behind the Back Up Database sheet for one database: the kinds its recovery model
// allows, a proposed destination on the server that follows the kind until the user edits it, the
// backup options, the backup with progress, and the copy of the finished file out of the server's
// local container. Main thread only.

#include "AppLogic/DatabaseMaintenance/MaintenanceSession.h"
#include "SQLKit/Maintenance/BackupScript.h"
#include "TextKit/TimeSource.h"

#include <QDateTime>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvek {

class BackupDatabaseModel : public QObject {
    Q_OBJECT
public:
    BackupDatabaseModel(QString database, QString host, int port, BackupCatalog::Opener open,
                        std::shared_ptr<DockerControlling> docker, std::shared_ptr<TimeSource> time,
                        QObject* parent = nullptr);

    MaintenanceSession& session() const { return *m_session; }
    const QString& database() const { return m_database; }
    const std::optional<QString>& recoveryModel() const { return m_recoveryModel; }
    BackupKind kind() const { return m_kind; }
    // Every assignment, an equal one too, proposes a fresh default path while the path is the
    // proposed one.
    void setKind(BackupKind value);
    const QString& path() const { return m_path; }
    void setPath(QString value);
    bool copyOnly() const { return m_copyOnly; }
    void setCopyOnly(bool value);
    bool compression() const { return m_compression; }
    void setCompression(bool value);
    bool checksum() const { return m_checksum; }
    void setChecksum(bool value);
    bool verify() const { return m_verify; }
    void setVerify(bool value);
    const std::optional<QString>& lastBackup() const { return m_lastBackup; }

    std::vector<BackupKind> allowedKinds() const { return BackupKinds::allowed(m_recoveryModel); }
    bool supportsCompression() const;
    BackupOptions options() const;
    QString script() const;
    bool canBackUp() const;

    QCoro::Task<> load();
    // True when every statement of the backup ran.
    QCoro::Task<bool> backUp();
    // Copies the last backup (else the file of `options`) out of the container to a local file.
    QCoro::Task<> copyToMac(QString destination);
    QCoro::Task<> close();

Q_SIGNALS:
    void recoveryModelChanged();
    void kindChanged();
    void pathChanged();
    void copyOnlyChanged();
    void compressionChanged();
    void checksumChanged();
    void verifyChanged();
    void lastBackupChanged();

private:
    QString defaultPath();
    void setRecoveryModel(std::optional<QString> value);
    void setLastBackup(std::optional<QString> value);
    bool refuses() const { return m_session->busy().has_value() || m_session->isClosed(); }

    std::unique_ptr<MaintenanceSession> m_session;
    const QString m_database;
    const std::shared_ptr<TimeSource> m_time;
    std::optional<QString> m_recoveryModel;
    BackupKind m_kind = BackupKind::full;
    QString m_path;
    QString m_autoPath;
    bool m_copyOnly = false;
    bool m_compression = false;
    bool m_checksum = false;
    bool m_verify = false;
    std::optional<QString> m_lastBackup;
};

} // namespace orvek
