#pragma once
// The desktop entry that lets the desktop start the application, list it among programs, and hand
// it orvek:// links and trace documents. scripts/run writes it (from `orvek --desktop-entry`) into
// $XDG_DATA_HOME/applications under the application's identifier, and the trace documents' type
// (from `orvek --mime-info`) into $XDG_DATA_HOME/mime/packages. The build writes the installed
// copies the same way (data/CMakeLists.txt), the entry from `orvek --desktop-entry orvek`.

#include <QString>

namespace orvek::DesktopEntry {

// "org.orvek.RivaDovero.desktop"
QString fileName();
// The entry for the executable at `executablePath` (or a command on the path), with the icon
// theme's icon of the application's identifier.
QString text(const QString& executablePath);
// The type of trace documents (files named *.orvektrace), "application/x-orvek-trace".
QString traceMimeType();
// The shared MIME-info package declaring that type: "org.orvek.RivaDovero.xml" and its text.
QString mimeInfoFileName();
QString mimeInfo();
// One Exec argument, quoted as the desktop entry format asks when it holds a reserved character.
QString quotedArgument(const QString& argument);

} // namespace orvek::DesktopEntry
