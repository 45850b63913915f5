#pragma once
// The explorer's rows as a flat Qt list model. Each change of the explorer's rows is applied as
// removals and insertions by row id, never a reset, so the tree's selection, current row and
// scroll position survive loading and filtering. The explorer's row tree is compared with the one
// last taken segment by segment: a shared segment is passed over whole, a segment whose rows kept
// their ids is entered, and only a segment whose rows changed is compared row by row (by id).
// dataChanged names only the rows whose own content changed and the rows whose children did. A
// change scattered over very many places (a filter over a large tree) is applied as one layout
// change that moves the views' indexes by id. The list holds pointers into the row tree it keeps,
// so taking a change copies no rows.
//
// A large tree is narrowed by the tree filter on a worker thread: the rows last taken without a
// filter are narrowed there to the positions of the rows kept, compared with the rows shown by a
// merge of positions, and the main thread only applies the edits, scattered ones as one layout
// change. No row is copied. One run at a time; a run whose filter or tree was overtaken meanwhile is
// dropped and the latest filter runs next, so a stale keystroke's rows never show. Clearing the
// filter of a large tree goes the same way. The narrowings of one tree are kept per filter, so typing
// back over a filter shows rows already found. What every filter of a large unfiltered tree reads (its
// flat rows and the loaded lists' names) is made on a worker thread as soon as the tree shows, so the
// first keystroke finds it made; a filter run that comes first makes it, or waits for the one making it.

#include "AppLogic/Explorer/ObjectExplorerModel.h"

#include <QAbstractListModel>
#include <QFutureWatcher>
#include <QHash>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace orvek {

class ExplorerRowModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int idRole = Qt::UserRole + 1;

    explicit ExplorerRowModel(ObjectExplorerModel* explorer, QObject* parent = nullptr);
    ~ExplorerRowModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    // Asked by the view for every row at each layout: checked against the rows here, without the
    // base's two calls through the virtual counts.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override {
        if (parent.isValid() || column != 0 || row < 0 || row >= count()) return {};
        return createIndex(row, column);
    }
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    const ExplorerRow& row(int index) const {
        if (!m_applying) return *m_rows[std::size_t(index)];
        // While a change is applied: the new rows up to the edit, then the old rows not yet passed.
        return index < m_done ? *m_next[std::size_t(index)]
                              : *m_rows[std::size_t(m_oldFrom + index - m_done)];
    }
    // Read by the view for every row at each layout: from a compact array, not the rows themselves.
    bool isNodeRow(int index) const {
        if (!m_applying) return m_nodeRows[std::size_t(index)];
        return index < m_done ? m_nextNodeRows[std::size_t(index)]
                              : m_nodeRows[std::size_t(m_oldFrom + index - m_done)];
    }
    // -1 when no row has the id.
    int indexOf(const QString& id) const;
    // The text a drag of the row carries: an object's quoted name, another node's title; empty for
    // placeholders and vanished nodes.
    QString dragText(const QString& id) const;

    // Reads the explorer's rows now and applies the difference.
    void sync();
    // More separate insertions and removals than this in one change go as one layout change.
    void setMaxEdits(int count) { m_maxEdits = count; }
    // More rows changed than this in one change are announced as one span from the first to the last.
    void setMaxChangedRows(int count) { m_maxChangedRows = std::size_t(std::max(count, 0)); }
    // Trees of at least this many unfiltered rows are filtered on a worker thread; smaller ones at once.
    void setFilterOffMainFrom(int rows) { m_offMainFrom = rows; }
    // A filter run is under way on the worker thread.
    bool isFiltering() const { return m_running; }
    // The flat rows of a large tree are being made on a worker thread.
    bool isPreparing() const { return m_preparing->isRunning(); }
    // Some row is an error line, which may be taller than the others.
    bool hasErrorRows() const { return m_errorRows; }

Q_SIGNALS:
    void synced();
    // Told before the rows that bring or take away the last error line are announced, so a view
    // can give up (or take back) one height for every row before it lays them out.
    void errorRowsChanged(bool any);

private:
    int count() const { return m_applying ? m_done + int(m_rows.size()) - m_oldFrom : int(m_rows.size()); }
    struct Edit {
        enum class Kind { keep, remove, insert };
        Kind kind;
        int count;
    };
    struct Diff;
    struct FilterRun;
    struct Narrowed;
    struct Prepared;
    using Rows = std::vector<const ExplorerRow*>;
    // What the rows are built from: the folded tree filter and the explorer's other inputs.
    struct Inputs {
        QString folded;
        quint64 revision = 0;
        bool operator==(const Inputs&) const = default;
    };
    Inputs inputs() const;
    void startFilterRun(const Inputs& inputs);
    void filterRunFinished();
    std::shared_ptr<Prepared> preparedNow();
    void prepare();
    // Lets go of the preparation of a tree no longer shown; one under way gives up.
    void dropPrepared();
    void preparationFinished();
    void apply(std::shared_ptr<const ExplorerRowSegment> tree);
    void take(std::shared_ptr<const ExplorerRowSegment> tree, std::shared_ptr<const Narrowed> narrowed,
              Diff& diff);
    void applyEdits(const std::vector<Edit>& edits);
    void applyAsLayout(const std::vector<Edit>& edits);
    void emitChanged(std::vector<int> rows);

    QPointer<ObjectExplorerModel> m_explorer;
    // The tree the rows point into, and the rows.
    std::shared_ptr<const ExplorerRowSegment> m_tree;
    Rows m_rows;
    // While apply() runs its edits: the rows being taken on, how many of them are in place, and
    // where the old rows not yet passed begin.
    Rows m_next;
    // Whether each row (and each row taken on) is a node's.
    std::vector<char> m_nodeRows;
    std::vector<char> m_nextNodeRows;
    bool m_applying = false;
    int m_done = 0;
    int m_oldFrom = 0;
    int m_maxEdits = 64;
    std::size_t m_maxChangedRows = 256;
    bool m_errorRows = false;

    // The tree last taken without a tree filter, and the explorer's inputs it was built from.
    std::shared_ptr<const ExplorerRowSegment> m_unfiltered;
    quint64 m_unfilteredRevision = 0;
    // The unfiltered tree's rows in order, once made by a filter run, and the narrowings of them
    // found so far, by folded filter.
    std::shared_ptr<const ExplorerFlatRows> m_flat;
    // The loaded lists' names, made by a filter run for the lists the unfiltered tree was built from.
    std::shared_ptr<const ExplorerListKeys> m_lists;
    QHash<QString, std::shared_ptr<const Narrowed>> m_narrowings;
    // The flat rows and lists' names of the unfiltered tree, made (or being made) on a worker thread,
    // and whether a worker is making some, maybe of an older tree.
    std::shared_ptr<Prepared> m_prepared;
    QFutureWatcher<void>* m_preparing = nullptr;
    // The narrowing the rows shown are, when they are one (the rows point into it).
    std::shared_ptr<const Narrowed> m_shownNarrowed;
    // Counts every change of the rows shown, so a run knows whether the rows it started from still show.
    quint64 m_rowsSerial = 0;
    // What the shown rows were built from; none before the first sync.
    std::optional<Inputs> m_shown;
    int m_offMainFrom = 10'000;
    QFutureWatcher<std::shared_ptr<FilterRun>>* m_watcher = nullptr;
    bool m_running = false;
};

} // namespace orvek
