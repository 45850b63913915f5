#include "SQLKit/Plans/PlanRegex.h"

#include "SQLKit/Text/Regex.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::PlanRegex {

namespace {

// Compiled once; a Regex may be shared by several threads.
const Regex* aliasPattern() {
    static const auto pattern =
        // A table variable's name is written unbracketed: @T.[MixId] as [tpm].[MixId].
        Regex::compile(
            u"(?:(?:\\[[^\\]]*\\]|@[\\w@#$]+)\\.)*\\[[^\\]]*\\] as (\\[[^\\]]*\\]\\.\\[[^\\]]*\\])"_s);
    return pattern ? &*pattern : nullptr;
}

const Regex* convertPattern() {
    static const auto pattern =
        Regex::compile(u"CONVERT_IMPLICIT\\(\\s*[^,]+,\\s*((?:\\[[^\\]]*\\]\\.)+\\[[^\\]]*\\])"_s);
    return pattern ? &*pattern : nullptr;
}

} // namespace

QString shortenQualifiedNames(const QString& text) {
    const Regex* pattern = aliasPattern();
    // Most expressions hold no alias; skip the search for them.
    if (!pattern || !text.contains(u" as ["_s)) return text;
    QString result;
    qsizetype copied = 0;
    for (const RegexMatch& match : pattern->allMatches(text)) {
        result += QStringView(text).mid(copied, match.range.start - copied);
        result += match.captured(text, 1);
        copied = match.range.end;
    }
    result += QStringView(text).mid(copied);
    return result;
}

QStringList implicitConversionTargets(const QString& text) {
    const Regex* pattern = convertPattern();
    if (!pattern || !text.contains(u"CONVERT_IMPLICIT("_s)) return {};
    QStringList groups;
    for (const RegexMatch& match : pattern->allMatches(text))
        groups.append(match.captured(text, 1).toString());
    return groups;
}

} // namespace orvek::PlanRegex
