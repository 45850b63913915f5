/*
 * Lets a test run the model without a server or a keyring. FakeEnvironment hands its FakeServer's
 * connect function to the AppEnvironment; each connection opened through it shares the server's
 * one FakeStatements, so answers set on the server reach connections that are already open, and
 * whatever they receive ends up in one list. The environment keeps a pointer to the server, so the
 * FakeEnvironment must stay in place and outlive the environments it made.
 */
#pragma once
// Fakes of the connection function, the password store and the running traces for the
// saved-connections model.

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Trace/TraceRegistry.h"
#include "ProfilerCore/TracePreflight.h"
#include "TextKit/TimeSource.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace orvek::testing {

// What every connection of one fake server answers, and every query and statement it was sent in
// order. A query not listed answers no rows; a statement not listed succeeds.
struct FakeStatements {
    // Both tables are looked up by the exact text, so a different space or letter case counts as
    // not listed. Only query reads the answers and only execute reads the failures.
    QHash<QString, RowsResult> answers;
    QHash<QString, SQLError> failures;
    QStringList received;
};

// Without an argument a connection gets statements of its own; the server passes its shared ones.
class FakeConnection final : public StreamingSQLConnection {
public:
    explicit FakeConnection(std::shared_ptr<FakeStatements> statements = std::make_shared<FakeStatements>())
        : m_statements(std::move(statements)) {}

    int sessionID() const override { return 51; }
    QCoro::Task<RowsResult> query(QString sql) override {
        m_statements->received.append(sql);
        co_return m_statements->answers.value(sql, std::vector<SQLRow>{});
    }
    QCoro::Task<VoidResult> execute(QString sql) override {
        m_statements->received.append(sql);
        const auto failure = m_statements->failures.constFind(sql);
        if (failure != m_statements->failures.cend()) co_return std::unexpected(*failure);
        co_return VoidResult{};
    }
    // Closing is only counted, and a closed connection goes on answering.
    QCoro::Task<> close() override {
        ++closes;
        co_return;
    }
    // Ends at once without calling the handler, and the text is not added to the received list.
    QCoro::Task<StreamResult> stream(QString, int, StreamEventHandler, std::stop_token) override {
        co_return StreamResult{};
    }
    void cancel() override {}
    std::optional<QString> currentDatabase() const override { return std::nullopt; }
    int resetCount() const override { return 0; }
    void setSilentReopenAllowed(bool) override {}
    bool silentReopenAllowed() const override { return true; }

    int closes = 0;

private:
    std::shared_ptr<FakeStatements> m_statements;
};

class FakePasswordStore final : public PasswordStore {
public:
    std::expected<void, StoreError> setPassword(const QString& password, const QUuid& id) override {
        // Counted before the refusal, so a refused write shows up in the count too.
        ++writes;
        if (failWrites)
            return std::unexpected(StoreError{StoreError::Kind::keychain, QStringLiteral("write refused")});
        passwords.insert(id, password);
        return {};
    }
    std::expected<std::optional<QString>, StoreError> password(const QUuid& id) override {
        if (failReads)
            return std::unexpected(StoreError{StoreError::Kind::keychain, QStringLiteral("read refused")});
        // An unknown id is a success that holds no password, which callers must tell apart from a
        // read that failed.
        if (!passwords.contains(id)) return std::optional<QString>();
        return std::optional<QString>(passwords.value(id));
    }
    // Deleting an id that has no password succeeds. A refused delete leaves the stored password
    // where it was.
    std::expected<void, StoreError> deletePassword(const QUuid& id) override {
        if (failDeletes)
            return std::unexpected(
                StoreError{StoreError::Kind::keychain, QStringLiteral("Keyring error -128")});
        passwords.remove(id);
        return {};
    }

    QHash<QUuid, QString> passwords;
    int writes = 0;
    bool failWrites = false;
    bool failReads = false;
    bool failDeletes = false;
};

// The permission check's row as SQL Server sends it: the login, then 1 or 0 per permission.
inline std::vector<SQLRow> permissionRows(const QString& login, bool managesSessions, bool viewsState) {
    using namespace Qt::Literals::StringLiterals;
    // One flag fills several columns: managesSessions sets the three session permissions,
    // viewsState the two view permissions.
    const auto bit = [](bool held) { return SQLValue::fromInt(held ? 1 : 0); };
    return {
        SQLRow({u"login"_s, u"alter_any"_s, u"create_any"_s, u"drop_any"_s, u"view_state"_s, u"view_perf"_s},
               {SQLValue::fromString(login), bit(managesSessions), bit(managesSessions), bit(managesSessions),
                bit(viewsState), bit(viewsState)})};
}

// One row per session name, as the search of the server's event sessions sends them.
inline std::vector<SQLRow> sessionNameRows(const QStringList& names) {
    using namespace Qt::Literals::StringLiterals;
    std::vector<SQLRow> rows;
    for (const QString& name : names)
        rows.push_back(SQLRow({u"name"_s}, {SQLValue::fromString(name)}));
    return rows;
}

// Records every configuration it is asked to open; fails while `failure` is set. Its connections
// answer from `statements`: at first, that the login may run traces.
struct FakeServer {
    // Holds failed attempts as well, whereas the list of connections below grows only on success.
    // With one refusal and one success the sizes are 2 and 1.
    std::vector<ConnectionConfig> opened;
    std::vector<std::shared_ptr<FakeConnection>> connections;
    // Read anew on each attempt and never cleared here: the test resets it to let the next attempt
    // through.
    std::optional<SQLError> failure;
    std::shared_ptr<FakeStatements> statements = std::make_shared<FakeStatements>();

    // A test that needs a login without these permissions calls answer with the same query, which
    // replaces this entry.
    FakeServer() {
        using namespace Qt::Literals::StringLiterals;
        answer(TracePreflight::fullQuery(), permissionRows(u"sa"_s, true, true));
    }

    void answer(const QString& query, RowsResult result) {
        statements->answers.insert(query, std::move(result));
    }
    void fail(const QString& statement, SQLError error) {
        statements->failures.insert(statement, std::move(error));
    }
    qsizetype received(const QString& text) const { return statements->received.count(text); }

    // The function holds a pointer to this object, so the server must not be moved or destroyed
    // while the function is in use.
    ConnectFunction connect() {
        return [this](ConnectionConfig config) -> QCoro::Task<ConnectResult> {
            opened.push_back(config);
            if (failure) co_return std::unexpected(*failure);
            auto connection = std::make_shared<FakeConnection>(statements);
            connections.push_back(connection);
            co_return SharedConnection<StreamingSQLConnection>{connection};
        };
    }
};

// The traces this process runs, as the test sets them.
struct FakeRunningTraces final : RunningTraces {
    QSet<QString> running;
    QSet<QString> openSessionNames() const override { return running; }
};

struct FakeEnvironment {
    QTemporaryDir dir;
    FakeServer server;
    std::shared_ptr<FakePasswordStore> passwords = std::make_shared<FakePasswordStore>();

    QString connectionsFile() const { return dir.path() + QStringLiteral("/connections.json"); }

    // Each call makes new stores over the same folder but passes on the same passwords and server.
    // A second environment thus starts from what the first one left on disk, much like a restart
    // of the app.
    AppEnvironment env() {
        AppEnvironment e{.time = TimeSource::live()};
        e.connect = server.connect();
        e.installID = QStringLiteral("0a1b2c3d");
        e.passwords = passwords;
        e.connectionStore = std::make_shared<ConnectionStore>(dir.path(), TimeSource::live());
        e.setupStore = std::make_shared<SetupStore>(dir.path(), TimeSource::live());
        return e;
    }
};

} // namespace orvek::testing
