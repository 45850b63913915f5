// The browser's connection side: the page and count lanes, one statement run collected under a lock
// (events come on the connection's thread), failures as user text, lost connections dropped, the
// count, and closing.

#include "AppLogic/Async/SignalWait.h"
#include "AppLogic/DataTools/DataBrowserModel.h"
#include "AppLogic/Environment/AppError.h"
#include "SQLKit/Catalog/ObjectScripter.h"

#include <QPointer>

#include <mutex>

namespace orvek {

using namespace Qt::Literals::StringLiterals;

namespace {

// What the event handler of one statement gathers. The handler and collect() share its ownership,
// so it lives as long as either needs it. Only the first result set is kept; sets counts them to
// tell which one is arriving.
struct Collector {
    std::mutex lock;
    std::vector<ResultColumn> columns;
    GridRows rows;
    int sets = 0;
    std::optional<QString> errorText;
};

constexpr int blockRows = 500;

} // namespace

// The flag is set before the signal, because waiters read it when they wake and the signal does
// not say which task ended.
void DataBrowserModel::endTask(Running& task) {
    task.ended = true;
    Q_EMIT taskEnded();
}

// Loads and counts share the taskEnded signal, so an emission may belong to the other task; the
// loop then goes back to waiting. A task that has already ended returns without suspending. The
// wait also ends when the model is destroyed, so a caller must check its own guard before it
// touches a member again.
QCoro::Task<> DataBrowserModel::waitEnded(std::shared_ptr<Running> task) {
    QPointer<DataBrowserModel> self(this);
    while (self && !task->ended) {
        auto wait = nextEmission(this, &DataBrowserModel::taskEnded);
        const bool alive = co_await std::move(wait);
        if (!alive) co_return;
    }
}

// Gives the lane's connection, switched to the browsed database, and opens one when the lane has
// none. A new connection is stored in the lane only after the switch succeeded, so a lane never
// holds one that was not switched at least once.
QCoro::Task<DataBrowserModel::Ready> DataBrowserModel::ready(Lane& lane) {
    QPointer<DataBrowserModel> self(this);
    const QString use = m_database ? u"USE "_s + ObjectScripter::quote(*m_database) : QString();
    if (lane.connection) {
        std::shared_ptr<StreamingSQLConnection> connection = lane.connection;
        const int resets = connection->resetCount();
        // A reset session may have lost its database. With seenResets at 2 and resetCount() at 3,
        // a reset happened since the last use and USE is sent again. mayHaveReset covers a stopped
        // statement whose reset the count does not show yet.
        if (resets != lane.seenResets || (lane.mayHaveReset && m_database)) {
            lane.seenResets = resets;
            lane.mayHaveReset = false;
            if (m_database) {
                auto executing = connection->execute(use);
                VoidResult used = co_await std::move(executing);
                if (!self) co_return std::unexpected(SQLError::cancelled());
                lane.seenResets = connection->resetCount(); // the switch itself may have healed the session
                if (!used) co_return std::unexpected(used.error());
            }
        }
        co_return SharedConnection<StreamingSQLConnection>{connection};
    }
    auto connecting = m_connect();
    ConnectResult opened = co_await std::move(connecting);
    if (!opened) co_return std::unexpected(opened.error());
    std::shared_ptr<StreamingSQLConnection> connection = opened->pointer;
    // The model may have been closed or destroyed while the connection was opening. It is in no
    // lane yet, so close() could not reach it and it has to be closed here. self is tested first
    // because m_closed can be read only while the model lives.
    if (!self || m_closed) {
        {
            auto awaited = connection->close();
            co_await std::move(awaited);
        }
        co_return std::unexpected(SQLError::cancelled());
    }
    if (m_database) {
        auto executing = connection->execute(use);
        VoidResult used = co_await std::move(executing);
        if (!used) co_return std::unexpected(used.error()); // released, not kept
        if (!self || m_closed) {
            {
                auto awaited = connection->close();
                co_await std::move(awaited);
            }
            co_return std::unexpected(SQLError::cancelled());
        }
    }
    // The lane is a member of the model, so it is written only after the check above has shown
    // that the model is still there.
    lane.connection = connection;
    lane.seenResets = connection->resetCount();
    co_return SharedConnection<StreamingSQLConnection>{connection};
}

// Runs one statement and gives its first result set or one failure. The server's error text counts
// only when the stream itself failed; it then goes ahead of the stream's own SQLError. No member
// of the model is used, so the model may go away while the statement runs; the caller checks for
// that afterwards.
QCoro::Task<std::expected<DataBrowserModel::Page, DataBrowserModel::Failure>>
DataBrowserModel::collect(std::shared_ptr<StreamingSQLConnection> connection, QString sql,
                          std::stop_token token) {
    auto collector = std::make_shared<Collector>();
    auto streaming = connection->stream(
        std::move(sql), blockRows,
        [collector](StreamEvent&& event) {
            std::lock_guard guard(collector->lock);
            if (auto* set = std::get_if<StreamEvents::ResultSet>(&event)) {
                if (++collector->sets == 1) collector->columns = std::move(set->columns);
            } else if (auto* rows = std::get_if<StreamEvents::Rows>(&event)) {
                // Rows of a later result set are dropped, as they would not fit the columns kept
                // from the first.
                if (collector->sets == 1)
                    for (auto& row : rows->rows)
                        collector->rows.push_back(std::move(row));
            } else if (auto* message = std::get_if<StreamEvents::Message>(&event)) {
                // SQL Server uses severities up to 10 for information, such as PRINT output. Of
                // the real errors the first is kept.
                if (message->severity > 10 && !collector->errorText) collector->errorText = message->text;
            }
        },
        token);
    StreamResult streamed = co_await std::move(streaming);
    std::lock_guard guard(collector->lock);
    if (streamed) co_return Page{std::move(collector->columns), std::move(collector->rows)};
    if (collector->errorText) co_return std::unexpected(Failure{BrowseError{*collector->errorText}});
    if (const auto* error = std::get_if<SQLError>(&streamed.error()))
        co_return std::unexpected(Failure{*error});
    co_return std::unexpected(Failure{SQLError::cancelled()}); // cancelled before it was sent
}

// A server error is shown in the server's own words; other SQL errors are put into words by
// userMessage().
QString DataBrowserModel::message(const Failure& failure) {
    if (const auto* browse = std::get_if<BrowseError>(&failure)) return browse->message;
    const SQLError& error = std::get<SQLError>(failure);
    if (error.kind == SQLError::Kind::server) return error.message;
    return userMessage(error);
}

// Marks the lane after a cancelled or timed-out statement, so that the next ready() repeats USE
// even if the reset count has not moved. Other failures leave the lane as it is.
void DataBrowserModel::noteStopped(const Failure& failure, Lane& lane) {
    const auto* error = std::get_if<SQLError>(&failure);
    if (error && (error->kind == SQLError::Kind::cancelled || error->kind == SQLError::Kind::timedOut))
        lane.mayHaveReset = true;
}

// Only a connect failure or a lost connection empties the lane, which makes the next ready() open
// a new one. After other errors, such as a rejected statement, the connection stays in use.
QCoro::Task<> DataBrowserModel::dropIfLost(Failure failure, Lane& lane) {
    const auto* error = std::get_if<SQLError>(&failure);
    if (!error || (!error->isConnectFailure() && error->kind != SQLError::Kind::connectionLost)) co_return;
    // The lane is emptied before the close is awaited, so no other run picks up the dying
    // connection and the lane is not touched after the suspension.
    std::shared_ptr<StreamingSQLConnection> connection = std::move(lane.connection);
    lane.connection.reset();
    lane.seenResets = 0;
    if (connection) {
        auto awaited = connection->close();
        co_await std::move(awaited);
    }
}

// Only one count runs at a time: a running one is stopped and waited for before the next begins.
// The new run is started but not awaited, so this returns while the count may still be going;
// waitForCount() waits for its end.
QCoro::Task<> DataBrowserModel::startCount(BrowseQuery q) {
    QPointer<DataBrowserModel> self(this);
    if (m_countTask && !m_countTask->ended) {
        if (m_countLane.connection) m_countLane.connection->cancel();
        m_countTask->stop.request_stop();
        {
            auto awaited = waitEnded(m_countTask);
            co_await std::move(awaited);
        }
        if (!self) co_return;
    }
    if (m_closed) co_return;
    const quint64 generation = ++m_countGeneration;
    setCounting(true);
    auto task = std::make_shared<Running>();
    m_countTask = task;
    runCount(task, std::move(q), generation);
}

// While the model lives, each path must reach endTask(), or whoever waits for this run would wait
// forever. A failed count reports no error; the total stays as it was.
QCoro::Task<> DataBrowserModel::runCount(std::shared_ptr<Running> task, BrowseQuery q, quint64 generation) {
    QPointer<DataBrowserModel> self(this);
    auto readying = ready(m_countLane);
    Ready connection = co_await std::move(readying);
    if (!self) co_return;
    if (!connection) {
        {
            auto awaited = dropIfLost(Failure{connection.error()}, m_countLane);
            co_await std::move(awaited);
        }
    } else {
        auto collecting = collect(connection->pointer, q.countSQL(), task->stop.get_token());
        std::expected<Page, Failure> counted = co_await std::move(collecting);
        if (!self) co_return;
        if (!counted) noteStopped(counted.error(), m_countLane);
        if (!counted) {
            {
                auto awaited = dropIfLost(counted.error(), m_countLane);
                co_await std::move(awaited);
            }
        } else if (generation == m_countGeneration && !task->stop.stop_requested()) {
            std::optional<qint64> total;
            if (!counted->rows.empty() && !counted->rows.front().empty())
                total = counted->rows.front().front().intValue();
            setTotalCount(total);
            // Set only after a count that came through, so the next reload() with the same filters
            // skips counting, while one after a failed count tries again.
            m_countedFilters = q.filters;
        }
    }
    if (!self) co_return;
    // If close() or a newer count has raised the generation, the flag and m_countTask are no
    // longer this run's to clear.
    if (generation == m_countGeneration) {
        setCounting(false);
        m_countTask.reset();
    }
    endTask(*task);
}

QCoro::Task<> DataBrowserModel::waitForCount() {
    if (m_countTask && !m_countTask->ended) {
        auto awaited = waitEnded(m_countTask);
        co_await std::move(awaited);
    }
}

// m_closed and the generations change first, so suspended work gives up at its next check. The
// connections are taken out only after both runs have ended, because a run works on its lane by
// reference until then.
QCoro::Task<> DataBrowserModel::close() {
    QPointer<DataBrowserModel> self(this);
    if (!m_closed) {
        m_closed = true;
        Q_EMIT isClosedChanged();
    }
    ++m_generation;
    ++m_countGeneration;
    // cancel() reaches whatever the connection is running, including a USE that was given no
    // token. The stop requests below reach stream() and the checks made before a result is
    // published.
    if (m_pageLane.connection) m_pageLane.connection->cancel();
    if (m_countLane.connection) m_countLane.connection->cancel();
    // Held in locals, since the members may be reset while this waits.
    std::shared_ptr<Running> load = m_loadTask;
    std::shared_ptr<Running> count = m_countTask;
    if (load) load->stop.request_stop();
    if (count) count->stop.request_stop();
    if (load) {
        auto awaited = waitEnded(load);
        co_await std::move(awaited);
    }
    if (!self) co_return;
    if (count) {
        auto awaited = waitEnded(count);
        co_await std::move(awaited);
    }
    if (!self) co_return;
    setLoading(false);
    setCounting(false);
    // Moved into locals, so the closing below needs nothing of the model and it may be destroyed
    // meanwhile.
    std::shared_ptr<StreamingSQLConnection> page = std::move(m_pageLane.connection);
    std::shared_ptr<StreamingSQLConnection> counting = std::move(m_countLane.connection);
    m_pageLane = {};
    m_countLane = {};
    if (page) {
        auto awaited = page->close();
        co_await std::move(awaited);
    }
    if (counting) {
        auto awaited = counting->close();
        co_await std::move(awaited);
    }
}

} // namespace orvek
