#include "SQLKit/Catalog/ObjectScripter.h"

namespace orvek::ObjectScripter {

QString quote(QStringView identifier) {
    QString out;
    out.reserve(identifier.size() + 2);
    out += u'[';
    for (QChar c : identifier) {
        out += c;
        if (c == u']') out += u']';
    }
    out += u']';
    return out;
}

QString qualified(QStringView schema, QStringView name) {
    return quote(schema) + u'.' + quote(name);
}

QString commentSafe(QStringView text) {
    QString out = text.toString();
    // Every line-break scalar sits in the Basic Multilingual Plane, so a code-unit walk is a
    // scalar walk for them; surrogates are copied unchanged.
    for (QChar& c : out) {
        switch (c.unicode()) {
        case 0x000A:
        case 0x000B:
        case 0x000C:
        case 0x000D:
        case 0x0085:
        case 0x2028:
        case 0x2029:
            c = u' ';
            break;
        default:
            break;
        }
    }
    return out;
}

} // namespace orvek::ObjectScripter
