/*
 * Runs the analyzer on short scripts and checks what reaches the caller: which rules report, in
 * what order, at which range and severity, and how configuration, schema and suppression comments
 * change that. The script tests call a local wrapper and read its result through helpers that list
 * the rule ids in result order or pick one rule's first diagnostic. Configuration problems arrive
 * in the same list as the findings but carry no rule id. The rule registry and the title and
 * explanation lookups are tested without a script.
 */
#include "SQLKit/Analysis/CodeAnalyzer.h"
#include "SQLKit/Analysis/OrvekRules.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

std::vector<SQLDiagnostic> analyze(const QString& text, const AnalysisConfig& config = {},
                                   const std::optional<SchemaSnapshot>& schema = std::nullopt) {
    // The session lives for this one call, so no analysis can depend on what an earlier one left
    // in it.
    JavaScriptRuleSession session;
    return CodeAnalyzer::analyze(text, schema, config, std::nullopt, session);
}

// Keeps the result's order and shows a diagnostic without a rule id as "-", so an unexpected
// configuration problem is visible in the joined string.
QStringList ids(const std::vector<SQLDiagnostic>& diagnostics) {
    QStringList out;
    for (const SQLDiagnostic& d : diagnostics)
        out.push_back(d.ruleID.value_or(u"-"_s));
    return out;
}

// Compares ids in exact case, so ask for "OV020" even where the configuration says "ov020". The
// pointer leads into the vector: keep the vector in a variable to read through it, since on a
// temporary it is good only within the same expression.
const SQLDiagnostic* find(const std::vector<SQLDiagnostic>& diagnostics, const QString& id) {
    for (const SQLDiagnostic& d : diagnostics)
        if (d.ruleID == id) return &d;
    return nullptr;
}

// dbo is both the default schema and the owner of Orders, which gives an unqualified Orders in a
// script a table to match.
SchemaSnapshot ordersSchema() {
    SchemaSnapshot s;
    s.defaultSchema = u"dbo"_s;
    s.schemas = {u"dbo"_s};
    s.objects.push_back({u"dbo"_s, u"Orders"_s, SchemaObjectKind::table, {{u"Id"_s, u"int"_s}}});
    return s;
}

} // namespace

TEST(CodeAnalyzerRegistry, TwentyNineRulesInOrderAndLookupIgnoresCase) {
    const auto& rules = CodeAnalyzer::builtInRules();
    ASSERT_EQ(rules.size(), 29u);
    QStringList order;
    for (const AnalysisRule* r : rules)
        order.push_back(r->id());
    // Nine SR rules, then twenty OV rules, make up the 29. Adding or moving a built-in rule means
    // changing this list, and adding one the count as well.
    EXPECT_EQ(order.join(u','), u"SR0001,SR0005,SR0006,SR0008,SR0009,SR0010,SR0011,SR0012,SR0016,OV001,OV002,"
                                u"OV003,OV004,OV005,OV006,OV007,OV008,OV009,OV010,OV011,OV012,OV013,OV014,"
                                u"OV015,OV016,OV017,OV018,OV019,OV020"_s);
    ASSERT_NE(CodeAnalyzer::rule(u"ov002"), nullptr);
    EXPECT_EQ(CodeAnalyzer::rule(u"ov002")->id(), u"OV002"_s);
    // Compares pointers: both spellings must lead to the same rule object, not to equal copies.
    EXPECT_EQ(CodeAnalyzer::rule(u"OV002"), CodeAnalyzer::rule(u"Ov002"));
    EXPECT_EQ(CodeAnalyzer::rule(u"OV021"), nullptr);
    EXPECT_EQ(CodeAnalyzer::rule(u""), nullptr);
}

TEST(CodeAnalyzer, TitleAndExplanationOfBuiltInAndCustomRules) {
    AnalysisConfig config;
    // The third rule repeats the first one's id in another case. "NOCURSOR" therefore fits both,
    // and list order decides: the texts "Second" and "Later one" must not come back.
    config.customRules = {{u"NoCursor"_s, u"Avoid cursors"_s},
                          {u"Silent"_s, QString()},
                          {u"nocursor"_s, u"Second"_s, AnalysisSeverity::warning, CustomRuleSpec::Scope::file,
                           u"x"_s, std::nullopt, u"Later one"_s}};
    config.customRules[1].explanation = std::nullopt;
    EXPECT_EQ(CodeAnalyzer::title(u"ov002", &config), CodeAnalyzer::rule(u"OV002")->title());
    EXPECT_EQ(CodeAnalyzer::title(u"NOCURSOR", &config), u"Avoid cursors"_s);
    // An empty message counts as no title, while the explanation lookup further down hands back
    // that same empty message.
    EXPECT_EQ(CodeAnalyzer::title(u"silent", &config), std::nullopt);
    EXPECT_EQ(CodeAnalyzer::title(u"Unknown", &config), std::nullopt);
    // Without a configuration there are no custom rules to search, so the id is unknown.
    EXPECT_EQ(CodeAnalyzer::title(u"NoCursor"), std::nullopt);
    EXPECT_EQ(CodeAnalyzer::explanation(u"ov001", &config), CodeAnalyzer::rule(u"OV001")->explanation());
    // No explanation: the message stands in, even when empty; the first rule of an id answers.
    EXPECT_EQ(CodeAnalyzer::explanation(u"nocursor", &config), u"Avoid cursors"_s);
    EXPECT_EQ(CodeAnalyzer::explanation(u"Silent", &config), QString());
    EXPECT_EQ(CodeAnalyzer::explanation(u"x", &config), std::nullopt);
}

TEST(CodeAnalyzer, DiagnosticsCarryRuleSeverityMessageAndNoFix) {
    const QString text = u"SELECT * FROM t WITH (NOLOCK) WHERE a = NULL"_s;
    const auto found = analyze(text);
    EXPECT_EQ(ids(found).join(u','), u"SR0001,OV001,OV003"_s);
    const SQLDiagnostic* nolock = find(found, u"OV001"_s);
    ASSERT_TRUE(nolock);
    EXPECT_EQ(text.mid(nolock->range.start, nolock->range.length()), u"NOLOCK"_s);
    EXPECT_EQ(nolock->source, SQLDiagnostic::Source::analysis);
    EXPECT_EQ(nolock->severity, SQLDiagnostic::Severity::warning);
    EXPECT_FALSE(nolock->fix.has_value()); // built-in fixes are found again by the quick fixes
    EXPECT_EQ(nolock->message,
              u"NOLOCK reads uncommitted data: rows can be missed, duplicated or rolled back"_s);
    EXPECT_EQ(find(found, u"OV003"_s)->severity, SQLDiagnostic::Severity::error);
}

TEST(CodeAnalyzer, ConfiguredSeverityBeatsTheFindingsOwnAndOffSkipsTheRule) {
    const QString text = u"DECLARE @c varchar(3) = 'abcdef';\nSELECT * FROM t WITH (NOLOCK)"_s;
    // OV020 gives its findings their own severities; find one to compare against.
    const auto plain = analyze(text);
    const SQLDiagnostic* own = find(plain, u"OV020"_s);
    ASSERT_TRUE(own);

    // The lower-case key "ov020" still reaches OV020. The script draws both rules: six characters
    // go into a varchar(3), and the SELECT has a NOLOCK hint.
    const auto asError = analyze(
        text, AnalysisConfig({{u"ov020"_s, AnalysisSeverity::info}, {u"OV001"_s, AnalysisSeverity::error}},
                             {}, {}));
    EXPECT_EQ(find(asError, u"OV020"_s)->severity, SQLDiagnostic::Severity::info);
    EXPECT_EQ(find(asError, u"OV001"_s)->severity, SQLDiagnostic::Severity::error);

    const auto off = analyze(text, AnalysisConfig({{u"OV001"_s, AnalysisSeverity::off}}, {}, {}));
    EXPECT_FALSE(find(off, u"OV001"_s));
    // OV020 must still report, which shows that the setting removed OV001 alone and the result
    // isn't simply empty.
    EXPECT_TRUE(find(off, u"OV020"_s));
}

TEST(CodeAnalyzer, SchemaRulesRunOnlyWithASchemaOrWhenConfigured) {
    const QString text = u"SELECT Id FROM Orders"_s;
    // The script is the same in both calls, so only the schema can make OV007 appear.
    EXPECT_FALSE(find(analyze(text), u"OV007"_s));
    EXPECT_TRUE(find(analyze(text, {}, ordersSchema()), u"OV007"_s));
}

TEST(CodeAnalyzer, ProblemsSortWithTheFindingsByRange) {
    const QString text = u"SELECT * FROM t\nWHERE a = NULL"_s;
    AnalysisConfig config;
    config.problems = {u"Couldn't read .orveklint.json: not valid JSON"_s};
    const auto found = analyze(text, config);
    ASSERT_FALSE(found.empty());
    // The problem over the first line starts at 0, before every finding.
    EXPECT_EQ(found.front().ruleID, std::nullopt);
    // "SELECT * FROM t" has 15 characters, so the range ends at the newline and leaves it out.
    EXPECT_EQ(found.front().range, (TextRange{0, 15}));
    EXPECT_EQ(found.front().severity, SQLDiagnostic::Severity::warning);
    EXPECT_EQ(found.front().message, u"Couldn't read .orveklint.json: not valid JSON"_s);
    for (size_t i = 1; i < found.size(); ++i)
        EXPECT_LE(found[i - 1].range.start, found[i].range.start);
}

TEST(CodeAnalyzer, ProblemRangeCoversTheFirstLine) {
    struct Case {
        QString text;
        TextRange range;
    };
    // None of these scripts draws a finding, so the single diagnostic is the problem. Its range
    // drops the line ending, even a doubled \r, but keeps trailing blanks: 9 characters and 2
    // spaces give 11. A blank first line still gets one character, and an empty script gives 0..0.
    const Case cases[] = {
        {u"\r\nSELECT 1"_s, {0, 1}},    {u""_s, {0, 0}},  {u"SELECT 1;  \nSELECT 2"_s, {0, 11}},
        {u"SELECT 1\r\r\nx"_s, {0, 8}}, {u"x"_s, {0, 1}},
    };
    for (const Case& c : cases) {
        AnalysisConfig config;
        config.problems = {u"p"_s};
        const auto found = analyze(c.text, config);
        ASSERT_EQ(found.size(), 1u) << c.text.toStdString();
        EXPECT_EQ(found[0].range, c.range) << c.text.toStdString();
    }
    // A finding at 0..5 sorts before a problem at 0..12 (upper bound 5 first).
    AnalysisConfig config;
    config.problems = {u"p"_s};
    // Both diagnostics start at 0, so the start alone can't order them. The finding on GOTO x ends
    // before the first line does, which puts it ahead of the problem.
    const auto found = analyze(u"GOTO x; -- 12\nSELECT 1"_s, config);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].ruleID, u"OV019"_s);
    EXPECT_EQ(found[1].ruleID, std::nullopt);
}

TEST(CodeAnalyzer, SuppressionsSilenceFindingsOfAnyRule) {
    // Without the comments, each SELECT would give SR0001 and OV001. The first directive removes
    // OV001 from the line below it, and the file directive removes both SR0001 findings although
    // it comes last, so one of four is left.
    const QString text = u"-- orvek-disable-next-line OV001\nSELECT * FROM t WITH (NOLOCK)\n"
                         u"SELECT * FROM u WITH (NOLOCK) /* orvek-disable-file sr0001 */"_s;
    const auto found = analyze(text);
    EXPECT_EQ(ids(found).join(u','), u"OV001"_s);
    // The id alone doesn't tell which NOLOCK survived; the offset shows it is the one on table u.
    EXPECT_GT(found[0].range.start, text.indexOf(u"FROM u"));
}
