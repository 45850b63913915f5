/*
 * Runs a script on several servers: `run` asks first when the script is risky, starts the targets
 * in groups, and publishes one merged grid when the last group has ended. Each target opens one
 * connection, works out its databases and runs the batches in them one after another. A run state
 * shared by the targets lets `cancel` reach their open connections and keeps later work from
 * starting. A failure becomes a result with an error text, so the other targets go on. The
 * database lists are loaded apart and serve a run only to word its question.
 */
#include "AppLogic/MultiServer/MultiServerQueryModel.h"

#include "AppLogic/Async/DetachedClose.h"
#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Settings/DestructiveConfirmation.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Safety/DestructiveStatements.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include <QPointer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <mutex>
#include <utility>

namespace orvek {

// Shared by a run and its targets: the stop flag and the connections a cancel must reach.
struct MultiServerQueryModel::RunState {
    std::shared_ptr<TimeSource> time; // each target's time is measured on its monotonic clock
    // Guards `stopped` and `connections` together, so that a stop and a new connection can't miss
    // each other.
    std::mutex lock;
    bool stopped = false;
    // Weak, so the run's list doesn't keep a connection alive after its target has let go of it.
    std::vector<std::weak_ptr<StreamingSQLConnection>> connections;

    bool isStopped() {
        std::lock_guard guard(lock);
        return stopped;
    }
    // False when the run was stopped meanwhile: the caller closes the connection instead.
    bool enlist(const std::shared_ptr<StreamingSQLConnection>& connection) {
        // The check and the append share one lock with `stop`: a connection is either listed
        // before the stop, and then cancelled by it, or refused here.
        std::lock_guard guard(lock);
        if (stopped) return false;
        connections.push_back(connection);
        return true;
    }
    void stop() {
        // The live connections are gathered under the lock but cancelled after it is released,
        // since the mutex is not recursive and whatever a cancel sets off may call `isStopped`.
        // The strong pointers keep them alive meanwhile.
        std::vector<std::shared_ptr<StreamingSQLConnection>> live;
        {
            std::lock_guard guard(lock);
            stopped = true;
            for (const auto& weak : connections)
                if (auto c = weak.lock()) live.push_back(std::move(c));
        }
        for (const auto& connection : live)
            connection->cancel();
    }
};

namespace {

// Rounds to the nearest millisecond, halves away from zero: 1,499,999 ns gives 1 and 1,500,000 ns
// gives 2.
qint64 roundedMs(std::chrono::nanoseconds elapsed) {
    return qint64(std::llround(double(elapsed.count()) / 1e6));
}

// One text per batch with its GO count; the repetitions are run in a loop, never copied out, so
// "GO 2000000000" costs no more memory than "GO".
std::vector<MultiServerQueryModel::RunBatch> splitBatches(const QString& script) {
    const std::vector<Token> tokens = Lexer::tokenize(script);
    std::vector<MultiServerQueryModel::RunBatch> out;
    // A batch with a repeat count of 0 is dropped here, so the run loop sees positive counts only.
    for (const Batch& batch : StatementSplitter::batches(tokens, script))
        if (batch.repeatCount > 0)
            out.push_back({script.mid(batch.range.start, batch.range.length()), batch.repeatCount});
    return out;
}

QString cancelledText() {
    return QStringLiteral("Cancelled.");
}

// How many rows a streamed batch hands over at a time.
constexpr int harvestChunk = 1000;

// What one batch returned, gathered from its stream on the connection's thread and read once the
// stream has ended: the first result set with columns, as a plain query keeps it, and the counts of
// the statements that returned no result set. A set's own count (a SELECT's) follows the set and
// is not added.
struct BatchHarvest {
    QStringList columns;
    std::vector<std::vector<SQLValue>> rows;
    std::optional<qint64> rowsAffected;
    bool sawSet = false;
    bool inFirstSet = false;
    bool countBelongsToSet = false;

    // For a SELECT of 3 rows followed by a DELETE of 5, the set opens, its rows are kept, the
    // count 3 is skipped as the set's own, and the count 5 is added, leaving `rowsAffected` at 5.
    // Rows of a second set are ignored because `inFirstSet` is false by then.
    void take(StreamEvent&& event) {
        if (auto* set = std::get_if<StreamEvents::ResultSet>(&event)) {
            inFirstSet = !sawSet;
            sawSet = true;
            countBelongsToSet = true;
            if (inFirstSet)
                for (const ResultColumn& column : set->columns)
                    columns.append(column.name);
        } else if (auto* block = std::get_if<StreamEvents::Rows>(&event)) {
            if (!inFirstSet) return;
            if (rows.empty())
                rows = std::move(block->rows);
            else
                std::move(block->rows.begin(), block->rows.end(), std::back_inserter(rows));
        } else if (auto* affected = std::get_if<StreamEvents::RowsAffected>(&event)) {
            // Clears the flag while reading it, so one count at most is skipped per result set and
            // the next statement's count is added.
            if (std::exchange(countBelongsToSet, false)) return;
            rowsAffected = rowsAffected.value_or(0) + qint64(affected->count);
        }
    }
};

} // namespace

// A limit below 1 is raised to 1, because `run` steps through the targets by it and a step of 0
// would never end. A negative row cap becomes 0, which keeps no rows but still gives the outcome
// lines.
MultiServerQueryModel::MultiServerQueryModel(Connect connect, Confirm confirm, GuardLevels levels,
                                             int maxConcurrent, std::shared_ptr<TimeSource> time,
                                             qint64 rowCap, QObject* parent)
    : QObject(parent)
    , m_connect(std::move(connect))
    , m_confirm(std::move(confirm))
    , m_levels(std::move(levels))
    , m_maxConcurrent(std::max(maxConcurrent, 1))
    , m_time(std::move(time))
    , m_rowCap(std::max<qint64>(rowCap, 0)) {}

// Like the other setters here, returns before the signal when nothing changed, so listeners hear
// of real changes only.
void MultiServerQueryModel::setServers(std::vector<SavedConnection> servers) {
    if (servers == m_servers) return;
    m_servers = std::move(servers);
    Q_EMIT serversChanged();
}

void MultiServerQueryModel::setScope(MultiServerScope scope) {
    if (scope == m_scope) return;
    m_scope = std::move(scope);
    Q_EMIT scopeChanged();
}

std::vector<SavedConnection> MultiServerQueryModel::targetServers() const {
    return MultiServerScopeRules::targetServers(m_servers, m_scope);
}

// An id without an entry counts as a change, even when the given list equals a default one.
void MultiServerQueryModel::setDatabaseList(const QUuid& id, DatabaseList list) {
    const auto found = m_databaseLists.find(id);
    if (found != m_databaseLists.end() && found->second == list) return;
    m_databaseLists[id] = std::move(list);
    Q_EMIT databaseListsChanged();
}

void MultiServerQueryModel::setRunning(bool running) {
    if (running == m_isRunning) return;
    m_isRunning = running;
    Q_EMIT isRunningChanged();
}

namespace {

QString counted(qsizetype n, const char* one, const char* many) {
    return QString::number(n) + u' ' + QString::fromLatin1(n == 1 ? one : many);
}

// The warnings before a risky run, in the order the question gives them.
QStringList riskReasons(const std::vector<SavedConnection>& targets, const QString& script) {
    // An empty list means the run needs no question. Both question builders rely on that, so a new
    // kind of risk is added here and shows in both.
    QStringList reasons;
    QStringList production;
    for (const SavedConnection& target : targets)
        if (target.colorTag == ConnectionColorTag::production) production.append(target.name);
    if (!production.isEmpty())
        reasons.append(QStringLiteral("It runs on production: ") + production.join(QStringLiteral(", ")) +
                       u'.');
    if (DestructiveStatements::hasUnfilteredWrite(script))
        reasons.append(QStringLiteral("It changes every row (an UPDATE or DELETE without WHERE)."));
    QStringList destructive;
    for (const DestructiveStatement& statement : DestructiveStatements::find(script))
        destructive.append(statement.description());
    if (!destructive.isEmpty())
        reasons.append(QStringLiteral("It runs ") + destructive.join(QStringLiteral(", ")) + u'.');
    return reasons;
}

// "on 2 servers" where each server runs the script once; otherwise the databases it runs in, counted
// from the lists loaded for the picker, or named by the scope when a list is not at hand.
QString reach(const std::vector<SavedConnection>& targets, const MultiServerScope& scope,
              const std::map<QUuid, DatabaseList>& lists) {
    const QString servers = counted(qsizetype(targets.size()), "server", "servers");
    const auto loaded = [&](const SavedConnection& target) -> const DatabaseList* {
        const auto found = lists.find(target.id);
        return found != lists.end() && found->second.state == DatabaseList::State::loaded ? &found->second
                                                                                          : nullptr;
    };
    // Two servers with 3 and 2 matching databases give "in 5 databases on 2 servers". A chosen
    // server without an entry adds nothing to the count.
    qsizetype databases = 0;
    if (const auto* chosen = std::get_if<MultiServerScopes::Chosen>(&scope)) {
        for (const SavedConnection& target : targets)
            if (const auto found = chosen->databases.find(target.id); found != chosen->databases.end())
                databases += qsizetype(found->second.size());
    } else if (const auto* matching = std::get_if<MultiServerScopes::Matching>(&scope)) {
        for (const SavedConnection& target : targets) {
            const DatabaseList* list = loaded(target);
            // One list that isn't loaded drops the count for all servers, since a sum over the
            // others would understate what the run reaches.
            if (!list) return QStringLiteral("in the matching databases on ") + servers;
            databases += std::count_if(list->names.begin(), list->names.end(), [&](const QString& name) {
                return MultiServerScopeRules::matches(name, matching->patterns);
            });
        }
    } else if (std::holds_alternative<MultiServerScopes::EveryUserDatabase>(scope)) {
        for (const SavedConnection& target : targets) {
            const DatabaseList* list = loaded(target);
            if (!list) return QStringLiteral("in every user database on ") + servers;
            databases += qsizetype(list->names.size());
        }
    } else {
        return QStringLiteral("on ") + servers; // one database on each server
    }
    return QStringLiteral("in ") + counted(databases, "database", "databases") + QStringLiteral(" on ") +
           servers;
}

} // namespace

// Only the required text is handed to the editor's rule, so a typed name is judged the same way in
// both places.
bool MultiServerConfirmation::accepts(const QString& typed) const {
    DestructiveConfirmation rule;
    rule.requiredText = requiredText;
    return rule.accepts(typed);
}

// Counts servers only, as it knows neither the scope nor the database lists; none when the script
// carries no risk on these targets.
std::optional<QString> MultiServerQueryModel::riskQuestion(const std::vector<SavedConnection>& targets,
                                                           const QString& script) {
    const QStringList reasons = riskReasons(targets, script);
    if (reasons.isEmpty()) return std::nullopt;
    return reasons.join(u' ') + QStringLiteral(" Run it on ") +
           counted(qsizetype(targets.size()), "server", "servers") + QStringLiteral(" anyway?");
}

// Adds to the reasons the databases the run reaches and, where a guard asks for it, the name to
// type. None means the run may start without asking.
std::optional<MultiServerConfirmation>
MultiServerQueryModel::confirmation(const std::vector<SavedConnection>& targets, const QString& script,
                                    const MultiServerScope& scope, const std::map<QUuid, DatabaseList>& lists,
                                    const DestructiveGuardLevels& levels) {
    const QStringList reasons = riskReasons(targets, script);
    if (reasons.isEmpty()) return std::nullopt;
    MultiServerConfirmation out;
    out.question = reasons.join(u' ') + QStringLiteral(" Run it ") + reach(targets, scope, lists) +
                   QStringLiteral(" anyway?");
    out.production = std::any_of(targets.begin(), targets.end(), [](const SavedConnection& t) {
        return t.colorTag == ConnectionColorTag::production;
    });
    // The strongest guard of any target holds for the whole run, as it would for that server alone.
    const bool destroys =
        DestructiveStatements::hasUnfilteredWrite(script) || !DestructiveStatements::find(script).empty();
    // A name is asked for only when the script itself destroys something: a plain SELECT on a
    // production server still raises the question, but without a name to type. With several such
    // targets, the first in target order gives the name.
    if (destroys)
        for (const SavedConnection& target : targets)
            if (levels.level(target.colorTag) == GuardLevel::typeName) {
                out.requiredText = target.name;
                break;
            }
    return out;
}

// A list that is loading or loaded is left alone unless `force` is set, while a failed one is
// tried again. The server is taken by value because the coroutine goes on after the caller has
// returned.
QCoro::Task<> MultiServerQueryModel::loadDatabases(SavedConnection server, bool force) {
    Q_ASSERT(thread() == QThread::currentThread());
    QPointer<MultiServerQueryModel> self(this);
    const auto found = m_databaseLists.find(server.id);
    if (found != m_databaseLists.end() && found->second.state != DatabaseList::State::failed && !force)
        co_return;
    // Set before the first await, so that a second call for this server finds the list loading and
    // returns instead of opening another connection.
    setDatabaseList(server.id, DatabaseList{DatabaseList::State::loading, {}, {}});
    // Copied into the coroutine, so the callback stays alive even if the model is destroyed during
    // the await. After each await `self` is checked before the model is touched.
    Connect connect = m_connect;
    ConnectResult opened = co_await connect(server, std::nullopt);
    if (!self) co_return;
    if (!opened) {
        self->setDatabaseList(server.id,
                              DatabaseList{DatabaseList::State::failed, {}, userMessage(opened.error())});
        co_return;
    }
    std::shared_ptr<StreamingSQLConnection> connection = opened->pointer;
    RowsResult listed =
        co_await connection->query(QString::fromUtf16(MultiServerScopeRules::userDatabasesQuery));
    // Comes before the check of `self`, so the connection is closed even when the model is gone,
    // and before the result is looked at, so a failed query closes it too.
    closeDetached(connection);
    if (!self) co_return;
    if (!listed) {
        self->setDatabaseList(server.id,
                              DatabaseList{DatabaseList::State::failed, {}, userMessage(listed.error())});
        co_return;
    }
    std::vector<QString> names;
    // Rows whose name is NULL are left out of the list.
    for (const SQLRow& row : *listed)
        if (auto name = row.value(u"name").stringValue()) names.push_back(*name);
    self->setDatabaseList(server.id, DatabaseList{DatabaseList::State::loaded, std::move(names), {}});
}

// Only signals the stop. The targets then end with "Cancelled." or with what they had finished,
// and `run` still publishes their results and clears the running state. Between runs there is no
// state to stop, so nothing happens.
void MultiServerQueryModel::cancel() {
    if (m_run) m_run->stop();
}

// Must be called on the model's thread. With no targets, or while another run is going, it returns
// without a signal. The targets are fixed before the question, so a change of the server list
// while it is open doesn't alter which servers run.
QCoro::Task<> MultiServerQueryModel::run(QString script) {
    Q_ASSERT(thread() == QThread::currentThread());
    QPointer<MultiServerQueryModel> self(this);
    const std::vector<SavedConnection> targets = targetServers();
    if (targets.empty() || m_isRunning) co_return;
    const DestructiveGuardLevels levels = m_levels ? m_levels() : DestructiveGuardLevels{};
    if (auto asked = confirmation(targets, script, m_scope, m_databaseLists, levels)) {
        Confirm confirm = m_confirm;
        // Without a confirm callback a risky script is refused, not run.
        const bool go = confirm && co_await confirm(std::move(*asked));
        // The question may stay open for long: the model can be destroyed or another run started
        // in the meantime, so both are checked again after it.
        if (!self || !go || self->m_isRunning) co_return;
    }
    self->setRunning(true);
    // From here the run works on its own copies, so changing the model's settings doesn't affect
    // targets that start later.
    const MultiServerScope scope = self->m_scope;
    const Connect connect = self->m_connect;
    const int groupSize = self->m_maxConcurrent;
    const qint64 rowCap = self->m_rowCap;
    auto state = std::make_shared<RunState>();
    state->time = self->m_time;
    // Makes this run the one that `cancel` stops; targets hold the same state through their own
    // pointers.
    self->m_run = state;
    const std::vector<RunBatch> batches = splitBatches(script);

    std::map<int, std::vector<TargetResult>> results;
    // With 5 targets and a group size of 2 the groups are [0, 2), [2, 4) and [4, 5). The last is
    // cut at the number of targets.
    for (std::size_t first = 0; first < targets.size(); first += std::size_t(groupSize)) {
        const std::size_t end = std::min(targets.size(), first + std::size_t(groupSize));
        // Tasks start at once; the group runs together and the next starts when all have ended.
        std::vector<QCoro::Task<std::vector<TargetResult>>> group;
        for (std::size_t i = first; i < end; ++i)
            group.push_back(runOn(targets[i], batches, scope, connect, state));
        // Awaited in target order, whichever ends first, and stored under the target's index,
        // which is the key `merge` walks by.
        for (std::size_t i = first; i < end; ++i)
            results[int(i)] = co_await std::move(group[i - first]);
    }

    if (!self) co_return;
    // Nothing is shown until all groups have ended. Each field is set before its own signal, so a
    // listener reads the new value.
    MergedGrid grid = MergedGrid::merge(int(targets.size()), results, rowCap);
    self->m_columns = std::move(grid.columns);
    Q_EMIT self->columnsChanged();
    self->m_rows = std::move(grid.rows);
    self->m_truncated = grid.truncated;
    Q_EMIT self->rowsChanged();
    self->m_outcomes = std::move(grid.outcomes);
    Q_EMIT self->outcomesChanged();
    // Dropped before the running state is cleared, so a listener that starts a new run on that
    // signal doesn't have its state wiped here.
    if (self->m_run == state) self->m_run.reset();
    self->setRunning(false);
}

// Gives one result per database, or a single failure when the target ends before it reaches one.
// The list is empty when the scope names no database for this server, and the merged grid then has
// no outcome line for it.
QCoro::Task<std::vector<TargetResult>> MultiServerQueryModel::runOn(SavedConnection server,
                                                                    std::vector<RunBatch> batches,
                                                                    MultiServerScope scope, Connect connect,
                                                                    std::shared_ptr<RunState> state) {
    const auto* single = std::get_if<MultiServerScopes::Database>(&scope);
    // Set only for the single-database scope, where the connection opens straight in that database
    // and needs no USE.
    const std::optional<QString> openIn = single ? std::optional<QString>(single->name) : std::nullopt;
    std::vector<TargetResult> out;
    // Targets of later groups come here after a stop and end without connecting.
    if (state->isStopped()) {
        out.push_back(targetFailure(server.name, openIn, cancelledText()));
        co_return out;
    }
    ConnectResult opened = co_await connect(server, openIn);
    if (!opened) {
        out.push_back(targetFailure(server.name, openIn, userMessage(opened.error())));
        co_return out;
    }
    std::shared_ptr<StreamingSQLConnection> connection = opened->pointer;
    // A stop that came while connecting could not reach this connection, as it was not listed yet,
    // so it is closed here before any statement runs.
    if (!state->enlist(connection)) {
        closeDetached(connection);
        out.push_back(targetFailure(server.name, openIn, cancelledText()));
        co_return out;
    }
    auto listing = targetDatabases(server, scope, connection);
    std::expected<TargetDatabases, TargetResult> targets = co_await listing;
    if (!targets) {
        closeDetached(connection);
        out.push_back(std::move(targets.error()));
        co_return out;
    }
    // The databases share one connection, so they run strictly in turn. An error in one doesn't
    // keep the next from being tried, but after a stop each remaining one returns "Cancelled." at
    // once.
    for (const std::optional<QString>& database : targets->names) {
        auto run = runInDatabase(server.name, database, targets->useFirst, batches, connection, state);
        out.push_back(co_await run);
    }
    closeDetached(connection);
    co_return out;
}

// Has no columns or rows, so in the merged grid it adds an outcome line and nothing else.
TargetResult MultiServerQueryModel::targetFailure(QString server, std::optional<QString> database,
                                                  QString error) {
    TargetResult r;
    r.server = std::move(server);
    r.database = std::move(database);
    r.error = std::move(error);
    return r;
}

QCoro::Task<std::expected<MultiServerQueryModel::TargetDatabases, TargetResult>>
MultiServerQueryModel::targetDatabases(SavedConnection server, MultiServerScope scope,
                                       std::shared_ptr<StreamingSQLConnection> connection) {
    using namespace MultiServerScopes;
    TargetDatabases targets;
    // The connection was already opened in this database, so switching to it again is turned off.
    if (const auto* single = std::get_if<Database>(&scope)) {
        targets.names.push_back(single->name);
        targets.useFirst = false;
        co_return targets;
    }
    if (const auto* chosen = std::get_if<Chosen>(&scope)) {
        if (const auto found = chosen->databases.find(server.id); found != chosen->databases.end())
            for (const QString& name : found->second)
                targets.names.emplace_back(name);
        co_return targets;
    }
    // No name is known yet: the empty entry stands for wherever the login lands, and
    // `runInDatabase` asks the server for the name afterwards.
    if (std::holds_alternative<DefaultDatabase>(scope)) {
        targets.names.emplace_back(std::nullopt);
        targets.useFirst = false;
        co_return targets;
    }
    RowsResult listed =
        co_await connection->query(QString::fromUtf16(MultiServerScopeRules::userDatabasesQuery));
    if (!listed)
        co_return std::unexpected(targetFailure(server.name, std::nullopt, userMessage(listed.error())));
    // Null for the scope of every user database, and then no name is filtered out.
    const auto* matching = std::get_if<Matching>(&scope);
    for (const SQLRow& row : *listed) {
        const std::optional<QString> name = row.value(u"name").stringValue();
        if (matching && !MultiServerScopeRules::matches(name.value_or(QString()), matching->patterns))
            continue;
        targets.names.push_back(name);
    }
    // A pattern without a match is reported as a failure, since an empty list would leave the
    // server out of the outcomes without a word. For every user database an empty list is passed
    // on as it is.
    if (targets.names.empty() && matching)
        co_return std::unexpected(targetFailure(server.name, std::nullopt,
                                                QStringLiteral("No user database matches “") +
                                                    matching->patterns + QStringLiteral("”.")));
    co_return targets;
}

QCoro::Task<TargetResult> MultiServerQueryModel::runInDatabase(
    QString server, std::optional<QString> database, bool useFirst, std::vector<RunBatch> batches,
    std::shared_ptr<StreamingSQLConnection> connection, std::shared_ptr<RunState> state) {
    const std::chrono::nanoseconds start = state->time->monotonic();
    TargetResult result;
    result.server = std::move(server);
    result.database = database;
    // Keeps the rows and counts gathered before the error, so a script that fails in its third
    // batch still shows what the first two returned. It moves `result` out, so the coroutine has
    // to return right after calling it.
    auto failed = [&](QString error) {
        result.error = std::move(error);
        result.elapsedMs = roundedMs(state->time->monotonic() - start);
        return std::move(result);
    };
    if (state->isStopped()) co_return failed(cancelledText());
    if (useFirst && database) {
        const VoidResult used = co_await connection->execute(MultiServerScopeRules::useStatement(*database));
        // A cancel makes the pending call fail with an error of its own, so the stop flag is read
        // first to report "Cancelled." instead of that error.
        if (!used) co_return failed(state->isStopped() ? cancelledText() : userMessage(used.error()));
    }
    for (const RunBatch& batch : batches) {
        // The stop flag is read before each repetition, so a batch with a huge GO count can be
        // ended between two of them.
        for (qint64 repetition = 0; repetition < batch.repeatCount; ++repetition) {
            if (state->isStopped()) co_return failed(cancelledText());
            // Streamed rather than queried: a DELETE's count arrives only as a stream event.
            auto harvest = std::make_shared<BatchHarvest>();
            // The handler shares ownership of the harvest, so the harvest lives as long as the
            // handler does. Each repetition gets a fresh one, so its first result set is told
            // apart anew.
            StreamEventHandler onEvent = [harvest](StreamEvent&& event) { harvest->take(std::move(event)); };
            auto streaming = connection->stream(batch.text, harvestChunk, std::move(onEvent));
            const StreamResult streamed = co_await streaming;
            if (!streamed) {
                // The error may hold something other than an `SQLError`; that is reported as
                // cancelled too, as there is no message to show.
                const SQLError* error = std::get_if<SQLError>(&streamed.error());
                co_return failed(state->isStopped() || !error ? cancelledText() : userMessage(*error));
            }
            // The first batch that returns rows fills the grid, as a single batch would.
            if (result.rows.empty() && !harvest->rows.empty()) {
                // Columns are taken together with rows, so a set that came back empty adds no
                // columns. Once rows are held, those of later batches and repetitions are dropped.
                result.columns = std::move(harvest->columns);
                result.rows = std::move(harvest->rows);
            }
            // Unlike rows, counts add up over all batches and repetitions: a DELETE under GO 3
            // that removes 5, 2 and 0 rows gives 7. With no count reported the total stays none
            // rather than 0.
            if (harvest->rowsAffected)
                result.rowsAffected = result.rowsAffected.value_or(0) + *harvest->rowsAffected;
        }
    }
    // Asked after the batches, so a USE in the script shows in the name. If the query fails, the
    // result keeps no name but is not marked as failed.
    if (!database) {
        RowsResult named = co_await connection->query(QStringLiteral("SELECT DB_NAME() AS d"));
        if (named && !named->empty()) result.database = named->front().value(u"d").stringValue();
    }
    result.elapsedMs = roundedMs(state->time->monotonic() - start);
    co_return result;
}

} // namespace orvek
