#include "SQLKit/Text/WordTable.h"

#include <QString>

namespace orvek {

std::optional<std::string_view> asciiUpperCased(QStringView text, std::span<char> buffer) {
    // Upper-casing never shortens a text, so a longer one cannot fit.
    if (text.size() > qsizetype(buffer.size())) return std::nullopt;
    bool ascii = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80) {
            ascii = false;
            break;
        }
        buffer[size_t(i)] = (c >= u'a' && c <= u'z') ? char(c - 32) : char(c);
    }
    if (ascii) return std::string_view(buffer.data(), size_t(text.size()));
    // Full case mapping can turn other letters into ASCII ones (U+017F long s becomes S).
    const QString upper = text.toString().toUpper();
    if (upper.size() > qsizetype(buffer.size())) return std::nullopt;
    for (qsizetype i = 0; i < upper.size(); ++i) {
        const char16_t c = upper[i].unicode();
        if (c >= 0x80) return std::nullopt;
        buffer[size_t(i)] = char(c);
    }
    return std::string_view(buffer.data(), size_t(upper.size()));
}

} // namespace orvek
