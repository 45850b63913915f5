#pragma once
// The listed differences of a schema compare as a two-level tree: one section per object kind that
// has rows, each holding its differences with a check box, the status symbol, the name and the status
// title. Rebuilt from the compare model's groups whenever they may have changed; checking a row goes
// straight to the compare model. Main thread only.

#include "AppLogic/Tools/SchemaCompareModel.h"

#include <QAbstractItemModel>
#include <QPointer>

#include <optional>
#include <vector>

namespace orvek {

class SchemaCompareTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit SchemaCompareTreeModel(SchemaCompareModel& compare, QObject* parent = nullptr);

    // Takes the compare model's groups again.
    void rebuild();
    const std::vector<SchemaCompareModel::Group>& groups() const { return m_groups; }

    // "Tables (12)".
    static QString sectionTitle(const SchemaCompareModel::Group& group);
    // "dbo.Orders: only in target".
    static QString rowHelp(const SchemaDifference& difference);
    // The status symbol's name and colour.
    static QString statusSymbol(CompareStatus status);
    static QColor statusColor(CompareStatus status, const QPalette& palette);
    static QPixmap statusPixmap(CompareStatus status, const QPalette& palette, double ratio);

    std::optional<CompareKey> keyAt(const QModelIndex& index) const;
    QModelIndex indexOf(const CompareKey& key) const;
    QModelIndex sectionIndex(int section) const { return index(section, 0); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const SchemaDifference* difference(const QModelIndex& index) const;

    QPointer<SchemaCompareModel> m_compare;
    std::vector<SchemaCompareModel::Group> m_groups;
};

} // namespace orvek
