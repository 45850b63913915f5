/*
 * Decides which databases a comma-separated pattern list picks and which servers a scope covers,
 * and builds the statement that enters a database. Matching trims each piece, translates it into a
 * regular expression and stops at the first hit. No state is kept between calls.
 */
#include "AppLogic/MultiServer/MultiServerScope.h"

#include "SQLKit/Text/Regex.h"
#include "TextKit/SQLQuote.h"
#include "TextKit/Unicode.h"

namespace orvek::MultiServerScopeRules {

namespace {
// Qt's white space but the line feed and the carriage return.
bool isEndSpace(char16_t c) {
    return c != u'\n' && c != u'\r' && QChar::isSpace(c);
}

QString trimmedPiece(QStringView piece) {
    return Unicode::trimmed(piece, isEndSpace).toString();
}

// Punctuation is written as a hex escape so it can't act as a regex operator: "a.b%" becomes
// "^a\x{2e}b.*$". Surrogates pass through unescaped, because half a pair is no character by
// itself.
QString regexFor(const QString& pattern) {
    QString out = QStringLiteral("^");
    for (const QChar c : pattern) {
        if (c == u'%' || c == u'*')
            out += QStringLiteral(".*");
        else if (c == u'_' || c == u'?')
            out += u'.';
        else if (c.isLetterOrNumber())
            out += c;
        else if (c.isHighSurrogate() || c.isLowSurrogate())
            out += c;
        else
            out += QStringLiteral("\\x{") + QString::number(c.unicode(), 16) + u'}';
    }
    return out + u'$';
}
} // namespace

bool matches(const QString& name, const QString& patterns) {
    Regex::Options options;
    options.caseInsensitive = true;
    // Lets a wildcard also cover a line break inside a name.
    options.dotMatchesLineBreaks = true;
    options.multiline = false;
    for (const QStringView piece : QStringView(patterns).split(u',', Qt::SkipEmptyParts)) {
        const QString pattern = trimmedPiece(piece);
        // Blank pieces, as in "a, ,b", pick nothing.
        if (pattern.isEmpty()) continue;
        const auto regex = Regex::compile(regexFor(pattern), options);
        if (regex && regex->matchesWhole(name)) return true;
    }
    return false;
}

std::vector<SavedConnection> targetServers(const std::vector<SavedConnection>& servers,
                                           const MultiServerScope& scope) {
    const auto* chosen = std::get_if<MultiServerScopes::Chosen>(&scope);
    if (!chosen) return servers;
    std::vector<SavedConnection> out;
    for (const SavedConnection& server : servers) {
        // A server without an entry counts like one with an empty list; the servers' order is
        // kept.
        const auto found = chosen->databases.find(server.id);
        if (found != chosen->databases.end() && !found->second.empty()) out.push_back(server);
    }
    return out;
}

QString useStatement(const QString& database) {
    return QStringLiteral("USE ") + SQLQuote::identifier(database) + u';';
}

} // namespace orvek::MultiServerScopeRules
