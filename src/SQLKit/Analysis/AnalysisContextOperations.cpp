// The operations several rules share, over the context's views.
#include "SQLKit/Analysis/AnalysisContext.h"

#include "SQLKit/Analysis/WordSet.h"
#include "SQLKit/Lexing/Keywords.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Both PROC and PROCEDURE are listed because both spellings start the same kind; createdObject
// folds them into one.
const QSet<QString>& objectKinds() {
    static const QSet<QString> s =
        wordSet({"TABLE", "VIEW", "PROC", "PROCEDURE", "FUNCTION", "TRIGGER", "INDEX", "SCHEMA", "TYPE",
                 "SYNONYM", "SEQUENCE", "DEFAULT", "RULE"});
    return s;
}

const QSet<QString>& indexModifiers() {
    static const QSet<QString> s = wordSet({"UNIQUE", "CLUSTERED", "NONCLUSTERED", "COLUMNSTORE"});
    return s;
}

// Besides the orientation words, the signs belong here so that isFetchFrom can step over the
// offset in FETCH RELATIVE -1 FROM.
const QSet<QString>& fetchOrientation() {
    static const QSet<QString> s =
        wordSet({"NEXT", "PRIOR", "FIRST", "LAST", "ABSOLUTE", "RELATIVE", "-", "+"});
    return s;
}

// Comparison operators are left out, so they end an operand: left of the = in a + 1 = b the
// operand is a + 1.
const QSet<QString>& operandOperators() {
    static const QSet<QString> s = wordSet({"+", "-", "*", "/", "%", "&", "|", "^", "~"});
    return s;
}

} // namespace

const QSet<QString>& AnalysisContext::dateParts() {
    static const QSet<QString> s = wordSet(
        {"YEAR",       "YY",        "YYYY",     "QUARTER", "QQ",          "Q",        "MONTH",       "MM",
         "M",          "DAYOFYEAR", "DY",       "Y",       "DAY",         "DD",       "D",           "WEEK",
         "WK",         "WW",        "WEEKDAY",  "DW",      "HOUR",        "HH",       "MINUTE",      "MI",
         "N",          "SECOND",    "SS",       "S",       "MILLISECOND", "MS",       "MICROSECOND", "MCS",
         "NANOSECOND", "NS",        "ISO_WEEK", "ISOWK",   "ISOWW",       "TZOFFSET", "TZ"});
    return s;
}

// These functions take a date part as their first argument, which is why columnRefs looks for them
// two tokens before a lone name.
const QSet<QString>& AnalysisContext::datePartFunctions() {
    static const QSet<QString> s =
        wordSet({"DATEADD", "DATEDIFF", "DATEDIFF_BIG", "DATEPART", "DATENAME", "DATETRUNC", "DATE_BUCKET"});
    return s;
}

// Walks back to the nearest "(" whose depth is one less than the token's. In f(a, (b), c),
// starting from c at depth 1, the inner "(" also has depth 1 and is passed over; the outer one at
// depth 0 is the answer.
std::optional<qsizetype> AnalysisContext::enclosingOpen(qsizetype i) const {
    if (!inCode(i) || m_depth[size_t(i)] == 0) return std::nullopt;
    // The search stops at the start of the token's own batch, so a parenthesis left open in an
    // earlier batch cannot enclose it.
    const qsizetype lo = m_batchCode.empty() ? 0 : m_batchCode[size_t(batchOfCode(i))].start;
    const qsizetype want = m_depth[size_t(i)] - 1;
    for (qsizetype a = i - 1; a >= lo; --a)
        if (isPunct(a, u"(") && m_depth[size_t(a)] == want) return a;
    return std::nullopt;
}

// Reads the head of the unit only. For CREATE UNIQUE CLUSTERED INDEX ix, k moves from 1 past the
// two modifiers to 3, the kind is INDEX and the name is read from 4. CREATE OR ALTER is accepted
// whatever the alter flag says; a plain ALTER needs the flag.
std::optional<CreatedObject> AnalysisContext::createdObject(const AnalysisUnit& unit, bool alter) const {
    const qsizetype lo = unit.code.start;
    const qsizetype hi = std::min(unit.code.end, count());
    if (!isWord(lo, u"CREATE") && !(alter && isWord(lo, u"ALTER"))) return std::nullopt;
    qsizetype k = lo + 1;
    if (isWord(lo + 1, u"OR") && isWord(lo + 2, u"ALTER")) k = lo + 3;
    // The loop needs no bound of its own: past the last code token upAt is empty, which is no
    // modifier. The check against hi below then rejects a kind word that belongs to the next unit.
    while (indexModifiers().contains(upAt(k)))
        ++k;
    if (k >= hi || !objectKinds().contains(upAt(k))) return std::nullopt;
    const auto name = dottedName(k + 1, hi);
    if (!name) return std::nullopt;
    const QString& kindWord = upAt(k);
    return CreatedObject{kindWord == "PROCEDURE"_L1 ? QStringLiteral("PROC") : kindWord, *name, k};
}

// Looks backwards over orientation words, signs, variables and numbers; the first other keyword or
// identifier decides. In FETCH NEXT FROM it skips NEXT and meets FETCH. Token i itself is not
// tested, so the caller must know it is a FROM.
bool AnalysisContext::isFetchFrom(qsizetype i) const {
    if (i <= 0 || i >= count()) return false;
    for (qsizetype j = i - 1; j >= 0; --j) {
        const TokenKind t = kind(j);
        if (fetchOrientation().contains(upAt(j)) || t == TokenKind::variable || t == TokenKind::number)
            continue;
        if (t == TokenKind::keyword || t == TokenKind::identifier) return upAt(j) == "FETCH"_L1;
        return false;
    }
    return false;
}

// Tells what a type written after the variable at v belongs to. Only a unit that starts with
// DECLARE makes it a declaration; a variable outside any unit counts as a parameter.
std::optional<TypePosition> AnalysisContext::variableRule(qsizetype v) const {
    if (kind(v) != TokenKind::variable) return std::nullopt;
    const auto unit = unitOfCode(v);
    if (!unit) return TypePosition::parameter;
    return upAt(unit->code.start) == "DECLARE"_L1 ? TypePosition::declaration : TypePosition::parameter;
}

// Judges by the tokens before i alone, not by whether i names a type. The cases run from a
// variable directly before it, through AS and CONVERT, to a column name.
std::optional<TypePosition> AnalysisContext::typePosition(qsizetype i) const {
    if (i <= 0 || i >= count()) return std::nullopt;
    if (const auto v = variableRule(i - 1)) return v;
    // AS serves both CAST(x AS int) and DECLARE @n AS int. The word before the enclosing
    // parenthesis settles the first; otherwise the token before AS must be a variable.
    if (isWord(i - 1, u"AS")) {
        if (const auto e = enclosingOpen(i);
            e && (upAt(*e - 1) == "CAST"_L1 || upAt(*e - 1) == "TRY_CAST"_L1))
            return TypePosition::cast;
        return variableRule(i - 2);
    }
    if (isPunct(i - 1, u"(") && i >= 2 && (upAt(i - 2) == "CONVERT"_L1 || upAt(i - 2) == "TRY_CONVERT"_L1))
        return TypePosition::convert;
    if (!isNamePart(i - 1) || i == 1) return std::nullopt;
    if (isWord(i - 2, u"ADD")) return TypePosition::column;
    if (isWord(i - 2, u"COLUMN") && i > 2 && isWord(i - 3, u"ALTER")) return TypePosition::column;
    // A name after "(" or "," is a column only inside a table's column list. In CREATE TABLE t (a
    // int, b int) the second int is token 8, "," is token 6, and the enclosing "(" at 3 passes
    // isColumnList.
    if (isPunct(i - 2, u"(") || isPunct(i - 2, u",")) {
        if (const auto e = enclosingOpen(i); e && isColumnList(*e)) return TypePosition::column;
        return std::nullopt;
    }
    return std::nullopt;
}

// Accepts TABLE directly before the parenthesis, as in DECLARE @t TABLE (, or CREATE TABLE with a
// possibly dotted name between.
bool AnalysisContext::isColumnList(qsizetype o) const {
    if (o <= 0 || o >= count()) return false;
    if (isWord(o - 1, u"TABLE")) return true;
    qsizetype j = o - 1;
    while (j >= 0 && (isNamePart(j) || isPunct(j, u".")))
        --j;
    if (j < 0 || j == o - 1) return false;
    return isWord(j, u"TABLE") && isWord(j - 1, u"CREATE");
}

namespace {

// Parentheses are absent here because operand handles them as whole pairs.
bool isOperandToken(const AnalysisContext& c, qsizetype k) {
    switch (c.kind(k)) {
    case TokenKind::identifier:
    case TokenKind::quotedIdentifier:
    case TokenKind::variable:
    case TokenKind::string:
    case TokenKind::number:
        return true;
    case TokenKind::punctuation:
        return c.upAt(k) == "."_L1;
    case TokenKind::operatorSymbol:
        return operandOperators().contains(c.upAt(k));
    case TokenKind::keyword:
        return Keywords::contextual().contains(c.upAt(k)) || c.upAt(k) == "NULL"_L1;
    default:
        return false;
    }
}

} // namespace

// Grows an interval outwards from the operator at i, never leaving the unit, until a token cannot
// belong to an expression. In a = b + f(c) AND d, with = at 1, the right side is {2, 7}: AND at 8
// ends it.
std::optional<CodeInterval> AnalysisContext::operand(qsizetype i, bool left, const AnalysisUnit& unit) const {
    const qsizetype lo = std::max<qsizetype>(unit.code.start, 0);
    const qsizetype hi = std::min(unit.code.end, count());
    if (left) {
        if (i - 1 < lo || i - 1 >= hi) return std::nullopt;
        qsizetype first = i; // nothing included yet
        qsizetype j = i - 1;
        while (j >= lo) {
            // A closing parenthesis takes everything back to its partner, and a function name
            // before that. For dbo.f(a) = 1, with = at 6, first goes from 3 to 2, then the dot and
            // dbo extend it to 0, giving {0, 5}.
            if (isPunct(j, u")")) {
                const qsizetype p = m_partner[size_t(j)];
                // A partner outside the unit ends the operand, with the parenthesis itself left
                // out.
                if (p < lo) break;
                first = p;
                if (p - 1 >= lo &&
                    (isNamePart(p - 1) ||
                     (kind(p - 1) == TokenKind::keyword && Keywords::functions().contains(upAt(p - 1))) ||
                     isWord(p - 1, u"CONVERT"))) {
                    first = p - 1;
                }
                j = first - 1;
            } else if (isOperandToken(*this, j)) {
                first = j;
                --j;
            } else {
                break;
            }
        }
        if (first >= i) return std::nullopt;
        return CodeInterval{first, i - 1};
    }
    if (i + 1 < lo || i + 1 >= hi) return std::nullopt;
    qsizetype last = i; // nothing included yet
    qsizetype j = i + 1;
    while (j < hi) {
        if (isPunct(j, u"(")) {
            const qsizetype p = m_partner[size_t(j)];
            if (p <= j || p >= hi) break;
            last = p;
            j = p + 1;
        } else if (kind(j) == TokenKind::keyword && !Keywords::contextual().contains(upAt(j)) &&
                   upAt(j) != "NULL"_L1) {
            // A function keyword counts only with "(" after it; the next round then takes the
            // parenthesised arguments.
            if (isPunct(j + 1, u"(") &&
                (Keywords::functions().contains(upAt(j)) || upAt(j) == "CONVERT"_L1)) {
                last = j;
                ++j;
            } else {
                break;
            }
        } else if (isOperandToken(*this, j)) {
            last = j;
            ++j;
        } else {
            break;
        }
    }
    if (last <= i) return std::nullopt;
    return CodeInterval{i + 1, last};
}

// Returns the index of the first part of each dotted name, in order. For DATEADD(day, 1, t.d) the
// answer is just 6, the index of t: day is dropped as a date part.
std::vector<qsizetype> AnalysisContext::columnRefs(CodeInterval range) const {
    std::vector<qsizetype> out;
    const qsizetype hi = std::min(range.last, count() - 1);
    qsizetype a = std::max<qsizetype>(range.first, 0);
    while (a <= hi) {
        const TokenKind t = kind(a);
        if (t != TokenKind::identifier && t != TokenKind::quotedIdentifier) {
            ++a;
            continue;
        }
        qsizetype n = a + 1;
        qsizetype parts = 1;
        while (isPunct(n, u".") && isNamePart(n + 1) && n + 1 <= hi) {
            n += 2;
            ++parts;
        }
        bool reference = true;
        // The tests drop names that are no columns: a called function, an alias or type after AS,
        // the type in CONVERT, and a date part. Only a one-part name can be a date part, so t.day
        // stays a reference.
        if (n <= hi && isPunct(n, u"(")) {
            reference = false;
        } else if (isWord(a - 1, u"AS")) {
            reference = false;
        } else if (isPunct(a - 1, u"(") && (upAt(a - 2) == "CONVERT"_L1 || upAt(a - 2) == "TRY_CONVERT"_L1)) {
            reference = false;
        } else if (parts == 1 && dateParts().contains(upAt(a)) && isPunct(a - 1, u"(") &&
                   datePartFunctions().contains(upAt(a - 2))) {
            reference = false;
        }
        if (reference) out.push_back(a);
        // Continuing after the whole name keeps its later parts from being reported as columns of
        // their own.
        a = n;
    }
    return out;
}

} // namespace orvek
