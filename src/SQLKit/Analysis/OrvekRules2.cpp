/*
 * Defines the rules OV011 to OV019 with their detectors, and appends the rules of
 * TypeMismatchRules to its list. Some detectors scan the whole token stream for a telling word;
 * others go through statements (units) or batches, because their answer depends on what else the
 * statement or batch contains. They judge by the text alone: no control flow is followed and no
 * value is evaluated. They share no state, so they can run in any order, and they report findings
 * without a fix.
 */
#include "SQLKit/Analysis/OrvekRules2.h"

#include "SQLKit/Analysis/RuleHelpers.h"
#include "SQLKit/Analysis/TypeMismatchRules.h"
#include "SQLKit/Analysis/WordSet.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

using namespace RuleHelpers;
using C = AnalysisCategory;
using S = AnalysisSeverity;

namespace {

// Fills in the source name and the flag that the rules here have in common. The pointers must be
// null-terminated, as fromUtf16 is given no length; it copies the text into a QString at run time,
// which happens once per rule because the callers keep the result in a static.
BuiltInRule orvekRule(const char16_t* id, const char16_t* title, C category, S severity,
                      const char16_t* explanation, BuiltInRule::Detect detect) {
    return BuiltInRule(QString::fromUtf16(id), QString::fromUtf16(title), category, severity,
                       QString::fromUtf16(explanation), u"SqlServer.Rules"_s, false, detect);
}

} // namespace

const BuiltInRule& OrvekRules2::ov011() {
    static const BuiltInRule r = orvekRule(u"OV011", u"Dynamic SQL with EXEC()", C::security, S::warning,
                                           u"EXEC(@sql) runs a string built at run time, so any value "
                                           u"concatenated into it can inject SQL, and each "
                                           u"distinct string compiles a new plan. Use sp_executesql with "
                                           u"parameters: EXEC sp_executesql N'… WHERE id "
                                           u"= @id', N'@id int', @id = @id.",
                                           detectOV011);
    return r;
}

// One id stands for three separate checks: old data types, RAISERROR without parentheses, and SET
// ROWCOUNT before a write. All of them are switched or re-graded together under OV012.
const BuiltInRule& OrvekRules2::ov012() {
    static const BuiltInRule r = orvekRule(
        u"OV012", u"Deprecated syntax", C::deprecated, S::warning,
        u"text, ntext and image, SET ROWCOUNT before INSERT/UPDATE/DELETE, and RAISERROR without "
        u"parentheses are "
        u"deprecated and will stop working in a future SQL Server. Use varchar(max), nvarchar(max) and "
        u"varbinary(max), TOP (n) in the statement, and RAISERROR(…) or THROW.",
        detectOV012);
    return r;
}

const BuiltInRule& OrvekRules2::ov013() {
    static const BuiltInRule r = orvekRule(
        u"OV013", u"Transaction without COMMIT or ROLLBACK", C::correctness, S::warning,
        u"A BEGIN TRAN with no COMMIT or ROLLBACK in the same batch leaves the transaction open, holding its "
        u"locks "
        u"and blocking others until the session ends or someone notices. End it in the same batch, with a "
        u"ROLLBACK in a CATCH block.",
        detectOV013);
    return r;
}

const BuiltInRule& OrvekRules2::ov014() {
    static const BuiltInRule r =
        orvekRule(u"OV014", u"Cursor", C::performance, S::info,
                  u"A cursor works one row at a time, which is usually far slower than "
                  u"one set-based statement and holds "
                  u"locks longer. Try a single UPDATE/INSERT … SELECT, a window function "
                  u"or a temp table first; if a cursor "
                  u"is really needed, declare it LOCAL FAST_FORWARD.",
                  detectOV014);
    return r;
}

const BuiltInRule& OrvekRules2::ov015() {
    static const BuiltInRule r = orvekRule(
        u"OV015", u"Unused variable", C::design, S::info,
        u"A variable that's declared but never read or set again in its batch is dead code: often a "
        u"leftover, or "
        u"a sign that the wrong variable is used somewhere. Remove it or use it.",
        detectOV015);
    return r;
}

// One id covers two different findings, operating-system access and written-out credentials. Of
// the sp_OA family the detector looks for sp_OACreate, the call that creates the object the others
// work on.
const BuiltInRule& OrvekRules2::ov016() {
    static const BuiltInRule r =
        orvekRule(u"OV016", u"OS access or inline credentials", C::security, S::warning,
                  u"xp_cmdshell and the sp_OA… procedures run operating-system commands "
                  u"with the server's service account, "
                  u"and an OPENROWSET or OPENDATASOURCE with a user name and password "
                  u"puts a credential in plain text in the "
                  u"script and the plan cache. Use a SQL Agent job, an external process, "
                  u"or a linked server with stored "
                  u"credentials.",
                  detectOV016);
    return r;
}

const BuiltInRule& OrvekRules2::ov017() {
    static const BuiltInRule r = orvekRule(
        u"OV017", u"SELECT … INTO a permanent table", C::design, S::info,
        u"SELECT … INTO creates a table with types, nullability and no keys or indexes inferred from the "
        u"query, "
        u"which makes a poor permanent table and fails if it already exists. Create the table explicitly and "
        u"INSERT … SELECT into it; SELECT INTO a #temp table is fine.",
        detectOV017);
    return r;
}

const BuiltInRule& OrvekRules2::ov018() {
    static const BuiltInRule r = orvekRule(
        u"OV018", u"Linked-server four-part name", C::design, S::info,
        u"A four-part name (server.database.schema.object) queries a linked server, which may pull "
        u"whole tables "
        u"across the network to filter them locally and ties the script to that server's name. Consider "
        u"OPENQUERY "
        u"to run the filter remotely, or a synonym so the server name lives in one place.",
        detectOV018);
    return r;
}

const BuiltInRule& OrvekRules2::ov019() {
    static const BuiltInRule r =
        orvekRule(u"OV019", u"GOTO", C::style, S::info,
                  u"GOTO jumps make control flow hard to follow and easy to break when "
                  u"the script changes. Use IF … ELSE, "
                  u"WHILE, BREAK / CONTINUE, or TRY … CATCH for error handling.",
                  detectOV019);
    return r;
}

// A rule defined above is returned only if it is also named in this initialiser. The vector is
// built on first use, which in turn builds the rules it copies, so the order in which source files
// are initialised doesn't matter.
const std::vector<BuiltInRule>& OrvekRules2::all() {
    static const std::vector<BuiltInRule> rules = [] {
        std::vector<BuiltInRule> out{ov011(), ov012(), ov013(), ov014(), ov015(),
                                     ov016(), ov017(), ov018(), ov019()};
        for (const BuiltInRule& r : TypeMismatchRules::all())
            out.push_back(r);
        return out;
    }();
    return rules;
}

// Reports the parenthesised form only: EXEC dbo.p @id = @x passes a parameter and is left alone,
// as is EXEC sp_executesql.
std::vector<AnalysisFinding> OrvekRules2::detectOV011(const AnalysisContext& c) {
    std::vector<AnalysisFinding> out;
    for (qsizetype i = 0; i + 1 < c.count(); ++i) {
        if (!c.isWord(i, u"EXEC") && !c.isWord(i, u"EXECUTE")) continue;
        if (!c.isPunct(i + 1, u"(")) continue;
        const qsizetype close = c.partnerAt(i + 1);
        // Skips a parenthesis without a closing partner after it, so the scan below has a real
        // end.
        if (close <= i + 1) continue;
        // One variable anywhere between the parentheses is enough, so EXEC('SELECT ' + @col) is
        // reported and EXEC('SELECT 1') is not. Names with @@ are skipped because they are system
        // values such as @@SERVERNAME, which the script doesn't build.
        bool built = false;
        for (qsizetype k = i + 2; k < close && !built; ++k)
            built = c.kind(k) == TokenKind::variable && !c.tokenText(k).startsWith(u"@@");
        if (built)
            out.push_back(
                finding(c.span(i, close),
                        u"EXEC() of a built string can inject SQL; use sp_executesql with parameters"_s));
    }
    return out;
}

std::vector<AnalysisFinding> OrvekRules2::detectOV012(const AnalysisContext& c) {
    std::vector<AnalysisFinding> out;
    for (qsizetype i = 0; i < c.count(); ++i) {
        // Quoted names have a kind of their own, so [text] doesn't get here.
        if (c.kind(i) == TokenKind::identifier) {
            const QString& w = c.upAt(i);
            const QString replacement = w == "TEXT"_L1    ? u"varchar(max)"_s
                                        : w == "NTEXT"_L1 ? u"nvarchar(max)"_s
                                        : w == "IMAGE"_L1 ? u"varbinary(max)"_s
                                                          : QString();
            // These words are also legal names, so what stands around them decides: a following
            // "(" means a call, a following "." a qualifier, and typePosition() must agree that a
            // type is expected here.
            if (!replacement.isEmpty() && !c.isPunct(i + 1, u"(") && !c.isPunct(i + 1, u".") &&
                c.typePosition(i))
                out.push_back(finding(c.rangeAt(i),
                                      c.tokenText(i).toString() + u" is deprecated; use "_s + replacement));
        }
        // With parentheses the next token is "(", so a number or variable right after the word
        // marks the old form, as in RAISERROR 50001 'text'.
        if (c.isWord(i, u"RAISERROR") &&
            (c.kind(i + 1) == TokenKind::variable || c.kind(i + 1) == TokenKind::number))
            out.push_back(finding(
                c.span(i, i + 1),
                u"RAISERROR without parentheses is no longer supported; use RAISERROR(…) or THROW"_s));
    }
    const auto& units = c.units();
    for (size_t n = 0; n < units.size(); ++n) {
        const qsizetype s = units[n].code.start;
        const qsizetype e = units[n].code.end;
        // SET ROWCOUNT 0 turns the limit off and is no use of the old feature. The length check
        // drops a statement that ends before its value.
        if (c.upAt(s) != "SET"_L1 || !c.isWord(s + 1, u"ROWCOUNT") || s + 2 >= e ||
            c.tokenText(s + 2) == "0"_L1)
            continue;
        bool writes = false;
        // Looks only at later statements of the same batch and stops at the first write. This
        // relies on the units being in text order, with those of one batch next to each other. SET
        // ROWCOUNT 10 followed by SELECT alone is not reported.
        for (size_t m = n + 1; m < units.size() && units[m].batch == units[n].batch && !writes; ++m) {
            const QString& first = c.upAt(units[m].code.start);
            writes =
                first == "INSERT"_L1 || first == "UPDATE"_L1 || first == "DELETE"_L1 || first == "MERGE"_L1;
        }
        if (writes)
            out.push_back(
                finding(c.span(s, s + 2),
                        u"SET ROWCOUNT is deprecated for INSERT, UPDATE and DELETE; use TOP (n)"_s));
    }
    return out;
}

// Works batch by batch: it collects the places where a transaction begins and reports them all if
// the batch holds no COMMIT or ROLLBACK.
std::vector<AnalysisFinding> OrvekRules2::detectOV013(const AnalysisContext& c) {
    std::vector<AnalysisFinding> out;
    for (const TokenSpan& b : c.batchCode()) {
        bool cleared = false;
        std::vector<qsizetype> begins;
        for (qsizetype k = b.start; k < b.end; ++k) {
            // Any COMMIT or ROLLBACK clears the whole batch, wherever it stands and whichever
            // branch it is in. Begins already collected are then dropped by the check after the
            // loop.
            if (c.isWord(k, u"COMMIT") || c.isWord(k, u"ROLLBACK")) {
                cleared = true;
                break;
            }
            // BEGIN alone opens a block, and BEGIN TRY or BEGIN CATCH an error handler, so the
            // word after it must confirm a transaction.
            if (c.isWord(k, u"BEGIN") && (c.isWord(k + 1, u"TRAN") || c.isWord(k + 1, u"TRANSACTION") ||
                                          (c.isWord(k + 1, u"DISTRIBUTED") &&
                                           (c.isWord(k + 2, u"TRAN") || c.isWord(k + 2, u"TRANSACTION")))))
                begins.push_back(k);
        }
        if (cleared) continue;
        for (qsizetype k : begins)
            out.push_back(finding(
                c.span(k, k + 1),
                u"BEGIN TRAN with no COMMIT or ROLLBACK in this batch leaves the transaction open"_s));
    }
    return out;
}

// Covers both ways to define a cursor, DECLARE c CURSOR FOR … and SET @c = CURSOR FOR ….
std::vector<AnalysisFinding> OrvekRules2::detectOV014(const AnalysisContext& c) {
    std::vector<AnalysisFinding> out;
    for (const AnalysisUnit& u : c.units()) {
        const qsizetype s = u.code.start;
        const qsizetype e = u.code.end;
        if (c.upAt(s) != "DECLARE"_L1 && c.upAt(s) != "SET"_L1) continue;
        for (qsizetype h = s; h < e; ++h) {
            if (!c.isKeyword(h, u"CURSOR") || h + 1 >= e) continue;
            // FOR introduces the cursor's query. Without it DECLARE @c CURSOR merely declares a
            // variable, which is reported only where it is given a query. Requiring the same depth
            // keeps a FOR inside parentheses from counting.
            bool hasFor = false;
            for (qsizetype j = h + 1; j < e && !hasFor; ++j)
                hasFor = c.isWord(j, u"FOR") && c.depthAt(j) == c.depthAt(h);
            if (!hasFor) continue;
            // Marks the cursor's name where the DECLARE has one in second place, otherwise the
            // word CURSOR itself.
            const qsizetype marked = c.upAt(s) == "DECLARE"_L1 && c.isNamePart(s + 1) ? s + 1 : h;
            out.push_back(finding(c.rangeAt(marked),
                                  u"Cursors process one row at a time; prefer a set-based statement"_s));
        }
    }
    return out;
}

// A variable whose name occurs once in its batch occurs only in its own DECLARE. Counting per
// batch fits T-SQL, where a local variable's scope ends with the batch.
std::vector<AnalysisFinding> OrvekRules2::detectOV015(const AnalysisContext& c) {
    std::vector<AnalysisFinding> out;
    // Each batch's variables are counted once, the first time one of its DECLAREs needs them.
    std::vector<std::optional<QHash<QString, qsizetype>>> counts(c.batchCode().size());
    for (const AnalysisUnit& u : c.units()) {
        const qsizetype s = u.code.start;
        const qsizetype e = u.code.end;
        if (c.upAt(s) != "DECLARE"_L1) continue;
        // Must be a reference, so that the counts stored below stay in the vector for the batch's
        // later DECLAREs.
        auto& batchCounts = counts[size_t(u.batch)];
        if (!batchCounts) {
            QHash<QString, qsizetype> n;
            const TokenSpan b = c.batchCode()[size_t(u.batch)];
            // Names are counted in upper case, so @Id and @ID are one variable here; the lookup
            // below has to use the same form.
            for (qsizetype k = b.start; k < b.end; ++k)
                if (c.kind(k) == TokenKind::variable) ++n[c.upAt(k).toUpper()];
            batchCounts = std::move(n);
        }
        for (qsizetype k = s + 1; k < e; ++k) {
            // A deeper token is no declaration, even after a comma: in DECLARE @a int =
            // COALESCE(@x, @y) the @y is an argument.
            if (c.kind(k) != TokenKind::variable || c.depthAt(k) != c.depthAt(s)) continue;
            // A declared name comes first or follows a comma. In DECLARE @a int, @b int = @a the
            // last @a follows "=" and is a use, so @A counts 2 and @B counts 1, and only @b is
            // reported.
            if (k != s + 1 && !c.isPunct(k - 1, u",")) continue;
            if (batchCounts->value(c.upAt(k).toUpper()) == 1)
                out.push_back(
                    finding(c.rangeAt(k), c.tokenText(k).toString() + u" is declared but never used"_s));
        }
    }
    return out;
}

std::vector<AnalysisFinding> OrvekRules2::detectOV016(const AnalysisContext& c) {
    std::vector<AnalysisFinding> out;
    for (qsizetype i = 0; i < c.count(); ++i) {
        const TokenKind t = c.kind(i);
        // Only a name that holds one of the two procedure names is unquoted and compared; most names
        // are too short to hold either, and the caseless search is not cheap.
        const QStringView written = c.tokenText(i);
        // Both search words have eight letters, so a shorter name can't contain either. Quoted
        // names are let in because [xp_cmdshell] calls the same procedure.
        if ((t == TokenKind::identifier || t == TokenKind::quotedIdentifier) && written.size() >= 8 &&
            (written.contains(u"CMDSHELL", Qt::CaseInsensitive) ||
             written.contains(u"OACREATE", Qt::CaseInsensitive))) {
            const QString name = SchemaSnapshot::unquote(c.tokenText(i));
            // The search above also lets through longer names that merely contain one of the
            // words, so the whole unquoted name is compared here.
            const QString upper = name.toUpper();
            if (upper == "XP_CMDSHELL"_L1 || upper == "SP_OACREATE"_L1) {
                out.push_back(
                    finding(c.rangeAt(i),
                            name + u" runs code outside SQL Server with the service account's rights"_s));
                continue;
            }
        }
        if (!c.isWord(i, u"OPENROWSET") && !c.isWord(i, u"OPENDATASOURCE")) continue;
        if (!c.isPunct(i + 1, u"(")) continue;
        const qsizetype close = c.partnerAt(i + 1);
        // Skips a call with no closing parenthesis or with nothing between the two.
        if (close <= i + 2) continue;
        bool credential = false;
        // The first sign of a credential is a connection string with a password key. Lower-casing
        // and removing spaces lets "Password = x" match as "password=x".
        for (qsizetype k = i + 2; k < close && !credential; ++k) {
            if (c.kind(k) != TokenKind::string) continue;
            QString s = c.tokenText(k).toString().toLower();
            s.remove(u' ');
            credential = s.contains(u"pwd=") || s.contains(u"password=");
        }
        // The second sign is the form that separates data source, user and password by semicolons:
        // OPENROWSET('provider', 'server';'user';'password', …). The depth must be exactly one
        // more than the function's, so that a semicolon in nested parentheses doesn't count.
        for (qsizetype k = i + 2; k < close && !credential; ++k)
            credential = c.isPunct(k, u";") && c.depthAt(k) == c.depthAt(i) + 1;
        if (credential)
            out.push_back(finding(c.rangeAt(i),
                                  c.tokenText(i).toString() +
                                      u" with a user name and password puts a credential in the script"_s));
    }
    return out;
}

std::vector<AnalysisFinding> OrvekRules2::detectOV017(const AnalysisContext& c) {
    std::vector<AnalysisFinding> out;
    // Starts at 1 because the token before is read.
    for (qsizetype i = 1; i < c.count(); ++i) {
        // The clause of the token before INTO tells the uses apart: after a select list it is
        // SELECT, while the INTO of INSERT INTO t follows the INSERT.
        if (!c.isKeyword(i, u"INTO") || c.clauseAt(i - 1) != "SELECT"_L1) continue;
        const auto name = c.dottedName(i + 1);
        if (!name) continue;
        const QString& last = name->parts.back();
        // Temp tables are exempt, as the rule's explanation says.
        if (last.startsWith(u'#') || last.startsWith(u'@')) continue;
        out.push_back(finding(name->range, u"SELECT INTO creates '"_s + name->parts.join(u'.') +
                                               u"' without keys or indexes; create it first"_s));
    }
    return out;
}

// Looks at a name only where it directly follows one of these keywords, so a dotted column in a
// select list is never taken for a linked-server object.
std::vector<AnalysisFinding> OrvekRules2::detectOV018(const AnalysisContext& c) {
    static const QSet<QString> before =
        wordSet({"FROM", "JOIN", "INTO", "UPDATE", "EXEC", "EXECUTE", "MERGE", "APPLY", "DELETE", "USING"});
    std::vector<AnalysisFinding> out;
    for (qsizetype i = 1; i < c.count(); ++i) {
        if (!c.isNamePart(i) || c.kind(i - 1) != TokenKind::keyword || !before.contains(c.upAt(i - 1)))
            continue;
        const auto name = c.dottedName(i);
        // In srv.db.dbo.t there are four parts and the first is the server; db.dbo.t has three and
        // stays on the local one.
        if (!name || name->parts.size() < 4) continue;
        out.push_back(finding(name->range, u"'"_s + name->parts.join(u'.') +
                                               u"' goes through linked server '"_s + name->parts.front() +
                                               u"'"_s));
    }
    return out;
}

// Marks the jump together with its label, or the keyword alone when no token follows in the code.
std::vector<AnalysisFinding> OrvekRules2::detectOV019(const AnalysisContext& c) {
    std::vector<AnalysisFinding> out;
    for (qsizetype i = 0; i < c.count(); ++i)
        if (c.isKeyword(i, u"GOTO"))
            out.push_back(
                finding(c.span(i, c.inCode(i + 1) ? i + 1 : i), u"GOTO makes control flow hard to follow"_s));
    return out;
}

} // namespace orvek
