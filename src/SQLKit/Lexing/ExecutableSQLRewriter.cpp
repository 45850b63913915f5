/*
 * Rewrites an sp_executesql call as DECLARE lines followed by its statement, and returns the input
 * wherever the shape does not match. readable() drops trivia, checks the head of the call, splits
 * the rest into argument groups and sorts these into statement, declarations and passed values.
 * The unquoted declaration string is then lexed as a text of its own, and each declared parameter
 * is paired with the passed value of the same name. Tokens are read back through the text they
 * came from, so those of the call and those of the declarations must not be mixed.
 */
#include "SQLKit/Lexing/ExecutableSQLRewriter.h"

#include "SQLKit/Lexing/Lexer.h"
#include "TextKit/Unicode.h"

#include <QHash>
#include <QStringList>
#include <optional>
#include <vector>

namespace orvek {
namespace {

using Tokens = std::vector<Token>;

Tokens significant(QStringView text) {
    Tokens out;
    for (const Token& t : Lexer::tokenize(text))
        if (!t.isTrivia()) out.push_back(t);
    return out;
}

// Argument groups at top-level commas, up to a top-level ";"; empty groups are dropped.
std::vector<Tokens> splitArgs(const Tokens& tokens, QStringView text) {
    std::vector<Tokens> groups(1);
    int depth = 0;
    for (const Token& t : tokens) {
        const QStringView s = t.text(text);
        if (s == u"(") ++depth;
        if (s == u")") --depth;
        // Commas inside parentheses belong to the group, so "@d decimal(10,2)" stays whole. The
        // depth has already changed for the parenthesis at hand: "(" is kept by this branch and
        // the outermost ")" by the last one.
        if (depth != 0) {
            groups.back().push_back(t);
        } else if (s == u",") {
            groups.emplace_back();
        } else if (s == u";") {
            break;
        } else {
            groups.back().push_back(t);
        }
    }
    // The declaration loop in readable() reads the first token of every group without a size test
    // and relies on this.
    std::erase_if(groups, [](const Tokens& g) { return g.empty(); });
    return groups;
}

// The content of a string literal: without its N prefix and outer apostrophes, with doubled
// apostrophes made single.
QString unquote(QStringView literal) {
    QStringView s = literal;
    if (!s.isEmpty() && (s.front() == u'N' || s.front() == u'n')) s = s.sliced(1);
    if (!s.isEmpty() && s.front() == u'\'') s = s.sliced(1);
    if (!s.isEmpty() && s.back() == u'\'') s.chop(1);
    // Doubled apostrophes are folded only after the outer ones are gone: N'it''s' becomes it's.
    return s.toString().replace(QStringLiteral("''"), QStringLiteral("'"));
}

// The text a list of value tokens gives: the unquoted first token when it is a string literal.
std::optional<QString> textOf(const Tokens& tokens, size_t from, QStringView text) {
    // Anything but a literal gives none. A call that passes its statement in a variable therefore
    // comes back unchanged.
    if (from >= tokens.size() || tokens[from].kind != TokenKind::string) return std::nullopt;
    return unquote(tokens[from].text(text));
}

bool isUpper(const Token& t, QStringView text, QStringView word) {
    return t.upper(text) == word;
}

struct Passed {
    QString value;
    bool output = false;
};

QString typeText(const Tokens& tokens, size_t from, size_t to, QStringView text) {
    QString type;
    for (size_t i = from; i < to; ++i) {
        const QStringView s = tokens[i].text(text);
        // The original spacing went with the trivia, so it is rebuilt here: no space around
        // parentheses and commas inside the type, one space between other tokens, as in
        // "decimal(10,2)".
        const bool tight = type.isEmpty() || s == u"(" || s == u")" || s == u"," || type.endsWith(u'(') ||
                           type.endsWith(u',');
        if (!tight) type += u' ';
        type += s;
    }
    return type;
}

} // namespace

QString ExecutableSQLRewriter::readable(const QString& text) {
    const Tokens s = significant(text);
    if (s.size() <= 2) return text;
    const QString first = s[0].upper(text);
    if (first != u"EXEC" && first != u"EXECUTE") return text;

    // Steps over a qualified name, so that j - 1 is its last part and j the first argument token.
    // For "EXEC sys.sp_executesql N'...'" the dot at 2 moves j to 4, with the procedure's name at
    // 3. A name that breaks off after a dot leaves j - 1 past the end, which the next test
    // catches.
    size_t j = 2;
    while (j < s.size() && s[j].text(text) == u".")
        j += 2;
    if (j - 1 >= s.size()) return text;
    if (!isUpper(s[j - 1], text, u"SP_EXECUTESQL")) return text;

    const Tokens rest(s.begin() + qsizetype(j), s.end());
    const std::vector<Tokens> groups = splitArgs(rest, text);
    if (groups.empty()) return text;

    std::optional<QString> statement;
    std::optional<QString> declarations;
    QHash<QString, Passed> passed;
    for (size_t k = 0; k < groups.size(); ++k) {
        const Tokens& g = groups[k];
        if (g.size() >= 2 && g[0].kind == TokenKind::variable && g[1].text(text) == u"=") {
            const QString name = g[0].text(text).toString();
            // Lower-case keys let "@ID = 5" in the call meet "@id int" in the declarations.
            const QString key = name.toLower();
            if (key == u"@stmt") {
                statement = textOf(g, 2, text);
            } else if (key == u"@params") {
                declarations = textOf(g, 2, text);
            } else if (g.size() > 2 &&
                       (isUpper(g.back(), text, u"OUTPUT") || isUpper(g.back(), text, u"OUT"))) {
                // An output argument names the variable that receives the result, not a starting
                // value, so its DECLARE gets no "=".
                passed.insert(key, Passed{QString(), true});
            } else {
                QString value;
                for (size_t i = 2; i < g.size(); ++i)
                    value += g[i].text(text);
                passed.insert(key, Passed{value, false});
            }
        } else if (k == 0) {
            // Unnamed arguments go by position among all groups: the first is the statement, the
            // second the declarations. Unnamed ones after these are not used.
            statement = textOf(g, 0, text);
        } else if (k == 1) {
            declarations = textOf(g, 0, text);
        }
    }

    if (!statement) return text;
    if (!declarations) return *statement;
    // Only spaces and tabs make the list blank; a line break does not.
    if (Unicode::trimmedSpacesAndTabs(*declarations).isEmpty()) return *statement;

    const QString& decl = *declarations;
    const Tokens declTokens = significant(decl);
    QStringList lines;
    for (const Tokens& g : splitArgs(declTokens, decl)) {
        if (g[0].kind != TokenKind::variable) continue;
        const QString name = g[0].text(decl).toString();
        size_t end = g.size();
        // These words are parameter modifiers that DECLARE does not accept, so "@n int OUTPUT"
        // keeps just "int" as its type. Stopping at 1 leaves the name token out of the search.
        while (end > 1) {
            const QString last = g[end - 1].upper(decl);
            if (last != u"OUTPUT" && last != u"OUT" && last != u"READONLY") break;
            --end;
        }
        const QString type = typeText(g, 1, end, decl);
        // A declared parameter with no passed value still gets its DECLARE, without an initial
        // value, so the statement's variables stay defined.
        const auto found = passed.constFind(name.toLower());
        if (found != passed.constEnd() && !found->output && !found->value.isEmpty())
            lines << QStringLiteral("DECLARE ") + name + u' ' + type + QStringLiteral(" = ") + found->value +
                         u';';
        else
            lines << QStringLiteral("DECLARE ") + name + u' ' + type + u';';
    }
    if (lines.isEmpty()) return *statement;
    return lines.join(u'\n') + QStringLiteral("\n\n") + *statement;
}

} // namespace orvek
