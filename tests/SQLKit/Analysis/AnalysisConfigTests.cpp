/*
 * Follows lint settings from JSON text to the merged configuration. LintFile::parse gives a file's
 * settings or an error with its path, CustomRuleSpec::problem says what is wrong with a single
 * rule, and AnalysisConfig::layered puts the project's file over the user's, collects problems and
 * leaves out project JavaScript when the folder is not trusted. Rule IDs are matched without
 * regard to case, and the order of the merged rules is checked as well.
 */
#include "SQLKit/Analysis/AnalysisConfig.h"
#include "SQLKit/Analysis/CustomRuleSpec.h"
#include "SQLKit/Analysis/LintFile.h"
#include "SQLKit/Analysis/OrvekRules.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// The default message and match are valid, so a test sets just the part it wants to break.
CustomRuleSpec regexRule(const QString& id, const QString& message = u"m"_s, const QString& match = u"x"_s) {
    return CustomRuleSpec{id, message, AnalysisSeverity::warning, CustomRuleSpec::Scope::statement, match};
}

CustomRuleSpec jsRule(const QString& id) {
    CustomRuleSpec r{id};
    r.js = u"return [];"_s;
    return r;
}

// Keeps the order, so comparisons also pin where an overriding rule ends up.
QStringList ruleIds(const AnalysisConfig& c) {
    QStringList out;
    for (const CustomRuleSpec& r : c.customRules)
        out.push_back(r.id);
    return out;
}

} // namespace

TEST(LintFile, ParseErrorsSayWhatAndWhere) {
    struct Case {
        const char* json;
        const char* message;
    };
    // A path joins keys with dots and puts array positions in brackets; for the root it is empty,
    // so the message ends in a space. The type is told apart from the value: 2 is a wrong type,
    // while Warning is a bad value because severity names are lower case. One bad entry fails the
    // whole parse, even after a valid first rule.
    const Case cases[] = {
        {"{", "not valid JSON"},
        {"", "not valid JSON"},
        {"[]", "wrong type at "},
        {"5", "wrong type at "},
        {R"({"rules": []})", "wrong type at rules"},
        {R"({"rules": {"OV001": "Warning"}})", "bad value at rules.OV001"},
        {R"({"rules": {"OV001": 2}})", "wrong type at rules.OV001"},
        {R"({"rules": {"OV001": null}})", "wrong type at rules.OV001"},
        {R"({"customRules": [{"message": "m", "match": "x"}]})", "missing \"id\" in customRules[0]"},
        {R"({"customRules": [{"id": "A", "message": "m"}]})", "missing \"match\" in customRules[0]"},
        {R"({"customRules": [{"id": "A", "js": "x"}, {"id": "B", "message": "m", "match": "x", "scope": "line"}]})",
         "bad value at customRules[1].scope"},
        {R"({"customRules": [{"id": 7, "message": "m", "match": "x"}]})", "wrong type at customRules[0].id"},
        {R"({"customRules": {}})", "wrong type at customRules"},
    };
    for (const Case& c : cases) {
        const auto parsed = LintFile::parse(QByteArray(c.json));
        ASSERT_FALSE(parsed) << c.json;
        EXPECT_EQ(parsed.error().message.toStdString(), c.message) << c.json;
    }
    EXPECT_EQ(LintFile::describe({LintDecodeFailure::Kind::keyNotFound, {}, u"rules"_s}),
              u"missing \"rules\""_s);
    EXPECT_EQ(LintFile::describe({LintDecodeFailure::Kind::other, {}, {}}), u"unreadable"_s);
    EXPECT_EQ(LintFile::fileName(), u".orveklint.json"_s);
}

TEST(LintFile, ReadsRulesAndCustomRulesWithTheirDefaults) {
    // In this raw string JSON sees a doubled backslash and yields a single one for the regex. The
    // unknown keys extra and other are passed over.
    const auto parsed = LintFile::parse(R"({
        "rules": {"ov003": "off", "SR0001": "error"},
        "customRules": [
            {"id": "JsOnly", "js": "return []"},
            {"id": "NoDelete", "message": "No DELETE", "match": "\\bDELETE\\b", "scope": "batch",
             "severity": "info", "unless": "--ok", "explanation": "Why", "extra": 1}
        ],
        "other": true
    })"_ba);
    ASSERT_TRUE(parsed) << parsed.error().message.toStdString();
    ASSERT_TRUE(parsed->rules);
    // Parsing keeps the ID's case; upper-casing comes with the merge. off is a stored value, so a
    // file can silence a rule that another layer turns on.
    EXPECT_EQ(parsed->rules->value(u"ov003"_s), AnalysisSeverity::off);
    EXPECT_EQ(parsed->rules->value(u"SR0001"_s), AnalysisSeverity::error);
    ASSERT_EQ(parsed->customRules->size(), 2u);
    const CustomRuleSpec& js = parsed->customRules->at(0);
    EXPECT_TRUE(js.isJavaScript());
    EXPECT_EQ(js.message, QString());
    EXPECT_EQ(js.match, QString());
    EXPECT_EQ(js.severity, AnalysisSeverity::warning);
    EXPECT_EQ(js.scope, CustomRuleSpec::Scope::statement);
    const CustomRuleSpec& re = parsed->customRules->at(1);
    EXPECT_EQ(re, (CustomRuleSpec{u"NoDelete"_s, u"No DELETE"_s, AnalysisSeverity::info,
                                  CustomRuleSpec::Scope::batch, u"\\bDELETE\\b"_s, u"--ok"_s, u"Why"_s}));
    // Written back and read again, nothing changes; absent optional keys are not written.
    const QByteArray written = QJsonDocument(parsed->toJson()).toJson();
    EXPECT_EQ(LintFile::parse(written), parsed);
    EXPECT_FALSE(js.toJson().contains(u"unless"_s));
    // match is written even when empty, while unless is left out when absent.
    EXPECT_TRUE(js.toJson().contains(u"match"_s));
    EXPECT_EQ(LintFile::parse("{}"_ba), LintFile{});
}

TEST(CustomRuleSpec, ProblemsInTheirOrder) {
    // An unreadable script path is no problem here, because the rule already has JavaScript text.
    CustomRuleSpec both = jsRule(u"Both"_s);
    both.script = u"/nowhere/rule.js"_s;
    CustomRuleSpec scriptOnly{u"S1"_s};
    scriptOnly.script = u"rules/x.js"_s;
    CustomRuleSpec blankJs{u"J1"_s};
    blankJs.js = u" \n\t"_s;
    CustomRuleSpec badUnless = regexRule(u"U1"_s);
    badUnless.unless = u"(("_s;
    CustomRuleSpec emptyUnless = regexRule(u"U2"_s);
    emptyUnless.unless = QString();
    struct Case {
        CustomRuleSpec rule;
        std::optional<QString> problem;
    };
    // S1 and J1 also lack a message and a match, yet just their missing source is reported:
    // JavaScript rules need neither. IDs may use letters and digits of other alphabets. A message
    // of spaces is blank but a line feed is not, and a single space is a usable pattern.
    const Case cases[] = {
        {regexRule(u""_s), u"Custom rule ID '' must be letters, digits, '_' or '-'"_s},
        {regexRule(u"a b"_s), u"Custom rule ID 'a b' must be letters, digits, '_' or '-'"_s},
        {regexRule(u"a.b"_s), u"Custom rule ID 'a.b' must be letters, digits, '_' or '-'"_s},
        {regexRule(u"Größe_1-é٣"_s), std::nullopt},
        {regexRule(u"ov002"_s), u"Custom rule 'ov002' uses a built-in rule's ID; it was skipped"_s},
        {both, std::nullopt},
        {scriptOnly, u"JavaScript rule 'S1': its script rules/x.js couldn't be read"_s},
        {blankJs, u"JavaScript rule 'J1' has no script"_s},
        {regexRule(u"M1"_s, u"   "_s), u"Custom rule 'M1' has no message"_s},
        {regexRule(u"M2"_s, u"\n"_s), std::nullopt},
        {regexRule(u"P1"_s, u"m"_s, u""_s), u"Custom rule 'P1' has no match pattern"_s},
        {regexRule(u"P2"_s, u"m"_s, u" "_s), std::nullopt},
        {regexRule(u"P3"_s, u"m"_s, u"(["_s), u"Custom rule 'P3': invalid match regex"_s},
        {badUnless, u"Custom rule 'U1': invalid unless regex"_s},
        {emptyUnless, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rule.problem(), c.problem) << c.rule.id.toStdString();
}

TEST(AnalysisConfig, LayersMergeProjectOverUser) {
    LintFile user;
    user.rules = QMap<QString, AnalysisSeverity>{{u"ov003"_s, AnalysisSeverity::off},
                                                 {u"OV001"_s, AnalysisSeverity::info}};
    user.customRules = std::vector{regexRule(u"NoCursor"_s), regexRule(u"Other"_s)};
    LintFile project;
    project.rules = QMap<QString, AnalysisSeverity>{{u"OV003"_s, AnalysisSeverity::error}};
    project.customRules =
        std::vector{regexRule(u"nocursor"_s, u"project"_s), regexRule(u"A1"_s), regexRule(u"a1"_s)};
    // The project's nocursor removes the user's NoCursor and stands among the project's rules, so
    // the order is Other, nocursor, A1. Within one file the first of two equal IDs wins and the
    // second is reported. Severity keys are upper-cased, so ov003 and OV003 meet in one entry,
    // where the project's error beats off.
    const auto config = AnalysisConfig::layered(user, project, std::nullopt, {u"/p"_s, true});
    EXPECT_EQ(config.severities.value(u"OV003"_s), AnalysisSeverity::error);
    EXPECT_EQ(config.severities.value(u"OV001"_s), AnalysisSeverity::info);
    EXPECT_EQ(ruleIds(config), (QStringList{u"Other"_s, u"nocursor"_s, u"A1"_s}));
    EXPECT_EQ(config.customRules[1].message, u"project"_s);
    EXPECT_EQ(config.problems, QStringList{u"Custom rule 'a1' is defined twice; the first one is used"_s});

    // A project error drops the project layer and comes first.
    const auto broken = AnalysisConfig::layered(user, project, u"not valid JSON"_s, {u"/p"_s, true});
    // The duplicate a1 goes unreported, since the project's rules are not used at all.
    EXPECT_EQ(broken.problems, QStringList{u"Couldn't read .orveklint.json: not valid JSON"_s});
    EXPECT_EQ(broken.severities.value(u"OV003"_s), AnalysisSeverity::off);
    EXPECT_EQ(ruleIds(broken), (QStringList{u"NoCursor"_s, u"Other"_s}));

    // The constructor upper-cases too, so lookups by the built-in spelling work however the config
    // was made.
    EXPECT_EQ(AnalysisConfig({{u"ov009"_s, AnalysisSeverity::error}}, {}, {}).severities.keys(),
              QList<QString>{u"OV009"_s});
    EXPECT_EQ(AnalysisConfig::layered(std::nullopt, std::nullopt, std::nullopt, {}), AnalysisConfig());
}

TEST(AnalysisConfig, AnUntrustedProjectFolderRunsNoJavaScriptOfItsOwn) {
    LintFile user;
    user.customRules = std::vector{jsRule(u"UserJs"_s), jsRule(u"Shared"_s)};
    LintFile project;
    project.rules = QMap<QString, AnalysisSeverity>{{u"OV001"_s, AnalysisSeverity::error}};
    CustomRuleSpec fromFile{u"FileJs"_s};
    fromFile.script = u"rules/check.js"_s;
    project.customRules = std::vector{jsRule(u"Shared"_s), regexRule(u"ProjectRegex"_s), fromFile};
    const auto untrusted =
        AnalysisConfig::layered(user, project, std::nullopt, {u"/home/me/downloads/repo"_s, false});
    // Shared is defined in both files: refusing the project's version must not take the ID out of
    // the list. The project's regex rules and severities still apply, as they run no script.
    EXPECT_EQ(ruleIds(untrusted), (QStringList{u"UserJs"_s, u"Shared"_s, u"ProjectRegex"_s}));
    EXPECT_EQ(untrusted.severities.value(u"OV001"_s), AnalysisSeverity::error);
    // Two project rules are dropped, but a single message covers both and names the folder.
    ASSERT_EQ(untrusted.problems.size(), 1);
    EXPECT_TRUE(untrusted.problems[0].contains(u"/home/me/downloads/repo"_s));

    const auto trusted = AnalysisConfig::layered(user, project, std::nullopt, {u"/home/me/repo"_s, true});
    EXPECT_EQ(ruleIds(trusted), (QStringList{u"UserJs"_s, u"Shared"_s, u"ProjectRegex"_s, u"FileJs"_s}));
    EXPECT_TRUE(trusted.problems.isEmpty());
}

TEST(AnalysisConfig, SeverityOfARule) {
    const AnalysisConfig config({{u"ov007"_s, AnalysisSeverity::error}}, {}, {});
    // A configured severity wins even with the flag false; with none configured, the flag decides
    // between off and info.
    EXPECT_EQ(config.severity(OrvekRules::ov007(), false), AnalysisSeverity::error);
    EXPECT_EQ(AnalysisConfig().severity(OrvekRules::ov007(), false), AnalysisSeverity::off);
    EXPECT_EQ(AnalysisConfig().severity(OrvekRules::ov007(), true), AnalysisSeverity::info);
}
