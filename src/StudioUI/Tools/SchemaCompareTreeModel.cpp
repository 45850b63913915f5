/*
 * Presents a copy of the compare model's groups as a two-level, two-column tree. A section index
 * carries the internal id 0 and a child carries its section's row plus one, so an index leads back
 * to its difference without any node objects. Titles, names and statuses come from the copy, while
 * check states are read from and written to the compare model itself. The copy is replaced only in
 * rebuild(), inside a model reset, because indexes are plain positions in it.
 */
#include "StudioUI/Tools/SchemaCompareTreeModel.h"

#include "OrvekUI/Style/ExplorerIcons.h"

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {
// Children carry their section's number plus one; sections carry none.
constexpr quintptr sectionTag = 0;
} // namespace

SchemaCompareTreeModel::SchemaCompareTreeModel(SchemaCompareModel& compare, QObject* parent)
    : QAbstractItemModel(parent)
    , m_compare(&compare) {
    m_groups = compare.groups();
}

// The swap has to sit between the begin and end of the reset: an index kept across it could point
// at another object. The compare model is held weakly, so once it is destroyed a rebuild leaves an
// empty tree.
void SchemaCompareTreeModel::rebuild() {
    beginResetModel();
    m_groups = m_compare ? m_compare->groups() : std::vector<SchemaCompareModel::Group>{};
    endResetModel();
}

QString SchemaCompareTreeModel::sectionTitle(const SchemaCompareModel::Group& group) {
    return CompareObjectTypes::title(group.type) + u" ("_s + QString::number(group.items.size()) + u')';
}

QString SchemaCompareTreeModel::rowHelp(const SchemaDifference& difference) {
    return difference.displayName() + u": "_s + CompareStatuses::title(difference.status).toLower();
}

QString SchemaCompareTreeModel::statusSymbol(CompareStatus status) {
    switch (status) {
    case CompareStatus::onlyInSource:
        return u"plus.circle.fill"_s;
    case CompareStatus::onlyInTarget:
        return u"minus.circle.fill"_s;
    case CompareStatus::different:
        return u"pencil.circle.fill"_s;
    case CompareStatus::same:
        return u"equal.circle"_s;
    }
    return {};
}

QColor SchemaCompareTreeModel::statusColor(CompareStatus status, const QPalette& palette) {
    switch (status) {
    case CompareStatus::onlyInSource:
        return QColor(0x2e, 0xa0, 0x43);
    case CompareStatus::onlyInTarget:
        return QColor(0xd7, 0x30, 0x27);
    case CompareStatus::different:
        return QColor(0xe0, 0x7b, 0x00);
    case CompareStatus::same:
        return palette.color(QPalette::PlaceholderText);
    }
    return {};
}

QPixmap SchemaCompareTreeModel::statusPixmap(CompareStatus status, const QPalette& palette, double ratio) {
    const QColor color = statusColor(status, palette);
    if (status == CompareStatus::same) return ExplorerIcons::tinted(statusSymbol(status), color, 14, ratio);
    // A filled disc with a white mark: plus, minus, or a pencil's slant.
    QPixmap pixmap(QSize(14, 14) * ratio);
    // At a ratio of 2.0 the pixmap has 28 by 28 device pixels; setting the ratio before the
    // painter opens lets the drawing below keep to 14 by 14 units.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, so without this the corners outside the disc could
    // show garbage.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(1, 1, 12, 12));
    painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    if (status == CompareStatus::onlyInSource) {
        painter.drawLine(QPointF(4.5, 7), QPointF(9.5, 7));
        painter.drawLine(QPointF(7, 4.5), QPointF(7, 9.5));
    } else if (status == CompareStatus::onlyInTarget) {
        painter.drawLine(QPointF(4.5, 7), QPointF(9.5, 7));
    } else {
        painter.drawLine(QPointF(4.8, 9.2), QPointF(9.2, 4.8));
        painter.drawPoint(QPointF(4.3, 9.7));
    }
    return pixmap;
}

// Null for a section, an invalid index or a position outside the copy. Id 3 with row 4 gives
// m_groups[2].items[4]. The pointer goes into m_groups and is good only until the next rebuild.
const SchemaDifference* SchemaCompareTreeModel::difference(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() == sectionTag) return nullptr;
    const auto section = std::size_t(index.internalId() - 1);
    if (section >= m_groups.size() || std::size_t(index.row()) >= m_groups[section].items.size())
        return nullptr;
    return &m_groups[section].items[std::size_t(index.row())];
}

// Returns the key by value, so a caller can hold it over a rebuild and find the row again with
// indexOf().
std::optional<CompareKey> SchemaCompareTreeModel::keyAt(const QModelIndex& index) const {
    const SchemaDifference* d = difference(index);
    return d ? std::optional<CompareKey>(d->key) : std::nullopt;
}

// Gives the column 0 index, or an invalid one when the key isn't listed at present.
QModelIndex SchemaCompareTreeModel::indexOf(const CompareKey& key) const {
    for (std::size_t s = 0; s < m_groups.size(); ++s) {
        if (m_groups[s].type != key.type()) continue;
        const auto& items = m_groups[s].items;
        for (std::size_t r = 0; r < items.size(); ++r)
            if (items[r].key == key) return createIndex(int(r), 0, quintptr(s + 1));
    }
    return {};
}

QModelIndex SchemaCompareTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= 2) return {};
    if (!parent.isValid())
        return row < int(m_groups.size()) ? createIndex(row, column, sectionTag) : QModelIndex();
    // A difference can't be a parent, which keeps the tree at two levels.
    if (parent.internalId() != sectionTag || parent.row() >= int(m_groups.size())) return {};
    if (row >= int(m_groups[std::size_t(parent.row())].items.size())) return {};
    return createIndex(row, column, quintptr(parent.row() + 1));
}

// The parent is given in column 0, where rowCount() reports the children; a child with id 3
// belongs to the section in row 2.
QModelIndex SchemaCompareTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == sectionTag) return {};
    return createIndex(int(child.internalId() - 1), 0, sectionTag);
}

int SchemaCompareTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(m_groups.size());
    if (parent.internalId() != sectionTag || parent.column() != 0 || parent.row() >= int(m_groups.size()))
        return 0;
    return int(m_groups[std::size_t(parent.row())].items.size());
}

int SchemaCompareTreeModel::columnCount(const QModelIndex&) const {
    return 2;
}

QVariant SchemaCompareTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (index.internalId() == sectionTag) {
        if (index.row() >= int(m_groups.size())) return {};
        const auto& group = m_groups[std::size_t(index.row())];
        if (role == Qt::DisplayRole && index.column() == 0) return sectionTitle(group);
        return {};
    }
    const SchemaDifference* d = difference(index);
    if (!d) return {};
    // Answered before the columns part, so both show the same tip.
    if (role == Qt::ToolTipRole) return rowHelp(*d);
    if (index.column() == 1) {
        if (role == Qt::DisplayRole) return CompareStatuses::title(d->status);
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return d->displayName();
    case Qt::CheckStateRole:
        // Asked of the compare model each time, so check changes need no rebuild; without a
        // compare model the row reads as unchecked.
        return m_compare && m_compare->isChecked(d->key) ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
        return statusPixmap(d->status, QPalette(), 2.0);
    case Qt::AccessibleDescriptionRole:
        return statusSymbol(d->status);
    default:
        return {};
    }
}

bool SchemaCompareTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const SchemaDifference* d = difference(index);
    if (!d || role != Qt::CheckStateRole || !m_compare || d->status == CompareStatus::same) return false;
    // Copied first because d points into m_groups, which would be replaced if the change led to a
    // rebuild.
    const CompareKey key = d->key;
    // Only Qt::Checked counts as checked; a partial state would uncheck the row.
    m_compare->setChecked(key, value.toInt() == Qt::Checked);
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags SchemaCompareTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Sections are enabled but not selectable, so a selection can only hold differences.
    if (index.internalId() == sectionTag) return Qt::ItemIsEnabled;
    const SchemaDifference* d = difference(index);
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Rows that are the same on both sides can't be toggled, matching the refusal in setData().
    if (d && d->status != CompareStatus::same && index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

} // namespace orvek
