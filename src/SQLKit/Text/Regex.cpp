/*
 * Runs ICU regular expressions over Qt strings, making a new matcher for each search over an alias
 * of the caller's text. compile builds an Impl that copies of a Regex share and that stays
 * unchanged; a search takes a matcher from it, and currentMatch turns the matcher's position into
 * ranges. The state of a search lives in its matcher, so searches write to nothing they share.
 * After compile, an ICU error that a method sees is not passed on as such: it becomes no match,
 * -1, an ended loop or the text unreplaced.
 */
#include "SQLKit/Text/Regex.h"

#include <algorithm>

#include <unicode/errorcode.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

namespace orvek {

struct Regex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
    QString source;
    Options options;
    int captureCount = 0;

    // A matcher over `text`, which must outlive it; ICU reads the QString's units in place.
    std::unique_ptr<icu::RegexMatcher> matcher(const icu::UnicodeString& text) const {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(text, status));
        if (U_FAILURE(status)) return nullptr;
        // The limit belongs to a matcher and not to the pattern, so each new one needs it set. A
        // search that runs out leaves a failing status, which the searches read as no match.
        if (options.timeLimit > 0) m->setTimeLimit(options.timeLimit, status);
        return m;
    }
};

namespace {

// A read-only alias of the view's UTF-16 units: no copy.
icu::UnicodeString alias(QStringView text) {
    // The false says that no terminating null follows, as a view need not have one. The alias owns
    // nothing: the units must stay alive and unchanged while it, or a matcher over it, is in use.
    return icu::UnicodeString(false, reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

// Reads the match the matcher stands on, so it must follow a successful find. Groups are stored by
// number, 0 to groupCount: for (a)|(b) on "b" they are 0..1, none and 0..1, since ICU gives -1 as
// the start of a group that took no part.
RegexMatch currentMatch(icu::RegexMatcher& m, int groupCount) {
    UErrorCode status = U_ZERO_ERROR;
    RegexMatch match;
    match.range = {m.start(status), m.end(status)};
    match.groups.reserve(size_t(groupCount) + 1);
    for (int g = 0; g <= groupCount; ++g) {
        // ICU calls do nothing when handed a status that already holds an error, so without this
        // reset one failed group would blank all those after it.
        status = U_ZERO_ERROR;
        const int32_t start = m.start(g, status);
        const int32_t end = m.end(g, status);
        if (U_FAILURE(status) || start < 0)
            match.groups.push_back(std::nullopt);
        else
            match.groups.push_back(TextRange{start, end});
    }
    return match;
}

} // namespace

std::expected<Regex, RegexError> Regex::compile(QStringView pattern, Options options) {
    uint32_t flags = 0;
    if (options.caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
    if (options.dotMatchesLineBreaks) flags |= UREGEX_DOTALL;
    if (options.multiline) flags |= UREGEX_MULTILINE;
    if (options.commentsAndSpace) flags |= UREGEX_COMMENTS;
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    // Unlike alias, this constructor copies the units.
    const icu::UnicodeString source(reinterpret_cast<const char16_t*>(pattern.utf16()),
                                    int32_t(pattern.size()));
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(source, flags, parseError, status));
    if (U_FAILURE(status) || !compiled) {
        RegexError error;
        error.offset = parseError.offset >= 0 ? parseError.offset : -1;
        error.message = QStringLiteral("The regular expression is not valid (%1).")
                            .arg(QString::fromLatin1(u_errorName(status)));
        return std::unexpected(error);
    }
    auto impl = std::make_shared<Impl>();
    {
        UErrorCode s2 = U_ZERO_ERROR;
        // The group count is read from a matcher, so one without input is made just for that. If
        // it fails, the count stays 0 and matches carry group 0 alone.
        std::unique_ptr<icu::RegexMatcher> probe(compiled->matcher(s2));
        impl->captureCount = U_SUCCESS(s2) && probe ? probe->groupCount() : 0;
    }
    impl->pattern = std::move(compiled);
    impl->source = pattern.toString();
    impl->options = options;
    return Regex(std::move(impl));
}

QString Regex::pattern() const {
    return m_impl->source;
}
const Regex::Options& Regex::options() const {
    return m_impl->options;
}
int Regex::captureCount() const {
    return m_impl->captureCount;
}

int Regex::groupNumber(QStringView name) const {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = m_impl->pattern->groupNumberFromName(alias(name), status);
    return U_FAILURE(status) ? -1 : n;
}

bool Regex::contains(QStringView text) const {
    const icu::UnicodeString input = alias(text);
    auto m = m_impl->matcher(input);
    if (!m) return false;
    UErrorCode status = U_ZERO_ERROR;
    const bool found = m->find(0, status);
    return U_SUCCESS(status) && found;
}

bool Regex::matchesWhole(QStringView text) const {
    const icu::UnicodeString input = alias(text);
    auto m = m_impl->matcher(input);
    if (!m) return false;
    UErrorCode status = U_ZERO_ERROR;
    // matches backtracks until a match ends at the text's end: a|ab accepts "ab" whole, though
    // find would stop at "a".
    const bool found = m->matches(status);
    return U_SUCCESS(status) && found;
}

std::optional<RegexMatch> Regex::firstMatch(QStringView text, qsizetype from) const {
    // A start equal to the size is allowed, as an empty match such as that of "$" can still lie at
    // the very end.
    if (from < 0 || from > text.size()) return std::nullopt;
    const icu::UnicodeString input = alias(text);
    auto m = m_impl->matcher(input);
    if (!m) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // The search starts at an offset in the whole text, not in a slice of it, so the ranges need
    // no shifting and look-behind can read the units before the start.
    if (!m->find(int64_t(from), status) || U_FAILURE(status)) return std::nullopt;
    return currentMatch(*m, m_impl->captureCount);
}

std::vector<RegexMatch> Regex::allMatches(QStringView text) const {
    std::vector<RegexMatch> matches;
    const icu::UnicodeString input = alias(text);
    auto m = m_impl->matcher(input);
    if (!m) return matches;
    UErrorCode status = U_ZERO_ERROR;
    // find() moves past empty matches by itself, so the loop always advances.
    while (m->find(status) && U_SUCCESS(status))
        matches.push_back(currentMatch(*m, m_impl->captureCount));
    return matches;
}

namespace {

using Visitor = std::function<bool(const RegexMatch*)>;

// ICU's two progress hooks: one while a single match attempt backtracks, one as the search moves
// its start. Both ask the visitor whether to go on.
UBool U_CALLCONV matchProgress(const void* context, int32_t) {
    // The null match marks a progress call. When the visitor answers false, ICU stops with an
    // error status, and that ends the loop in enumerate.
    return (*static_cast<const Visitor*>(context))(nullptr);
}

UBool U_CALLCONV findProgress(const void* context, int64_t) {
    return (*static_cast<const Visitor*>(context))(nullptr);
}

} // namespace

void Regex::enumerate(QStringView text, TextRange range, const Visitor& visit) const {
    const qsizetype start = std::clamp<qsizetype>(range.start, 0, text.size());
    // Clamping from start makes a reversed range empty: 8 to 3 in a text of 10 units gives 8 to 8.
    const qsizetype end = std::clamp<qsizetype>(range.end, start, text.size());
    // Searching only the range's units makes its bounds opaque to everything: ICU's own region
    // bounds still let look-behind see the text before the region.
    const icu::UnicodeString input = alias(text.mid(start, end - start));
    auto m = m_impl->matcher(input);
    if (!m) return;
    UErrorCode status = U_ZERO_ERROR;
    // The matcher keeps the address of visit, which is the caller's object and outlives this local
    // matcher.
    m->setMatchCallback(matchProgress, &visit, status);
    m->setFindProgressCallback(findProgress, &visit, status);
    if (U_FAILURE(status)) return;
    while (m->find(status) && U_SUCCESS(status)) {
        RegexMatch match = currentMatch(*m, m_impl->captureCount);
        // Positions count from the slice: with a range that starts at 10, a match at 2..4 is
        // reported as 12..14, and its groups move by the same amount.
        match.range = match.range.shifted(start);
        for (auto& g : match.groups)
            if (g) g = g->shifted(start);
        // The visitor gets a pointer to a local, so it must copy whatever it wants to keep after
        // the call.
        if (!visit(&match)) return;
    }
}

QString Regex::replaceAll(QStringView text, QStringView replacement) const {
    const icu::UnicodeString input = alias(text);
    auto m = m_impl->matcher(input);
    if (!m) return text.toString();
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString result = m->replaceAll(alias(replacement), status);
    // A replacement that names a group the pattern lacks ends here, and the text comes back
    // unchanged.
    if (U_FAILURE(status)) return text.toString();
    return fromIcu(result);
}

QString Regex::escaped(QStringView literal) {
    static const QString meta = QStringLiteral("\\^$.|?*+()[]{}-/&~:#= \t\n\r");
    QString out;
    out.reserve(literal.size() * 2);
    for (QChar c : literal) {
        if (c.unicode() < 0x80 && meta.contains(c)) {
            if (c == u'\t')
                out += QStringLiteral("\\t");
            else if (c == u'\n')
                out += QStringLiteral("\\n");
            else if (c == u'\r')
                out += QStringLiteral("\\r");
            else {
                out += u'\\';
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace orvek
