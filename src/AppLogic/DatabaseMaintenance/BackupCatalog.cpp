/*
 * Pairs the server queries of backup and restore with the readers of their rows, and supplies the
 * connection and the statement loop. The column aliases in the defaults query are the names its
 * reader looks up, so the two change together. The readers report no errors: a missing or blank
 * value becomes nothing or a fixed fallback. Openers and runs are coroutines, and their failures
 * come back as results.
 */
#include "AppLogic/DatabaseMaintenance/BackupCatalog.h"

#include "AppLogic/Environment/SavedPassword.h"
#include "TextKit/SQLQuote.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::BackupCatalog {

namespace {

QString literal(QStringView text) {
    return SQLQuote::unicodeLiteral(text);
}

// Blank counts as missing: "  Full " becomes "Full", while "   " gives nothing, so the callers'
// value_or fallbacks cover both null and blank.
std::optional<QString> text(const SQLValue& value) {
    std::optional<QString> s = value.stringValue();
    if (!s) return std::nullopt;
    QString t = s->trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

std::optional<int> integer(const SQLValue& value) {
    const auto n = value.intValue();
    if (!n) return std::nullopt;
    return int(*n);
}

} // namespace

QString defaultsQuery() {
    return u"SELECT CAST(SERVERPROPERTY('InstanceDefaultDataPath') AS nvarchar(4000)) AS data_path,\n"
           u"       CAST(SERVERPROPERTY('InstanceDefaultLogPath') AS nvarchar(4000)) AS log_path,\n"
           u"       CAST(SERVERPROPERTY('InstanceDefaultBackupPath') AS nvarchar(4000)) AS backup_path,\n"
           u"       CAST(SERVERPROPERTY('Edition') AS nvarchar(128)) AS edition,\n"
           u"       CAST(SERVERPROPERTY('EngineEdition') AS int) AS engine;"_s;
}

QString databasesQuery() {
    return u"SELECT name FROM sys.databases;"_s;
}

QString recoveryModelQuery(QStringView database) {
    return u"SELECT recovery_model_desc FROM sys.databases WHERE name = "_s + literal(database) + u';';
}

// The first 1 limits the listing to the folder's direct children; the second asks for files too,
// which adds the "file" column that entries() needs to tell files from folders.
QString dirtree(QStringView path) {
    return u"EXEC master.sys.xp_dirtree "_s + literal(path) + u", 1, 1;"_s;
}

ServerDefaults defaults(const SQLRow& row) {
    ServerDefaults d;
    d.dataPath = text(row.value(u"data_path"));
    d.logPath = text(row.value(u"log_path"));
    d.backupPath = text(row.value(u"backup_path"));
    d.edition = text(row.value(u"edition")).value_or(QString());
    d.engineEdition = integer(row.value(u"engine")).value_or(0);
    return d;
}

std::vector<BackupSet> sets(const std::vector<SQLRow>& rows) {
    std::vector<BackupSet> out;
    out.reserve(rows.size());
    for (const SQLRow& row : rows) {
        BackupSet s;
        // A row without a position is taken as the first set, since backup sets on a medium are
        // numbered from 1.
        s.position = integer(row.value(u"Position")).value_or(1);
        s.name = text(row.value(u"BackupName"));
        s.type = integer(row.value(u"BackupType")).value_or(0);
        s.databaseName = text(row.value(u"DatabaseName")).value_or(QString());
        s.finishDate = text(row.value(u"BackupFinishDate"));
        // Read directly instead of through integer(), whose int can't hold the size of a 3 GB
        // backup: 3,221,225,472 is above 2,147,483,647.
        s.size = row.value(u"BackupSize").intValue();
        s.serverName = text(row.value(u"ServerName"));
        s.recoveryModel = text(row.value(u"RecoveryModel"));
        s.versionMajor = integer(row.value(u"SoftwareVersionMajor"));
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<BackupFile> files(const std::vector<SQLRow>& rows) {
    std::vector<BackupFile> out;
    out.reserve(rows.size());
    for (const SQLRow& row : rows) {
        BackupFile f;
        f.logicalName = text(row.value(u"LogicalName")).value_or(QString());
        f.physicalName = text(row.value(u"PhysicalName")).value_or(QString());
        f.type = BackupFile::FileType::fromCode(text(row.value(u"Type")).value_or(QString()));
        f.fileGroup = text(row.value(u"FileGroupName"));
        f.fileID = integer(row.value(u"FileId"));
        f.size = row.value(u"Size").intValue();
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<ServerFolderEntry> entries(const std::vector<SQLRow>& rows) {
    std::vector<ServerFolderEntry> out;
    for (const SQLRow& row : rows) {
        const std::optional<QString> name = row.value(u"subdirectory").stringValue();
        if (!name) continue;
        const QString trimmedName = name->trimmed();
        if (trimmedName.isEmpty()) continue;
        const auto file = row.value(u"file").intValue();
        // A missing flag counts as a folder. Rows ("Old ", 0), ("a.bak", 1) and (" ", 0) give the
        // folder "Old" and the file "a.bak"; the blank name was skipped above.
        out.push_back({trimmedName, file && *file != 0});
    }
    return out;
}

Opener opener(const SavedConnection& saved, const AppEnvironment& env) {
    // The configuration is built with an empty password; SavedPassword::connect gets the id to
    // find the real one when the opener is called.
    ConnectionConfig base = saved.config(QString(), env.installID, false);
    base.database = u"master"_s;
    base.queryTimeout = std::nullopt;
    const QUuid id = saved.id;
    // Everything is captured by value, so the opener doesn't depend on the caller's saved
    // connection or environment. The captures live in the function object and not in the
    // coroutine's frame, so that object has to outlive the task it returns.
    return [id, base, env]() -> QCoro::Task<ConnectResult> {
        auto connecting = SavedPassword::connect(env, id, base);
        ConnectResult connection = co_await std::move(connecting);
        if (connection && !connection->pointer)
            co_return std::unexpected(SQLError::driver(u"This connection can't run scripts."_s));
        co_return connection;
    };
}

// The list, connection and callback are taken by value so that the coroutine owns them across its
// waits. An empty list succeeds without contacting the server.
QCoro::Task<VoidResult> run(QStringList statements, std::shared_ptr<StreamingSQLConnection> connection,
                            MessageFunction message) {
    for (const QString& statement : statements) {
        auto streaming = connection->stream(statement, 100, [message](StreamEvent&& event) {
            // Only messages are passed on; rows and other stream events are dropped, so a
            // statement's result set never reaches the caller.
            if (const auto* m = std::get_if<StreamEvents::Message>(&event)) message(m->severity, m->text);
        });
        StreamResult result = co_await std::move(streaming);
        if (!result) {
            if (const auto* error = std::get_if<SQLError>(&result.error())) co_return std::unexpected(*error);
            // A stream can also end with something other than an SQLError; that is reported as a
            // cancellation, so callers handle a single error type.
            co_return std::unexpected(SQLError::cancelled());
        }
    }
    co_return VoidResult{};
}

} // namespace orvek::BackupCatalog
