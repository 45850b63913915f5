#pragma once
// Runs one script on several saved servers and databases at once, a few servers at a time, each on
// its own connection, and publishes one merged grid with an outcome line per server and database.
// Main thread only.

#include "AppLogic/MultiServer/MergedGrid.h"
#include "AppLogic/MultiServer/MultiServerConfirmation.h"
#include "AppLogic/MultiServer/MultiServerScope.h"
#include "AppLogic/Settings/DestructiveGuardLevels.h"
#include "SQLClient/SQLConnection.h"
#include "TextKit/TimeSource.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace orvek {

class MultiServerQueryModel : public QObject {
    Q_OBJECT
public:
    // Opens a new connection to the server, in the given database or the saved default. Called from
    // several runs at once.
    using Connect = std::function<QCoro::Task<ConnectResult>(SavedConnection, std::optional<QString>)>;
    using Confirm = std::function<QCoro::Task<bool>(MultiServerConfirmation)>;
    // The guard levels the user set, read at each run; none: the default levels.
    using GuardLevels = std::function<DestructiveGuardLevels()>;

    static constexpr qint64 defaultRowCap = 100000;

    // A batch of the script and how many times its GO line runs it.
    struct RunBatch {
        QString text;
        qint64 repeatCount = 1;
    };

    // Each target's time is measured on `time`'s monotonic clock.
    MultiServerQueryModel(Connect connect, Confirm confirm, GuardLevels levels, int maxConcurrent,
                          std::shared_ptr<TimeSource> time, qint64 rowCap = defaultRowCap,
                          QObject* parent = nullptr);

    const std::vector<SavedConnection>& servers() const { return m_servers; }
    void setServers(std::vector<SavedConnection> servers);
    const MultiServerScope& scope() const { return m_scope; }
    void setScope(MultiServerScope scope);
    std::vector<SavedConnection> targetServers() const;

    const QStringList& columns() const { return m_columns; }
    const std::vector<std::vector<SQLValue>>& rows() const { return m_rows; }
    const std::vector<MultiServerOutcome>& outcomes() const { return m_outcomes; }
    bool truncated() const { return m_truncated; }
    bool isRunning() const { return m_isRunning; }
    const std::map<QUuid, DatabaseList>& databaseLists() const { return m_databaseLists; }
    int maxConcurrent() const { return m_maxConcurrent; }

    QCoro::Task<> loadDatabases(SavedConnection server, bool force);
    // The script is cut at its GO lines; the batches run in order on each database, and a database
    // stops at its first failing batch.
    QCoro::Task<> run(QString script);
    // Stops the run in progress: running batches are cancelled, and no further batch, database or
    // server starts. What came back so far is still published.
    void cancel();

    // The question asked before a risky run, or none when the run needs no confirmation.
    static std::optional<QString> riskQuestion(const std::vector<SavedConnection>& targets,
                                               const QString& script);
    // The same question, saying what the run reaches under the scope (the databases of each server,
    // as far as the loaded lists tell), and the name to type when a target's guard level asks for
    // it and the script destroys objects or rows.
    static std::optional<MultiServerConfirmation> confirmation(const std::vector<SavedConnection>& targets,
                                                               const QString& script,
                                                               const MultiServerScope& scope,
                                                               const std::map<QUuid, DatabaseList>& lists,
                                                               const DestructiveGuardLevels& levels);

Q_SIGNALS:
    void serversChanged();
    void scopeChanged();
    void columnsChanged();
    void rowsChanged();
    void outcomesChanged();
    void isRunningChanged();
    void databaseListsChanged();

private:
    struct RunState;
    void setDatabaseList(const QUuid& id, DatabaseList list);
    void setRunning(bool running);
    // One server's part of a run: connect, find the databases, run the batches in each.
    static QCoro::Task<std::vector<TargetResult>> runOn(SavedConnection server, std::vector<RunBatch> batches,
                                                        MultiServerScope scope, Connect connect,
                                                        std::shared_ptr<RunState> state);
    // The databases a run on one server covers; with useFirst each is entered with USE first.
    struct TargetDatabases {
        std::vector<std::optional<QString>> names; // none: where the connection is
        bool useFirst = true;
    };
    static TargetResult targetFailure(QString server, std::optional<QString> database, QString error);
    // The failure, as the server's one result, when the databases can't be listed or none matches.
    static QCoro::Task<std::expected<TargetDatabases, TargetResult>>
    targetDatabases(SavedConnection server, MultiServerScope scope,
                    std::shared_ptr<StreamingSQLConnection> connection);
    // Every batch, with its repetitions, in one database; stops at the first failure or a stop.
    static QCoro::Task<TargetResult> runInDatabase(QString server, std::optional<QString> database,
                                                   bool useFirst, std::vector<RunBatch> batches,
                                                   std::shared_ptr<StreamingSQLConnection> connection,
                                                   std::shared_ptr<RunState> state);

    Connect m_connect;
    Confirm m_confirm;
    GuardLevels m_levels;
    int m_maxConcurrent = 1;
    std::shared_ptr<TimeSource> m_time;
    qint64 m_rowCap = defaultRowCap;
    std::vector<SavedConnection> m_servers;
    MultiServerScope m_scope = MultiServerScopes::DefaultDatabase{};
    QStringList m_columns;
    std::vector<std::vector<SQLValue>> m_rows;
    std::vector<MultiServerOutcome> m_outcomes;
    bool m_truncated = false;
    bool m_isRunning = false;
    std::map<QUuid, DatabaseList> m_databaseLists;
    std::shared_ptr<RunState> m_run;
};

} // namespace orvek
