#include "AppLogic/DatabaseMaintenance/RestoreDatabaseModel.h"

#include "AppLogic/DockerSupport/DockerSupport.h"
#include "SQLClient/SQLValue.h"
#include "SQLKit/Maintenance/BackupScript.h"
#include "SQLKit/Maintenance/RestoreScript.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Spaces and tabs only: line breaks are part of what the user typed.

template <typename T>
bool assign(T& field, T value) {
    if (field == value) return false;
    field = std::move(value);
    return true;
}

} // namespace

RestoreDatabaseModel::RestoreDatabaseModel(QString host, int port, BackupCatalog::Opener open,
                                           std::shared_ptr<DockerControlling> docker, QObject* parent)
    : QObject(parent)
    , m_session(
          std::make_unique<MaintenanceSession>(std::move(host), port, std::move(open), std::move(docker))) {}

void RestoreDatabaseModel::setSource(Source value) {
    if (assign(m_source, value)) Q_EMIT sourceChanged();
}
void RestoreDatabaseModel::setMacFile(std::optional<QString> value) {
    if (assign(m_macFile, std::move(value))) Q_EMIT macFileChanged();
}
void RestoreDatabaseModel::setServerPath(QString value) {
    if (assign(m_serverPath, std::move(value))) Q_EMIT serverPathChanged();
}
void RestoreDatabaseModel::setTargetName(QString value) {
    if (assign(m_targetName, std::move(value))) Q_EMIT targetNameChanged();
}
void RestoreDatabaseModel::setRecovery(bool value) {
    if (assign(m_recovery, value)) Q_EMIT recoveryChanged();
}
void RestoreDatabaseModel::setReplace(bool value) {
    if (assign(m_replace, value)) Q_EMIT replaceChanged();
}
void RestoreDatabaseModel::setCloseConnections(bool value) {
    if (assign(m_closeConnections, value)) Q_EMIT closeConnectionsChanged();
}
void RestoreDatabaseModel::setStats(bool value) {
    if (assign(m_stats, value)) Q_EMIT statsChanged();
}
void RestoreDatabaseModel::setExistingDatabases(QSet<QString> value) {
    if (assign(m_existingDatabases, std::move(value))) Q_EMIT existingDatabasesChanged();
}
void RestoreDatabaseModel::setSets(std::vector<BackupSet> value) {
    if (assign(m_sets, std::move(value))) Q_EMIT setsChanged();
}
void RestoreDatabaseModel::setSelectedSet(std::optional<int> value) {
    if (assign(m_selectedSet, value)) Q_EMIT selectedSetChanged();
}
void RestoreDatabaseModel::setFiles(std::vector<BackupFile> value) {
    if (assign(m_files, std::move(value))) Q_EMIT filesChanged();
}
void RestoreDatabaseModel::setReadPath(std::optional<QString> value) {
    if (assign(m_readPath, std::move(value))) Q_EMIT readPathChanged();
}

QString RestoreDatabaseModel::macFileExplanation() const {
    if (const auto& container = m_session->container())
        return u"The file is copied into the Docker container “"_s + container->name + u"” at "_s +
               QString::fromUtf16(DockerSupport::backupFolder) + u"/ first, then restored from there."_s;
    QString text = u"SQL Server reads backup files from its own disks, so a file on this computer can't be "
                   u"restored directly (Msg 3201 or 3038). Copy the .bak to a folder the server can read and "
                   u"choose Path on the server."_s;
    if (const auto& defaults = m_session->defaults(); defaults && defaults->backupPath)
        text += u" Its default backup folder is "_s + *defaults->backupPath + u'.';
    return text;
}

std::vector<FileMove> RestoreDatabaseModel::moves() const {
    const auto& defaults = m_session->defaults();
    std::vector<FileMove> out = RestoreScript::defaultMoves(
        m_files, SQLValueText::trimSpacesAndTabs(m_targetName).toString(),
        defaults ? defaults->dataPath : std::nullopt, defaults ? defaults->logPath : std::nullopt);
    for (FileMove& move : out)
        if (const auto found = m_pathOverrides.constFind(move.logicalName); found != m_pathOverrides.cend())
            move.physicalPath = *found;
    return out;
}

bool RestoreDatabaseModel::targetExists() const {
    return m_existingDatabases.contains(SQLValueText::trimSpacesAndTabs(m_targetName).toString().toLower());
}

RestoreOptions RestoreDatabaseModel::options() const {
    RestoreOptions o;
    o.source = m_readPath.value_or(m_serverPath);
    o.fileNumber = m_selectedSet.value_or(1);
    o.database = SQLValueText::trimSpacesAndTabs(m_targetName).toString();
    o.moves = moves();
    o.recovery = m_recovery;
    o.replace = m_replace;
    o.stats = m_stats ? std::optional<int>(10) : std::nullopt;
    o.closeConnections = m_closeConnections;
    return o;
}

QString RestoreDatabaseModel::script() const {
    return RestoreScript::statements(options()).join(u'\n');
}

bool RestoreDatabaseModel::canScript() const {
    return !m_sets.empty() && !SQLValueText::trimSpacesAndTabs(m_targetName).toString().isEmpty();
}

bool RestoreDatabaseModel::canRestore() const {
    return canScript() && (!targetExists() || m_replace) && !refuses();
}

void RestoreDatabaseModel::setPath(const QString& path, const QString& logicalName) {
    if (path.isEmpty())
        m_pathOverrides.remove(logicalName);
    else
        m_pathOverrides.insert(logicalName, path);
    Q_EMIT pathOverridesChanged();
}

QCoro::Task<> RestoreDatabaseModel::load() {
    QPointer<RestoreDatabaseModel> self(this);
    auto common = m_session->loadCommon();
    co_await std::move(common);
    if (!self) co_return;
    auto databases = self->loadDatabases();
    co_await std::move(databases);
    if (!self) co_return;
    const auto& defaults = self->m_session->defaults();
    if (self->m_serverPath.isEmpty() && defaults && defaults->backupPath) {
        const QString& folder = *defaults->backupPath;
        self->setServerPath(
            folder.endsWith(u'/') || folder.endsWith(u'\\') ? folder : BackupScript::join(folder, u""));
    }
    if (self->m_session->container() && self->m_source == Source::server) self->setSource(Source::mac);
}

QCoro::Task<> RestoreDatabaseModel::loadDatabases() {
    QPointer<RestoreDatabaseModel> self(this);
    auto connecting = m_session->connection();
    MaintenanceSession::Result<MaintenanceSession::Opened> connection = co_await std::move(connecting);
    if (!self || !connection) co_return;
    auto querying = connection->pointer->query(BackupCatalog::databasesQuery());
    RowsResult rows = co_await std::move(querying);
    if (!self || !rows) co_return;
    QSet<QString> names;
    for (const SQLRow& row : *rows)
        if (const auto name = row.value(u"name").stringValue()) names.insert(name->toLower());
    self->setExistingDatabases(std::move(names));
}

QCoro::Task<> RestoreDatabaseModel::copyMacFileIntoContainer() {
    const auto container = m_session->container();
    if (refuses() || !m_macFile || !container) co_return;
    QPointer<RestoreDatabaseModel> self(this);
    const QString file = *m_macFile;
    m_session->setBusy(u"Copying "_s + QFileInfo(file).fileName() + u" into "_s + container->name + u"…"_s);
    m_session->setError(std::nullopt);
    const std::shared_ptr<DockerControlling> docker = m_session->docker();
    auto copying = docker->copyIn(file, container->name, QString::fromUtf16(DockerSupport::backupFolder));
    DockerControlling::Result<QString> copied = co_await std::move(copying);
    if (!self) co_return;
    if (!copied) {
        self->m_session->setBusy(std::nullopt);
        self->m_session->setError(u"Couldn't copy the file into "_s + container->name + u": "_s +
                                  copied.error().message);
        co_return;
    }
    self->setServerPath(*copied);
    self->m_session->setBusy(std::nullopt);
    auto reading = self->readBackup();
    co_await std::move(reading);
}

QCoro::Task<std::expected<void, MaintenanceError>> RestoreDatabaseModel::loadFiles(QString path) {
    QPointer<RestoreDatabaseModel> self(this);
    auto connecting = m_session->connection();
    MaintenanceSession::Result<MaintenanceSession::Opened> connection = co_await std::move(connecting);
    if (!connection) co_return std::unexpected(connection.error());
    if (!self) co_return std::unexpected(MaintenanceError(ToolError{MaintenanceSession::closedText()}));
    auto querying =
        connection->pointer->query(RestoreScript::fileListOnly(path, self->m_selectedSet.value_or(1)));
    RowsResult rows = co_await std::move(querying);
    if (!rows) co_return std::unexpected(MaintenanceError(rows.error()));
    if (!self) co_return std::unexpected(MaintenanceError(ToolError{MaintenanceSession::closedText()}));
    self->setFiles(BackupCatalog::files(*rows));
    co_return std::expected<void, MaintenanceError>{};
}

QCoro::Task<> RestoreDatabaseModel::readBackup() {
    const QString path = SQLValueText::trimSpacesAndTabs(m_serverPath).toString();
    if (refuses() || path.isEmpty()) co_return;
    QPointer<RestoreDatabaseModel> self(this);
    m_session->setBusy(u"Reading the backup…"_s);
    m_session->setError(std::nullopt);

    std::optional<MaintenanceError> failed;
    auto connecting = m_session->connection();
    MaintenanceSession::Result<MaintenanceSession::Opened> connection = co_await std::move(connecting);
    if (!self) co_return;
    if (!connection) {
        failed = connection.error();
    } else {
        auto querying = connection->pointer->query(RestoreScript::headerOnly(path));
        RowsResult rows = co_await std::move(querying);
        if (!self) co_return;
        if (!rows) {
            failed = MaintenanceError(rows.error());
        } else {
            std::vector<BackupSet> sets = BackupCatalog::sets(*rows);
            std::optional<QString> previous;
            for (const BackupSet& set : self->m_sets)
                if (self->m_selectedSet && set.position == *self->m_selectedSet) {
                    previous = set.databaseName;
                    break;
                }
            self->setSets(sets);
            self->setReadPath(path);
            self->setSelectedSet(sets.empty() ? std::nullopt : std::optional<int>(sets.front().position));
            if (!sets.empty() && (self->m_targetName.isEmpty() || self->m_targetName == previous))
                self->setTargetName(sets.front().databaseName);
            auto filing = self->loadFiles(path);
            std::expected<void, MaintenanceError> filed = co_await std::move(filing);
            if (!self) co_return;
            if (!filed) failed = filed.error();
        }
    }
    if (failed) {
        self->setSets({});
        self->setFiles({});
        self->setSelectedSet(std::nullopt);
        self->m_session->setError(self->m_session->failure(*failed));
    }
    self->m_session->setBusy(std::nullopt);
}

QCoro::Task<> RestoreDatabaseModel::selectSet(int position) {
    if (refuses() || !m_readPath || std::none_of(m_sets.begin(), m_sets.end(), [&](const BackupSet& s) {
            return s.position == position;
        }))
        co_return;
    QPointer<RestoreDatabaseModel> self(this);
    setSelectedSet(position);
    m_session->setBusy(u"Reading the backup…"_s);
    auto filing = loadFiles(*m_readPath);
    std::expected<void, MaintenanceError> filed = co_await std::move(filing);
    if (!self) co_return;
    if (!filed) self->m_session->setError(self->m_session->failure(filed.error()));
    self->m_session->setBusy(std::nullopt);
}

QCoro::Task<bool> RestoreDatabaseModel::restore() {
    if (!canRestore()) co_return false;
    QPointer<RestoreDatabaseModel> self(this);
    const RestoreOptions o = options();
    // The whole script is the step: with closeConnections its one batch already returns the
    // database to multi-user mode. The clean-up repeats only that guarded line, for a batch that
    // failed before it; the RESTORE itself must never be the clean-up, whose failure isn't a
    // failure of the step.
    const QStringList statements = RestoreScript::statements(o);
    const QStringList cleanup =
        o.closeConnections ? QStringList{RestoreScript::multiUser(o.database)} : QStringList{};
    auto running = m_session->runWithProgress(statements, u"Restoring "_s + o.database + u"…"_s, cleanup);
    const bool ok = co_await std::move(running);
    if (!self || self->m_session->isClosed()) co_return ok;
    auto databases = self->loadDatabases();
    co_await std::move(databases);
    co_return ok;
}

QCoro::Task<std::expected<std::vector<ServerFolderEntry>, ToolError>>
RestoreDatabaseModel::browse(QString folder) {
    if (refuses()) co_return std::unexpected(ToolError{u"Wait for the current step to finish."_s});
    QPointer<RestoreDatabaseModel> self(this);
    const QString prefix = u"The server's folder couldn't be listed (xp_dirtree): "_s;
    auto connecting = m_session->connection();
    MaintenanceSession::Result<MaintenanceSession::Opened> connection = co_await std::move(connecting);
    if (!self) co_return std::unexpected(ToolError{MaintenanceSession::closedText()});
    if (!connection)
        co_return std::unexpected(ToolError{prefix + self->m_session->failure(connection.error())});
    auto querying = connection->pointer->query(BackupCatalog::dirtree(folder));
    RowsResult rows = co_await std::move(querying);
    if (!self) co_return std::unexpected(ToolError{MaintenanceSession::closedText()});
    if (!rows) co_return std::unexpected(ToolError{prefix + self->m_session->failure(rows.error())});
    std::vector<ServerFolderEntry> entries = BackupCatalog::entries(*rows);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ServerFolderEntry& a, const ServerFolderEntry& b) {
                         if (a.isFile != b.isFile) return !a.isFile;
                         return a.name.toLower() < b.name.toLower();
                     });
    co_return entries;
}

QCoro::Task<> RestoreDatabaseModel::close() {
    auto closing = m_session->close();
    co_await std::move(closing);
}

} // namespace orvek
