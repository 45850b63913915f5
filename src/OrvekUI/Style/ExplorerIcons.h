#pragma once
// The symbols of the sidebar, the explorer and the connection views: one table from each symbol
// name to a freedesktop icon name and a bundled SVG drawn for this project. Tinted icons always
// draw the bundled SVG in the colour asked for, so the tree looks alike on every desktop; plain
// icons prefer the desktop theme's.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;

namespace orvek::ExplorerIcons {

// The freedesktop name of a symbol; empty when the table has none.
QString themeName(const QString& symbol);
// Whether a bundled drawing exists for the symbol.
bool hasBundled(const QString& symbol);
// The bundled drawing in `color`, `size` device-independent pixels square, for `ratio`.
QPixmap tinted(const QString& symbol, const QColor& color, int size, double ratio = 1.0);
// The theme's icon when the desktop has one, else the bundled drawing in `color`.
QIcon icon(const QString& symbol, const QColor& color, int size = 16);
// Draws the bundled drawing into `rect`.
void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& color);

} // namespace orvek::ExplorerIcons
