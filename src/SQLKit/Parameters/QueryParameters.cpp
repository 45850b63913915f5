/*
 * Finds the variables a script uses without declaring them, suggests a type for each and wraps the
 * script in a call of sp_executesql that supplies their values. The script is first reduced to its
 * code tokens, and the decisions are made by looking at neighbouring tokens rather than by full
 * parsing. wrap builds on undeclared for the names, isValidType for the types and literal for the
 * values; inferredType takes its type from a column the variable is compared with. Names are
 * compared without regard to case.
 */
#include "SQLKit/Parameters/QueryParameters.h"

#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Scope/ScopeAnalyzer.h"
#include "SQLKit/Text/Regex.h"
#include "SQLKit/Text/WordSet.h"
#include "TextKit/SQLQuote.h"
#include "TextKit/Unicode.h"

#include <QHash>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// These words end a DECLARE and the argument list of an EXEC, since T-SQL does not require a
// semicolon between statements.
const QSet<QString>& statementStarts() {
    static const QSet<QString> s = wordSet(
        {"SELECT",   "INSERT",   "UPDATE",  "DELETE", "MERGE",      "SET",       "IF",     "WHILE", "EXEC",
         "EXECUTE",  "BEGIN",    "DECLARE", "PRINT",  "RETURN",     "WITH",      "CREATE", "ALTER", "DROP",
         "TRUNCATE", "FETCH",    "OPEN",    "CLOSE",  "DEALLOCATE", "RAISERROR", "THROW",  "USE",   "WAITFOR",
         "COMMIT",   "ROLLBACK", "SAVE",    "GOTO",   "BREAK",      "CONTINUE"});
    return s;
}
// A variable right after one of these words stands for a table and is not offered as a parameter.
const QSet<QString>& tablePositions() {
    static const QSet<QString> s =
        wordSet({"FROM", "JOIN", "INTO", "UPDATE", "MERGE", "USING", "INSERT", "APPLY"});
    return s;
}
const QSet<QString>& routineKinds() {
    static const QSet<QString> s = wordSet({"PROC", "PROCEDURE", "FUNCTION", "TRIGGER"});
    return s;
}
const QSet<QString>& comparisons() {
    static const QSet<QString> s = wordSet({"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>", "LIKE"});
    return s;
}
const QSet<QString>& numericTypes() {
    static const QSet<QString> s = wordSet({"int", "bigint", "smallint", "tinyint", "bit", "decimal",
                                            "numeric", "money", "smallmoney", "float", "real"});
    return s;
}

// Patterns that must match a whole value: compiled without multi-line anchors and always applied
// to the entire text, so a line break can never smuggle a second statement past them.
const Regex& wholePattern(int which) {
    // Index 0 is a type name with an optional length or precision, such as decimal(18,2), 1 a
    // decimal number with an optional exponent, 2 a hexadecimal value. The index is not checked. A
    // type is a single word, so neither a dotted name nor two words match.
    static const Regex patterns[] = {
        *Regex::compile(uR"(\s*[a-z_][a-z0-9_]*(\s*\(\s*(max|[0-9]+)\s*(,\s*[0-9]+\s*)?\))?\s*)",
                        {.caseInsensitive = true, .multiline = false}),
        *Regex::compile(uR"([+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?)", {.multiline = false}),
        *Regex::compile(uR"(0[xX][0-9A-Fa-f]*)", {.multiline = false}),
    };
    return patterns[which];
}

// Tokens hold ranges, not text, so the text they refer to is kept beside them. The views returned
// by at() point into it and last no longer than this object.
struct Code {
    QString text;
    std::vector<Token> tokens;
    // Indices of the code tokens that open a batch (the first, and each first after a GO).
    std::vector<qsizetype> batchStarts;
    QString upper(qsizetype i) const { return tokens[size_t(i)].upper(text); }
    QStringView at(qsizetype i) const { return tokens[size_t(i)].text(text); }
    qsizetype size() const { return qsizetype(tokens.size()); }
};

Code code(QStringView text) {
    Code c{text.toString(), {}, {}};
    bool batchStart = true;
    for (const Token& t : Lexer::tokenize(text)) {
        if (t.kind == TokenKind::batchSeparator) {
            batchStart = true;
        } else if (!t.isTrivia()) {
            // The size before the push is the index the token is about to get. SELECT 1, GO,
            // SELECT 2 gives the batch starts 0 and 2; the separator itself is not kept, and an
            // empty batch adds no index.
            if (batchStart) c.batchStarts.push_back(c.size());
            batchStart = false;
            c.tokens.push_back(t);
        }
    }
    return c;
}

bool isRoutineDefinition(const Code& c) {
    if (c.size() < 2) return false;
    const QString first = c.upper(0);
    if (first != u"CREATE" && first != u"ALTER") return false;
    qsizetype kind = 1;
    // In CREATE OR ALTER PROC the kind is token 3 instead of token 1. Only the first code tokens
    // of the script are looked at.
    if (c.size() >= 4 && c.upper(1) == u"OR" && c.upper(2) == u"ALTER") kind = 3;
    return kind < c.size() && routineKinds().contains(c.upper(kind));
}

// Reads one DECLARE from `from` (the token after DECLARE); returns where the DECLARE ends.
qsizetype scanDeclare(const Code& c, qsizetype from, QSet<QString>& declared) {
    qsizetype depth = 0;
    bool expectName = true;
    for (qsizetype i = from; i < c.size(); ++i) {
        const Token& t = c.tokens[size_t(i)];
        const QStringView s = c.at(i);
        // Commas and semicolons count only outside parentheses, so the comma in decimal(18,2) does
        // not announce another name. In DECLARE @a int = (SELECT 1), @b int both @a and @b are
        // collected.
        if (depth == 0 && s == u";") return i + 1;
        // Inside parentheses a statement word belongs to a subquery of an initial value
        // (DECLARE @a int = (SELECT 1), @b int), not to the next statement.
        if (depth == 0 && t.kind != TokenKind::variable && !expectName &&
            statementStarts().contains(c.upper(i)))
            return i;
        if (s == u"," && depth == 0) {
            expectName = true;
            continue;
        }
        if (s == u"(") {
            ++depth;
            continue;
        }
        if (s == u")") {
            // Stopping at zero keeps a stray closing parenthesis from making the depth negative,
            // which would hide the commas and statement words that follow.
            depth = std::max<qsizetype>(0, depth - 1);
            continue;
        }
        if (expectName) {
            expectName = false;
            // A name that is not a variable, such as that of a cursor, uses up the expected name
            // without being recorded.
            if (t.kind == TokenKind::variable) declared.insert(s.toString().toLower());
        }
    }
    return c.size();
}

using Reference = QStringList;

bool isColumnPart(const Code& c, qsizetype i) {
    if (i < 0 || i >= c.size()) return false;
    const TokenKind k = c.tokens[size_t(i)].kind;
    // Keywords are let in because a column can share its spelling with one.
    return k == TokenKind::keyword || k == TokenKind::identifier || k == TokenKind::quotedIdentifier;
}

std::optional<Reference> columnEnding(const Code& c, qsizetype k) {
    if (!isColumnPart(c, k)) return std::nullopt;
    qsizetype first = k;
    // Names and dots alternate, so the walk goes left two tokens at a time. From Id in dbo.T.Id it
    // reaches dbo, and the parts come out in reading order: dbo, T, Id.
    while (first >= 2 && c.at(first - 1) == u"." && isColumnPart(c, first - 2))
        first -= 2;
    Reference parts;
    for (qsizetype i = first; i <= k; i += 2)
        parts << SchemaSnapshot::unquote(c.at(i));
    return parts;
}

std::optional<Reference> columnStarting(const Code& c, qsizetype k) {
    if (!isColumnPart(c, k)) return std::nullopt;
    qsizetype last = k;
    // The same walk to the right, for a column that follows the comparison.
    while (last + 2 < c.size() && c.at(last + 1) == u"." && isColumnPart(c, last + 2))
        last += 2;
    Reference parts;
    for (qsizetype i = k; i <= last; i += 2)
        parts << SchemaSnapshot::unquote(c.at(i));
    return parts;
}

// The columns are returned in the order of the tests below, and inferredType takes the first one
// whose type it can find.
std::vector<Reference> comparedColumns(const Code& c, qsizetype i) {
    std::vector<Reference> out;
    auto add = [&](std::optional<Reference> r) {
        if (r) out.push_back(std::move(*r));
    };
    if (i >= 2 && comparisons().contains(c.upper(i - 1))) add(columnEnding(c, i - 2));
    if (i + 2 < c.size() && comparisons().contains(c.upper(i + 1))) add(columnStarting(c, i + 2));
    // Walks left over the earlier items of a list. For the variable in Id IN (1, @a) it passes the
    // comma and the 1, stops at the parenthesis, sees IN before it and takes the column before
    // that.
    qsizetype k = i - 1;
    while (k >= 0 &&
           (c.at(k) == u"," || c.tokens[size_t(k)].kind == TokenKind::variable ||
            c.tokens[size_t(k)].kind == TokenKind::string || c.tokens[size_t(k)].kind == TokenKind::number))
        --k;
    if (k >= 2 && c.at(k) == u"(" && c.upper(k - 1) == u"IN") add(columnEnding(c, k - 2));
    if (i >= 2 && c.upper(i - 1) == u"BETWEEN") add(columnEnding(c, i - 2));
    // The upper bound of a range: in Id BETWEEN @a AND @b the variable @b is token 4, AND is 3,
    // BETWEEN is 1 and the column ends at 0. This relies on the lower bound being a single token.
    if (i >= 4 && c.upper(i - 1) == u"AND" && c.upper(i - 3) == u"BETWEEN") add(columnEnding(c, i - 4));
    return out;
}

std::optional<QString> columnType(const Reference& ref, const std::vector<TableRef>& scope,
                                  const SchemaSnapshot& schema) {
    const QString column = ref.back();
    // The part just before the column is the qualifier; for dbo.T.Id it is T, and dbo is not
    // compared.
    const std::optional<QString> qualifier =
        ref.size() >= 2 ? std::optional(ref[ref.size() - 2]) : std::nullopt;
    for (const TableRef& t : scope) {
        if (qualifier) {
            const QStringList parts = SchemaSnapshot::splitName(t.name);
            const QString last =
                SchemaSnapshot::unquote(parts.isEmpty() ? QStringView(t.name) : QStringView(parts.back()));
            // The qualifier may be the handle of the table or the last part of its name. Without a
            // qualifier the tables in scope are tried in turn and the first with such a column
            // wins.
            if (t.handle().compare(*qualifier, Qt::CaseInsensitive) != 0 &&
                last.compare(*qualifier, Qt::CaseInsensitive) != 0)
                continue;
        }
        const auto o = schema.object(t.name);
        if (!o) continue;
        for (const SchemaColumn& col : o->columns)
            if (col.name.compare(column, Qt::CaseInsensitive) == 0) return col.type;
    }
    return std::nullopt;
}

} // namespace

QString QueryParameters::defaultType() {
    return QStringLiteral("nvarchar(4000)");
}

// Each entry has the form isValidType accepts: one word, with at most a length or precision in
// parentheses.
const QStringList& QueryParameters::commonTypes() {
    static const QStringList types{u"int"_s,
                                   u"bigint"_s,
                                   u"smallint"_s,
                                   u"tinyint"_s,
                                   u"bit"_s,
                                   u"decimal(18,2)"_s,
                                   u"numeric(18,2)"_s,
                                   u"money"_s,
                                   u"float"_s,
                                   u"real"_s,
                                   u"date"_s,
                                   u"time"_s,
                                   u"datetime"_s,
                                   u"datetime2"_s,
                                   u"datetimeoffset"_s,
                                   u"uniqueidentifier"_s,
                                   u"nvarchar(4000)"_s,
                                   u"nvarchar(max)"_s,
                                   u"varchar(8000)"_s,
                                   u"varchar(max)"_s,
                                   u"nchar(10)"_s,
                                   u"char(10)"_s,
                                   u"varbinary(max)"_s};
    return types;
}

QStringList QueryParameters::undeclared(QStringView text) {
    const Code c = code(text);
    // A routine lists its parameters in its header, without DECLARE, so they would otherwise all
    // look undeclared.
    if (isRoutineDefinition(c)) return {};
    QSet<QString> declared;
    struct Use {
        qsizetype index;
        QString name;
    };
    std::vector<Use> uses;
    bool inExec = false;
    qsizetype execAt = -1;
    size_t nextBatch = 0;
    for (qsizetype i = 0; i < c.size(); ++i) {
        const Token& t = c.tokens[size_t(i)];
        if (nextBatch < c.batchStarts.size() && c.batchStarts[nextBatch] == i) {
            ++nextBatch;
            // A batch may open with a procedure call written without EXEC (sp_who @loginame = N'sa'):
            // its named arguments are no parameters either.
            if (t.kind == TokenKind::identifier || t.kind == TokenKind::quotedIdentifier) {
                inExec = true;
                execAt = -1;
                continue;
            }
        }
        if (t.kind == TokenKind::variable) {
            const bool tableUse = i > 0 && tablePositions().contains(c.upper(i - 1));
            // In EXEC @rc = dbo.p @id = @v the names @rc and @id are both followed by an equals
            // sign. @rc comes directly after EXEC and receives the return status, so it is a use;
            // @id names an argument and is skipped; @v is a use.
            const bool argumentName = inExec && i + 1 < c.size() && c.at(i + 1) == u"=" && i - 1 != execAt;
            if (!tableUse && !argumentName) uses.push_back({i, c.at(i).toString()});
            continue;
        }
        const QString word = c.upper(i);
        if (word == u";") {
            inExec = false;
            continue;
        }
        if (statementStarts().contains(word)) {
            // Cleared for every statement word first, then set again if the word is EXEC or
            // EXECUTE, so the state cannot leak into the next statement.
            inExec = false;
            if (word == u"EXEC" || word == u"EXECUTE") {
                inExec = true;
                execAt = i;
            } else if (word == u"DECLARE") {
                // The declared names are collected; the walk still reads the declaration itself, so
                // a variable in an initial value (DECLARE @a int = @b) counts as a use.
                scanDeclare(c, i + 1, declared);
            }
        }
    }
    QStringList out;
    QSet<QString> listed;
    // Filtering waits until the walk is over, so a DECLARE anywhere in the script counts, even
    // after the use or in another batch.
    for (const Use& u : uses) {
        // Names with a double @ are system functions such as @@ROWCOUNT, and a lone @ is no name.
        if (u.name.startsWith(u"@@") || u.name.size() <= 1) continue;
        const QString key = u.name.toLower();
        if (declared.contains(key) || listed.contains(key)) continue;
        listed.insert(key);
        // The first spelling is kept: @Id followed by @id gives just @Id.
        out << u.name;
    }
    return out;
}

QString QueryParameters::inferredType(QStringView name, const QString& text,
                                      const std::optional<SchemaSnapshot>& schema) {
    if (!schema) return defaultType();
    const Code c = code(text);
    const QString key = name.toString().toLower();
    for (qsizetype i = 0; i < c.size(); ++i) {
        if (c.tokens[size_t(i)].kind != TokenKind::variable || c.at(i).toString().toLower() != key) continue;
        // Uses are tried in script order until one yields a type; a use without a comparison, or
        // with a column that is not found, passes to the next.
        for (const Reference& ref : comparedColumns(c, i)) {
            // The scope is worked out at the position of this use, because the same alias can mean
            // another table elsewhere in the script.
            const auto scope = ScopeAnalyzer::analyze(text, c.tokens[size_t(i)].range.start).scope;
            if (auto type = columnType(ref, scope, *schema)) return *type;
        }
    }
    return defaultType();
}

bool QueryParameters::isValidType(QStringView type) {
    return wholePattern(0).matchesWhole(type);
}

QString QueryParameters::literal(const QueryParameter& parameter, QStringView type) {
    if (parameter.isNull) return QStringLiteral("NULL");
    QString base;
    // The first piece that is not blank is the bare type name, so decimal(18,2) gives decimal, the
    // form numericTypes lists.
    for (const QString& piece : type.toString().toLower().split(u'(')) {
        const QString trimmed = Unicode::trimmedSpacesAndTabs(piece).toString();
        if (!trimmed.isEmpty()) {
            base = trimmed;
            break;
        }
    }
    const QString value = Unicode::trimmedWhitespaceAndLineBreaks(parameter.value).toString();
    // A number is written without quotes only if the type is numeric and the whole trimmed value
    // matches: 12.5 stays bare, while 1,5 falls through to the quoted form.
    if (numericTypes().contains(base) && wholePattern(1).matchesWhole(value)) return value;
    // Covers both binary and varbinary.
    if (base.endsWith(u"binary") && wholePattern(2).matchesWhole(value)) return value;
    // The value is quoted untrimmed, so blanks at its ends are part of the string.
    return SQLQuote::unicodeLiteral(parameter.value);
}

QString QueryParameters::wrap(const QString& text, const std::vector<QueryParameter>& parameters) {
    QHash<QString, const QueryParameter*> byName;
    // With duplicate names the first parameter wins. The map holds pointers into the caller's
    // vector, which outlives it.
    for (const QueryParameter& p : parameters)
        if (!byName.contains(p.name.toLower())) byName.insert(p.name.toLower(), &p);
    QStringList declarations, arguments;
    // The script decides the names and their order: a parameter it does not use is left out, and a
    // name with no matching parameter is skipped.
    for (const QString& name : undeclared(text)) {
        const QueryParameter* p = byName.value(name.toLower(), nullptr);
        if (!p) continue;
        const QString trimmed = Unicode::trimmedSpacesAndTabs(p->type).toString();
        // The type is put into the declaration as it stands, so one that does not match the
        // pattern is replaced by the default. literal gets the same type, which keeps value and
        // declaration in step.
        const QString type = isValidType(p->type) ? trimmed : defaultType();
        declarations << name + u' ' + type;
        arguments << name + QStringLiteral(" = ") + literal(*p, type);
    }
    if (declarations.isEmpty()) return text;
    // sp_executesql expects the statement, then the declarations, then the values. For SELECT @id
    // with an int of 5 the declaration is @id int and the last argument @id = 5.
    return QStringLiteral("EXEC sp_executesql ") + SQLQuote::unicodeLiteral(text) + QStringLiteral(", ") +
           SQLQuote::unicodeLiteral(declarations.join(QStringLiteral(", "))) + QStringLiteral(", ") +
           arguments.join(QStringLiteral(", "));
}

} // namespace orvek
