#pragma once
// The C library's locale as the libraries need it. The application object takes the whole locale
// from the environment, and the libraries format with it: under a German locale the workbook
// writer puts decimal commas in numbers and the connection library's own texts (of the values it
// still converts) take German forms. Numbers and times are therefore kept at "C" for them; what the
// user reads is formatted by Qt or written by us, neither going through the C library's locale.

namespace orvek::LibraryLocale {

// Sets LC_NUMERIC and LC_TIME to "C" and leaves the other categories (the character set above all)
// as they are. Call on the main thread right after the application object is made, before other
// threads use the libraries (setlocale is not safe alongside them).
void pin();
// Whether numbers and times are formatted the "C" way now.
bool isPinned();

} // namespace orvek::LibraryLocale
