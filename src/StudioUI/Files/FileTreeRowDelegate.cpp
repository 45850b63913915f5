/*
 * Paints and measures the rows of the tree list. Painting takes the row itself from FileRowsModel
 * and what can change around it (open folders, drop target, the name being edited) from the tree
 * at that moment, so the view has to repaint when the tree changes. The kinds of row draw from
 * left to right by moving one x position. The place where a name starts is also given out by
 * nameOffset(), which the view uses to lay its name field over the text.
 */
#include "StudioUI/Files/FileTreeRowDelegate.h"

#include "AppLogic/FileTreeModel/FileTreeModel.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "StudioUI/Files/FileRowsModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

// The tree is held by reference, so it must outlive the delegate's last paint.
FileTreeRowDelegate::FileTreeRowDelegate(FileTreeModel& tree, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_tree(tree) {}

QString FileTreeRowDelegate::icon(const QString& path) {
    // Only the text after the last dot counts, in lower case: "plan.v2.SQLPLAN" gives "sqlplan". A
    // name without a dot falls through to the plain document.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"sql") return u"doc.text"_s;
    if (ext == u"json") return u"curlybraces"_s;
    if (ext == u"xml" || ext == u"sqlplan" || ext == u"xdl" || ext == u"xsd")
        return u"chevron.left.forwardslash.chevron.right"_s;
    return u"doc.plaintext"_s;
}

int FileTreeRowDelegate::nameOffset(int depth) {
    // Must add up the same steps as the entry branch of paint(), or the name field would sit
    // beside the name it replaces. Depth 0 gives 4 + 12 + 4 + 16 + 4 = 40, and each level adds 14,
    // so depth 2 gives 68.
    return leftInset + indentPerLevel * depth + chevronWidth + spacing + iconSize + spacing;
}

QSize FileTreeRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size(option.rect.width() > 0 ? option.rect.width() : 200, rowHeight);
    // A row holding the name field is as tall as the field with its problem text.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        if (QWidget* field = view->indexWidget(index))
            size.setHeight(qMax(rowHeight, field->sizeHint().height()));
    return size;
}

void FileTreeRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // With a proxy or another model this cast fails and the row stays blank. Both checks come
    // before save(), so no early return leaves the painter's state unbalanced.
    const auto* rows = qobject_cast<const FileRowsModel*>(index.model());
    if (!rows || index.row() >= rows->rowCount()) return;
    const FileTreeRow& row = rows->row(index.row());
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    opt.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QPalette& palette = option.palette;
    const QRect rect = option.rect;

    // The folder a drag hovers over: a tint and an outline, so it reads without the colour too.
    const bool dropHere = row.kind == FileTreeRow::Kind::entry && row.item.isDirectory &&
                          m_tree.dropTarget() && *m_tree.dropTarget() == row.id;
    if (row.kind == FileTreeRow::Kind::entry)
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    if (dropHere) {
        QColor fill = palette.color(QPalette::Highlight);
        fill.setAlphaF(0.25f);
        QPainterPath shape;
        // The half pixels put the 1-pixel outline on whole pixels and inside the row: a 200 by 22
        // row at the origin gets a shape from 1.5 to 198.5 and from 0.5 to 21.5.
        shape.addRoundedRect(QRectF(rect).adjusted(1.5, 0.5, -1.5, -0.5), 4, 4);
        painter->fillPath(shape, fill);
        painter->setPen(QPen(palette.color(QPalette::Highlight), 1));
        painter->drawPath(shape);
    }

    const bool selected = (option.state & QStyle::State_Selected) && row.kind == FileTreeRow::Kind::entry;
    const QColor text = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
    const QColor secondary = selected ? text : ExplorerColors::secondary(palette);
    int x = rect.left() + leftInset + indentPerLevel * row.depth;
    // Measured from the usual height, not the rect's: when a name field makes the row taller, the
    // symbol stays in its top 22 pixels. A top of 100 gives 111.
    const int midY = rect.top() + rowHeight / 2;
    // Centred in the chevron column: size 9 in a width of 12 leaves 1.5 on each side. Both lambdas
    // take x by reference, so they follow its moves below.
    const auto symbol = [&](const QString& name, const QColor& color, int size) {
        ExplorerIcons::paint(*painter, QRectF(x + (chevronWidth - size) / 2.0, midY - size / 2.0, size, size),
                             name, color);
    };
    const auto iconAt = [&](const QString& name, const QColor& color) {
        ExplorerIcons::paint(*painter, QRectF(x, midY - iconSize / 2.0, iconSize, iconSize), name, color);
    };
    QFont caption = option.font;
    caption.setPointSizeF(caption.pointSizeF() * 0.9);

    switch (row.kind) {
    case FileTreeRow::Kind::entry: {
        const FileEntry& e = row.item;
        if (e.isDirectory)
            symbol(m_tree.expanded().contains(row.id) ? u"chevron.down"_s : u"chevron.right"_s, secondary, 9);
        x += chevronWidth + spacing;
        iconAt(e.isDirectory ? u"folder"_s : icon(e.url),
               e.isDirectory ? (selected ? text : palette.color(QPalette::Highlight)) : secondary);
        x += iconSize + spacing;
        // A renamed row is still an entry; only its name is left out, since the field lies over it
        // and the old text could show around the edges.
        const bool renaming = m_tree.edit() && m_tree.edit()->kind == InlineEdit::Kind::rename &&
                              FileTreeModel::pathKey(m_tree.edit()->item) == row.id;
        if (!renaming) {
            painter->setFont(option.font);
            painter->setPen(text);
            const QRect nameRect(x, rect.top(), rect.right() - x - 4, rowHeight);
            painter->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                              option.fontMetrics.elidedText(e.name, Qt::ElideMiddle, nameRect.width()));
        }
        break;
    }
    case FileTreeRow::Kind::error: {
        const QColor red = ExplorerColors::errorText(palette);
        iconAt(u"exclamationmark.triangle"_s, red);
        x += iconSize + spacing;
        painter->setFont(caption);
        painter->setPen(red);
        const QRect textRect(x, rect.top(), rect.right() - x - 4, rect.height());
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                          QFontMetrics(caption).elidedText(row.message, Qt::ElideRight, textRect.width()));
        break;
    }
    case FileTreeRow::Kind::editor: {
        x += chevronWidth + spacing;
        const bool folder = m_tree.edit() && m_tree.edit()->kind == InlineEdit::Kind::newFolder;
        iconAt(folder ? u"folder"_s : u"doc.text"_s, ExplorerColors::secondary(palette));
        break;
    }
    case FileTreeRow::Kind::loading: {
        // A small still spinner: the listing lands within moments.
        painter->setPen(QPen(ExplorerColors::secondary(palette), 1.5, Qt::SolidLine, Qt::RoundCap));
        const QRectF ring(x + 1, midY - 5, 10, 10);
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: the arc goes
        // from the top round 270 degrees, which leaves the upper right quarter open.
        painter->drawArc(ring, 90 * 16, 270 * 16);
        x += chevronWidth + spacing;
        painter->setFont(caption);
        painter->drawText(QRect(x, rect.top(), rect.right() - x, rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                          u"Loading\u2026"_s);
        break;
    }
    case FileTreeRow::Kind::empty:
        x += chevronWidth + spacing;
        painter->setFont(caption);
        painter->setPen(ExplorerColors::secondary(palette));
        painter->drawText(QRect(x, rect.top(), rect.right() - x, rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                          u"No text files"_s);
        break;
    }
    painter->restore();
}

} // namespace orvek
