#pragma once
// The desktop entry that lets the desktop start the application, list it among programs, and hand
// it orvek:// links. scripts/run writes it (from `orvek --desktop-entry`) into
// $XDG_DATA_HOME/applications under the application's identifier.

#include <QString>

namespace orvek::DesktopEntry {

// "org.orvek.RivaDovero.desktop"
QString fileName();
// The entry for the executable at `executablePath`.
QString text(const QString& executablePath);
// One Exec argument, quoted as the desktop entry format asks when it holds a reserved character.
QString quotedArgument(const QString& argument);

} // namespace orvek::DesktopEntry
