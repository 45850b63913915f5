#include "StudioUI/Editor/ExplorerRowModel.h"

#include <QMimeData>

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
    connect(explorer, &ObjectExplorerModel::changed, this, &ExplorerRowModel::sync);
    sync();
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
    if (row(index.row()).kind == ExplorerRow::Kind::node) f |= Qt::ItemIsDragEnabled;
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
    apply(m_explorer->rows());
    Q_EMIT synced();
}

namespace {

// Same id assumed. Rows of an unchanged list share their node; a filtered list copies it.
bool sameContent(const ExplorerRow& a, const ExplorerRow& b) {
    if (a.depth != b.depth || a.kind != b.kind || a.error != b.error || bool(a.node) != bool(b.node))
        return false;
    return a.node == b.node || *a.node == *b.node;
}

} // namespace

void ExplorerRowModel::apply(std::vector<ExplorerRow> next) {
    using Kind = Edit::Kind;
    const std::vector<ExplorerRow>& old = m_rows;
    const int n = int(old.size());
    const int m = int(next.size());
    const auto oldID = [&](int i) -> const QString& { return old[std::size_t(i)].id; };
    const auto newID = [&](int j) -> const QString& { return next[std::size_t(j)].id; };

    // The unchanged stretches at either end, by id.
    int prefix = 0;
    while (prefix < n && prefix < m && oldID(prefix) == newID(prefix))
        ++prefix;
    int suffix = 0;
    while (suffix < n - prefix && suffix < m - prefix && oldID(n - 1 - suffix) == newID(m - 1 - suffix))
        ++suffix;
    const int oldEnd = n - suffix;
    const int newEnd = m - suffix;

    std::vector<Edit> edits;
    const auto add = [&](Kind kind, int count) {
        if (count <= 0) return;
        if (!edits.empty() && edits.back().kind == kind)
            edits.back().count += count;
        else
            edits.push_back({kind, count});
    };
    // Only removals (a narrower filter, a collapse) or only insertions (a load, an expansion): one
    // walk, the ids compared in order; anything else goes through id sets.
    const auto onlyRemovals = [&] {
        edits.clear();
        int i = prefix;
        for (int j = prefix; j < newEnd; ++j) {
            int from = i;
            while (i < oldEnd && oldID(i) != newID(j))
                ++i;
            if (i == oldEnd) return false;
            add(Kind::remove, i - from);
            add(Kind::keep, 1);
            ++i;
        }
        add(Kind::remove, oldEnd - i);
        return true;
    };
    const auto onlyInsertions = [&] {
        edits.clear();
        int j = prefix;
        for (int i = prefix; i < oldEnd; ++i) {
            int from = j;
            while (j < newEnd && newID(j) != oldID(i))
                ++j;
            if (j == newEnd) return false;
            add(Kind::insert, j - from);
            add(Kind::keep, 1);
            ++j;
        }
        add(Kind::insert, newEnd - j);
        return true;
    };
    const auto mixed = [&] {
        edits.clear();
        IdSet oldIDs, newIDs;
        oldIDs.reserve(std::size_t(oldEnd - prefix));
        newIDs.reserve(std::size_t(newEnd - prefix));
        for (int i = prefix; i < oldEnd; ++i)
            oldIDs.insert(oldID(i));
        for (int j = prefix; j < newEnd; ++j)
            newIDs.insert(newID(j));
        int i = prefix, j = prefix;
        while (i < oldEnd || j < newEnd) {
            if (i < oldEnd && j < newEnd && oldID(i) == newID(j)) {
                add(Kind::keep, 1);
                ++i, ++j;
            } else if (i < oldEnd && !newIDs.count(oldID(i))) {
                add(Kind::remove, 1);
                ++i;
            } else if (j < newEnd && !oldIDs.count(newID(j))) {
                add(Kind::insert, 1);
                ++j;
            } else {
                // Rows that stay changed order (servers reordered): the stretch goes and comes back.
                edits.clear();
                add(Kind::remove, oldEnd - prefix);
                add(Kind::insert, newEnd - prefix);
                return;
            }
        }
    };
    if (oldEnd - prefix < newEnd - prefix) {
        if (!onlyInsertions()) mixed();
    } else if (!onlyRemovals()) {
        mixed();
    }

    // The rows to announce: kept rows whose content changed, and the rows whose children came or
    // went (their count and chevron). The last new row passed at each depth is a row's parent.
    std::vector<int> changed;
    std::vector<int> lastAtDepth;
    const auto pass = [&](int j) {
        const auto depth = std::size_t(next[std::size_t(j)].depth);
        if (lastAtDepth.size() <= depth) lastAtDepth.resize(depth + 1, -1);
        lastAtDepth[depth] = j;
    };
    const auto parentAt = [&](int depth) {
        return depth > 0 && std::size_t(depth - 1) < lastAtDepth.size() ? lastAtDepth[std::size_t(depth - 1)]
                                                                        : -1;
    };
    for (int k = 0; k < prefix; ++k) {
        if (!sameContent(old[std::size_t(k)], next[std::size_t(k)])) changed.push_back(k);
        pass(k);
    }
    int edited = 0;
    {
        int i = prefix, j = prefix;
        for (const Edit& e : edits) {
            switch (e.kind) {
            case Kind::keep:
                for (int k = 0; k < e.count; ++k, ++i, ++j) {
                    if (!sameContent(old[std::size_t(i)], next[std::size_t(j)])) changed.push_back(j);
                    pass(j);
                }
                break;
            case Kind::remove: {
                ++edited;
                int shallowest = std::numeric_limits<int>::max();
                for (int k = 0; k < e.count; ++k, ++i) {
                    const int depth = old[std::size_t(i)].depth;
                    if (depth >= shallowest) continue; // its parent went too
                    shallowest = depth;
                    if (const int parent = parentAt(depth); parent >= 0) changed.push_back(parent);
                }
                break;
            }
            case Kind::insert: {
                ++edited;
                const int first = j;
                for (int k = 0; k < e.count; ++k, ++j) {
                    if (const int parent = parentAt(next[std::size_t(j)].depth);
                        parent >= 0 && parent < first)
                        changed.push_back(parent);
                    pass(j);
                }
                break;
            }
            }
        }
    }
    for (int k = 0; k < suffix; ++k)
        if (!sameContent(old[std::size_t(n - 1 - k)], next[std::size_t(m - 1 - k)]))
            changed.push_back(m - 1 - k);

    if (edited == 0) {
        m_rows = std::move(next);
    } else {
        m_next = std::move(next);
        if (edited <= m_maxEdits)
            applyEdits(edits, prefix);
        else
            applyAsLayout(edits, prefix);
    }
    emitChanged(std::move(changed));
}

void ExplorerRowModel::applyEdits(const std::vector<Edit>& edits, int prefix) {
    // Row positions before the edit read the new rows, those after it the old ones, so each
    // insertion or removal costs nothing however long the list.
    m_applying = true;
    m_done = prefix;
    m_oldFrom = prefix;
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
    m_applying = false;
}

void ExplorerRowModel::applyAsLayout(const std::vector<Edit>& edits, int prefix) {
    Q_EMIT layoutAboutToBeChanged();
    // Where each old row went; -1 for those that went away.
    const int n = int(m_rows.size());
    std::vector<int> moved(std::size_t(n), -1);
    for (int k = 0; k < prefix; ++k)
        moved[std::size_t(k)] = k;
    int i = prefix, j = prefix;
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
