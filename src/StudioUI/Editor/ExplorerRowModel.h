#pragma once
// The explorer's rows as a flat Qt list model. Each change of the explorer's rows is applied as
// removals and insertions by row id, never a reset, so the tree's selection, current row and
// scroll position survive loading and filtering.

#include "AppLogic/Explorer/ObjectExplorerModel.h"

#include <QAbstractListModel>
#include <QPointer>

#include <vector>

namespace orvek {

class ExplorerRowModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int idRole = Qt::UserRole + 1;

    explicit ExplorerRowModel(ObjectExplorerModel* explorer, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    const ExplorerRow& row(int index) const { return m_rows[std::size_t(index)]; }
    const std::vector<ExplorerRow>& rows() const { return m_rows; }
    // -1 when no row has the id.
    int indexOf(const QString& id) const;
    // The text a drag of the row carries: an object's quoted name, another node's title; empty for
    // placeholders and vanished nodes.
    QString dragText(const QString& id) const;

    // Reads the explorer's rows now and applies the difference.
    void sync();

Q_SIGNALS:
    void synced();

private:
    QPointer<ObjectExplorerModel> m_explorer;
    std::vector<ExplorerRow> m_rows;
};

} // namespace orvek
