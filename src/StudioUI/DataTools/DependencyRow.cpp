/*
 * Stores one item of a dependency walk as data roles in column 0 of a tree row, then draws the row
 * from those roles. Once fill() has run, paint() and texts() read nothing but the row, so neither
 * needs the graph again. A row without an itemIDRole is a group header and leaves both early. For
 * other rows, paint() lets the style draw the background and then places icon, texts and marks
 * from left to right. texts() lists the same parts under the same conditions and in the same
 * order, so a change to one has to be made in the other.
 */
#include "StudioUI/DataTools/DependencyRow.h"

#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "StudioUI/DataTools/DependencyStyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QTreeWidgetItem>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

constexpr int spacing = 6;
const QString notFollowed = u"not followed (depth cap)"_s;

// A font sized in pixels reports a point size of -1, so it gets a fixed 8 points; a 10 point font
// becomes 8.5.
QFont caption(const QFont& base) {
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() * 0.85 : 8);
    return f;
}

QFont monospacedCaption(const QFont& base) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(caption(base).pointSizeF());
    return f;
}

} // namespace

// The lookup with at() throws std::out_of_range if the item's node is not an index into
// graph.nodes.
void DependencyRow::fill(QTreeWidgetItem* row, const DependencyGraph& graph,
                         const DependencyGraph::TreeItem& item) {
    const DependencyGraph::Node& node = graph.nodes.at(std::size_t(item.node));
    row->setText(0, DependencyStyle::shownName(graph, node));
    row->setData(0, itemIDRole, item.id);
    row->setData(0, nodeRole, item.node);
    row->setData(0, howRole, item.how);
    row->setData(0, cycleRole, item.isCycle);
    // An invalid QVariant stands for "resolved". Readers test isValid() and not the text, so a
    // node whose reason is empty still shows its mark.
    row->setData(0, unresolvedRole, node.unresolved ? QVariant(*node.unresolved) : QVariant());
    row->setData(0, truncatedRole, node.truncated);
    row->setData(0, columnsRole, node.columns.join(u", "_s));
    row->setData(0, typeRole, int(DependencyStyle::displayType(node)));
    // The help tags of the marks: the unresolved reason, else the whole column list.
    if (node.unresolved)
        row->setToolTip(0, *node.unresolved);
    else if (!node.columns.isEmpty())
        row->setToolTip(0, node.columns.join(u", "_s));
}

QStringList DependencyRow::texts(const QTreeWidgetItem* row) {
    QStringList out{row->text(0)};
    if (!row->data(0, itemIDRole).isValid()) return out;
    out << row->data(0, howRole).toString();
    if (row->data(0, cycleRole).toBool()) out << u"cycle"_s;
    if (const QVariant u = row->data(0, unresolvedRole); u.isValid()) out << u"unresolved: "_s + u.toString();
    if (row->data(0, truncatedRole).toBool()) out << notFollowed;
    if (const QString c = row->data(0, columnsRole).toString(); !c.isEmpty()) out << c;
    return out;
}

void DependencyRow::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    if (!index.data(itemIDRole).isValid()) { // a group header
        QStyleOptionViewItem header = option;
        header.font.setBold(true);
        QStyledItemDelegate::paint(painter, header, index);
        return;
    }
    // The style paints only background, selection and focus here: initStyleOption() fills in the
    // model's text, which would otherwise appear a second time under the text drawn below.
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    base.text.clear();
    base.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);

    const QPalette& palette = option.palette;
    // On a selected row every text and mark takes the highlighted text colour, as the usual greys
    // and hues could vanish against the highlight. The type icon keeps its tint.
    const bool selected = option.state & QStyle::State_Selected;
    const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor secondary = selected ? text : ExplorerColors::secondary(palette);
    const QColor tertiary = selected ? text : ExplorerColors::tertiary(palette);
    const auto type = DependencyObjectType(index.data(typeRole).toInt());

    painter->save();
    QRectF r = option.rect.adjusted(4, 0, -4, 0);
    const double mid = r.center().y();
    ExplorerIcons::paint(*painter, QRectF(r.left(), mid - 7, 14, 14), DependencyStyle::icon(type),
                         DependencyStyle::tint(type, palette));
    // The icon is 14 wide in a slot of 16, plus the spacing of 6. For a row starting at 0 the icon
    // begins at 4 and the name at 26.
    r.setLeft(r.left() + 16 + spacing);

    // Draws one text and moves the left edge of r past it, so the next call continues there. With
    // 100 left, a text 40 wide leaves 54; a longer one is elided, and calls after it draw nothing
    // once no width remains.
    const auto draw = [&](const QString& s, const QFont& font, const QColor& colour) {
        if (r.width() <= 0) return;
        painter->setFont(font);
        painter->setPen(colour);
        const QFontMetricsF m(font);
        const QString shown = m.elidedText(s, Qt::ElideRight, r.width());
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, shown);
        r.setLeft(r.left() + m.horizontalAdvance(shown) + spacing);
    };
    // A symbol can't be elided, so it is left out when its slot of 14 doesn't fit, and r then
    // stays as it was.
    const auto mark = [&](const QString& symbol, const QColor& colour) {
        if (r.width() < 14) return;
        ExplorerIcons::paint(*painter, QRectF(r.left(), mid - 6, 12, 12), symbol, colour);
        r.setLeft(r.left() + 14);
    };
    const QFont small = caption(option.font);
    draw(index.data(Qt::DisplayRole).toString(), option.font, text);
    draw(index.data(howRole).toString(), small, secondary);
    if (index.data(cycleRole).toBool()) {
        const QColor orange = selected ? text : ExplorerColors::hue(ExplorerColors::Hue::orange, palette);
        mark(u"arrow.triangle.2.circlepath"_s, orange);
        draw(u"cycle"_s, small, orange);
    }
    if (const QVariant u = index.data(unresolvedRole); u.isValid()) {
        const QColor red = selected ? text : ExplorerColors::hue(ExplorerColors::Hue::red, palette);
        mark(u"questionmark.diamond"_s, red);
        draw(u"unresolved: "_s + u.toString(), small, red);
    }
    if (index.data(truncatedRole).toBool()) draw(notFollowed, small, tertiary);
    if (const QString c = index.data(columnsRole).toString(); !c.isEmpty())
        draw(c, monospacedCaption(option.font), tertiary);
    painter->restore();
}

// The minimum height of 22 leaves room around the 14 high icon when the font is small.
QSize DependencyRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), 22));
    return size;
}

} // namespace orvek
