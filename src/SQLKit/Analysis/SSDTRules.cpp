/*
 * Defines nine T-SQL rules and the functions that detect them. A rule descriptor ties its texts,
 * category and severity to a detection function, and all() gathers the descriptors in one list.
 * The detection functions keep no results between calls: they read tokens, depths and clauses from
 * the AnalysisContext and return findings in a new vector. Some scan the whole token sequence,
 * while those that need a statement's bounds or the object it creates go unit by unit. The word
 * sets are built once, on first use, and hold upper-case words, so text has to be in upper case
 * before it is looked up.
 */
#include "SQLKit/Analysis/SSDTRules.h"

#include "SQLKit/Analysis/RuleHelpers.h"
#include "SQLKit/Analysis/WordSet.h"
#include "SQLKit/Lexing/Keywords.h"
#include "TextKit/NumberText.h"
#include "TextKit/Unicode.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

using namespace RuleHelpers;
using C = AnalysisCategory;
using S = AnalysisSeverity;

namespace {

// Sets what these rules share, the SSDT label and the false flag, so that a rule function gives
// just its own values. The texts must be null-terminated, because fromUtf16 is given no length.
BuiltInRule ssdtRule(const char16_t* id, const char16_t* title, C category, S severity,
                     const char16_t* explanation, BuiltInRule::Detect detect) {
    return BuiltInRule(QString::fromUtf16(id), QString::fromUtf16(title), category, severity,
                       QString::fromUtf16(explanation), u"SSDT"_s, false, detect);
}

// The operand's text with every run of white space made one space, cut to 60 characters.
QString operandText(const AnalysisContext& c, TextRange range) {
    const QString raw = c.slice(range);
    QString out;
    // A space is written when the next visible character arrives, not when the blank is met.
    // Leading and trailing blanks therefore vanish: " a  +\n b " gives "a + b".
    bool gap = false;
    for (QChar ch : raw) {
        if (ch.isSpace()) {
            gap = !out.isEmpty();
            continue;
        }
        if (gap) out += u' ';
        gap = false;
        out += ch;
    }
    // Plain ASCII without line breaks (which the spaces replaced) has one character per unit.
    const bool ascii = std::all_of(out.cbegin(), out.cend(), [](QChar ch) { return ch.unicode() < 0x80; });
    // Other text is cut by graphemes, so that a surrogate pair or a letter with a combining mark
    // isn't split in the message.
    return ascii ? out.left(60) : Unicode::graphemePrefix(out, 60).toString();
}

} // namespace

// The descriptor is a local static: it is built on the first call, with initialisation that is
// safe across threads, and the returned reference stays valid afterwards. The other rule functions
// work the same way.
const BuiltInRule& SSDTRules::sr0001() {
    // The quick-fix chord is the Linux one of the default keymap.
    static const BuiltInRule r =
        ssdtRule(u"SR0001", u"Avoid SELECT *", C::design, S::warning,
                 u"SELECT * returns every column, so the query breaks or slows down "
                 u"when columns are added, and it can't be "
                 u"served from a narrow index. Name the columns you need; put the caret "
                 u"on the * and use Expand * into "
                 u"columns (Alt+Return).",
                 detectSR0001);
    return r;
}

const BuiltInRule& SSDTRules::sr0005() {
    static const BuiltInRule r = ssdtRule(
        u"SR0005", u"Avoid LIKE patterns that start with %", C::performance, S::info,
        u"A pattern that starts with a wildcard can't seek an index, so every row is scanned. If you "
        u"search inside "
        u"text often, consider a full-text index, or store a reversed or computed column you can match "
        u"from the "
        u"start.",
        detectSR0005);
    return r;
}

const BuiltInRule& SSDTRules::sr0006() {
    // The rewrites in the text keep the meaning: col + 1 = 5 is col = 4, and the half-open date
    // range also takes in times late on 31 December 2024, which an upper bound of d <=
    // '2024-12-31' would lose.
    static const BuiltInRule r = ssdtRule(
        u"SR0006", u"Keep columns bare in WHERE and JOIN comparisons", C::performance, S::warning,
        u"When a column is wrapped in a function or arithmetic (WHERE YEAR(d) = 2024, WHERE col + 1 = "
        u"5), SQL "
        u"Server must compute it for every row and can't seek an index on the column. Move the work to "
        u"the other "
        u"side: WHERE d >= '2024-01-01' AND d < '2025-01-01', WHERE col = 4.",
        detectSR0006);
    return r;
}

const BuiltInRule& SSDTRules::sr0008() {
    static const BuiltInRule r = ssdtRule(
        u"SR0008", u"Use SCOPE_IDENTITY() instead of @@IDENTITY", C::correctness, S::warning,
        u"@@IDENTITY returns the last identity value made in the session, including one made by a trigger on "
        u"another table, so it can return the wrong row's ID. SCOPE_IDENTITY() returns the value from your "
        u"own "
        u"statement's scope; for several rows use OUTPUT INSERTED.Id.",
        detectSR0008);
    return r;
}

const BuiltInRule& SSDTRules::sr0009() {
    static const BuiltInRule r = ssdtRule(
        u"SR0009", u"Avoid variable-length types of size 1 or 2", C::design, S::info,
        u"A variable-length column or variable of 1 or 2 bytes stores 2 extra bytes of length "
        u"information, more "
        u"than the data itself. Use the fixed-length type (char, nchar, binary) for values this short.",
        detectSR0009);
    return r;
}

const BuiltInRule& SSDTRules::sr0010() {
    // The warning here suits comma joins, whose findings carry no severity of their own.
    // detectSR0010 passes error explicitly for *= and =*, because those statements fail outright.
    static const BuiltInRule r =
        ssdtRule(u"SR0010", u"Avoid old-style joins", C::deprecated, S::warning,
                 u"FROM a, b WHERE a.id = b.id mixes the join condition with the "
                 u"filters, and forgetting it silently makes a "
                 u"cross join. Write JOIN … ON instead. The old outer join operators *= "
                 u"and =* are no longer supported at "
                 u"all and fail on current SQL Server versions.",
                 detectSR0010);
    return r;
}

const BuiltInRule& SSDTRules::sr0011() {
    static const BuiltInRule r = ssdtRule(
        u"SR0011", u"Avoid special characters in object names", C::naming, S::info,
        u"A name with spaces or punctuation has to be [bracketed] everywhere it's used, and tools and "
        u"scripts that "
        u"forget the brackets break. Use letters, digits and underscores.",
        detectSR0011);
    return r;
}

const BuiltInRule& SSDTRules::sr0012() {
    static const BuiltInRule r =
        ssdtRule(u"SR0012", u"Avoid reserved words as names", C::naming, S::warning,
                 u"A table, view, procedure or column named with a T-SQL reserved word "
                 u"(Order, User, Key…) must be quoted in "
                 u"every query, and an unquoted use is a syntax error that's easy to "
                 u"miss. Pick a name that isn't reserved, "
                 u"such as OrderHeader or UserAccount.",
                 detectSR0012);
    return r;
}

const BuiltInRule& SSDTRules::sr0016() {
    static const BuiltInRule r = ssdtRule(
        u"SR0016", u"Avoid the sp_ prefix for procedures", C::naming, S::warning,
        u"SQL Server looks for procedures named sp_… in the master database first, which costs a lookup "
        u"on every "
        u"call, and a future system procedure with the same name would silently win. Use another "
        u"prefix, or none.",
        detectSR0016);
    return r;
}

// Lists the rules in id order. The vector holds copies, so its elements aren't the objects the
// rule functions return; compare rules by id, not by address. A new rule has to be added here as
// well to be part of the list.
const std::vector<BuiltInRule>& SSDTRules::all() {
    static const std::vector<BuiltInRule> rules{sr0001(), sr0005(), sr0006(), sr0008(), sr0009(),
                                                sr0010(), sr0011(), sr0012(), sr0016()};
    return rules;
}

// The operators detectSR0006 splits into a left and a right side. LIKE, IN and BETWEEN aren't
// among them, so that rule doesn't examine their operands.
const QSet<QString>& SSDTRules::comparisons() {
    static const QSet<QString> s = wordSet({"=", "<", ">", "<=", ">=", "<>", "!=", "!<", "!>"});
    return s;
}

// Keywords that close the table list of a FROM. Callers test them at the FROM's own depth, and
// without them the commas in "FROM a ORDER BY x, y" would look like joined tables.
// OrvekRules::tableRefs uses the same set, so a change here affects OV007 as well as SR0010.
const QSet<QString>& SSDTRules::fromEnders() {
    static const QSet<QString> s =
        wordSet({"WHERE", "GROUP", "ORDER", "HAVING", "SELECT", "SET", "ON", "UNION", "VALUES", "OPTION",
                 "EXCEPT", "INTERSECT", "INTO", "FOR", "WINDOW", "OUTPUT"});
    return s;
}

// The names detectSR0012 objects to: the lexer's reserved words plus those added below. The set is
// copied before the union, so Keywords::reserved() itself stays unchanged, and a word present in
// both does no harm.
const QSet<QString>& SSDTRules::reservedNames() {
    static const QSet<QString> s = [] {
        QSet<QString> out = Keywords::reserved();
        out.unite(wordSet({"COALESCE",     "CONVERT",       "CONTAINSTABLE",
                           "CURRENT_DATE", "CURRENT_TIME",  "CURRENT_TIMESTAMP",
                           "CURRENT_USER", "DBCC",          "DISK",
                           "DUMP",         "FREETEXT",      "FREETEXTTABLE",
                           "IDENTITYCOL",  "LINENO",        "LOAD",
                           "NATIONAL",     "NULLIF",        "OPENDATASOURCE",
                           "OPENQUERY",    "OPENROWSET",    "OPENXML",
                           "PRECISION",    "PUBLIC",        "READTEXT",
                           "REPLICATION",  "RESTORE",       "RESTRICT",
                           "ROWGUIDCOL",   "SECURITYAUDIT", "SESSION_USER",
                           "SETUSER",      "SYSTEM_USER",   "TEXTSIZE",
                           "TRY_CONVERT",  "TSEQUAL",       "UPDATETEXT",
                           "USER",         "VARYING",       "WRITETEXT",
                           "BROWSE",       "COMPUTE"}));
        return out;
    }();
    return s;
}

// Tells from the token before a star, or before its qualifier, whether the star is a select item
// or a multiplication sign. In COUNT(*) that token is an opening parenthesis and in "a * b" a
// name, and both give false.
bool SSDTRules::selectListLead(const AnalysisContext& c, qsizetype k) {
    if (!c.inCode(k)) return false;
    const QString& u = c.upAt(k);
    switch (c.kind(k)) {
    case TokenKind::keyword:
        if (u == "SELECT"_L1 || u == "DISTINCT"_L1 || u == "ALL"_L1) return true;
        // PERCENT and TIES end a TOP clause, as in "TOP (5) WITH TIES *". The clause check keeps
        // the same words elsewhere from counting.
        return (u == "PERCENT"_L1 || u == "TIES"_L1) && c.clauseAt(k) == "SELECT"_L1;
    case TokenKind::punctuation:
        if (u == ","_L1) return c.clauseAt(k) == "SELECT"_L1;
        // A closing parenthesis counts if it ends TOP (…). In "(a + b) * 2" the word before the
        // opening one isn't TOP, so the star is a multiplication.
        if (u == ")"_L1) return c.partnerAt(k) >= 0 && c.isWord(c.partnerAt(k) - 1, u"TOP");
        return false;
    case TokenKind::number:
        // Tells "SELECT TOP 10 *" from "2 * x".
        return c.isWord(k - 1, u"TOP");
    default:
        return false;
    }
}

std::vector<AnalysisFinding> SSDTRules::detectSR0001(const AnalysisContext& c) {
    std::vector<AnalysisFinding> out;
    // Starts at 1 because a star at the very beginning has no token before it to judge by.
    for (qsizetype i = 1; i < c.count(); ++i) {
        if (c.kind(i) != TokenKind::operatorSymbol || c.upAt(i) != "*"_L1) continue;
        qsizetype a = i;
        // Moves back over the qualifier two tokens at a time, a dot and a name. For "SELECT
        // dbo.t.*" the star is token 5 and `a` goes 5, 3, 1, so the test looks at SELECT and the
        // finding spans dbo.t.* as a whole.
        while (c.isPunct(a - 1, u".") && c.isNamePart(a - 2))
            a -= 2;
        if (a <= 0 || !selectListLead(c, a - 1)) continue;
        bool exempt = false;
        // Looks for the nearest SELECT at the star's own depth, which is the one the star belongs
        // to. It is exempt when it directly opens EXISTS (…, where the column list has no effect
        // on the result.
        for (qsizetype s = a - 1; s >= 0; --s) {
            if (c.isWord(s, u"SELECT") && c.depthAt(s) == c.depthAt(i)) {
                exempt = s >= 2 && c.isPunct(s - 1, u"(") && c.isWord(s - 2, u"EXISTS");
                break;
            }
        }
        if (exempt) continue;
        out.push_back(finding(c.span(a, i), u"SELECT * returns every column; name the columns you need"_s));
    }
    return out;
}

// Looks at string literals that come directly after LIKE; a pattern held in a variable isn't
// examined.
std::vector<AnalysisFinding> SSDTRules::detectSR0005(const AnalysisContext& c) {
    std::vector<AnalysisFinding> out;
    for (qsizetype i = 0; i + 1 < c.count(); ++i) {
        if (!c.isWord(i, u"LIKE") || c.kind(i + 1) != TokenKind::string) continue;
        const QStringView s = c.tokenText(i + 1);
        // The token text still has its quotes, so the pattern begins at index 1 in '%abc' and at
        // index 2 in N'%abc'. The size check keeps the index inside the text.
        const qsizetype skip = s.startsWith(u'N') || s.startsWith(u'n') ? 2 : 1;
        if (s.size() > skip && s[skip] == u'%')
            out.push_back(finding(c.rangeAt(i + 1),
                                  u"The pattern starts with %, so an index on the column can't be used"_s));
    }
    return out;
}

// Reports comparisons in which a column sits inside arithmetic or a function call. Both sides are
// tested separately, so one comparison can give two findings.
std::vector<AnalysisFinding> SSDTRules::detectSR0006(const AnalysisContext& c) {
    std::vector<AnalysisFinding> out;
    for (const AnalysisUnit& u : c.units()) {
        for (qsizetype k = u.code.start; k < u.code.end; ++k) {
            if (c.kind(k) != TokenKind::operatorSymbol || !comparisons().contains(c.upAt(k))) continue;
            // Limited to WHERE and ON, where an index could be used to find rows. The = of an
            // assignment such as SET a = b + 1 is passed over.
            if (c.clauseAt(k) != "WHERE"_L1 && c.clauseAt(k) != "ON"_L1) continue;
            for (bool left : {true, false}) {
                const auto side = c.operand(k, left, u);
                // A one-token side is bare by definition, and a side without columns, such as @n +
                // 1, is worked out without touching the index column.
                if (!side || side->last - side->first + 1 < 2 || c.columnRefs(*side).empty()) continue;
                bool wrapped = false;
                // Arithmetic counts at the depth of the comparison itself: in "col + 1 = 5" the +
                // is level with the =. Operators inside a call are deeper, but there the next loop
                // finds the call.
                for (qsizetype p = side->first; p <= side->last && !wrapped; ++p) {
                    const QString& t = c.upAt(p);
                    wrapped = c.kind(p) == TokenKind::operatorSymbol && c.depthAt(p) == c.depthAt(k) &&
                              (t == "+"_L1 || t == "-"_L1 || t == "*"_L1 || t == "/"_L1 || t == "%"_L1);
                }
                // Finds a name followed directly by an opening parenthesis, such as YEAR(d) or a
                // function with a quoted name. The loop stops one short of the side's last token
                // because it looks at the token after `p`.
                for (qsizetype p = side->first; p < side->last && !wrapped; ++p)
                    wrapped = (!c.word(p).isEmpty() || c.kind(p) == TokenKind::quotedIdentifier) &&
                              c.isPunct(p + 1, u"(");
                if (!wrapped) continue;
                const TextRange range = c.span(side->first, side->last);
                out.push_back(finding(
                    range, u"'"_s + operandText(c, range) +
                               u"' wraps a column, so an index on it can't be used (non-SARGable)"_s));
            }
        }
    }
    return out;
}

std::vector<AnalysisFinding> SSDTRules::detectSR0008(const AnalysisContext& c) {
    std::vector<AnalysisFinding> out;
    for (qsizetype i = 0; i < c.count(); ++i) {
        // The token kind is tested first, so @@IDENTITY inside a string literal isn't reported.
        if (c.kind(i) != TokenKind::variable || c.upAt(i).toUpper() != "@@IDENTITY"_L1) continue;
        out.push_back(finding(c.rangeAt(i),
                              u"@@IDENTITY can return a trigger's identity value; use SCOPE_IDENTITY()"_s,
                              fix(u"Replace with SCOPE_IDENTITY()"_s, c.rangeAt(i), u"SCOPE_IDENTITY()"_s)));
    }
    return out;
}

std::vector<AnalysisFinding> SSDTRules::detectSR0009(const AnalysisContext& c) {
    std::vector<AnalysisFinding> out;
    // The pattern is four tokens long, the type, a parenthesis, a number and a parenthesis, so the
    // last start that fits is count - 4.
    for (qsizetype i = 0; i + 3 < c.count(); ++i) {
        if (c.kind(i) != TokenKind::identifier) continue;
        const QString& w = c.upAt(i);
        if (w != "VARCHAR"_L1 && w != "NVARCHAR"_L1 && w != "VARBINARY"_L1) continue;
        // VARCHAR(MAX) stops here, as MAX isn't a number token.
        if (!c.isPunct(i + 1, u"(") || c.kind(i + 2) != TokenKind::number || !c.isPunct(i + 3, u")"))
            continue;
        QStringView digits = c.tokenText(i + 2);
        if (digits.startsWith(u'+')) digits = digits.sliced(1);
        // A length that can't be read as a 64-bit integer gives no value and is skipped, like
        // lengths other than 1 and 2.
        const auto value = NumberText::parseInt64(digits);
        if (!value || (*value != 1 && *value != 2)) continue;
        out.push_back(
            finding(c.span(i, i + 3), c.tokenText(i).toString() + u"("_s + NumberText::integer(*value) +
                                          u") uses more space for its length than for its data; use the "
                                          "fixed-length type"_s));
    }
    return out;
}

// Goes over a unit twice: first for commas in FROM lists, then for the old outer join operators in
// WHERE.
std::vector<AnalysisFinding> SSDTRules::detectSR0010(const AnalysisContext& c) {
    std::vector<AnalysisFinding> out;
    for (const AnalysisUnit& u : c.units()) {
        const qsizetype s = u.code.start;
        const qsizetype e = u.code.end;
        const QString& first = c.upAt(s);
        // A privilege's FROM names principals, a backup's or restore's FROM and TO name devices.
        if (first == "GRANT"_L1 || first == "REVOKE"_L1 || first == "DENY"_L1 || first == "RESTORE"_L1 ||
            first == "BACKUP"_L1)
            continue;
        for (qsizetype k = s; k < e; ++k) {
            if (!c.isKeyword(k, u"FROM") || c.isFetchFrom(k)) continue;
            // As in OrvekRules::tableRefs, a FROM in parentheses that don't open a query belongs
            // to a function such as TRIM and has no table list.
            if (const auto open = c.enclosingOpen(k);
                open && !c.isWord(*open + 1, u"SELECT") && !c.isWord(*open + 1, u"WITH"))
                continue;
            // Scans the list at the FROM's own depth. A smaller depth ends the subquery, and
            // deeper commas separate function arguments or the columns of a derived table. It
            // stops after the first match, so "FROM a, b, c" gives one finding, on b.
            for (qsizetype l = k + 1; l < e; ++l) {
                if (c.depthAt(l) < c.depthAt(k)) break;
                if (c.depthAt(l) != c.depthAt(k)) continue;
                if (c.kind(l) == TokenKind::keyword && fromEnders().contains(c.upAt(l))) break;
                if (c.isPunct(l, u",") && l + 1 < e) {
                    // When no name follows the comma, the comma itself is marked.
                    const auto name = c.dottedName(l + 1, e);
                    out.push_back(finding(name ? name->range : c.rangeAt(l),
                                          u"Old-style comma join; write JOIN … ON with the condition"_s));
                    break;
                }
            }
        }
        for (qsizetype j = s; j < e; ++j) {
            // The clause check matters because *= is also the compound assignment in "SET @x *=
            // 2", which is valid.
            if (c.clauseAt(j) != "WHERE"_L1 || c.kind(j) != TokenKind::operatorSymbol) continue;
            QString op;
            TextRange range;
            // *= arrives as one token, but =* as two, so the second form also needs the = and the
            // * to touch, with nothing between them.
            if (c.upAt(j) == "*="_L1) {
                op = u"*="_s;
                range = c.rangeAt(j);
            } else if (c.upAt(j) == "="_L1 && j + 1 < e && c.kind(j + 1) == TokenKind::operatorSymbol &&
                       c.upAt(j + 1) == "*"_L1 && c.rangeAt(j).end == c.rangeAt(j + 1).start) {
                op = u"=*"_s;
                range = c.span(j, j + 1);
            } else {
                continue;
            }
            out.push_back(finding(range,
                                  u"The old outer join operator "_s + op +
                                      u" is not supported; use LEFT or RIGHT JOIN"_s,
                                  std::nullopt, AnalysisSeverity::error));
        }
    }
    return out;
}

std::vector<AnalysisFinding> SSDTRules::detectSR0011(const AnalysisContext& c) {
    std::vector<AnalysisFinding> out;
    for (const AnalysisUnit& u : c.units()) {
        const auto created = c.createdObject(u, false);
        if (!created) continue;
        const QString& name = created->name.parts.back();
        // Leading # and @ are part of the syntax for temporary names, as in #work or ##work, and
        // don't count as special. A name made of nothing else is passed over.
        qsizetype from = 0;
        while (from < name.size() && (name[from] == u'#' || name[from] == u'@'))
            ++from;
        if (from == name.size()) continue;
        bool special = false;
        // Works on code points rather than UTF-16 units, so a letter outside the basic plane is
        // judged whole. Letters and digits of other scripts are accepted: "Größe" passes, while
        // "Order-Lines" and "a$b" are reported.
        for (char32_t ch : QStringView(name).sliced(from).toUcs4())
            special = special || !(ch == U'_' || QChar::isLetterOrNumber(ch));
        if (special)
            out.push_back(
                finding(c.rangeAt(created->name.end - 1),
                        u"'"_s + name + u"' has special characters; use letters, digits and underscores"_s));
    }
    return out;
}

// Checks the name of the created object and, for a table, the names of its columns.
std::vector<AnalysisFinding> SSDTRules::detectSR0012(const AnalysisContext& c) {
    // Words that begin a table-level definition in the column list. Without this set, the CHECK or
    // PRIMARY of a constraint would be taken for a column's name.
    static const QSet<QString> definitions =
        wordSet({"CONSTRAINT", "PRIMARY", "UNIQUE", "FOREIGN", "CHECK", "INDEX", "PERIOD"});
    std::vector<AnalysisFinding> out;
    for (const AnalysisUnit& u : c.units()) {
        const auto created = c.createdObject(u, false);
        if (!created) continue;
        const QString& name = created->name.parts.back();
        if (reservedNames().contains(name.toUpper()))
            out.push_back(finding(c.rangeAt(created->name.end - 1),
                                  u"'"_s + name + u"' is a reserved word; choose another name"_s));
        const qsizetype open = created->name.end;
        if (created->kind != "TABLE"_L1 || !c.isPunct(open, u"(")) continue;
        // Depth of the tokens directly inside the column list. The closing parenthesis is back at
        // the outer depth, which ends the loop.
        const qsizetype level = c.depthAt(open) + 1;
        for (qsizetype h = open + 1; h < u.code.end && c.depthAt(h) >= level; ++h) {
            if (c.depthAt(h) != level) continue;
            // Keeps the first token of an item, which is where a column's name stands: the one
            // after the opening parenthesis or after a comma at this level. The comma in
            // decimal(10, 2) is a level deeper and starts nothing.
            if (h != open + 1 && !(c.isPunct(h - 1, u",") && c.depthAt(h - 1) == level)) continue;
            if (definitions.contains(c.word(h))) continue;
            if (c.kind(h) != TokenKind::keyword && c.kind(h) != TokenKind::quotedIdentifier) continue;
            // Quotes are removed before the lookup, so a column written [Order] is reported just
            // like Order.
            const QString column = SchemaSnapshot::unquote(c.tokenText(h));
            if (reservedNames().contains(column.toUpper()))
                out.push_back(finding(c.rangeAt(h), u"Column '"_s + column +
                                                        u"' is a reserved word; choose another name"_s));
        }
    }
    return out;
}

std::vector<AnalysisFinding> SSDTRules::detectSR0016(const AnalysisContext& c) {
    std::vector<AnalysisFinding> out;
    for (const AnalysisUnit& u : c.units()) {
        const auto created = c.createdObject(u, false);
        if (!created || created->kind != "PROC"_L1) continue;
        const QString& name = created->name.parts.back();
        // The underscore is part of the test and case doesn't matter: dbo.SP_GetOrders is
        // reported, spGetOrders isn't. Only the last part of the name is looked at, so the schema
        // plays no role.
        if (name.toLower().startsWith(u"sp_"))
            out.push_back(finding(
                c.rangeAt(created->name.end - 1),
                u"'"_s + name + u"' starts with sp_, which SQL Server reserves for system procedures"_s));
    }
    return out;
}

} // namespace orvek
