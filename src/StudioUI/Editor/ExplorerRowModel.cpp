#include "StudioUI/Editor/ExplorerRowModel.h"

#include <QMimeData>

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
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ExplorerRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
    const ExplorerRow& r = m_rows[std::size_t(index.row())];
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
    if (m_rows[std::size_t(index.row())].kind == ExplorerRow::Kind::node) f |= Qt::ItemIsDragEnabled;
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
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id) return int(i);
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
    std::vector<ExplorerRow> next = m_explorer->rows();
    const bool same = next.size() == m_rows.size() &&
                      std::equal(next.begin(), next.end(), m_rows.begin(),
                                 [](const ExplorerRow& a, const ExplorerRow& b) { return a.id == b.id; });
    if (same) {
        m_rows = std::move(next);
        if (!m_rows.empty()) Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
        Q_EMIT synced();
        return;
    }
    IdSet nextIDs;
    nextIDs.reserve(next.size());
    for (const ExplorerRow& r : next)
        nextIDs.insert(r.id);
    // Removals, from the back so earlier positions stay put.
    for (int i = int(m_rows.size()) - 1; i >= 0;) {
        if (nextIDs.count(m_rows[std::size_t(i)].id)) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !nextIDs.count(m_rows[std::size_t(first - 1)].id))
            --first;
        beginRemoveRows({}, first, i);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + i + 1);
        endRemoveRows();
        i = first - 1;
    }
    IdSet kept;
    kept.reserve(m_rows.size());
    for (const ExplorerRow& r : m_rows)
        kept.insert(r.id);
    // The rows that stay must keep their order; the tree's rows do, but servers may be reordered.
    {
        std::size_t k = 0;
        bool ordered = true;
        for (const ExplorerRow& r : next) {
            if (!kept.count(r.id)) continue;
            if (k >= m_rows.size() || m_rows[k].id != r.id) {
                ordered = false;
                break;
            }
            ++k;
        }
        if (!ordered) {
            beginRemoveRows({}, 0, int(m_rows.size()) - 1);
            m_rows.clear();
            endRemoveRows();
            kept.clear();
        }
    }
    // Insertions, front to back, in runs.
    for (std::size_t i = 0; i < next.size();) {
        if (kept.count(next[i].id)) {
            m_rows[i] = next[i];
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < next.size() && !kept.count(next[end].id))
            ++end;
        beginInsertRows({}, int(i), int(end) - 1);
        m_rows.insert(m_rows.begin() + qsizetype(i), next.begin() + qsizetype(i),
                      next.begin() + qsizetype(end));
        endInsertRows();
        i = end;
    }
    if (!m_rows.empty()) Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
    Q_EMIT synced();
}

} // namespace orvek
