#include "SQLKit/Plans/PlanRegex.h"

#include <memory>
#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace orvek::PlanRegex {

namespace {

std::unique_ptr<icu::RegexPattern> compile(const char16_t* source) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> pattern(
        icu::RegexPattern::compile(icu::UnicodeString(source), 0, parseError, status));
    if (U_FAILURE(status)) return nullptr;
    return pattern;
}

const icu::RegexPattern* aliasPattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern =
        compile(u"(?:\\[[^\\]]*\\]\\.)*\\[[^\\]]*\\] as (\\[[^\\]]*\\]\\.\\[[^\\]]*\\])");
    return pattern.get();
}

const icu::RegexPattern* convertPattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern =
        compile(u"CONVERT_IMPLICIT\\(\\s*[^,]+,\\s*((?:\\[[^\\]]*\\]\\.)+\\[[^\\]]*\\])");
    return pattern.get();
}

icu::UnicodeString alias(const QString& text) {
    // Read-only alias of the QString's buffer; the QString outlives every use.
    return icu::UnicodeString(false, reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

} // namespace

QString shortenQualifiedNames(const QString& text) {
    const icu::RegexPattern* pattern = aliasPattern();
    if (!pattern || !text.contains(QStringLiteral(" as ["))) return text;
    const icu::UnicodeString input = alias(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    if (U_FAILURE(status)) return text;
    QString result;
    qsizetype copied = 0;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const int32_t start = matcher->start(status);
        const int32_t end = matcher->end(status);
        const int32_t groupStart = matcher->start(1, status);
        const int32_t groupEnd = matcher->end(1, status);
        if (U_FAILURE(status)) return text;
        result += QStringView(text).mid(copied, start - copied);
        result += QStringView(text).mid(groupStart, groupEnd - groupStart);
        copied = end;
    }
    if (U_FAILURE(status)) return text;
    result += QStringView(text).mid(copied);
    return result;
}

QStringList implicitConversionTargets(const QString& text) {
    const icu::RegexPattern* pattern = convertPattern();
    if (!pattern || !text.contains(QStringLiteral("CONVERT_IMPLICIT("))) return {};
    const icu::UnicodeString input = alias(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    if (U_FAILURE(status)) return {};
    QStringList groups;
    while (matcher->find(status) && U_SUCCESS(status)) {
        const int32_t groupStart = matcher->start(1, status);
        const int32_t groupEnd = matcher->end(1, status);
        if (U_FAILURE(status)) return {};
        groups.append(text.mid(groupStart, groupEnd - groupStart));
    }
    return groups;
}

} // namespace orvek::PlanRegex
