#include "StudioUI/Files/FileRowsModel.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

FileRowsModel::FileRowsModel(FileTreeModel& tree, QObject* parent)
    : QAbstractListModel(parent)
    , m_tree(&tree) {
    m_rows = tree.rows();
    reindex();
}

int FileRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant FileRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
    const FileTreeRow& r = row(index.row());
    switch (role) {
    case idRole:
        return r.id;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (r.kind) {
        case FileTreeRow::Kind::entry:
            return r.item.name;
        case FileTreeRow::Kind::error:
            return r.message;
        case FileTreeRow::Kind::loading:
            return u"Loading\u2026"_s;
        case FileTreeRow::Kind::empty:
            return u"No text files"_s;
        case FileTreeRow::Kind::editor:
            return QString();
        }
        return {};
    case Qt::ToolTipRole:
        if (r.kind == FileTreeRow::Kind::entry) return r.id;
        if (r.kind == FileTreeRow::Kind::error) return r.message;
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags FileRowsModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= int(m_rows.size())) return Qt::NoItemFlags;
    // Only files and folders take part in selection, keys and drags.
    if (row(index.row()).kind != FileTreeRow::Kind::entry) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

int FileRowsModel::indexOf(const QString& id) const {
    return m_index.value(id, -1);
}

void FileRowsModel::reindex() {
    m_index.clear();
    m_index.reserve(qsizetype(m_rows.size()));
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_index.insert(m_rows[i].id, int(i));
}

void FileRowsModel::sync() {
    if (!m_tree) return;
    std::vector<FileTreeRow> next = m_tree->rows();
    if (next == m_rows) return;
    QHash<QString, int> nextIndex;
    nextIndex.reserve(qsizetype(next.size()));
    for (std::size_t i = 0; i < next.size(); ++i)
        nextIndex.insert(next[i].id, int(i));

    // The rows both lists keep must keep their order, or removals and insertions can't say it.
    int last = -1;
    for (const FileTreeRow& r : m_rows) {
        const auto it = nextIndex.constFind(r.id);
        if (it == nextIndex.cend()) continue;
        if (*it < last) {
            applyAsLayout(std::move(next));
            return;
        }
        last = *it;
    }

    // Removals, from the end so the indexes before stay put; runs go as one removal.
    for (int i = int(m_rows.size()) - 1; i >= 0;) {
        if (nextIndex.contains(m_rows[std::size_t(i)].id)) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !nextIndex.contains(m_rows[std::size_t(first - 1)].id))
            --first;
        beginRemoveRows({}, first, i);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + i + 1);
        endRemoveRows();
        i = first - 1;
    }

    // Insertions, in order; kept rows take their new content.
    int changedFirst = -1, changedLast = -1;
    std::size_t at = 0;
    for (std::size_t i = 0; i < next.size();) {
        if (at < m_rows.size() && m_rows[at].id == next[i].id) {
            if (!(m_rows[at] == next[i])) {
                m_rows[at] = next[i];
                if (changedFirst < 0) changedFirst = int(at);
                changedLast = int(at);
            }
            ++at;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < next.size() && !(at < m_rows.size() && m_rows[at].id == next[end].id))
            ++end;
        beginInsertRows({}, int(at), int(at + (end - i)) - 1);
        m_rows.insert(m_rows.begin() + qsizetype(at), next.begin() + qsizetype(i),
                      next.begin() + qsizetype(end));
        endInsertRows();
        at += end - i;
        i = end;
    }
    reindex();
    if (changedFirst >= 0) Q_EMIT dataChanged(index(changedFirst), index(changedLast));
}

void FileRowsModel::applyAsLayout(std::vector<FileTreeRow> next) {
    Q_EMIT layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    QStringList ids;
    for (const QModelIndex& old : before)
        ids << (old.row() < int(m_rows.size()) ? m_rows[std::size_t(old.row())].id : QString());
    m_rows = std::move(next);
    reindex();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QString& id : std::as_const(ids)) {
        const int moved = id.isEmpty() ? -1 : indexOf(id);
        after << (moved >= 0 ? index(moved) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}

} // namespace orvek
