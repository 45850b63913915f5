#include "SQLKit/Format/KeywordCase.h"

#include "SQLKit/Format/FormatText.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString rawValue(KeywordCase keywordCase) {
    switch (keywordCase) {
    case KeywordCase::upper:
        return u"upper"_s;
    case KeywordCase::lower:
        return u"lower"_s;
    case KeywordCase::preserve:
        break;
    }
    return u"preserve"_s;
}

std::optional<KeywordCase> keywordCaseFromRawValue(QStringView raw) {
    for (KeywordCase c : allKeywordCases)
        if (raw == rawValue(c)) return c;
    return std::nullopt;
}

QString applyKeywordCase(KeywordCase keywordCase, QStringView text) {
    switch (keywordCase) {
    case KeywordCase::upper:
        return text.toString().toUpper();
    case KeywordCase::lower:
        return text.toString().toLower();
    case KeywordCase::preserve:
        break;
    }
    return text.toString();
}

void appendKeywordCased(QString& out, KeywordCase keywordCase, QStringView text) {
    if (keywordCase == KeywordCase::preserve) {
        appendView(out, text);
        return;
    }
    const qsizetype at = out.size();
    // The characters are written in place; a resize call only when the text has no room.
    if (hasRoomFor(out, text.size()))
        out.data_ptr().size += text.size();
    else
        out.resize(at + text.size());
    char16_t* d = out.data_ptr().data() + at;
    d[text.size()] = u'\0';
    const bool upper = keywordCase == KeywordCase::upper;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= 0x80) {
            // Beyond ASCII, full Unicode case mapping, which may change the length.
            out.truncate(at);
            out += applyKeywordCase(keywordCase, text);
            return;
        }
        if (upper && c >= u'a' && c <= u'z') c = char16_t(c - 32);
        if (!upper && c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        d[i] = c;
    }
}

} // namespace orvek
