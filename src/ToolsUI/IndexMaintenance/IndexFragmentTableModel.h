#pragma once
// The rows of the index maintenance table: the model's filtered fragments with their tick, names,
// kind, fragmentation, pages and recommended action. The rows are taken again only when what they
// depend on changes (fragments, thresholds, the Show choice, the filter); a pick changes its tick
// cell alone.

#include "SQLKit/Maintenance/IndexMaintenance.h"
#include "ToolsUI/Tools/BarCellDelegate.h"

#include <QAbstractTableModel>
#include <QPalette>

namespace orvek {

class IndexMaintenanceModel;

class IndexFragmentTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        tickColumn,
        tableColumn,
        indexColumn,
        kindColumn,
        fragmentationColumn,
        pagesColumn,
        actionColumn,
        columnTotal
    };
    // The fraction of the fragmentation bar, for the delegate that draws it.
    static constexpr int barRole = BarCellDelegate::barRole;

    explicit IndexFragmentTableModel(IndexMaintenanceModel& model, QObject* parent = nullptr);

    void setPalette(const QPalette& palette);
    const std::vector<IndexFragment>& fragments() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // "NONCLUSTERED" reads "Nonclustered", "CLUSTERED COLUMNSTORE" reads "Clustered Columnstore".
    static QString capitalised(const QString& kind);
    // The index name, with " (partition 3)" when the index has several partitions.
    static QString indexTitle(const IndexFragment& fragment);

private:
    void retake();
    void picksChanged();

    IndexMaintenanceModel& m_model;
    std::vector<IndexFragment> m_rows;
    QPalette m_palette;
};

} // namespace orvek
