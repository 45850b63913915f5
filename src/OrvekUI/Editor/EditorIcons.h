#pragma once
// The editor's small icons: the desktop icon theme's, else SVGs drawn for this project.

#include <QIcon>

namespace orvek::EditorIcons {

QIcon runError();  // white "i" on a red disc
QIcon lightbulb(); // "Quick fixes"
QIcon error();     // the counter's error badge
QIcon warning();   // the counter's warning badge
QIcon previous();  // chevron up
QIcon next();      // chevron down

} // namespace orvek::EditorIcons
