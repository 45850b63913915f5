#pragma once
// Two small glyphs of the Code Analysis pane's borderless buttons, a bin (delete) and two sheets
// (copy): the desktop theme's icon when it has one, else drawn here in the palette's text colour,
// so they show on every desktop and in light and dark.

#include <QIcon>

class QPalette;

namespace orvek::SettingsGlyphs {

QIcon trash(const QPalette& palette);
QIcon copy(const QPalette& palette);

} // namespace orvek::SettingsGlyphs
