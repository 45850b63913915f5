#include "SQLKit/Format/KeywordCase.h"

namespace orvek {

QString rawValue(KeywordCase keywordCase) {
    switch (keywordCase) {
    case KeywordCase::upper:
        return u"upper"_qs;
    case KeywordCase::lower:
        return u"lower"_qs;
    case KeywordCase::preserve:
        break;
    }
    return u"preserve"_qs;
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

} // namespace orvek
