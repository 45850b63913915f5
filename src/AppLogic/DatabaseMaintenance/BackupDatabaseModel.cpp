/*
 * Holds the choices of one backup and turns them into options, which both the script preview and
 * the real run are made from. Loading comes first: it fetches the server defaults and the recovery
 * model, then corrects the kind and proposes a path from them. The session owns the connection,
 * the busy state and the error, and a busy or closed session blocks a backup or a copy. The
 * coroutines hold a QPointer where they use the model after a wait, because it may be destroyed
 * meanwhile.
 */
#include "AppLogic/DatabaseMaintenance/BackupDatabaseModel.h"

#include "AppLogic/DockerSupport/DockerSupport.h"
#include "SQLClient/SQLValue.h"

#include <QPointer>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

BackupDatabaseModel::BackupDatabaseModel(QString database, QString host, int port, BackupCatalog::Opener open,
                                         std::shared_ptr<DockerControlling> docker,
                                         std::shared_ptr<TimeSource> time, QObject* parent)
    : QObject(parent)
    , m_session(
          std::make_unique<MaintenanceSession>(std::move(host), port, std::move(open), std::move(docker)))
    , m_database(std::move(database))
    , m_time(std::move(time)) {}

void BackupDatabaseModel::setKind(BackupKind value) {
    if (m_kind != value) {
        m_kind = value;
        Q_EMIT kindChanged();
    }
    // Equality with the last proposal is what marks the path as unedited. After the user types
    // another path, a change of kind leaves it alone; typing the proposal again makes it follow
    // the kind once more. Both start empty, so a call before load() also proposes a path.
    if (m_path == m_autoPath) setPath(defaultPath());
}

void BackupDatabaseModel::setPath(QString value) {
    if (value == m_path) return;
    m_path = std::move(value);
    Q_EMIT pathChanged();
}

void BackupDatabaseModel::setCopyOnly(bool value) {
    if (value == m_copyOnly) return;
    m_copyOnly = value;
    Q_EMIT copyOnlyChanged();
}

void BackupDatabaseModel::setCompression(bool value) {
    if (value == m_compression) return;
    m_compression = value;
    Q_EMIT compressionChanged();
}

void BackupDatabaseModel::setChecksum(bool value) {
    if (value == m_checksum) return;
    m_checksum = value;
    Q_EMIT checksumChanged();
}

void BackupDatabaseModel::setVerify(bool value) {
    if (value == m_verify) return;
    m_verify = value;
    Q_EMIT verifyChanged();
}

void BackupDatabaseModel::setRecoveryModel(std::optional<QString> value) {
    if (value == m_recoveryModel) return;
    m_recoveryModel = std::move(value);
    Q_EMIT recoveryModelChanged();
}

void BackupDatabaseModel::setLastBackup(std::optional<QString> value) {
    if (value == m_lastBackup) return;
    m_lastBackup = std::move(value);
    Q_EMIT lastBackupChanged();
}

QString BackupDatabaseModel::defaultPath() {
    QString folder;
    // The server's own backup folder wins; the container's folder is used only when the server
    // reports none. With neither, the folder stays empty.
    if (const auto& defaults = m_session->defaults(); defaults && defaults->backupPath)
        folder = *defaults->backupPath;
    else if (m_session->container())
        folder = QString::fromUtf16(DockerSupport::backupFolder);
    const QString name =
        BackupScript::defaultFileName(m_database, m_kind, m_time->now(), QTimeZone::systemTimeZone());
    // Recorded before the caller hands the result to setPath(), so by the time pathChanged is
    // emitted the path already counts as proposed.
    m_autoPath = BackupScript::join(folder, name);
    return m_autoPath;
}

bool BackupDatabaseModel::supportsCompression() const {
    const auto& defaults = m_session->defaults();
    return defaults && defaults->supportsCompression();
}

BackupOptions BackupDatabaseModel::options() const {
    // Only the copy in the options is trimmed; m_path stays as typed. A path of spaces alone thus
    // becomes empty here and makes canBackUp() false.
    BackupOptions o =
        BackupOptions::make(m_database, m_kind, SQLValueText::trimSpacesAndTabs(m_path).toString());
    o.copyOnly = m_copyOnly;
    // The user's choice stays in m_compression and is only masked here, so it has no effect until
    // the defaults are loaded and show support.
    o.compression = m_compression && supportsCompression();
    o.checksum = m_checksum;
    o.verify = m_verify;
    o.stats = 10;
    return o;
}

QString BackupDatabaseModel::script() const {
    return BackupScript::statements(options()).join(u'\n');
}

bool BackupDatabaseModel::canBackUp() const {
    const std::vector<BackupKind> allowed = allowedKinds();
    return !options().path.isEmpty() && std::find(allowed.begin(), allowed.end(), m_kind) != allowed.end() &&
           !refuses();
}

QCoro::Task<> BackupDatabaseModel::load() {
    QPointer<BackupDatabaseModel> self(this);
    auto common = m_session->loadCommon();
    // Has to come before the path proposal, which reads the session's defaults and container.
    co_await std::move(common);
    if (!self) co_return;
    auto connecting = self->m_session->connection();
    MaintenanceSession::Result<MaintenanceSession::Opened> connection = co_await std::move(connecting);
    if (!self) co_return;
    // A failed connection or query leaves the recovery model as it was, and the steps below still
    // run, so the sheet gets a path either way.
    if (connection) {
        auto querying = connection->pointer->query(BackupCatalog::recoveryModelQuery(self->m_database));
        RowsResult rows = co_await std::move(querying);
        if (!self) co_return;
        if (rows && !rows->empty())
            self->setRecoveryModel(rows->front().value(u"recovery_model_desc").stringValue());
    }
    const std::vector<BackupKind> allowed = self->allowedKinds();
    // The recovery model just read may rule out the chosen kind, for example a log backup; the
    // kind then falls back to full.
    if (std::find(allowed.begin(), allowed.end(), self->m_kind) == allowed.end())
        self->setKind(BackupKind::full);
    // Proposes again now that the folder may be known, but keeps a path the user typed while the
    // reads were running.
    if (self->m_path.isEmpty() || self->m_path == self->m_autoPath) self->setPath(self->defaultPath());
}

QCoro::Task<bool> BackupDatabaseModel::backUp() {
    if (!canBackUp()) co_return false;
    QPointer<BackupDatabaseModel> self(this);
    // A snapshot taken before the wait: if the path is edited during the backup, lastBackup still
    // names the file that was written.
    const BackupOptions o = options();
    auto running =
        m_session->runWithProgress(BackupScript::statements(o), u"Backing up "_s + m_database + u"…"_s, {});
    const bool ok = co_await std::move(running);
    if (self && ok) self->setLastBackup(o.path);
    // The result is returned even when the model is gone; only the update of lastBackup needs it.
    co_return ok;
}

QCoro::Task<> BackupDatabaseModel::copyToMac(QString destination) {
    const auto container = m_session->container();
    if (refuses() || !container) co_return;
    QPointer<BackupDatabaseModel> self(this);
    const QString file = m_lastBackup.value_or(options().path);
    // Set before the wait, so that refuses() turns away a second copy or a backup until this one
    // ends. It is cleared below after success and failure alike.
    m_session->setBusy(u"Copying to this computer…"_s);
    m_session->setError(std::nullopt);
    // This copy of the pointer, like the container copied above, stays valid if the model and its
    // session are destroyed during the copy.
    const std::shared_ptr<DockerControlling> docker = m_session->docker();
    auto copying = docker->copyOut(file, container->name, destination);
    DockerControlling::Result<void> copied = co_await std::move(copying);
    if (!self) co_return;
    if (!copied)
        self->m_session->setError(u"Couldn't copy the backup out of "_s + container->name + u": "_s +
                                  copied.error().message);
    self->m_session->setBusy(std::nullopt);
}

QCoro::Task<> BackupDatabaseModel::close() {
    // No member is used after the wait, so no QPointer is needed here.
    auto closing = m_session->close();
    co_await std::move(closing);
}

} // namespace orvek
