#pragma once
// The model behind the Restore Database sheet: a backup file on the server or on this computer
// (copied into the server's local container first), its backup sets and database files with
// proposed locations, the target database checked against the server's, and the restore itself.
// Main thread only.

#include "AppLogic/DatabaseMaintenance/MaintenanceSession.h"
#include "SQLKit/Maintenance/BackupFile.h"
#include "SQLKit/Maintenance/BackupSet.h"
#include "SQLKit/Maintenance/FileMove.h"
#include "SQLKit/Maintenance/RestoreOptions.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <expected>
#include <memory>
#include <optional>
#include <vector>

namespace orvek {

class RestoreDatabaseModel : public QObject {
    Q_OBJECT
public:
    enum class Source { mac, server }; // mac: a file on this computer, copied into the container

    RestoreDatabaseModel(QString host, int port, BackupCatalog::Opener open,
                         std::shared_ptr<DockerControlling> docker, QObject* parent = nullptr);

    MaintenanceSession& session() const { return *m_session; }

    Source source() const { return m_source; }
    void setSource(Source value);
    const std::optional<QString>& macFile() const { return m_macFile; } // a local file path
    void setMacFile(std::optional<QString> value);
    const QString& serverPath() const { return m_serverPath; }
    void setServerPath(QString value);
    const QSet<QString>& existingDatabases() const { return m_existingDatabases; }
    const std::vector<BackupSet>& sets() const { return m_sets; }
    std::optional<int> selectedSet() const { return m_selectedSet; }
    const std::vector<BackupFile>& files() const { return m_files; }
    const std::optional<QString>& readPath() const { return m_readPath; }
    const QString& targetName() const { return m_targetName; }
    void setTargetName(QString value);
    bool recovery() const { return m_recovery; }
    void setRecovery(bool value);
    bool replace() const { return m_replace; }
    void setReplace(bool value);
    bool closeConnections() const { return m_closeConnections; }
    void setCloseConnections(bool value);
    bool stats() const { return m_stats; }
    void setStats(bool value);

    bool canUseMacFile() const { return m_session->container().has_value(); }
    QString macFileExplanation() const;
    std::vector<FileMove> moves() const;
    bool targetExists() const;
    RestoreOptions options() const;
    QString script() const;
    bool canScript() const;
    bool canRestore() const;

    QCoro::Task<> load();
    QCoro::Task<> copyMacFileIntoContainer();
    QCoro::Task<> readBackup();
    QCoro::Task<> selectSet(int position);
    // An empty path brings back the proposed location of that file.
    void setPath(const QString& path, const QString& logicalName);
    // True when every statement of the restore ran.
    QCoro::Task<bool> restore();
    // Folders first, then files, each by lower-cased name; or the text the browser shows.
    QCoro::Task<std::expected<std::vector<ServerFolderEntry>, ToolError>> browse(QString folder);
    QCoro::Task<> close();

Q_SIGNALS:
    void sourceChanged();
    void macFileChanged();
    void serverPathChanged();
    void existingDatabasesChanged();
    void setsChanged();
    void selectedSetChanged();
    void filesChanged();
    void readPathChanged();
    void targetNameChanged();
    void pathOverridesChanged();
    void recoveryChanged();
    void replaceChanged();
    void closeConnectionsChanged();
    void statsChanged();

private:
    QCoro::Task<> loadDatabases();
    QCoro::Task<std::expected<void, MaintenanceError>> loadFiles(QString path);
    bool refuses() const { return m_session->busy().has_value() || m_session->isClosed(); }
    void setExistingDatabases(QSet<QString> value);
    void setSets(std::vector<BackupSet> value);
    void setSelectedSet(std::optional<int> value);
    void setFiles(std::vector<BackupFile> value);
    void setReadPath(std::optional<QString> value);

    std::unique_ptr<MaintenanceSession> m_session;
    Source m_source = Source::server;
    std::optional<QString> m_macFile;
    QString m_serverPath;
    QSet<QString> m_existingDatabases;
    std::vector<BackupSet> m_sets;
    std::optional<int> m_selectedSet;
    std::vector<BackupFile> m_files;
    std::optional<QString> m_readPath;
    QString m_targetName;
    QHash<QString, QString> m_pathOverrides;
    bool m_recovery = true;
    bool m_replace = false;
    bool m_closeConnections = false;
    bool m_stats = true;
};

} // namespace orvek
