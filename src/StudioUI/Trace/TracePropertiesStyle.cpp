/*
 * Supplies the fonts, colours, icons and row delegate that give the trace properties views a
 * common look. Fonts are derived from the caller's base font and colours from its palette through
 * ExplorerColors, so callers must ask again when either changes. Icons are tinted pixmaps drawn at
 * two pixel ratios, for ordinary and high-density screens.
 */
#include "StudioUI/Trace/TracePropertiesStyle.h"

#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"

#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QTransform>

namespace orvek::TracePropertiesStyle {

namespace {

QFont scaledTraceFont(const QFont& base, double factor) {
    QFont f = base;
    // A font sized in pixels reports a point size of -1 and keeps its size. Otherwise a 12 point
    // base with factor 1.25 gives 15.
    if (base.pointSizeF() > 0) f.setPointSizeF(base.pointSizeF() * factor);
    return f;
}

} // namespace

QFont headline(const QFont& base) {
    QFont f = base;
    f.setBold(true);
    return f;
}

QFont caption(const QFont& base) {
    return scaledTraceFont(base, 0.85);
}

QFont callout(const QFont& base) {
    return scaledTraceFont(base, 0.92);
}

QFont title(const QFont& base) {
    QFont f = scaledTraceFont(base, 1.25);
    f.setBold(true);
    return f;
}

// Takes just the point size from `base`; family, weight and slant are those of the system's fixed
// font.
QFont mono(const QFont& base) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (base.pointSizeF() > 0) f.setPointSizeF(base.pointSizeF());
    return f;
}

void setTextColor(QLabel* label, const QColor& color) {
    QPalette p = label->palette();
    // Without a colour group, setColor() covers the active, inactive and disabled states alike, so
    // a disabled label keeps this colour too.
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    label->setPalette(p);
}

QColor secondaryText(const QPalette& palette) {
    return ExplorerColors::secondary(palette);
}

QColor failureText(const QPalette& palette) {
    return ExplorerColors::errorText(palette);
}

QIcon symbol(const QString& name, const QColor& color, bool mirrored, int size, const QColor& disabledColor) {
    QIcon icon;
    const auto add = [&](const QColor& ink, QIcon::Mode mode) {
        for (const double ratio : {1.0, 2.0}) {
            QPixmap pixmap = ExplorerIcons::tinted(name, ink, size, ratio);
            if (mirrored) {
                // The bundled set draws only the rightward chevron; its mirror points left.
                pixmap = QPixmap::fromImage(pixmap.toImage().mirrored(true, false));
                // The ratio must be set before the pixmap is added, or the 2.0 version would count
                // as an icon of twice the size.
                pixmap.setDevicePixelRatio(ratio);
            }
            icon.addPixmap(pixmap, mode);
        }
    };
    add(color, QIcon::Normal);
    // Without a valid disabledColor no disabled pixmap is added, and Qt derives one from the
    // normal pixmap.
    if (disabledColor.isValid()) add(disabledColor, QIcon::Disabled);
    return icon;
}

QIcon mark(const QString& name, const QColor& color, const QColor& selectedColor, int size) {
    QIcon icon;
    for (const double ratio : {1.0, 2.0}) {
        icon.addPixmap(ExplorerIcons::tinted(name, color, size, ratio), QIcon::Normal);
        // Item views ask for the Selected mode on selected rows, so the mark can contrast with the
        // highlight.
        icon.addPixmap(ExplorerIcons::tinted(name, selectedColor, size, ratio), QIcon::Selected);
    }
    return icon;
}

RowDelegate::RowDelegate(bool trailingIcon, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_trailingIcon(trailingIcon) {}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Every row alike, marked or not: the text's height and some air, at least the icon's.
    size.setHeight(qMax(option.fontMetrics.height() + 8, 22));
    return size;
}

void RowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (m_trailingIcon) option->decorationPosition = QStyleOptionViewItem::Right;
}

} // namespace orvek::TracePropertiesStyle
