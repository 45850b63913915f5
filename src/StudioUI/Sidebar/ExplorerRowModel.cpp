#include "StudioUI/Sidebar/ExplorerRowModel.h"

#include <QMimeData>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>
#include <unordered_set>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {
struct IdHash {
    size_t operator()(const QString& s) const { return qHash(s); }
};
using IdSet = std::unordered_set<QString, IdHash>;
} // namespace

ExplorerRowModel::ExplorerRowModel(ObjectExplorerModel* explorer, QObject* parent)
    : QAbstractListModel(parent)
    , m_explorer(explorer) {
    m_watcher = new QFutureWatcher<std::shared_ptr<FilterRun>>(this);
    connect(m_watcher, &QFutureWatcherBase::finished, this, &ExplorerRowModel::filterRunFinished);
    connect(explorer, &ObjectExplorerModel::changed, this, &ExplorerRowModel::sync);
    sync();
}

// A filter run still under way keeps what it reads and ends unheard.
ExplorerRowModel::~ExplorerRowModel() {
    m_watcher->disconnect(this);
}

int ExplorerRowModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return m_applying ? m_done + int(m_rows.size()) - m_oldFrom : int(m_rows.size());
}

QVariant ExplorerRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ExplorerRow& r = row(index.row());
    switch (role) {
    case idRole:
        return r.id;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (r.kind == ExplorerRow::Kind::node && r.node && m_explorer) return m_explorer->title(*r.node);
        if (r.kind == ExplorerRow::Kind::error) return r.error;
        if (r.kind == ExplorerRow::Kind::loading) return u"Loading\u2026"_s;
        return u"None"_s;
    default:
        return {};
    }
}

Qt::ItemFlags ExplorerRowModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (isNodeRow(index.row())) f |= Qt::ItemIsDragEnabled;
    return f;
}

QStringList ExplorerRowModel::mimeTypes() const {
    return {u"text/plain"_s};
}

QMimeData* ExplorerRowModel::mimeData(const QModelIndexList& indexes) const {
    QStringList texts;
    for (const QModelIndex& index : indexes) {
        const QString text = dragText(index.data(idRole).toString());
        if (!text.isEmpty()) texts << text;
    }
    if (texts.isEmpty()) return nullptr;
    auto* mime = new QMimeData;
    mime->setText(texts.join(u", "_s));
    return mime;
}

int ExplorerRowModel::indexOf(const QString& id) const {
    const int count = rowCount();
    for (int i = 0; i < count; ++i)
        if (row(i).id == id) return i;
    return -1;
}

QString ExplorerRowModel::dragText(const QString& id) const {
    if (!m_explorer) return {};
    const auto node = m_explorer->find(id);
    if (!node) return {};
    if (const ExplorerItem* item = node->item()) return item->quotedName();
    return node->title;
}

void ExplorerRowModel::sync() {
    if (!m_explorer) return;
    if (m_applying) {
        // A view reacting to an edit changed the explorer: take that on once this change is in.
        QMetaObject::invokeMethod(this, &ExplorerRowModel::sync, Qt::QueuedConnection);
        return;
    }
    const Inputs now = inputs();
    if (m_unfiltered && m_unfilteredRevision != now.revision) m_unfiltered.reset(); // never narrowed again
    const bool large = m_unfiltered && m_unfilteredRevision == now.revision &&
                       m_unfiltered->total >= std::size_t(std::max(0, m_offMainFrom));
    // A filter set, or one cleared while other rows show: a run over the tree kept without it.
    if (large && (!now.folded.isEmpty() || (m_shown && m_shown != now))) {
        if (m_shown == now) {
            Q_EMIT synced();
            return;
        }
        // A run for other inputs starts the latest ones when it ends.
        if (!m_running) startFilterRun(now);
        return;
    }
    // At once: a run still under way is dropped when it ends.
    std::shared_ptr<const ExplorerRowSegment> tree = large ? m_unfiltered : m_explorer->rowTree();
    if (now.folded.isEmpty()) {
        m_unfiltered = tree;
        m_unfilteredRevision = now.revision;
    }
    apply(std::move(tree));
    m_shown = now;
    Q_EMIT synced();
}

ExplorerRowModel::Inputs ExplorerRowModel::inputs() const {
    return {m_explorer->foldedFilter(), m_explorer->rowInputsRevision()};
}

namespace {

// Same id assumed. Rows of an unchanged list share their node; a filtered list copies it.
bool sameContent(const ExplorerRow& a, const ExplorerRow& b) {
    if (a.depth != b.depth || a.kind != b.kind || a.error != b.error || bool(a.node) != bool(b.node))
        return false;
    return a.node == b.node || *a.node == *b.node;
}

void flattenInto(const ExplorerRowSegment& segment, std::vector<const ExplorerRow*>& rows) {
    for (const ExplorerRowSegment::Part& part : segment.parts) {
        rows.push_back(&part.row);
        if (part.below) flattenInto(*part.below, rows);
    }
}

bool sameIDs(const ExplorerRowSegment& a, const ExplorerRowSegment& b) {
    if (a.parts.size() != b.parts.size()) return false;
    for (std::size_t k = 0; k < a.parts.size(); ++k)
        if (a.parts[k].row.id != b.parts[k].row.id) return false;
    return true;
}

} // namespace

// The old rows against a new tree: the new rows, the runs of kept, removed and inserted rows that
// lead from one to the other, and the new rows to announce.
struct ExplorerRowModel::Diff {
    using Kind = Edit::Kind;
    const Rows& old;
    Rows next;
    std::vector<Edit> edits;
    std::vector<int> changed;
    int edited = 0; // runs of removals and insertions
    // Worked out once over the new rows: which are nodes, and whether one is an error line.
    std::vector<char> nodeRows;
    std::optional<bool> errorRows;

    bool scan() {
        if (errorRows) return *errorRows;
        bool errors = false;
        nodeRows.resize(next.size());
        for (std::size_t k = 0; k < next.size(); ++k) {
            const ExplorerRow::Kind kind = next[k]->kind;
            nodeRows[k] = kind == ExplorerRow::Kind::node;
            errors = errors || kind == ExplorerRow::Kind::error;
        }
        errorRows = errors;
        return errors;
    }

    void add(Kind kind, int count) {
        if (count <= 0) return;
        if (!edits.empty() && edits.back().kind == kind) {
            edits.back().count += count;
            return;
        }
        if (kind != Kind::keep) ++edited;
        edits.push_back({kind, count});
    }
    void keepOld(int from, int count) {
        next.insert(next.end(), old.begin() + from, old.begin() + from + count);
        add(Kind::keep, count);
    }

    // The old segment's rows begin at `from`; `parent` is the new index of the segment's own row.
    void segment(const ExplorerRowSegment* was, int from, const ExplorerRowSegment& now, int parent) {
        if (was == &now) {
            keepOld(from, int(now.total));
            return;
        }
        if (!was || !sameIDs(*was, now)) {
            rows(from, was ? int(was->total) : 0, now, parent);
            return;
        }
        int i = from;
        for (std::size_t k = 0; k < now.parts.size(); ++k) {
            const ExplorerRowSegment::Part& before = was->parts[k];
            const ExplorerRowSegment::Part& after = now.parts[k];
            const int at = int(next.size());
            if (!sameContent(*old[std::size_t(i)], after.row)) changed.push_back(at);
            next.push_back(&after.row);
            add(Kind::keep, 1);
            ++i;
            if (before.below && after.below) {
                segment(before.below.get(), i, *after.below, at);
            } else if (before.below) {
                add(Kind::remove, int(before.below->total));
                changed.push_back(at);
            } else if (after.below) {
                flattenInto(*after.below, next);
                add(Kind::insert, int(after.below->total));
                changed.push_back(at);
            }
            if (before.below) i += int(before.below->total);
        }
    }

    // A segment whose rows changed: its old and new rows compared by id.
    void rows(int from, int count, const ExplorerRowSegment& now, int parent) {
        const int base = int(next.size());
        Rows fresh;
        fresh.reserve(now.total);
        flattenInto(now, fresh);
        const int n = count;
        const int m = int(fresh.size());
        const auto oldID = [&](int i) -> const QString& { return old[std::size_t(from + i)]->id; };
        const auto newID = [&](int j) -> const QString& { return fresh[std::size_t(j)]->id; };

        std::vector<Edit> local;
        const auto put = [&](Kind kind, int c) {
            if (c <= 0) return;
            if (!local.empty() && local.back().kind == kind)
                local.back().count += c;
            else
                local.push_back({kind, c});
        };
        // Only removals (a narrower filter, a collapse) or only insertions (a load, an expansion): one
        // walk, the ids compared in order; anything else goes through id sets.
        const auto onlyRemovals = [&] {
            local.clear();
            int i = 0;
            for (int j = 0; j < m; ++j) {
                const int start = i;
                while (i < n && oldID(i) != newID(j))
                    ++i;
                if (i == n) return false;
                put(Kind::remove, i - start);
                put(Kind::keep, 1);
                ++i;
            }
            put(Kind::remove, n - i);
            return true;
        };
        const auto onlyInsertions = [&] {
            local.clear();
            int j = 0;
            for (int i = 0; i < n; ++i) {
                const int start = j;
                while (j < m && newID(j) != oldID(i))
                    ++j;
                if (j == m) return false;
                put(Kind::insert, j - start);
                put(Kind::keep, 1);
                ++j;
            }
            put(Kind::insert, m - j);
            return true;
        };
        const auto mixed = [&] {
            local.clear();
            // The old ids, and those of them still there: no set of the new rows, which may be
            // thousands replacing one placeholder.
            IdSet oldIDs, staying;
            oldIDs.reserve(std::size_t(n));
            for (int i = 0; i < n; ++i)
                oldIDs.insert(oldID(i));
            for (int j = 0; j < m; ++j)
                if (oldIDs.count(newID(j))) staying.insert(newID(j));
            int i = 0, j = 0;
            while (i < n || j < m) {
                if (i < n && j < m && oldID(i) == newID(j)) {
                    put(Kind::keep, 1);
                    ++i, ++j;
                } else if (i < n && !staying.count(oldID(i))) {
                    put(Kind::remove, 1);
                    ++i;
                } else if (j < m && !oldIDs.count(newID(j))) {
                    put(Kind::insert, 1);
                    ++j;
                } else {
                    // Rows that stay changed order (servers reordered): the stretch goes and comes back.
                    local.clear();
                    put(Kind::remove, n);
                    put(Kind::insert, m);
                    return;
                }
            }
        };
        if (n < m) {
            if (!onlyInsertions()) mixed();
        } else if (!onlyRemovals()) {
            mixed();
        }

        // The rows whose children came or went (their count and chevron): the last new row passed
        // at each depth is a row's parent, the segment's own row above them all.
        std::vector<int> lastAtDepth;
        const int top = now.depth;
        if (top >= 0) lastAtDepth.assign(std::size_t(top) + 1, -1), lastAtDepth[std::size_t(top)] = parent;
        const auto pass = [&](int j) {
            const auto depth = std::size_t(fresh[std::size_t(j)]->depth);
            if (lastAtDepth.size() <= depth) lastAtDepth.resize(depth + 1, -1);
            lastAtDepth[depth] = base + j;
        };
        const auto parentAt = [&](int depth) {
            return depth > 0 && std::size_t(depth - 1) < lastAtDepth.size()
                       ? lastAtDepth[std::size_t(depth - 1)]
                       : -1;
        };
        int i = 0, j = 0;
        for (const Edit& e : local) {
            switch (e.kind) {
            case Kind::keep:
                for (int k = 0; k < e.count; ++k, ++i, ++j) {
                    if (!sameContent(*old[std::size_t(from + i)], *fresh[std::size_t(j)]))
                        changed.push_back(base + j);
                    pass(j);
                }
                break;
            case Kind::remove: {
                int shallowest = std::numeric_limits<int>::max();
                for (int k = 0; k < e.count; ++k, ++i) {
                    const int depth = old[std::size_t(from + i)]->depth;
                    if (depth >= shallowest) continue; // its parent went too
                    shallowest = depth;
                    if (const int p = parentAt(depth); p >= 0) changed.push_back(p);
                }
                break;
            }
            case Kind::insert: {
                const int first = base + j;
                for (int k = 0; k < e.count; ++k, ++j) {
                    if (const int p = parentAt(fresh[std::size_t(j)]->depth); p >= 0 && p < first)
                        changed.push_back(p);
                    pass(j);
                }
                break;
            }
            }
            add(e.kind, e.count);
        }
        next.insert(next.end(), fresh.begin(), fresh.end());
    }
};

// One filter run: what it reads, all owned or shared, and what it found.
struct ExplorerRowModel::FilterRun {
    Inputs inputs;
    std::shared_ptr<const ExplorerRowSegment> from; // the tree of the rows shown when it started
    Rows old;
    ExplorerTreeFilterInput filter;
    std::shared_ptr<const ExplorerRowSegment> tree;
    QSet<QString> ancestors;
    std::optional<Diff> diff; // against `old`
};

void ExplorerRowModel::startFilterRun(const Inputs& now) {
    auto run = std::make_shared<FilterRun>();
    run->inputs = now;
    run->from = m_tree;
    run->old = m_rows;
    run->filter = m_explorer->treeFilterInput(m_unfiltered);
    m_running = true;
    m_watcher->setFuture(QtConcurrent::run([run] {
        if (run->inputs.folded.isEmpty()) {
            run->tree = run->filter.unfiltered;
        } else {
            ExplorerTreeFiltered filtered = ExplorerTreeFilter::apply(run->filter);
            run->tree = std::move(filtered.tree);
            run->ancestors = std::move(filtered.ancestors);
        }
        run->diff.emplace(Diff{run->old, {}, {}, {}, 0, {}, {}});
        run->diff->next.reserve(run->tree->total);
        run->diff->segment(run->from.get(), 0, *run->tree, -1);
        run->diff->scan();
        return run;
    }));
}

void ExplorerRowModel::filterRunFinished() {
    if (!m_running || !m_watcher->isFinished()) return; // reported once already
    m_running = false;
    const std::shared_ptr<FilterRun> run = m_watcher->result();
    // The future keeps the run until the next one: nothing of it may hold the explorer's lists (a
    // later change of them would copy them all) or an old tree.
    const auto release = qScopeGuard([&] {
        run->diff.reset();
        run->old = {};
        run->filter = {};
        run->from.reset();
        run->tree.reset();
        run->ancestors = {};
    });
    if (!m_explorer) return;
    if (m_applying) {
        QMetaObject::invokeMethod(this, &ExplorerRowModel::sync, Qt::QueuedConnection);
        return;
    }
    const Inputs now = inputs();
    if (m_shown == now) return;
    if (run->inputs != now || run->from != m_tree) {
        sync(); // overtaken: the latest inputs now
        return;
    }
    m_explorer->keepMatchAncestors(now.folded, run->filter.statesRevision, std::move(run->ancestors));
    take(std::move(run->tree), *run->diff);
    m_shown = now;
    Q_EMIT synced();
}

void ExplorerRowModel::apply(std::shared_ptr<const ExplorerRowSegment> tree) {
    if (tree == m_tree) return;
    Diff diff{m_rows, {}, {}, {}, 0, {}, {}};
    diff.next.reserve(tree->total);
    diff.segment(m_tree.get(), 0, *tree, -1);
    take(std::move(tree), diff);
}

void ExplorerRowModel::take(std::shared_ptr<const ExplorerRowSegment> tree, Diff& diff) {
    if (tree == m_tree) return;
    if (const bool errors = diff.scan(); errors != m_errorRows) {
        m_errorRows = errors;
        Q_EMIT errorRowsChanged(errors);
    }
    if (diff.edited == 0) {
        m_rows = std::move(diff.next);
        m_nodeRows = std::move(diff.nodeRows);
        m_tree = std::move(tree);
    } else {
        // The old tree stays until the edits are in: the rows not yet passed point into it.
        m_next = std::move(diff.next);
        m_nextNodeRows = std::move(diff.nodeRows);
        if (diff.edited <= m_maxEdits)
            applyEdits(diff.edits);
        else
            applyAsLayout(diff.edits);
        m_tree = std::move(tree);
    }
    emitChanged(std::move(diff.changed));
}

void ExplorerRowModel::applyEdits(const std::vector<Edit>& edits) {
    // Row positions before the edit read the new rows, those after it the old ones, so each
    // insertion or removal costs nothing however long the list.
    m_applying = true;
    m_done = 0;
    m_oldFrom = 0;
    for (const Edit& e : edits) {
        switch (e.kind) {
        case Edit::Kind::keep:
            m_done += e.count;
            m_oldFrom += e.count;
            break;
        case Edit::Kind::remove:
            beginRemoveRows({}, m_done, m_done + e.count - 1);
            m_oldFrom += e.count;
            endRemoveRows();
            break;
        case Edit::Kind::insert:
            beginInsertRows({}, m_done, m_done + e.count - 1);
            m_done += e.count;
            endInsertRows();
            break;
        }
    }
    m_rows = std::move(m_next);
    m_next = {};
    m_nodeRows = std::move(m_nextNodeRows);
    m_nextNodeRows = {};
    m_applying = false;
}

void ExplorerRowModel::applyAsLayout(const std::vector<Edit>& edits) {
    Q_EMIT layoutAboutToBeChanged();
    // Where each old row went; -1 for those that went away.
    const int n = int(m_rows.size());
    std::vector<int> moved(std::size_t(n), -1);
    int i = 0, j = 0;
    for (const Edit& e : edits) {
        switch (e.kind) {
        case Edit::Kind::keep:
            for (int k = 0; k < e.count; ++k)
                moved[std::size_t(i++)] = j++;
            break;
        case Edit::Kind::remove:
            i += e.count;
            break;
        case Edit::Kind::insert:
            j += e.count;
            break;
        }
    }
    for (; i < n; ++i)
        moved[std::size_t(i)] = j++;
    m_rows = std::move(m_next);
    m_next = {};
    m_nodeRows = std::move(m_nextNodeRows);
    m_nextNodeRows = {};
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        const int r = index.row() >= 0 && index.row() < n ? moved[std::size_t(index.row())] : -1;
        to << (r >= 0 ? this->index(r) : QModelIndex());
    }
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged();
}

void ExplorerRowModel::emitChanged(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (std::size_t k = 0; k < rows.size();) {
        std::size_t end = k + 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1)
            ++end;
        Q_EMIT dataChanged(index(rows[k]), index(rows[end - 1]));
        k = end;
    }
}

} // namespace orvek
