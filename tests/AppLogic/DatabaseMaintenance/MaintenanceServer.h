#pragma once
// The TDS test server answering as SQL Server does to the backup and restore sheets: server
// properties, sys.databases, RESTORE HEADERONLY and FILELISTONLY, xp_dirtree, BACKUP and RESTORE with
// their "NN percent processed." messages; and a docker controller that replays what a test gives it.

#include "../../SQLClient/ServerFixture.h"

#include "AppLogic/DatabaseMaintenance/MaintenanceSession.h"
#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <deque>

namespace orvek::testing {

using namespace Qt::Literals::StringLiterals;

struct FakeDocker final : DockerControlling {
    std::optional<Result<QString>> listing; // none: ps fails
    Result<QString> copyInResult = std::unexpected(ToolError{u"docker cp failed (exit 1)."_s});
    Result<void> copyOutResult{};
    int psCalls = 0;
    std::vector<QStringList> calls;

    QCoro::Task<Result<QString>> ps() override {
        ++psCalls;
        calls.push_back({u"ps"_s});
        if (!listing) co_return std::unexpected(ToolError{u"docker wasn't found."_s});
        Result<QString> result = *listing; // co_return moves from lvalues
        co_return result;
    }
    QCoro::Task<Result<QString>> copyIn(QString localFile, QString container, QString folder) override {
        calls.push_back({u"copyIn"_s, localFile, container, folder});
        Result<QString> result = copyInResult;
        co_return result;
    }
    QCoro::Task<Result<void>> copyOut(QString path, QString container, QString localFile) override {
        calls.push_back({u"copyOut"_s, path, container, localFile});
        Result<void> result = copyOutResult;
        co_return result;
    }
};

class MaintenanceServerTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        docker = std::make_shared<FakeDocker>();
    }

    // Opens a FreeTDS connection to the test server, counting the opens.
    BackupCatalog::Opener opener(std::optional<QString> password = std::nullopt) {
        ConnectionConfig c = config();
        if (password) c.password = *password;
        return [this, c]() -> QCoro::Task<ConnectResult> {
            ++opens;
            auto connecting = FreeTDSConnection::connectFunction()(c);
            ConnectResult result = co_await std::move(connecting);
            co_return result;
        };
    }

    std::unique_ptr<MaintenanceSession> makeSession(QString host = u"127.0.0.1"_s) {
        return std::make_unique<MaintenanceSession>(host, 1433, opener(), docker);
    }

    static TdsColumn text(const QString& name, int chars = 128) {
        return {name, TdsType::NVarChar, chars * 2};
    }

    void answer(const QString& regex, std::vector<TdsAction> actions, int uses = -1) {
        server->addRule({regex, true, std::move(actions), uses});
    }

    void serveDefaults(QVariant backupPath = u"/var/opt/mssql/backup"_s,
                       QVariant edition = u"Developer Edition (64-bit)"_s, QVariant engine = 3) {
        TdsResultSet set;
        set.columns = {text(u"data_path"_s, 4000),
                       text(u"log_path"_s, 4000),
                       text(u"backup_path"_s, 4000),
                       text(u"edition"_s),
                       {u"engine"_s, TdsType::Int}};
        set.rows = {{u"/var/opt/mssql/data/"_s, u"/var/opt/mssql/data/"_s, backupPath, edition, engine}};
        answer(u"^SELECT CAST\\(SERVERPROPERTY\\('InstanceDefaultDataPath'\\)"_s, {set});
    }

    void serveDatabases(const QStringList& names) {
        TdsResultSet set;
        set.columns = {{u"name"_s, TdsType::NVarChar, 256, 0, 0, false}};
        for (const QString& n : names)
            set.rows.push_back({n});
        answer(u"^SELECT name FROM sys\\.databases;$"_s, {set});
    }

    // RESTORE HEADERONLY's leading columns, in SQL Server's order and types.
    static TdsResultSet header(const std::vector<std::pair<int, QString>>& sets) {
        TdsResultSet set;
        set.columns = {text(u"BackupName"_s),
                       text(u"BackupDescription"_s, 255),
                       {u"BackupType"_s, TdsType::SmallInt},
                       {u"ExpirationDate"_s, TdsType::DateTime},
                       {u"Compressed"_s, TdsType::Bit},
                       {u"Position"_s, TdsType::SmallInt},
                       {u"DeviceType"_s, TdsType::TinyInt},
                       text(u"UserName"_s),
                       text(u"ServerName"_s),
                       text(u"DatabaseName"_s),
                       {u"DatabaseVersion"_s, TdsType::Int},
                       {u"BackupSize"_s, TdsType::Numeric, 0, 20, 0},
                       {u"SoftwareVersionMajor"_s, TdsType::Int},
                       {u"BackupFinishDate"_s, TdsType::DateTime},
                       text(u"RecoveryModel"_s, 60)};
        for (const auto& [position, database] : sets)
            set.rows.push_back({u"%1-Full Database Backup"_s.arg(database), QVariant(), 1, QVariant(), false,
                                position, 2, u"sa"_s, u"sql1"_s, database, 957, u"3420160"_s, 16,
                                QDateTime(QDate(2026, 12, 1), QTime(10, 0, 0)), u"FULL"_s});
        return set;
    }

    // RESTORE FILELISTONLY's leading columns.
    static TdsResultSet fileList(const QString& stem) {
        TdsResultSet set;
        set.columns = {text(u"LogicalName"_s),
                       text(u"PhysicalName"_s, 260),
                       {u"Type"_s, TdsType::Char, 1},
                       text(u"FileGroupName"_s),
                       {u"Size"_s, TdsType::Numeric, 0, 20, 0},
                       {u"MaxSize"_s, TdsType::Numeric, 0, 20, 0},
                       {u"FileId"_s, TdsType::BigInt}};
        set.rows = {{stem, u"/var/opt/mssql/data/%1.mdf"_s.arg(stem), u"D"_s, u"PRIMARY"_s, u"8388608"_s,
                     u"35184372080640"_s, 1},
                    {stem + u"_log"_s, u"/var/opt/mssql/data/%1_log.ldf"_s.arg(stem), u"L"_s, QVariant(),
                     u"8388608"_s, u"2199023255552"_s, 2}};
        return set;
    }

    static TdsResultSet dirtree(const std::vector<std::pair<QString, int>>& entries) {
        TdsResultSet set;
        set.columns = {text(u"subdirectory"_s, 255), {u"depth"_s, TdsType::Int}, {u"file"_s, TdsType::Int}};
        for (const auto& [name, file] : entries)
            set.rows.push_back({name, 1, file});
        return set;
    }

    static TdsMessage info(const QString& text, int number = 3211) { return {number, 1, 10, 1, text, {}}; }
    static TdsMessage error(int number, const QString& text) { return {number, 1, 16, 1, text, {}}; }

    // The batches sent by every session, without each login's own.
    std::vector<QString> sent() const {
        std::vector<QString> out;
        for (const auto& s : server->sessions())
            for (const auto& r : s.requests)
                if (!r.text.startsWith(u"SET ANSI_NULLS"_s) && !r.text.startsWith(u"SELECT @@SPID"_s) &&
                    !r.text.startsWith(u"set textsize"_s, Qt::CaseInsensitive))
                    out.push_back(r.text);
        return out;
    }

    template <typename T>
    static T wait(QCoro::Task<T>&& task) {
        return QCoro::waitFor(std::move(task));
    }
    static void wait(QCoro::Task<>&& task) { QCoro::waitFor(std::move(task)); }

    std::shared_ptr<FakeDocker> docker;
    int opens = 0;
};

} // namespace orvek::testing
