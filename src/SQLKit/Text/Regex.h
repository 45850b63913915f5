#pragma once
#include "SQLKit/Text/TextRange.h"
#include <QString>
#include <QStringView>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvek {

struct RegexError {
    QString message;       // user text
    qsizetype offset = -1; // UTF-16 offset in the pattern where compiling stopped, when known
    bool operator==(const RegexError&) const = default;
};

// One match: the whole match and each capture group, as UTF-16 ranges of the searched text. A group
// that took no part in the match is none.
struct RegexMatch {
    TextRange range;
    std::vector<std::optional<TextRange>> groups; // groups[0] is the whole match

    std::optional<TextRange> group(int n) const {
        return n >= 0 && n < int(groups.size()) ? groups[size_t(n)] : std::nullopt;
    }
    QStringView captured(QStringView text, int n = 0) const {
        const auto g = group(n);
        return g ? text.mid(g->start, g->length()) : QStringView();
    }
    bool operator==(const RegexMatch&) const = default;
};

// A compiled ICU regular expression. "^" and "$" match at every line break (CRLF counts as one),
// "\b" and look-behind work as ICU defines them, and all offsets are UTF-16 code units, the same
// as QString indices. A Regex is an immutable value: copies share the compiled pattern, and one
// pattern may be used from several threads at once.
class Regex {
public:
    struct Options {
        bool caseInsensitive = false;
        bool dotMatchesLineBreaks = false;
        bool multiline = true;         // "^"/"$" at line boundaries; off: only at the text's ends
        bool commentsAndSpace = false; // ICU's x flag
        // Bounds the work of one search (ICU's time limit, in its steps of roughly a millisecond);
        // a search that runs out counts as no match. 0: no limit.
        int timeLimit = 0;
    };

    static std::expected<Regex, RegexError> compile(QStringView pattern, Options options);
    static std::expected<Regex, RegexError> compile(QStringView pattern) {
        return compile(pattern, Options{});
    }

    QString pattern() const;
    const Options& options() const;
    int captureCount() const;
    // The number of a named group "(?<name>...)", or -1.
    int groupNumber(QStringView name) const;

    // Whether the pattern matches anywhere in the text.
    bool contains(QStringView text) const;
    // Whether the pattern matches the whole text.
    bool matchesWhole(QStringView text) const;
    // The first match that starts at or after `from`.
    std::optional<RegexMatch> firstMatch(QStringView text, qsizetype from = 0) const;
    // Every non-overlapping match in text order.
    std::vector<RegexMatch> allMatches(QStringView text) const;
    // Visits every non-overlapping match inside `range` of the text, in order. The range's bounds
    // act as the start and end of the text for anchors and boundaries, and look-around does not
    // see past them. During long searches `visit` is also called with no match, so a caller can
    // stop on a clock; it returns false to stop the enumeration.
    void enumerate(QStringView text, TextRange range,
                   const std::function<bool(const RegexMatch* match)>& visit) const;
    // Replaces every match; the replacement uses ICU's syntax ("$1", "${name}", "\$" for a dollar).
    QString replaceAll(QStringView text, QStringView replacement) const;

    // The text with every regular-expression metacharacter escaped, to match it literally.
    static QString escaped(QStringView literal);

private:
    struct Impl;
    explicit Regex(std::shared_ptr<const Impl> impl)
        : m_impl(std::move(impl)) {}
    std::shared_ptr<const Impl> m_impl;
};

} // namespace orvek
