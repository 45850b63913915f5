#pragma once
// Fakes of the connection function, the password store and the trace steps for the
// saved-connections model.

#include "AppLogic/Connections/TraceChecks.h"
#include "AppLogic/Environment/AppEnvironment.h"

#include <QHash>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace orvek::testing {

class FakeConnection final : public StreamingSQLConnection {
public:
    int sessionID() const override { return 51; }
    QCoro::Task<RowsResult> query(QString) override { co_return std::vector<SQLRow>{}; }
    QCoro::Task<VoidResult> execute(QString) override { co_return VoidResult{}; }
    QCoro::Task<> close() override {
        ++closes;
        co_return;
    }
    QCoro::Task<StreamResult> stream(QString, int, StreamEventHandler, std::stop_token) override {
        co_return StreamResult{};
    }
    void cancel() override {}
    std::optional<QString> currentDatabase() const override { return std::nullopt; }
    int resetCount() const override { return 0; }
    void setSilentReopenAllowed(bool) override {}
    bool silentReopenAllowed() const override { return true; }

    int closes = 0;
};

class FakePasswordStore final : public PasswordStore {
public:
    std::expected<void, StoreError> setPassword(const QString& password, const QUuid& id) override {
        ++writes;
        if (failWrites)
            return std::unexpected(StoreError{StoreError::Kind::keychain, QStringLiteral("write refused")});
        passwords.insert(id, password);
        return {};
    }
    std::expected<std::optional<QString>, StoreError> password(const QUuid& id) override {
        if (failReads)
            return std::unexpected(StoreError{StoreError::Kind::keychain, QStringLiteral("read refused")});
        if (!passwords.contains(id)) return std::optional<QString>();
        return std::optional<QString>(passwords.value(id));
    }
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

// Records every configuration it is asked to open; fails while `failure` is set.
struct FakeServer {
    std::vector<ConnectionConfig> opened;
    std::vector<std::shared_ptr<FakeConnection>> connections;
    std::optional<SQLError> failure;

    ConnectFunction connect() {
        return [this](ConnectionConfig config) -> QCoro::Task<ConnectResult> {
            opened.push_back(config);
            if (failure) co_return std::unexpected(*failure);
            auto connection = std::make_shared<FakeConnection>();
            connections.push_back(connection);
            co_return SharedConnection<StreamingSQLConnection>{connection};
        };
    }
};

// Trace steps with scripted answers, recording what they were given.
struct FakeTraceSteps {
    std::optional<TraceFailure> preflightFailure;
    std::optional<SQLError> findFailure;
    QStringList leftovers;
    std::optional<SQLError> dropFailure;
    QSet<QString> running;

    int preflights = 0;
    std::vector<QSet<QString>> excluded;
    std::vector<QString> installIDs;
    std::vector<QStringList> dropped;

    TraceChecks checks() {
        TraceChecks c;
        c.preflight =
            [this](std::shared_ptr<SQLConnection>) -> QCoro::Task<std::expected<void, TraceFailure>> {
            ++preflights;
            if (preflightFailure) co_return std::unexpected(*preflightFailure);
            co_return std::expected<void, TraceFailure>{};
        };
        c.findLeftovers = [this](std::shared_ptr<SQLConnection>, QString installID,
                                 QSet<QString> excluding) -> QCoro::Task<LeftoverSessions::FindResult> {
            installIDs.push_back(installID);
            excluded.push_back(excluding);
            if (findFailure) co_return std::unexpected(*findFailure);
            co_return QStringList(leftovers); // a copy: the steps answer every call alike
        };
        c.dropLeftovers = [this](std::shared_ptr<SQLConnection>,
                                 QStringList names) -> QCoro::Task<VoidResult> {
            dropped.push_back(names);
            if (dropFailure) co_return std::unexpected(*dropFailure);
            co_return VoidResult{};
        };
        c.openSessionNames = [this] { return running; };
        return c;
    }
};

struct FakeEnvironment {
    QTemporaryDir dir;
    FakeServer server;
    std::shared_ptr<FakePasswordStore> passwords = std::make_shared<FakePasswordStore>();

    QString connectionsFile() const { return dir.path() + QStringLiteral("/connections.json"); }

    AppEnvironment env() {
        AppEnvironment e;
        e.connect = server.connect();
        e.installID = QStringLiteral("0a1b2c3d");
        e.passwords = passwords;
        e.connectionStore = std::make_shared<ConnectionStore>(dir.path());
        e.setupStore = std::make_shared<SetupStore>(dir.path());
        return e;
    }
};

} // namespace orvek::testing
