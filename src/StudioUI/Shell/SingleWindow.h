#pragma once
// The application's single windows: one of each at most, made on first showing and brought forward
// after. A window kind is a type, so opening one the application cannot make fails to compile
// instead of doing nothing when the item is chosen.

#include <QString>

namespace orvek {

enum class SingleWindow { editor, sqlSearch, multiServer, serverFile };

// The window's object name: "editor", "sql-search", "multi-server" or "server-file".
QString singleWindowName(SingleWindow window);

} // namespace orvek
