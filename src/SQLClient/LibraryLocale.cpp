#include "SQLClient/LibraryLocale.h"

#include <clocale>
#include <cstring>

namespace orvek::LibraryLocale {

namespace {

bool isC(int category) {
    const char* name = std::setlocale(category, nullptr);
    return name && (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0);
}

} // namespace

void pin() {
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
}

bool isPinned() {
    return isC(LC_NUMERIC) && isC(LC_TIME);
}

} // namespace orvek::LibraryLocale
