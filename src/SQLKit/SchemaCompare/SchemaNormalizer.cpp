/*
 * Turns object scripts into the text shown to the user and into a tighter text used to decide
 * equality. A table is first put into a fixed member order and scripted from its detail; other
 * objects start from their stored script. Either way display() then rewrites the script token by
 * token under the ignore switches, and comparable() runs display() again on what it is given and
 * strips the remaining layout. Working on tokens instead of raw text keeps string literals and
 * quoted names from being changed by the spacing and case rules.
 */
#include "SQLKit/SchemaCompare/SchemaNormalizer.h"

#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Schema/SchemaSnapshot.h"
#include "SQLKit/SchemaCompare/CompareText.h"
#include "SQLKit/Text/Regex.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek::SchemaNormalizer {

namespace {

// Compiled once, on first use. If compilation fails the result is null, and isSystemName then
// answers false for every name.
const Regex* systemNamePattern() {
    static const std::optional<Regex> pattern = [] {
        Regex::Options options;
        options.multiline = false;
        auto compiled = Regex::compile(u"(PK|UQ|DF|FK|CK)__.+__[0-9A-Fa-f]{8,16}", options);
        return compiled ? std::optional<Regex>(*compiled) : std::nullopt;
    }();
    return pattern ? &*pattern : nullptr;
}

void writeSpace(QString& out) {
    if (!out.endsWith(u' ')) out += u' ';
}

void trimEnd(QString& out, bool tabsToo) {
    qsizetype n = out.size();
    while (n > 0 && (out[n - 1] == u' ' || (tabsToo && out[n - 1] == u'\t')))
        --n;
    out.truncate(n);
}

qsizetype nextSignificant(const std::vector<Token>& tokens, qsizetype from) {
    for (qsizetype i = from; i < qsizetype(tokens.size()); ++i)
        if (!tokens[size_t(i)].isTrivia()) return i;
    return -1;
}

// Kinds that would fuse, or read differently, if two of them were written side by side;
// comparable() keeps one space between such neighbours.
bool isWordKind(TokenKind kind) {
    switch (kind) {
    case TokenKind::keyword:
    case TokenKind::identifier:
    case TokenKind::quotedIdentifier:
    case TokenKind::variable:
    case TokenKind::string:
    case TokenKind::number:
    case TokenKind::comment:
        return true;
    default:
        return false;
    }
}

// The order key of a constraint or index name: empty for a generated name when those are
// ignored, so they sort first.
QString sortKey(const QString& name, const SchemaCompareOptions& options) {
    if (options.ignoreSystemNames && isSystemName(name)) return {};
    return CompareText::key(name);
}

QString joinedKeyColumns(const std::vector<KeyColumn>& columns) {
    QStringList names;
    for (const KeyColumn& c : columns)
        names << c.name;
    return names.join(u',');
}

// Stable sort by (key, tie) in code-point order, keys computed once per element.
template <typename T, typename KeyOf>
void sortBy(std::vector<T>& items, KeyOf keyOf) {
    // The key is moved in as computed, while the tie is raw text and is brought to NFC here
    // because compareNormalized doesn't do it for us.
    std::vector<std::pair<std::pair<QString, QString>, T>> keyed;
    keyed.reserve(items.size());
    for (T& item : items) {
        auto [k, tie] = keyOf(item);
        keyed.emplace_back(std::pair{std::move(k), tie.normalized(QString::NormalizationForm_C)},
                           std::move(item));
    }
    // Items equal in both key and tie keep their incoming order, since the sort is stable.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (const int c = CompareText::compareNormalized(a.first.first, b.first.first); c != 0) return c < 0;
        return CompareText::compareNormalized(a.first.second, b.first.second) < 0;
    });
    items.clear();
    for (auto& k : keyed)
        items.push_back(std::move(k.second));
}

} // namespace

bool isSystemName(QStringView name) {
    // Most names fail the fixed prefix; only those go on to the regular expression.
    static constexpr char16_t prefixes[][2] = {
        {u'P', u'K'}, {u'U', u'Q'}, {u'D', u'F'}, {u'F', u'K'}, {u'C', u'K'}};
    // The shortest possible match has 15 characters: a four-character prefix, one character, two
    // underscores and eight hex digits, as in PK__A__12345678. The length test also makes the
    // indexing of name[0] to name[3] valid.
    if (name.size() < 4 + 1 + 2 + 8 || name[2] != u'_' || name[3] != u'_') return false;
    if (std::none_of(std::begin(prefixes), std::end(prefixes),
                     [&](const char16_t(&p)[2]) { return name[0] == p[0] && name[1] == p[1]; }))
        return false;
    const Regex* pattern = systemNamePattern();
    return pattern && pattern->matchesWhole(name);
}

QString display(QStringView script, const SchemaCompareOptions& options) {
    const std::vector<Token> tokens = Lexer::tokenize(script);
    QString out;
    out.reserve(script.size());
    // atLineStart protects indentation, which is copied as it stands. leading holds until the
    // first token that is neither spacing nor a comment, so a header comment doesn't hide the
    // opening CREATE or ALTER.
    bool atLineStart = true;
    bool leading = true;
    for (qsizetype i = 0; i < qsizetype(tokens.size()); ++i) {
        const Token& token = tokens[size_t(i)];
        const QStringView text = token.text(script);
        switch (token.kind) {
        case TokenKind::whitespace:
            // Inside a line a run of blanks shrinks to one space; writeSpace adds none if the
            // output already ends in one, as after a removed comment.
            if (options.ignoreWhitespace && !atLineStart)
                writeSpace(out);
            else
                out += text;
            continue;
        case TokenKind::newline:
            if (options.ignoreWhitespace) trimEnd(out, true);
            out += u'\n';
            atLineStart = true;
            continue;
        case TokenKind::comment:
            if (!options.ignoreComments) {
                out += text;
                atLineStart = false;
            } else if (!atLineStart) {
                writeSpace(out);
            }
            continue;
        case TokenKind::identifier:
        case TokenKind::quotedIdentifier: {
            const QString bare = SchemaSnapshot::unquote(text);
            // Reduces a generated name to its kind, so PK__Orders__3214EC07 and
            // PK__Orders__5AEE82B9 both become [PK__*] and no longer make two scripts differ.
            if (options.ignoreSystemNames && isSystemName(bare))
                out += u'[' + bare.left(2) + u"__*]"_s;
            else
                out += text;
            atLineStart = leading = false;
            continue;
        }
        case TokenKind::keyword: {
            const QString upper = token.upper(script);
            // The opening verb says how a script was saved, not what the object is, so ALTER and
            // CREATE OR ALTER both become CREATE. Setting i to alterAt drops everything between
            // the words, comments included. A plain CREATE falls through to the general keyword
            // output below.
            if (leading && options.ignoreKeywordCase) {
                if (upper == u"ALTER"_s) {
                    out += u"CREATE"_s;
                    atLineStart = leading = false;
                    continue;
                }
                if (upper == u"CREATE"_s) {
                    const qsizetype orAt = nextSignificant(tokens, i + 1);
                    if (orAt >= 0 && tokens[size_t(orAt)].upper(script) == u"OR"_s) {
                        const qsizetype alterAt = nextSignificant(tokens, orAt + 1);
                        if (alterAt >= 0 && tokens[size_t(alterAt)].upper(script) == u"ALTER"_s) {
                            out += u"CREATE"_s;
                            atLineStart = leading = false;
                            i = alterAt;
                            continue;
                        }
                    }
                }
            }
            // Removes COLLATE with its name and the spaces before it; the space after the name
            // remains, so `varchar(10) COLLATE Latin1_General_CI_AS NOT NULL` becomes `varchar(10)
            // NOT NULL`. With no token following, the word is written like other keywords.
            if (options.ignoreCollation && upper == u"COLLATE"_s) {
                const qsizetype nameAt = nextSignificant(tokens, i + 1);
                if (nameAt >= 0) {
                    trimEnd(out, false);
                    atLineStart = leading = false;
                    i = nameAt;
                    continue;
                }
            }
            out += options.ignoreKeywordCase ? upper : text.toString();
            atLineStart = leading = false;
            continue;
        }
        default:
            out += text;
            atLineStart = leading = false;
            continue;
        }
    }
    if (options.ignoreWhitespace) {
        qsizetype n = out.size();
        while (n > 0 && out[n - 1].isSpace())
            --n;
        out.truncate(n);
    }
    return out;
}

// Without ignoreWhitespace the display text itself is the measure. Otherwise it is tokenized anew
// and joined without layout: `a  =  1` and `a=1` both give `a=1`, while `SELECT a` keeps its
// space.
QString comparable(QStringView script, const SchemaCompareOptions& options) {
    QString shown = display(script, options);
    if (!options.ignoreWhitespace) return shown;
    const std::vector<Token> tokens = Lexer::tokenize(shown);
    QString out;
    out.reserve(shown.size());
    std::optional<TokenKind> previous;
    for (const Token& token : tokens) {
        if (token.kind == TokenKind::whitespace || token.kind == TokenKind::newline) continue;
        const QStringView text = token.text(shown);
        if (isWordKind(token.kind) && previous && isWordKind(*previous)) out += u' ';
        out += text;
        // Without the line feed, the code after a line comment would become part of it. The break
        // already separates the tokens, so previous is cleared and no extra space follows.
        if (token.kind == TokenKind::comment && text.startsWith(u"--"_s)) {
            out += u'\n';
            previous.reset();
        } else {
            previous = token.kind;
        }
    }
    return out;
}

QString tableScript(const TableDetail& table, const SchemaCompareOptions& options) {
    TableDetail t = table;
    if (options.ignoreColumnOrder)
        sortBy(t.columns, [](const ColumnDetail& c) {
            return std::pair{CompareText::key(c.name), QString()};
        });
    // Generated names all get the empty key when they are ignored, so the column list decides
    // their order; otherwise their random suffixes would. Checks use their definition and foreign
    // keys their columns for the same purpose.
    sortBy(t.uniques, [&](const KeyDetail& k) {
        return std::pair{sortKey(k.name, options), joinedKeyColumns(k.columns)};
    });
    sortBy(t.indexes, [&](const IndexDetail& ix) { return std::pair{sortKey(ix.name, options), QString()}; });
    sortBy(t.checks, [&](const CheckDetail& c) { return std::pair{sortKey(c.name, options), c.definition}; });
    sortBy(t.foreignKeys, [&](const ForeignKeyDetail& fk) {
        return std::pair{sortKey(fk.name, options), fk.columns.join(u',')};
    });
    return ObjectScripter::createTable(t);
}

QString text(const CompareObject& object, const SchemaCompareOptions& options) {
    // A table detail takes precedence over the object's stored script.
    if (object.table) return display(tableScript(*object.table, options), options);
    return display(object.script, options);
}

} // namespace orvek::SchemaNormalizer
