/*
 * Answers are registered as rules matched against the text of a request, and the fixture starts
 * the server and points an environment at it. A model from makeModel then logs in with the
 * server's own user and password, and the statements it sent can be read back afterwards. The
 * connection store and the servers store share one temporary folder, so a second model sees the
 * files the first one left.
 */
#pragma once
// The TDS test server answering as a small SQL Server catalog, and an explorer environment that
// reaches it through FreeTDS, with passwords, saved connections and remembered state in a
// throw-away folder.

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Explorer/ConnectedServersStore.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Explorer/ServerInfo.h"
#include "Persistence/ConnectionStore.h"
#include "SQLClient/FreeTDSConnection.h"
#include "TextKit/TimeSource.h"
#include "support/EventLoopWait.h"
#include "support/MemoryPasswordStore.h"
#include "support/SentBatches.h"
#include "support/TdsTestServer.h"

#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace orvek::testing {

using namespace orvek::test;

// Text columns all, as the catalog's nvarchar and int values read back as text alike.
inline TdsResultSet textResult(const QStringList& columns, const std::vector<QStringList>& rows) {
    TdsResultSet set;
    for (const QString& name : columns)
        set.columns.push_back(TdsColumn{name, TdsType::NVarChar, 512, 0, 0, true});
    for (const QStringList& row : rows) {
        TdsRow values;
        // The cell text `<NULL>` becomes an invalid QVariant, the null of the row, while an empty
        // cell stays an empty string.
        for (const QString& cell : row)
            values.push_back(cell == QStringLiteral("<NULL>") ? QVariant() : QVariant(cell));
        set.rows.push_back(std::move(values));
    }
    return set;
}

// A rule answering any request that contains `fragment` word for word.
inline TdsRule containing(const QString& fragment, std::vector<TdsAction> actions, int uses = -1) {
    // Escaping matters because the fragments are SQL: the brackets in `CAST(SERVERPROPERTY(` would
    // otherwise be read as regex groups. With `uses` at 1 the rule answers a single request and
    // later ones fall to another rule; the default of -1 lets it serve again.
    TdsRule rule;
    rule.pattern = QRegularExpression::escape(fragment);
    rule.regex = true;
    rule.actions = std::move(actions);
    rule.remainingUses = uses;
    return rule;
}

inline TdsResultSet probeResult(const QString& version = QStringLiteral("16.0.1000.6"),
                                const QString& login = QStringLiteral("orvek"), int engine = 3,
                                const QString& agent = QStringLiteral("1")) {
    return textResult({QStringLiteral("version"), QStringLiteral("edition"), QStringLiteral("engine"),
                       QStringLiteral("agent"), QStringLiteral("ssisdb"), QStringLiteral("distributor"),
                       QStringLiteral("login")},
                      {{version, QStringLiteral("Developer Edition (64-bit)"), QString::number(engine), agent,
                        QStringLiteral("0"), QStringLiteral("0"), login}});
}

class ExplorerServerTest : public ::testing::Test {
protected:
    // The server starts first because savedConnection reads its port. A failed ASSERT here keeps
    // the test body from running.
    void SetUp() override {
        server = std::make_unique<TdsTestServer>();
        ASSERT_TRUE(server->start()) << server->lastError().toStdString();
        passwords = std::make_shared<MemoryPasswordStore>();
        env.connect = FreeTDSConnection::connectFunction();
        env.installID = QStringLiteral("TESTINSTALL");
        env.passwords = passwords;
        env.connectionStore = std::make_shared<ConnectionStore>(dir.path(), TimeSource::live());
        store = std::make_shared<ConnectedServersStore>(dir.path());
        // This only builds the connection; a test that restores it must also have it in
        // env.connectionStore. The password is filed under the connection's id, so a connection
        // made separately needs an entry of its own.
        saved = savedConnection(*server, QStringLiteral("Local"));
        passwords->passwords.insert(saved.id, server->options().password);
    }

    SavedConnection savedConnection(const TdsTestServer& on, const QString& name) {
        return SavedConnection(QUuid::createUuid(), name, QStringLiteral("127.0.0.1"), on.port(),
                               on.options().user, std::nullopt, false, false);
    }

    std::unique_ptr<ObjectExplorerModel> makeModel(UserDefaults* defaults = nullptr) {
        return std::make_unique<ObjectExplorerModel>(env, store, defaults);
    }

    void addProbe(TdsTestServer& on, TdsResultSet result = probeResult()) {
        on.addRule(
            containing(QStringLiteral("CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)) AS version"),
                       {std::move(result)}));
    }

    // The statements a session sent, without those of the login.
    static std::vector<QString> sent(const TdsTestServer& on) {
        // Sessions are listed one after the other, so positions in the result show the order of
        // sending only within one session.
        std::vector<QString> out;
        for (const auto& session : on.sessions())
            for (const auto& r : session.requests)
                if (!isLoginBatch(r)) out.push_back(r.text);
        return out;
    }
    static int countSent(const TdsTestServer& on, const QString& fragment) {
        // Counts statements, not occurrences: a batch that holds the fragment twice adds one.
        int n = 0;
        for (const QString& text : sent(on))
            if (text.contains(fragment)) ++n;
        return n;
    }

    // Members are destroyed in reverse order, so the folder outlives the stores that keep their
    // files in it.
    QTemporaryDir dir;
    std::unique_ptr<TdsTestServer> server;
    std::shared_ptr<MemoryPasswordStore> passwords;
    AppEnvironment env{.time = TimeSource::live()};
    std::shared_ptr<ConnectedServersStore> store;
    SavedConnection saved;
};

} // namespace orvek::testing
