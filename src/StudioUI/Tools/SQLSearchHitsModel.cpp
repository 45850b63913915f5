/*
 * Presents search hits to an item view as a flat table, a row per hit in the order given. The hits
 * are replaced as a whole under a model reset, while a new palette keeps the rows and only has
 * them redrawn. Texts and colours are worked out at each request; icons are cached by object type.
 * The hit's id, given under Qt::UserRole for every column, leads back to its row through rowOf.
 */
#include "StudioUI/Tools/SQLSearchHitsModel.h"

#include "OrvekUI/Style/ExplorerIcons.h"
#include "StudioUI/Tools/SQLSearchView.h"

#include <QPalette>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

void SQLSearchHitsModel::setHits(const std::vector<SQLSearchHit>& hits) {
    beginResetModel();
    m_hits = hits;
    endResetModel();
}

void SQLSearchHitsModel::setPalette(const QPalette& palette) {
    m_palette = palette;
    // The cached icons are tinted with the old palette's colour. They go before the signal,
    // because views ask for them again in answer to it.
    m_icons.clear();
    if (!m_hits.empty()) Q_EMIT dataChanged(index(0, 0), index(int(m_hits.size()) - 1, 4));
}

int SQLSearchHitsModel::rowOf(const QString& id) const {
    // A linear search: the first hit with the id wins, and an unknown id gives -1.
    for (std::size_t i = 0; i < m_hits.size(); ++i)
        if (m_hits[i].id() == id) return int(i);
    return -1;
}

int SQLSearchHitsModel::rowCount(const QModelIndex& parent) const {
    // Hits have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_hits.size());
}

int SQLSearchHitsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 5;
}

QIcon SQLSearchHitsModel::iconOf(SQLSearchObjectType type) const {
    auto found = m_icons.find(type);
    if (found != m_icons.end()) return found->second;
    QString symbol = SQLSearchView::typeSymbol(type);
    // The jobs' symbol is drawn as the clock the explorer's Agent folder shows.
    if (!ExplorerIcons::hasBundled(symbol)) symbol = u"clock"_s;
    const QColor secondary = m_palette.color(QPalette::PlaceholderText);
    QIcon icon(ExplorerIcons::tinted(symbol, secondary, 14, 2.0));
    return m_icons.emplace(type, icon).first->second;
}

QVariant SQLSearchHitsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_hits.size())) return {};
    const SQLSearchHit& hit = m_hits[std::size_t(index.row())];
    // The tooltip repeats the cell's text, so a value cut off by a narrow column can still be
    // read.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case 0:
            return hit.name;
        case 1:
            return hit.schema;
        case 2:
            return hit.database;
        case 3:
            return SQLSearchView::typeColumnText(hit.type);
        case 4:
            return hit.matchDescription();
        }
    }
    if (role == Qt::DecorationRole && index.column() == 0) return iconOf(hit.type);
    if (role == Qt::ForegroundRole && index.column() == 4) return m_palette.color(QPalette::PlaceholderText);
    if (role == Qt::UserRole) return hit.id();
    return {};
}

QVariant SQLSearchHitsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char16_t* const titles[] = {u"Object", u"Schema", u"Database", u"Type", u"Match"};
    // The titles must keep the column order that data() uses.
    return section >= 0 && section < 5 ? QString::fromUtf16(titles[section]) : QVariant();
}

} // namespace orvek
