#include "StudioUI/Sidebar/ExplorerRowModel.h"

#include "StudioUI/Sidebar/ExplorerRowView.h"

#include <QMimeData>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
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
    m_preparing = new QFutureWatcher<void>(this);
    connect(m_preparing, &QFutureWatcherBase::finished, this, &ExplorerRowModel::preparationFinished);
    connect(explorer, &ObjectExplorerModel::changed, this, &ExplorerRowModel::sync);
    sync();
}

// A filter run or preparation still under way keeps what it reads and ends unheard.
ExplorerRowModel::~ExplorerRowModel() {
    m_watcher->disconnect(this);
    m_preparing->disconnect(this);
}

int ExplorerRowModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return count();
}

QVariant ExplorerRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ExplorerRow& r = row(index.row());
    switch (role) {
    case idRole:
        return r.id;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (r.kind == ExplorerRow::Kind::node && r.node && m_explorer)
            return role == Qt::AccessibleTextRole ? ExplorerRowView::spokenTitle(*m_explorer, *r.node)
                                                  : m_explorer->title(*r.node);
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
    if (m_unfiltered && m_unfilteredRevision != now.revision) { // never narrowed again
        m_unfiltered.reset();
        m_flat.reset();
        m_lists.reset();
        dropPrepared();
        m_narrowings.clear();
    }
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
    const bool fresh = now.folded.isEmpty() && tree != m_unfiltered;
    if (fresh) {
        m_unfiltered = tree;
        m_unfilteredRevision = now.revision;
        m_flat.reset();
        m_lists.reset();
        dropPrepared();
        m_narrowings.clear();
    }
    apply(std::move(tree));
    m_shown = now;
    if (fresh) prepare();
    Q_EMIT synced();
}

// What a filter of one unfiltered tree reads, made once by whichever thread comes first.
struct ExplorerRowModel::Prepared {
    std::shared_ptr<const ExplorerRowSegment> tree;
    // The loaded lists the tree was built from, until read. Not the explorer's states themselves: held
    // by a worker for a while, they would have the explorer's next change of them copy the whole hash.
    ExplorerListKeys::Loaded loaded;
    std::mutex making;
    bool made = false;
    std::shared_ptr<const ExplorerFlatRows> flat;
    std::shared_ptr<const ExplorerListKeys> lists;
    // Set once a later tree took this one's place. The preparation ahead of a filter gives up then,
    // so the latest tree's starts at once rather than after the hundreds of milliseconds left of
    // this one: a first keystroke soon after loading would otherwise wait for both.
    std::atomic<bool> overtaken = false;

    // Any thread; a second caller waits for the first. `yielding`: gives up, unmade, once overtaken;
    // a filter run that asks after that makes it whole.
    void make(bool yielding = false) {
        const std::lock_guard lock(making);
        if (made) return;
        const std::atomic<bool>* stop = yielding ? &overtaken : nullptr;
        auto madeLists = ExplorerListKeys::make(loaded, stop);
        if (!madeLists) return;
        auto madeFlat = ExplorerFlatRows::make(tree, madeLists, stop);
        if (!madeFlat) return;
        lists = std::move(madeLists);
        flat = std::move(madeFlat);
        loaded = {}; // held no longer than needed
        made = true;
    }
    bool isMade() {
        const std::lock_guard lock(making);
        return made;
    }
};

std::shared_ptr<ExplorerRowModel::Prepared> ExplorerRowModel::preparedNow() {
    if (!m_prepared || m_prepared->tree != m_unfiltered) {
        dropPrepared();
        m_prepared = std::make_shared<Prepared>();
        m_prepared->tree = m_unfiltered;
        m_prepared->loaded = ExplorerListKeys::loaded(m_explorer->states());
    }
    return m_prepared;
}

void ExplorerRowModel::prepare() {
    // One at a time, of the latest tree only: a tree that lands meanwhile is prepared when this ends,
    // and the lists are not read for trees overtaken while they wait.
    if (m_preparing->isRunning() || !m_explorer || !m_unfiltered) return;
    if (m_unfilteredRevision != m_explorer->rowInputsRevision()) return; // the lists moved on
    if (m_unfiltered->total < std::size_t(std::max(0, m_offMainFrom))) return;
    const std::shared_ptr<Prepared> prepared = preparedNow();
    if (prepared->isMade()) return;
    m_preparing->setFuture(QtConcurrent::run([prepared] { prepared->make(true); }));
}

void ExplorerRowModel::dropPrepared() {
    if (m_prepared) m_prepared->overtaken = true;
    m_prepared.reset();
}

void ExplorerRowModel::preparationFinished() {
    if (m_prepared && m_prepared->tree == m_unfiltered && m_prepared->isMade() &&
        (!m_flat || m_flat->tree != m_unfiltered || !m_lists)) {
        m_flat = m_prepared->flat;
        m_lists = m_prepared->lists;
    }
    prepare(); // a tree that landed meanwhile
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
    // The old rows' node marks, when none of them is an error line: the rows kept take theirs over, so
    // only the rows that came are read, not every one of hundreds of thousands after each landing.
    const std::vector<char>* oldNodeRows = nullptr;
    bool errorsCame = false;

    void carryMarks(const std::vector<char>& marks) {
        oldNodeRows = &marks;
        nodeRows.reserve(next.capacity());
    }
    // The rows from `from` on have just been added.
    void markFrom(std::size_t from) {
        if (!oldNodeRows) return;
        for (std::size_t k = from; k < next.size(); ++k) {
            const ExplorerRow::Kind kind = next[k]->kind;
            nodeRows.push_back(kind == ExplorerRow::Kind::node);
            errorsCame = errorsCame || kind == ExplorerRow::Kind::error;
        }
    }

    bool scan() {
        if (errorRows) return *errorRows;
        // Marks carried for every row, or, should a way of adding rows not have marked its own, all
        // read again.
        if (oldNodeRows && nodeRows.size() == next.size()) {
            errorRows = errorsCame;
            return errorsCame;
        }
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
        if (oldNodeRows)
            nodeRows.insert(nodeRows.end(), oldNodeRows->begin() + from, oldNodeRows->begin() + from + count);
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
            markFrom(next.size() - 1);
            add(Kind::keep, 1);
            ++i;
            if (before.below && after.below) {
                segment(before.below.get(), i, *after.below, at);
            } else if (before.below) {
                add(Kind::remove, int(before.below->total));
                changed.push_back(at);
            } else if (after.below) {
                const std::size_t first = next.size();
                flattenInto(*after.below, next);
                markFrom(first);
                add(Kind::insert, int(after.below->total));
                changed.push_back(at);
            }
            if (before.below) i += int(before.below->total);
        }
    }

    // A segment whose rows changed: its old and new rows compared by id.
    void rows(int from, int count, const ExplorerRowSegment& now, int parent) {
        Rows fresh;
        fresh.reserve(now.total);
        flattenInto(now, fresh);
        rows(from, count, fresh, now.depth, parent);
    }

    // The old rows from `from` against `fresh`, the rows of a segment at depth `top` whose own row is
    // the new row `parent`.
    void rows(int from, int count, const Rows& fresh, int top, int parent) {
        const int base = int(next.size());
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
            // A few old rows (a placeholder giving way to thousands) are compared one by one: ids of
            // other lengths differ at once, and no new id is hashed.
            IdSet oldIDs, staying;
            const bool few = n <= 8;
            if (!few) {
                oldIDs.reserve(std::size_t(n));
                for (int i = 0; i < n; ++i)
                    oldIDs.insert(oldID(i));
            }
            const auto isOld = [&](const QString& id) {
                if (!few) return oldIDs.count(id) > 0;
                for (int i = 0; i < n; ++i)
                    if (oldID(i) == id) return true;
                return false;
            };
            for (int j = 0; j < m; ++j)
                if (isOld(newID(j))) staying.insert(newID(j));
            int i = 0, j = 0;
            while (i < n || j < m) {
                if (i < n && j < m && oldID(i) == newID(j)) {
                    put(Kind::keep, 1);
                    ++i, ++j;
                } else if (i < n && !staying.count(oldID(i))) {
                    put(Kind::remove, 1);
                    ++i;
                } else if (j < m && !isOld(newID(j))) {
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
        // A few old rows of which none stays (a folder's placeholder giving way to its landed list of
        // thousands): one walk over the new ids finds that, where the walks above would each read
        // them all, some twice. The old rows go before the new come, as the walk by id sets has it.
        const auto noneStays = [&] {
            if (n == 0 || n > 8) return false;
            for (int j = 0; j < m; ++j)
                for (int i = 0; i < n; ++i)
                    if (oldID(i) == newID(j)) return false;
            put(Kind::remove, n);
            put(Kind::insert, m);
            return true;
        };
        if (!noneStays()) {
            if (n < m) {
                if (!onlyInsertions()) mixed();
            } else if (!onlyRemovals()) {
                mixed();
            }
        }

        // The rows whose children came or went (their count and chevron): the last new row passed
        // at each depth is a row's parent, the segment's own row above them all.
        std::vector<int> lastAtDepth;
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
        const std::size_t first = next.size();
        next.insert(next.end(), fresh.begin(), fresh.end());
        markFrom(first);
    }
};

// A narrowing of the unfiltered rows, shared by the rows that show it and the kept narrowings.
struct ExplorerRowModel::Narrowed {
    std::shared_ptr<const ExplorerFlatRows> flat;
    ExplorerNarrowedRows rows;
};

namespace {

using Keys = std::vector<std::uint32_t>;

// The keys of a narrowing, or of every unfiltered row when there is none.
struct KeysOf {
    const Keys* keys; // none: every row, key 2·i at i
    std::size_t count;
    std::uint32_t at(std::size_t i) const { return keys ? (*keys)[i] : std::uint32_t(2 * i); }
    // The position of `key`, or -1.
    int find(std::uint32_t key) const {
        if (!keys) return key % 2 == 0 && key / 2 < count ? int(key / 2) : -1;
        const auto it = std::lower_bound(keys->begin(), keys->end(), key);
        return it != keys->end() && *it == key ? int(it - keys->begin()) : -1;
    }
};

} // namespace

// One filter run: what it reads, all owned or shared, and what it found.
struct ExplorerRowModel::FilterRun {
    Inputs inputs;
    quint64 serial = 0; // of the rows shown when it started
    std::shared_ptr<const ExplorerRowSegment> unfiltered;
    std::shared_ptr<const ExplorerFlatRows> flat; // none: the run makes it
    bool fromWhole = false;                       // the rows shown are the unfiltered rows
    std::shared_ptr<const Narrowed> from;         // or this narrowing of them
    Rows old;                                     // or neither: these, compared by id
    std::shared_ptr<Prepared> prepared;           // when no flat: the flat rows and lists' names made here
    std::shared_ptr<const Narrowed> known;        // the narrowing for this filter, found before
    ExplorerTreeFilterInput filter;
    std::shared_ptr<const Narrowed> found;    // the narrowing for the filter, with the ancestors of matches
    std::shared_ptr<const Narrowed> narrowed; // the rows to show; none: every unfiltered row
    std::optional<Diff> diff;
    bool unchanged = false; // the rows to show are those shown: no diff

    void run() {
        const bool listsWanted = !inputs.folded.isEmpty() && !known && !filter.lists;
        if (prepared && (!flat || listsWanted)) {
            prepared->make();
            if (!flat) flat = prepared->flat;
            if (listsWanted) filter.lists = prepared->lists;
        }
        if (!flat) flat = ExplorerFlatRows::make(unfiltered);
        if (!inputs.folded.isEmpty()) {
            if (!known && !filter.lists) filter.lists = ExplorerListKeys::make(filter.states);
            if (known) {
                found = known;
            } else {
                auto made = std::make_shared<Narrowed>();
                made->flat = flat;
                made->rows = ExplorerTreeFilter::narrow(filter, *flat);
                found = std::move(made);
            }
            // A filter that hides nothing shows the unfiltered rows themselves.
            if (!found->rows.empties.empty() || found->rows.keys.size() != flat->rows.size())
                narrowed = found;
        }
        // A filter that keeps the very rows shown (typing on over a whole tree, or over a name the
        // rows shown already narrowed to) compares nothing: equal keys name equal rows.
        if ((fromWhole && !narrowed) || (from && narrowed && from->rows.keys == narrowed->rows.keys)) {
            unchanged = true;
            return;
        }
        diff.emplace(Diff{old, {}, {}, {}, 0, {}, {}});
        const KeysOf now{narrowed ? &narrowed->rows.keys : nullptr,
                         narrowed ? narrowed->rows.keys.size() : flat->rows.size()};
        Rows fresh;
        fresh.reserve(now.count);
        // Which new rows are nodes, and whether one is an error line, read from the flat rows' kinds
        // rather than from each row.
        std::vector<char> nodeRows(now.count);
        bool errors = false;
        std::size_t empty = 0;
        for (std::size_t j = 0; j < now.count; ++j) {
            const std::uint32_t key = now.at(j);
            if (key % 2 == 1) {
                fresh.push_back(&narrowed->rows.empties[empty++]);
                continue;
            }
            fresh.push_back(flat->rows[key / 2]);
            const ExplorerRow::Kind kind = flat->rowKind[key / 2];
            nodeRows[j] = kind == ExplorerRow::Kind::node;
            errors = errors || kind == ExplorerRow::Kind::error;
        }
        if (fromWhole || from) {
            diff->next = std::move(fresh);
            diff->nodeRows = std::move(nodeRows);
            diff->errorRows = errors;
            merge(from ? KeysOf{&from->rows.keys, from->rows.keys.size()}
                       : KeysOf{nullptr, flat->rows.size()},
                  now);
        } else {
            diff->next.reserve(fresh.size());
            diff->rows(0, int(old.size()), fresh, -1, -1);
        }
        diff->scan();
    }

    // The shown rows' keys against the new ones: both sorted, so one walk gives the kept, removed
    // and inserted runs, and the rows whose children came or went are the parents of those.
    void merge(const KeysOf& was, const KeysOf& now) {
        Diff& d = *diff;
        const auto parentOf = [&](std::uint32_t key) {
            return key % 2 == 1 ? int(key / 2) : flat->parent[key / 2];
        };
        int lastParent = -1;
        const auto touched = [&](std::uint32_t key) {
            const int p = parentOf(key);
            if (p < 0 || p == lastParent) return;
            lastParent = p;
            if (const int at = now.find(2 * std::uint32_t(p)); at >= 0) d.changed.push_back(at);
        };
        std::size_t i = 0, j = 0;
        while (i < was.count || j < now.count) {
            if (i < was.count && j < now.count && was.at(i) == now.at(j)) {
                std::size_t run = 0;
                while (i < was.count && j < now.count && was.at(i) == now.at(j))
                    ++i, ++j, ++run;
                d.add(Edit::Kind::keep, int(run));
            } else if (j == now.count || (i < was.count && was.at(i) < now.at(j))) {
                touched(was.at(i++));
                d.add(Edit::Kind::remove, 1);
            } else {
                touched(now.at(j++));
                d.add(Edit::Kind::insert, 1);
            }
        }
    }
};

void ExplorerRowModel::startFilterRun(const Inputs& now) {
    auto run = std::make_shared<FilterRun>();
    run->inputs = now;
    run->serial = m_rowsSerial;
    run->unfiltered = m_unfiltered;
    if (m_flat && m_flat->tree == m_unfiltered) {
        run->flat = m_flat;
        run->known = m_narrowings.value(now.folded);
    }
    if (m_tree && m_tree == m_unfiltered)
        run->fromWhole = true;
    else if (m_shownNarrowed && m_shownNarrowed->flat->tree == m_unfiltered)
        run->from = m_shownNarrowed;
    else
        run->old = m_rows;
    if (!run->flat && run->from) run->flat = run->from->flat;
    // Shared with the preparation, whichever comes first.
    if (!run->flat ||
        (!run->known && !now.folded.isEmpty() && !(m_lists && m_flat && m_flat->tree == m_unfiltered)))
        run->prepared = preparedNow();
    if (!run->known && !now.folded.isEmpty()) {
        run->filter = m_explorer->treeFilterInput(m_unfiltered);
        if (m_lists && m_flat && m_flat->tree == m_unfiltered) run->filter.lists = m_lists;
    }
    m_running = true;
    m_watcher->setFuture(QtConcurrent::run([run] {
        run->run();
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
        run->unfiltered.reset();
        run->prepared.reset();
        run->flat.reset();
        run->from.reset();
        run->known.reset();
        run->found.reset();
        run->narrowed.reset();
    });
    if (!m_explorer) return;
    if (m_applying) {
        QMetaObject::invokeMethod(this, &ExplorerRowModel::sync, Qt::QueuedConnection);
        return;
    }
    const Inputs now = inputs();
    // What the run made of the tree still shown unfiltered serves the next runs, overtaken or not.
    if (m_unfiltered && run->unfiltered == m_unfiltered && m_unfilteredRevision == now.revision) {
        if (!m_flat || m_flat->tree != m_unfiltered) {
            m_flat = run->flat;
            m_lists.reset();
        }
        if (!m_lists && run->filter.lists) m_lists = run->filter.lists;
    }
    if (m_shown == now) return;
    if (run->inputs != now || run->serial != m_rowsSerial || run->unfiltered != m_unfiltered) {
        sync(); // overtaken: the latest inputs now
        return;
    }
    if (!now.folded.isEmpty()) {
        // Kept while the tree is: typing back over a filter finds its rows here.
        const std::shared_ptr<const Narrowed>& found = run->found;
        if (found && !run->known) {
            if (m_narrowings.size() >= 32) m_narrowings.clear();
            m_narrowings.insert(now.folded, found);
        }
        if (found)
            m_explorer->keepMatchAncestors(now.folded, m_explorer->statesRevision(), found->rows.ancestors);
    }
    if (!run->unchanged) take(run->narrowed ? nullptr : m_unfiltered, run->narrowed, *run->diff);
    m_shown = now;
    Q_EMIT synced();
}

void ExplorerRowModel::apply(std::shared_ptr<const ExplorerRowSegment> tree) {
    if (tree == m_tree) return;
    Diff diff{m_rows, {}, {}, {}, 0, {}, {}};
    diff.next.reserve(tree->total);
    if (!m_errorRows && m_nodeRows.size() == m_rows.size()) diff.carryMarks(m_nodeRows);
    if (m_tree || m_rows.empty())
        diff.segment(m_tree.get(), 0, *tree, -1);
    else
        diff.rows(0, int(m_rows.size()), *tree, -1); // the rows of a narrowing, compared by id
    take(std::move(tree), nullptr, diff);
}

void ExplorerRowModel::take(std::shared_ptr<const ExplorerRowSegment> tree,
                            std::shared_ptr<const Narrowed> narrowed, Diff& diff) {
    // The rows shown now point into these until the edits are in.
    const std::shared_ptr<const ExplorerRowSegment> oldTree = m_tree;
    const std::shared_ptr<const Narrowed> oldNarrowed = m_shownNarrowed;
    ++m_rowsSerial;
    if (const bool errors = diff.scan(); errors != m_errorRows) {
        m_errorRows = errors;
        Q_EMIT errorRowsChanged(errors);
    }
    if (diff.edited == 0) {
        m_rows = std::move(diff.next);
        m_nodeRows = std::move(diff.nodeRows);
    } else {
        m_next = std::move(diff.next);
        m_nextNodeRows = std::move(diff.nodeRows);
        if (diff.edited <= m_maxEdits)
            applyEdits(diff.edits);
        else
            applyAsLayout(diff.edits);
    }
    m_tree = std::move(tree);
    m_shownNarrowed = std::move(narrowed);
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
    if (rows.empty()) return;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // A filter over thousands of folders changes the title of each: one span from the first to the
    // last, which a view takes as one repaint, costs the window far less than a signal per folder.
    if (rows.size() > m_maxChangedRows) {
        Q_EMIT dataChanged(index(rows.front()), index(rows.back()));
        return;
    }
    for (std::size_t k = 0; k < rows.size();) {
        std::size_t end = k + 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1)
            ++end;
        Q_EMIT dataChanged(index(rows[k]), index(rows[end - 1]));
        k = end;
    }
}

} // namespace orvek
