#pragma once
// The one formatter setting the editor's format command reads: the options stored as JSON data under
// "formatOptions".

#include "SQLKit/Format/FormatOptions.h"

namespace orvek {

class UserDefaults;

namespace FormatterSettings {

inline QString key() {
    return QStringLiteral("formatOptions");
}
// The stored options; the standard style with upper-case keywords, indent 4 and width 100 when none
// are stored or they don't read.
FormatOptions load(const UserDefaults& defaults);
void save(const FormatOptions& options, UserDefaults& defaults);

} // namespace FormatterSettings
} // namespace orvek
