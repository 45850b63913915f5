#include "SQLKit/Format/KeywordCase.h"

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

} // namespace orvek
