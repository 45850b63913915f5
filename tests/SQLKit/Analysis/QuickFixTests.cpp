/*
 * Checks which fixes CodeAnalyzer offers at a caret, in which order, and what text they produce.
 * Most tests analyse a short script or build diagnostics by hand, pass them to quickFixes with a
 * caret offset, and compare the titles in order. The chosen fix is then applied to the text, since
 * a QuickFix holds a single replacement range. The lower-level steps, merging edits, fixing all
 * findings of one rule and writing a suppression directive, are also called directly, with plain
 * strings whose offsets are easy to count.
 */
#include "SQLKit/Analysis/CodeAnalyzer.h"
#include "SQLKit/Analysis/OrvekRules.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// A new rule session is made for each call, so two analyses in one test share no session state.
std::vector<SQLDiagnostic> diagnose(const QString& text) {
    JavaScriptRuleSession session;
    return CodeAnalyzer::analyze(text, std::nullopt, {}, std::nullopt, session);
}

QStringList titles(const std::vector<QuickFix>& fixes) {
    QStringList out;
    for (const QuickFix& f : fixes)
        out.push_back(f.title);
    return out;
}

// The text is taken by value because QString::replace edits in place; the caller's script stays as
// it was and can serve several fixes. The range is half-open, and an empty one makes the
// replacement a pure insertion.
QString applied(QString text, const QuickFix& fix) {
    return text.replace(fix.edit.range.start, fix.edit.range.length(), fix.edit.replacement);
}

SQLDiagnostic diagnostic(TextRange range, std::optional<QString> ruleID,
                         SQLDiagnostic::Source source = SQLDiagnostic::Source::analysis) {
    SQLDiagnostic d;
    d.range = range;
    d.ruleID = std::move(ruleID);
    d.source = source;
    return d;
}

// The finding's own range is the same dummy {0, 1} each time. The fix-all test gets its merged
// range from the edits, so the expected offsets there have nothing to do with this one.
AnalysisFinding finding(std::vector<AnalysisEdit> edits) {
    return {{0, 1}, u"OV003"_s, u"m"_s, AnalysisFix{u"t"_s, std::move(edits)}, std::nullopt};
}

} // namespace

TEST(CodeAnalyzerQuickFixes, OwnFixThenFixAllForStatementAndScriptThenSuppression) {
    const QString text = u"SELECT a FROM t WHERE a = NULL OR b = NULL OR c = NULL;\n"
                         u"SELECT a FROM u WHERE d = NULL;\n"_s;
    const auto diagnostics = diagnose(text);
    // Offset 24 is the first equals sign, so the caret is 25, inside the first of the three
    // comparisons.
    const qsizetype caret = text.indexOf(u"= NULL") + 1;
    const auto fixes = CodeAnalyzer::quickFixes(text, caret, diagnostics, std::nullopt);
    const QString rule = CodeAnalyzer::rule(u"OV003")->title();
    // Order matters here: the finding's own fix, the statement's fix-all, the script's, then the
    // suppression. The counts are three comparisons in the caret's statement and four in the
    // script.
    ASSERT_EQ(titles(fixes), (QStringList{u"Change to IS NULL"_s, u"Fix all: "_s + rule + u" (3)"_s,
                                          u"Fix all: "_s + rule + u" (4) in the script"_s,
                                          u"Suppress OV003 on this line"_s}));
    for (const QuickFix& f : fixes) {
        EXPECT_TRUE(f.lightsBulb);
        EXPECT_FALSE(f.disabledReason);
        EXPECT_FALSE(f.caret);
    }
    // The statement's fix-all must leave the second line alone, although the same rule fires
    // there.
    EXPECT_EQ(applied(text, fixes[1]), u"SELECT a FROM t WHERE a IS NULL OR b IS NULL OR c IS NULL;\n"
                                       u"SELECT a FROM u WHERE d = NULL;\n"_s);
    EXPECT_EQ(applied(text, fixes[2]), u"SELECT a FROM t WHERE a IS NULL OR b IS NULL OR c IS NULL;\n"
                                       u"SELECT a FROM u WHERE d IS NULL;\n"_s);
    EXPECT_EQ(applied(text, fixes[3]), u"-- orvek-disable-next-line OV003\n"_s + text);
    // Applying the suppression and analysing again silences the line.
    const auto after = diagnose(applied(text, fixes[3]));
    for (const SQLDiagnostic& d : after)
        EXPECT_FALSE(d.ruleID == u"OV003"_s && d.range.start < 90) << d.range.start;
}

TEST(CodeAnalyzerQuickFixes, OneInTheStatementAndOneElsewhereGiveOnlyAScriptFixAll) {
    const QString text = u"SELECT a FROM t WHERE a = NULL;\nSELECT a FROM u WHERE d = NULL;\n"_s;
    // Caret 3 is in the word SELECT, not on the comparison; a finding elsewhere in the caret's
    // statement is still offered. With one finding in the statement there is nothing to group,
    // while the script has two.
    const auto fixes = CodeAnalyzer::quickFixes(text, 3, diagnose(text), std::nullopt);
    const QString rule = CodeAnalyzer::rule(u"OV003")->title();
    EXPECT_EQ(titles(fixes),
              (QStringList{u"Change to IS NULL"_s, u"Fix all: "_s + rule + u" (2) in the script"_s,
                           u"Suppress OV003 on this line"_s}));
}

TEST(CodeAnalyzerQuickFixes, EveryFindingInTheCaretsStatementGivesNoScriptFixAll) {
    // The script holds no finding beyond the statement: the statement's fix-all covers them all,
    // and a second one "in the script" would only repeat it.
    const QString text = u"SELECT a FROM t WHERE a = NULL OR b = NULL;\nSELECT 1;\n"_s;
    const auto fixes =
        CodeAnalyzer::quickFixes(text, text.indexOf(u"= NULL") + 1, diagnose(text), std::nullopt);
    const QString rule = CodeAnalyzer::rule(u"OV003")->title();
    ASSERT_EQ(titles(fixes), (QStringList{u"Change to IS NULL"_s, u"Fix all: "_s + rule + u" (2)"_s,
                                          u"Suppress OV003 on this line"_s}));
    EXPECT_EQ(applied(text, fixes[1]), u"SELECT a FROM t WHERE a IS NULL OR b IS NULL;\nSELECT 1;\n"_s);
}

TEST(CodeAnalyzerQuickFixes, OnlyAnalysisDiagnosticsWithRuleIdsAreInScope) {
    const QString text = u"SELECT a FROM t WHERE a = NULL;\n\nSELECT 2"_s;
    // The first two lie within the caret's statement, so it is the server source and the absent
    // rule ID that keep them out. X2 is left out by position: its range is the SELECT of the
    // second statement.
    const std::vector<SQLDiagnostic> diagnostics{
        diagnostic({0, 6}, u"OV099"_s, SQLDiagnostic::Source::server), diagnostic({0, 6}, std::nullopt),
        diagnostic({22, 30}, u"OV003"_s), diagnostic({7, 8}, u"X1"_s), diagnostic({33, 39}, u"X2"_s)};
    // X1 comes after OV003 in the input but first in the result, because its range 7 to 8 holds
    // the caret. The rest of the statement's findings follow.
    const auto scope = CodeAnalyzer::findingsInScope(text, 7, diagnostics);
    ASSERT_EQ(scope.size(), 2u);
    EXPECT_EQ(scope[0].ruleID, u"X1"_s); // holds the caret
    EXPECT_EQ(scope[1].ruleID, u"OV003"_s);
    // The caret at the very end of a finding counts as inside it.
    const auto atEnd = CodeAnalyzer::findingsInScope(text, 8, diagnostics);
    EXPECT_EQ(atEnd[0].ruleID, u"X1"_s);
    // One line feed after a statement still belongs to it; further down, nothing is in scope.
    EXPECT_EQ(CodeAnalyzer::findingsInScope(text, 32, diagnostics).size(), 2u);
    // The semicolon is at 8 and the line feeds at 9 to 12, so caret 11 is two line feeds past the
    // statement, one more than is tolerated.
    const QString spaced = u"SELECT 1;\n\n\n\nSELECT 2"_s;
    EXPECT_TRUE(CodeAnalyzer::findingsInScope(spaced, 11, {diagnostic({0, 6}, u"X1"_s)}).empty());
    // A rule no built-in rule knows still gets its suppression, and only that.
    EXPECT_EQ(titles(CodeAnalyzer::quickFixes(text, 39, diagnostics, std::nullopt)),
              (QStringList{u"Suppress X2 on this line"_s}));
}

TEST(CodeAnalyzerQuickFixes, DiagnosticsCarryingAFixOfferIt) {
    const QString text = u"SELECT 1"_s;
    SQLDiagnostic d = diagnostic({0, 6}, u"MyRule"_s);
    // The title and edit set on the diagnostic must come through unchanged. As a lone finding it
    // gets no fix-all, just its own fix and the suppression.
    d.fix = AnalysisFix{u"Lower it"_s, {{{0, 6}, u"select"_s}}};
    const auto fixes = CodeAnalyzer::quickFixes(text, 2, {d}, std::nullopt);
    ASSERT_EQ(titles(fixes), (QStringList{u"Lower it"_s, u"Suppress MyRule on this line"_s}));
    EXPECT_EQ(applied(text, fixes[0]), u"select 1"_s);
}

TEST(CodeAnalyzerQuickFixes, MergingEditsOfOneFix) {
    const QString text = u"0123456789abcdefghijklmnopqrstuvwxyz"_s;
    // The edits are given in reverse order and must be sorted by position. The merged range runs
    // from 10 to 25, and the untouched text between them, offsets 12 to 20 or "cdefghij", is
    // copied into the replacement.
    const auto merged = CodeAnalyzer::quickFix({u"T"_s, {{{20, 25}, u"B"_s}, {{10, 12}, u"A"_s}}}, text);
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->edit.range, (TextRange{10, 25}));
    EXPECT_EQ(merged->edit.replacement, u"Acdefghij"_s + u"B"_s);
    EXPECT_EQ(merged->title, u"T"_s);
    // No fix comes back when edits overlap, when there are none, or when one leaves the text: a
    // start of -1, or an end of 37 in a text of 36 characters.
    EXPECT_FALSE(CodeAnalyzer::quickFix({u"T"_s, {{{5, 9}, u"x"_s}, {{7, 8}, u"y"_s}}}, text));
    EXPECT_FALSE(CodeAnalyzer::quickFix({u"T"_s, {}}, text));
    EXPECT_FALSE(CodeAnalyzer::quickFix({u"T"_s, {{{-1, 2}, u"x"_s}}}, text));
    EXPECT_FALSE(CodeAnalyzer::quickFix({u"T"_s, {{{30, 37}, u"x"_s}}}, text));
}

TEST(CodeAnalyzerQuickFixes, FixAllDropsOverlapsButCountsEveryFinding) {
    const QString text = u"0123456789abcdefghijklmnopqrstuvwxyz"_s;
    const AnalysisRule& rule = OrvekRules::ov003();
    // The second edit, 4 to 8, overlaps the first, 2 to 6, and is dropped. What remains is A, the
    // kept text "6789" from 6 to 10, and C, while the title still counts three findings.
    const std::vector<AnalysisFinding> three{finding({{{2, 6}, u"A"_s}}), finding({{{4, 8}, u"B"_s}}),
                                             finding({{{10, 12}, u"C"_s}})};
    const auto all = CodeAnalyzer::fixAll(three, rule, QString(), text);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->title, u"Fix all: "_s + rule.title() + u" (3)"_s);
    EXPECT_EQ(all->edit.range, (TextRange{2, 12}));
    EXPECT_EQ(all->edit.replacement, u"A6789C"_s);
    // Dropping the overlap here would leave a single edit, and no fix-all is returned.
    EXPECT_FALSE(CodeAnalyzer::fixAll({three[0], three[1]}, rule, QString(), text));
    // A rule can have its own fix-all wording in place of the usual "Fix all" with the rule's
    // title.
    EXPECT_EQ(CodeAnalyzer::fixAllTitle(OrvekRules::ov007(), 5), u"Qualify all with schema (5)"_s);
}

TEST(CodeAnalyzerQuickFixes, SuppressionWritesOrExtendsTheDirectiveAbove) {
    // The offset may fall anywhere in the line to silence, not just at its start; the last field
    // is the whole text after the fix is applied.
    struct Case {
        QString text;
        qsizetype at;
        QString id;
        QString after;
    };
    // An extended directive gets the new ID before its line ending, so a CRLF stays intact. A
    // directive that names no rule already covers each of them, so adding an ID would narrow it;
    // the text must stay the same.
    const Case cases[] = {
        // First line: a new directive at offset 0.
        {u"SELECT 1"_s, 3, u"OV002"_s, u"-- orvek-disable-next-line OV002\nSELECT 1"_s},
        // Indented by a tab and two spaces: the indentation is copied.
        {u"BEGIN\n\t  DELETE t\nEND"_s, 10, u"OV002"_s,
         u"BEGIN\n\t  -- orvek-disable-next-line OV002\n\t  DELETE t\nEND"_s},
        // An indented directive above is extended.
        {u"  -- orvek-disable-next-line OV001\r\n  DELETE t"_s, 40, u"OV002"_s,
         u"  -- orvek-disable-next-line OV001, OV002\r\n  DELETE t"_s},
        // Already silenced there (case aside): nothing changes.
        {u"-- ORVEK-DISABLE-NEXT-LINE ov002\nDELETE t"_s, 36, u"OV002"_s,
         u"-- ORVEK-DISABLE-NEXT-LINE ov002\nDELETE t"_s},
        {u"-- orvek-disable-next-line\nDELETE t"_s, 30, u"OV002"_s,
         u"-- orvek-disable-next-line\nDELETE t"_s},
        // A plain comment above is no directive; a block comment is not extended.
        {u"-- note\nDELETE t"_s, 9, u"OV002"_s, u"-- note\n-- orvek-disable-next-line OV002\nDELETE t"_s},
        {u"/* orvek-disable-next-line OV001 */\nDELETE t"_s, 40, u"OV002"_s,
         u"/* orvek-disable-next-line OV001 */\n-- orvek-disable-next-line OV002\nDELETE t"_s},
        // The offset is limited to the text.
        {u"x\ny"_s, 99, u"R1"_s, u"x\n-- orvek-disable-next-line R1\ny"_s},
    };
    for (const Case& c : cases) {
        // A fix comes back even when the line is already silenced; applying it must then reproduce
        // the input.
        const QuickFix fix = CodeAnalyzer::suppressFix(c.text, c.id, c.at);
        EXPECT_EQ(fix.title, u"Suppress "_s + c.id + u" on this line"_s);
        EXPECT_EQ(applied(c.text, fix), c.after) << c.text.toStdString();
    }
}
