#include "StudioUI/ActivityMonitor/ProcessTableModel.h"

#include "StudioUI/ActivityMonitor/ProcessRows.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

using ProcessColumn = ProcessRows::Column;

ProcessTableModel::ProcessTableModel(QObject* parent)
    : QAbstractTableModel(parent) {}

int ProcessTableModel::rowOf(int sessionID) const {
    for (std::size_t r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].sessionID == sessionID) return int(r);
    return -1;
}

void ProcessTableModel::setRows(std::vector<MonitorProcess> next, std::optional<int> monitorSessionID) {
    const bool ownChanged = monitorSessionID != m_monitorSessionID;
    m_monitorSessionID = monitorSessionID;

    QSet<int> nextIDs;
    nextIDs.reserve(qsizetype(next.size()));
    for (const MonitorProcess& p : next)
        nextIDs.insert(p.sessionID);

    // Sessions that left the list, in runs from the end so the earlier rows keep their numbers.
    for (int r = int(m_rows.size()) - 1; r >= 0; --r) {
        if (nextIDs.contains(m_rows[std::size_t(r)].sessionID)) continue;
        const int last = r;
        while (r > 0 && !nextIDs.contains(m_rows[std::size_t(r - 1)].sessionID))
            --r;
        beginRemoveRows({}, r, last);
        m_rows.erase(m_rows.begin() + r, m_rows.begin() + last + 1);
        endRemoveRows();
    }

    // Sessions new to the list go in at the end; the layout change below puts them in place.
    QSet<int> kept;
    kept.reserve(qsizetype(m_rows.size()));
    for (const MonitorProcess& p : m_rows)
        kept.insert(p.sessionID);
    std::vector<MonitorProcess> added;
    for (const MonitorProcess& p : next)
        if (!kept.contains(p.sessionID)) added.push_back(p);
    if (!added.empty()) {
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(added.size()) - 1);
        m_rows.insert(m_rows.end(), std::make_move_iterator(added.begin()),
                      std::make_move_iterator(added.end()));
        endInsertRows();
    }

    const bool sameOrder =
        m_rows.size() == next.size() && std::equal(m_rows.begin(), m_rows.end(), next.begin(),
                                                   [](const MonitorProcess& a, const MonitorProcess& b) {
                                                       return a.sessionID == b.sessionID;
                                                   });
    if (!sameOrder) {
        Q_EMIT layoutAboutToBeChanged();
        QHash<int, int> nextRow;
        nextRow.reserve(qsizetype(next.size()));
        for (std::size_t r = 0; r < next.size(); ++r)
            nextRow.insert(next[r].sessionID, int(r));
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& index : from)
            to << this->index(nextRow.value(m_rows[std::size_t(index.row())].sessionID), index.column());
        m_rows = std::move(next);
        changePersistentIndexList(from, to);
        Q_EMIT layoutChanged();
        return;
    }

    // Same sessions in the same order: only the rows whose values changed are redrawn.
    int firstChanged = -1, lastChanged = -1;
    for (std::size_t r = 0; r < next.size(); ++r)
        if (!(m_rows[r] == next[r])) {
            if (firstChanged < 0) firstChanged = int(r);
            lastChanged = int(r);
        }
    m_rows = std::move(next);
    if (ownChanged && !m_rows.empty()) {
        firstChanged = 0;
        lastChanged = std::max(lastChanged, int(m_rows.size()) - 1);
    }
    if (firstChanged >= 0)
        Q_EMIT dataChanged(index(firstChanged, 0), index(lastChanged, ProcessRows::columnCount - 1));
}

int ProcessTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ProcessTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ProcessRows::columnCount;
}

QVariant ProcessTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
    const MonitorProcess& p = m_rows[std::size_t(index.row())];
    const ProcessColumn column = ProcessColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return ProcessRows::cellText(p, column);
    case Qt::TextAlignmentRole:
        if (column == ProcessColumn::headBlocker) return int(Qt::AlignCenter);
        return int((ProcessRows::isNumeric(column) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        if (column == ProcessColumn::sessionID && p.isHeadBlocker) return u"Head blocker"_s;
        if (column == ProcessColumn::headBlocker && p.isHeadBlocker) return u"Head blocker"_s;
        return {};
    case sessionIDRole:
        return p.sessionID;
    case headBlockerRole:
        return p.isHeadBlocker;
    case ownSessionRole:
        return m_monitorSessionID == p.sessionID;
    default:
        return {};
    }
}

QVariant ProcessTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ProcessRows::columnCount) return {};
    if (role == Qt::DisplayRole) return ProcessRows::title(ProcessColumn(section));
    // The id's title sits over the ids, which start at the left with their marks.
    if (role == Qt::TextAlignmentRole && section == int(ProcessColumn::sessionID))
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::TextAlignmentRole)
        return int((ProcessRows::isNumeric(ProcessColumn(section)) ? Qt::AlignRight : Qt::AlignLeft) |
                   Qt::AlignVCenter);
    return {};
}

} // namespace orvek
