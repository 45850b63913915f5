#pragma once
// The ranked hits of a SQL search as a table: Object (with the type's symbol), Schema, Database, Type
// and Match. Not sortable: the ranking is the order. Main thread only.

#include "SQLKit/Search/SQLSearchTypes.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QPalette>

#include <map>
#include <vector>

namespace orvek {

class SQLSearchHitsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setHits(const std::vector<SQLSearchHit>& hits);
    // The colours of the symbols and the Match column: the view's.
    void setPalette(const QPalette& palette);
    const std::vector<SQLSearchHit>& hits() const { return m_hits; }
    // The row of the first hit with that id; -1 when none has it.
    int rowOf(const QString& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QIcon iconOf(SQLSearchObjectType type) const;

    std::vector<SQLSearchHit> m_hits;
    QPalette m_palette;
    mutable std::map<SQLSearchObjectType, QIcon> m_icons;
};

} // namespace orvek
