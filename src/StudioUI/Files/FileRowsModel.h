#pragma once
// The file tree's rows as a flat Qt list model. Each change of the tree's rows is applied as
// removals and insertions by row id, never a reset, so the list's selection, scroll position and
// an open name field survive a listing; rows that kept their id but changed are repainted. A
// listing that reorders rows it kept (rare: a rename that sorts elsewhere keeps no id) is applied as
// one layout change that carries the views' indexes over by id.

#include "AppLogic/FileTreeModel/FileTreeModel.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>

#include <vector>

namespace orvek {

class FileRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int idRole = Qt::UserRole + 1;

    explicit FileRowsModel(FileTreeModel& tree, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const FileTreeRow& row(int index) const { return m_rows[std::size_t(index)]; }
    const std::vector<FileTreeRow>& rows() const { return m_rows; }
    // -1 when no row has the id.
    int indexOf(const QString& id) const;

    // Reads the tree's rows now and applies the difference.
    void sync();

private:
    void applyAsLayout(std::vector<FileTreeRow> next);
    void reindex();

    QPointer<FileTreeModel> m_tree;
    std::vector<FileTreeRow> m_rows;
    QHash<QString, int> m_index;
};

} // namespace orvek
