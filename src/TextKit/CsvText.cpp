#include "TextKit/CsvText.h"

namespace orvek::CsvText {

bool needsApostrophe(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
            i += 2;
            continue;
        }
        if (c == u'\t' || c == u'\r' || !c.isSpace()) break;
        ++i;
    }
    if (i == n) return false;
    const char16_t c = text[i].unicode();
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

QString field(QStringView text) {
    QString out;
    out.reserve(text.size() + 4);
    out += u'"';
    if (needsApostrophe(text)) out += u'\'';
    for (const QChar c : text) {
        if (c == u'"') out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

} // namespace orvek::CsvText
