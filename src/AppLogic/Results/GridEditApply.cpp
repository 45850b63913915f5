// Applying a grid's pending edits: one batch on a connection of its own, the failing change marked,
// the changed rows read back.

#include "AppLogic/Async/DetachedClose.h"
#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Results/GridEditModel.h"
#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/DataEdit/DataEditScript.h"

#include <QPointer>

#include <mutex>

namespace orvek {

using namespace Qt::Literals::StringLiterals;

namespace {

using ReadSets = std::vector<GridRows>;

// What one streamed batch returned; events arrive on the connection's thread.
struct Collector {
    // Held by the event handler and again by run once the stream has ended, since the two can be
    // on different threads.
    std::mutex lock;
    // One entry per announced result set, in order of arrival. A set without rows stays as an
    // empty entry, so the position of each later set still tells which statement it answers.
    ReadSets sets;
    std::optional<QString> errorText;
};

// The result sets, or the text of the first server error (else the connection's error).
QCoro::Task<std::expected<ReadSets, QString>> run(std::shared_ptr<StreamingSQLConnection> connection,
                                                  QString sql) {
    // Shared with the handler, so an event arriving after this coroutine has ended still writes to
    // live memory.
    auto collector = std::make_shared<Collector>();
    StreamEventHandler onEvent = [collector](StreamEvent&& event) {
        std::lock_guard guard(collector->lock);
        if (std::holds_alternative<StreamEvents::ResultSet>(event)) {
            collector->sets.emplace_back();
        } else if (auto* rows = std::get_if<StreamEvents::Rows>(&event)) {
            // Rows that come before a result set was announced have nowhere to go and are dropped;
            // calling back() on an empty vector would be undefined.
            if (collector->sets.empty()) return;
            auto& set = collector->sets.back();
            for (auto& row : rows->rows)
                set.push_back(std::move(row));
        } else if (auto* message = std::get_if<StreamEvents::Message>(&event)) {
            // SQL Server reports errors with severity 11 and above; lower ones are informational.
            // The first error is kept, so a later one can't replace it.
            if (message->severity >= 11 && !collector->errorText) collector->errorText = message->text;
        }
    };
    StreamResult result = co_await connection->stream(std::move(sql), 500, std::move(onEvent));
    std::lock_guard guard(collector->lock);
    if (result) co_return std::move(collector->sets);
    if (collector->errorText) co_return std::unexpected(*collector->errorText);
    // A failure that carries no SQLError is reported as a cancellation.
    const SQLError error = std::holds_alternative<SQLError>(result.error())
                               ? std::get<SQLError>(result.error())
                               : SQLError::cancelled();
    co_return std::unexpected(userMessage(error));
}

} // namespace

// The order is a contract: position i here is change number i + 1 in the batch, and applyOn relies
// on it to mark the failing row and to match inserted keys. With row 0 edited, row 2 deleted and
// one new row, the changes are 1 update, 2 remove, 3 insert.
std::vector<GridEditModel::Change> GridEditModel::changes() const {
    std::vector<Change> out;
    for (int r = 0; r < int(m_rows.size()); ++r) {
        // Tested before the edits, so a row both edited and deleted gives one remove and no
        // update.
        if (m_pending.deleted().contains(r)) {
            out.push_back({RowChange::remove(namedRow(r)), GridRowID::existing(r)});
        } else if (const auto cells = m_pending.cells().find(r); cells != m_pending.cells().end()) {
            // The loaded row goes along in full beside the edited cells, because its old values
            // are needed to find the row.
            out.push_back({RowChange::update(namedRow(r), named(cells->second)), GridRowID::existing(r)});
        }
    }
    for (const auto& added : m_pending.inserted())
        out.push_back({RowChange::insert(named(added.values)), GridRowID::added(added.id)});
    return out;
}

std::expected<QString, DataEditError> GridEditModel::script() const {
    std::vector<RowChange> list;
    for (const Change& c : changes())
        list.push_back(c.change);
    return DataEditScript::build(m_target, list);
}

QCoro::Task<bool> GridEditModel::apply() {
    if (m_pending.isEmpty() || m_isApplying) co_return false;
    // The model may be destroyed while the coroutine is suspended, so this is checked after each
    // co_await before a member is touched.
    QPointer<GridEditModel> self(this);
    std::vector<Change> list = changes();
    std::vector<RowChange> rowChanges;
    for (const Change& c : list)
        rowChanges.push_back(c.change);
    // Built before asking or connecting, so an edit that can't be scripted opens no connection.
    const auto batch = DataEditScript::build(m_target, rowChanges);
    if (!batch) {
        setError(batch.error().description());
        // An index from 0 into the list, unlike the number from 1 that applyOn takes from a server
        // message.
        const auto at = batch.error().change;
        setErrorRow(at && *at >= 0 && std::size_t(*at) < list.size()
                        ? std::optional(list[std::size_t(*at)].row)
                        : std::nullopt);
        bump();
        co_return false;
    }
    if (m_isProduction) {
        const QString question = u"This is a production connection. Apply "_s + m_pending.summary() +
                                 u" to "_s + m_target.schema + u'.' + m_target.table + u'?';
        auto ask = m_confirm(question);
        const bool go = co_await std::move(ask);
        if (!self) co_return false;
        if (!go) {
            // Declining keeps the pending edits and whatever error was shown before.
            bump();
            co_return false;
        }
    }
    setApplying(true);
    setError(std::nullopt);
    setErrorRow(std::nullopt);
    auto connecting = m_connect();
    ConnectResult connection = co_await std::move(connecting);
    if (!self) {
        // The connection arrived after the model was gone, so it is closed here instead of being
        // handed on.
        if (connection) closeDetached(connection->pointer);
        co_return false;
    }
    if (!connection) {
        setError(userMessage(connection.error()));
        setApplying(false);
        bump();
        co_return false;
    }
    const bool applied = co_await applyOn(connection->pointer, std::move(list), *batch);
    co_return applied;
}

// The parameters are taken by value, so they live in the coroutine's frame and stay valid across
// each suspension.
QCoro::Task<bool> GridEditModel::applyOn(std::shared_ptr<StreamingSQLConnection> connection,
                                         std::vector<Change> list, QString batch) {
    QPointer<GridEditModel> self(this);
    // The common ending when USE or the batch fails. The pending edits are left alone, so they can
    // be corrected and applied again. Change numbers count from 1: a message about change 3 marks
    // list[2].
    auto fail = [&](const QString& message) {
        setError(message);
        const auto n = DataEditScript::failedChange(message);
        if (n && *n >= 1 && std::size_t(*n) <= list.size()) setErrorRow(list[std::size_t(*n - 1)].row);
        closeDetached(connection);
        setApplying(false);
        bump();
    };
    if (m_database) {
        VoidResult used = co_await connection->execute(u"USE "_s + ObjectScripter::quote(*m_database));
        if (!self) co_return false;
        if (!used) {
            fail(userMessage(used.error()));
            co_return false;
        }
    }
    std::expected<ReadSets, QString> sets = co_await run(connection, batch);
    if (!self) co_return false;
    if (!sets) {
        fail(sets.error());
        co_return false;
    }

    // Keys of inserted rows by change number (from 1).
    std::map<int, CellValues> insertedKeys;
    // The first result set lists the inserted rows: the change number, then the key values in the
    // order of the target's key. With the key Id, a row (3, 57) records Id = 57 for change 3.
    if (!sets->empty()) {
        for (const auto& row : sets->front()) {
            if (row.empty()) continue;
            const auto number = row[0].intValue();
            if (!number) continue;
            CellValues keys;
            for (qsizetype k = 0; k < m_target.key.size() && std::size_t(k + 1) < row.size(); ++k)
                keys[m_target.key[k]] = cellValue(row[std::size_t(k + 1)]);
            insertedKeys[int(*number)] = std::move(keys);
        }
    }
    std::vector<std::pair<std::size_t, CellValues>> reread;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const RowChange& change = list[i].change;
        if (change.kind == RowChange::Kind::update) {
            CellValues key;
            for (const QString& name : m_target.key) {
                // An edit may change the key itself, and the row is then stored under the new
                // value. If Id went from 5 to 8, the row must be looked up by 8.
                if (const auto v = change.values.find(name); v != change.values.end())
                    key[name] = v->second;
                else if (const auto o = change.original.find(name); o != change.original.end())
                    key[name] = o->second;
            }
            reread.push_back({i, std::move(key)});
        } else if (change.kind == RowChange::Kind::insert) {
            // The list counts from 0 and the keys from 1. An insert without a returned key isn't
            // read back and keeps the values as entered.
            if (const auto found = insertedKeys.find(int(i + 1)); found != insertedKeys.end())
                reread.push_back({i, found->second});
        }
    }
    QStringList rereadColumns;
    for (const auto& name : m_columnMap)
        if (name) rereadColumns << *name;

    // Re-read rows by change position; a position with an entry but no row was not found again.
    std::map<std::size_t, std::optional<std::vector<SQLValue>>> found;
    // The batch has already been applied at this point, so a failure here is shown as an error but
    // apply still answers true.
    std::optional<QString> rereadError;
    if (!reread.empty()) {
        std::vector<CellValues> keys;
        for (const auto& entry : reread)
            keys.push_back(entry.second);
        const auto query = DataEditScript::reread(m_target, rereadColumns, keys);
        if (!query) {
            rereadError = std::visit([](const auto& e) { return QString(e.description()); }, query.error());
        } else {
            std::expected<ReadSets, QString> back = co_await run(connection, *query);
            if (!self) co_return false;
            if (!back) {
                rereadError = back.error();
            } else {
                // Result set j answers key j. An empty set is recorded as an entry without a row,
                // which differs from having no entry at all.
                for (std::size_t j = 0; j < reread.size(); ++j) {
                    std::optional<std::vector<SQLValue>> row;
                    if (j < back->size() && !(*back)[j].empty()) row = (*back)[j].front();
                    found[reread[j].first] = std::move(row);
                }
            }
        }
    }
    if (rereadError) setError(u"Applied. Re-reading the changed rows failed: "_s + *rereadError);

    // The row read back holds mapped columns only, so k advances only on those. With the map Id,
    // absent, Name and the row (7, x), cell 0 becomes 7, cell 1 keeps its value and cell 2 becomes
    // x.
    auto overlay = [&](std::vector<SQLValue>& cells, const std::vector<SQLValue>& back) {
        std::size_t k = 0;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c >= m_columnMap.size() || !m_columnMap[c]) continue;
            if (k < back.size()) cells[c] = back[k];
            ++k;
        }
    };
    std::map<GridRowID, std::size_t, bool (*)(const GridRowID&, const GridRowID&)> positions(
        [](const GridRowID& a, const GridRowID& b) {
            // Past this line both kinds are equal, so testing one of them decides between index
            // and id.
            if (a.kind != b.kind) return a.kind < b.kind;
            return a.isExisting() ? a.index < b.index : a.id < b.id;
        });
    for (std::size_t i = 0; i < list.size(); ++i)
        positions.emplace(list[i].row, i);
    const std::size_t width = m_columns.size();
    // Reads through value(), which includes the pending edits, so it must run before they are
    // cleared below.
    auto current = [&](const GridRowID& row) {
        std::vector<SQLValue> cells;
        for (std::size_t c = 0; c < width; ++c)
            cells.push_back(value(row, int(c)));
        return cells;
    };
    GridRows rebuilt;
    for (int r = 0; r < int(m_rows.size()); ++r) {
        if (m_pending.deleted().contains(r)) continue;
        const auto position = positions.find(GridRowID::existing(r));
        if (position == positions.end()) {
            rebuilt.push_back(m_rows[std::size_t(r)]);
            continue;
        }
        std::vector<SQLValue> cells = current(GridRowID::existing(r));
        // Without an entry the edited values stay, as when the re-read failed; an entry without a
        // row drops the row from the grid.
        if (const auto back = found.find(position->second); back != found.end()) {
            if (!back->second) continue; // no longer there
            overlay(cells, *back->second);
        }
        rebuilt.push_back(std::move(cells));
    }
    // New rows join the loaded ones at the end, in the order they were already displayed. One that
    // wasn't found again is kept.
    for (const auto& added : m_pending.inserted()) {
        std::vector<SQLValue> cells = current(GridRowID::added(added.id));
        const auto position = positions.find(GridRowID::added(added.id));
        if (position != positions.end())
            if (const auto back = found.find(position->second); back != found.end() && back->second)
                overlay(cells, *back->second);
        rebuilt.push_back(std::move(cells));
    }
    setRows(std::move(rebuilt));
    // Pending edits refer to loaded rows by index, and those indices may have shifted with the
    // rebuilt rows.
    setPending(PendingEdits{});
    // The callback is the owner's code and may destroy the model, hence the check that follows.
    if (m_onApplied) m_onApplied(m_rows);
    if (!self) co_return true;
    closeDetached(connection);
    setApplying(false);
    bump();
    co_return true;
}

} // namespace orvek
