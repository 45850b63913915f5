#pragma once
// Draws one row of the Files tree at its depth, by kind: a file or folder (chevron, symbol, the name
// cut in the middle), an error (a warning mark and the message in red), the row of a name being
// typed (its symbol; the field lies over the rest), a folder still being listed, or a folder
// without text files. The folder a drag hovers over is tinted and outlined.

#include <QStyledItemDelegate>

namespace orvek {

class FileTreeModel;
struct FileTreeRow;

class FileTreeRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 22;
    static constexpr int indentPerLevel = 14;
    static constexpr int chevronWidth = 12;
    static constexpr int iconSize = 16;
    static constexpr int spacing = 4;
    static constexpr int leftInset = 4;

    explicit FileTreeRowDelegate(FileTreeModel& tree, QObject* parent = nullptr);

    // The symbol of a file by its extension (any letter case).
    static QString icon(const QString& path);
    // Where the name starts at a depth.
    static int nameOffset(int depth);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    FileTreeModel& m_tree;
};

} // namespace orvek
