#include "AppLogic/Environment/SavedPassword.h"
#include "MaintenanceServer.h"
#include "TextKit/TimeSource.h"

using namespace orvek;
using namespace orvek::testing;

namespace {

SQLValue s(const char* text) {
    return SQLValue::fromString(QString::fromUtf8(text));
}
SQLValue n(std::int64_t v) {
    return SQLValue::fromInt(v);
}
const SQLValue null;

} // namespace

TEST(BackupCatalog, QueriesEmbedNamesAndPathsAsUnicodeLiteralsWithApostrophesDoubled) {
    EXPECT_EQ(BackupCatalog::recoveryModelQuery(u"O'Brien"),
              u"SELECT recovery_model_desc FROM sys.databases WHERE name = N'O''Brien';"_s);
    EXPECT_EQ(BackupCatalog::dirtree(u"/var/opt/it's"),
              u"EXEC master.sys.xp_dirtree N'/var/opt/it''s', 1, 1;"_s);
    EXPECT_EQ(BackupCatalog::dirtree(u""), u"EXEC master.sys.xp_dirtree N'', 1, 1;"_s);
    EXPECT_EQ(BackupCatalog::databasesQuery(), u"SELECT name FROM sys.databases;"_s);
    const QStringList lines = BackupCatalog::defaultsQuery().split(u'\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0],
              u"SELECT CAST(SERVERPROPERTY('InstanceDefaultDataPath') AS nvarchar(4000)) AS data_path,"_s);
    EXPECT_EQ(lines[4], u"       CAST(SERVERPROPERTY('EngineEdition') AS int) AS engine;"_s);
}

TEST(BackupCatalog, ParsersFallBackOnMissingAndNullColumns) {
    const ServerDefaults empty = BackupCatalog::defaults(
        SQLRow({u"data_path"_s, u"log_path"_s, u"backup_path"_s, u"edition"_s, u"engine"_s},
               {null, s("  "), null, null, null}));
    EXPECT_EQ(empty, ServerDefaults{});

    const auto sets =
        BackupCatalog::sets({SQLRow({u"DatabaseName"_s, u"BackupType"_s}, {s(" Shop "), n(1)})});
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].position, 1);
    EXPECT_EQ(sets[0].databaseName, u"Shop"_s);
    EXPECT_EQ(sets[0].type, 1);

    const QStringList fileColumns{u"LogicalName"_s, u"Type"_s, u"FileId"_s};
    const auto files = BackupCatalog::files({SQLRow(fileColumns, {s("Shop"), s("d"), n(1)}),
                                             SQLRow(fileColumns, {s("Ft"), s("X"), null}),
                                             SQLRow(fileColumns, {null, null, null})});
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].type.kind, BackupFile::FileType::Kind::data);
    EXPECT_EQ(files[1].type.kind, BackupFile::FileType::Kind::other);
    EXPECT_EQ(files[1].type.otherCode, u"X"_s);
    EXPECT_EQ(files[2].logicalName, QString());

    const QStringList dirColumns{u"subdirectory"_s, u"depth"_s, u"file"_s};
    const auto entries = BackupCatalog::entries(
        {SQLRow(dirColumns, {s(" a.bak\n"), n(1), n(1)}), SQLRow(dirColumns, {s("   "), n(1), n(1)}),
         SQLRow(dirColumns, {s("old"), n(1), null}), SQLRow(dirColumns, {null, n(1), n(0)})});
    EXPECT_EQ(entries, (std::vector<ServerFolderEntry>{{u"a.bak"_s, true}, {u"old"_s, false}}));
}

namespace {

class BackupCatalogServerTest : public MaintenanceServerTest {};

struct SinglePasswordStore final : PasswordStore {
    std::optional<QString> stored;
    std::expected<void, StoreError> setPassword(const QString& p, const QUuid&) override {
        stored = p;
        return {};
    }
    std::expected<std::optional<QString>, StoreError> password(const QUuid&) override { return stored; }
    std::expected<void, StoreError> deletePassword(const QUuid&) override {
        stored.reset();
        return {};
    }
};

} // namespace

TEST_F(BackupCatalogServerTest, RunStopsAtTheFirstFailingStatementAndHandsOnEveryMessage) {
    answer(u"^RESTORE VERIFYONLY"_s, {info(u"The backup set on file 1 is valid."_s, 3262)});
    answer(u"^BACKUP DATABASE"_s,
           {info(u"50 percent processed."_s), error(3201, u"Cannot open backup device."_s),
            TdsDone{std::nullopt, true}});
    auto connection = connect();
    ASSERT_TRUE(connection);
    std::vector<std::pair<int, QString>> messages;
    std::mutex lock;
    const VoidResult result = wait(BackupCatalog::run(
        {u"RESTORE VERIFYONLY FROM DISK = N'a';"_s, u"BACKUP DATABASE [x] TO DISK = N'a';"_s, u"SELECT 3;"_s},
        connection, [&](int severity, QString text) {
            std::lock_guard g(lock);
            messages.emplace_back(severity, text);
        }));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, SQLError::Kind::server);
    EXPECT_EQ(result.error().number, 3201);
    EXPECT_EQ(sent().size(), 2u);
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0], (std::pair<int, QString>{10, u"The backup set on file 1 is valid."_s}));
    EXPECT_EQ(messages[1], (std::pair<int, QString>{10, u"50 percent processed."_s}));
}

TEST_F(BackupCatalogServerTest, TheOpenerLogsIntoMasterWithThePasswordReadAtEachCall) {
    SavedConnection saved(QUuid::createUuid(), u"Test"_s, u"127.0.0.1"_s, server->port(),
                          server->options().user, u"Shop"_s, false, false);
    AppEnvironment env{.time = TimeSource::live()};
    env.connect = FreeTDSConnection::connectFunction();
    auto passwords = std::make_shared<SinglePasswordStore>();
    env.passwords = passwords;
    const BackupCatalog::Opener open = BackupCatalog::opener(saved, env);
    const ConnectResult without = wait(open());
    ASSERT_FALSE(without);
    EXPECT_EQ(without.error(), SQLError::driver(QString::fromUtf16(SavedPassword::notStoredText)));
    EXPECT_TRUE(server->sessions().empty()); // nothing stored: asked for, not tried empty
    passwords->stored = server->options().password;
    const ConnectResult with = wait(open());
    ASSERT_TRUE(with) << with.error().description().toStdString();
    const auto sessions = server->sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].database, u"master"_s);
    wait(with->pointer->close());
}
