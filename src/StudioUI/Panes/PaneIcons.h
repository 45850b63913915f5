#pragma once
// The small glyphs of the pane chrome, drawn in the palette's text colour so they follow light and
// dark themes: "magnifyingglass", "minus", "ellipsis.vertical", "xmark.circle.fill", "chevron.up",
// "chevron.down", "pin", "pin.slash", "eye.slash", "cylinder.split.1x2", "folder",
// "clock.arrow.circlepath". A theme icon of the freedesktop name is used
// when the theme has one.

#include <QIcon>
#include <QString>

class QPalette;

namespace orvek::PaneIcons {
QIcon icon(const QString& name, const QPalette& palette, int size = 16);
}
