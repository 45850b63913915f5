/*
 * Checks JavaScript rules from the data handed to the engine through to the diagnostics that come
 * out. A script is turned into a context in JSON, compact or packed form, a rule's source is
 * evaluated against it under a time budget, and the returned value is validated into findings and
 * problem texts. The JSON form serves as the reference: the other forms, and a full run, must give
 * rules the same view and the same results. A session object carries state between runs,
 * remembering rules that ran out of time. Evaluations may outlive their caller, so some tests also
 * watch for their threads to end.
 */
#include "SQLKit/Analysis/AnalysisContext.h"
#include "SQLKit/Analysis/CodeAnalyzer.h"
#include "SQLKit/Analysis/JavaScriptRuleRunner.h"
#include "SQLKit/Lexing/Lexer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using EvaluationKind = JavaScriptRuleRunner::Evaluation::Kind;

namespace {

CustomRuleSpec jsRule(const QString& id, const QString& source, const QString& message = u"Rule says"_s) {
    // Only the ID and message are given, so scope and severity keep their defaults; later
    // expectations rely on that default severity being warning.
    CustomRuleSpec r{id, message};
    r.js = source;
    return r;
}

// Rules that finish get a budget no loaded machine reaches, so only the looping rule times out.
JavaScriptRuleRunner::Evaluation evaluate(const QString& source, const QString& text = u"SELECT 1"_s,
                                          std::chrono::nanoseconds budget = std::chrono::seconds(30)) {
    const AnalysisContext ctx(text);
    return JavaScriptRuleRunner::evaluate(source, JavaScriptRuleRunner::contextData(ctx), budget);
}

CustomRuleOutcome run(const QString& text, const std::vector<CustomRuleSpec>& rules,
                      JavaScriptRuleSession& session,
                      const QHash<QString, AnalysisSeverity>& severities = {}) {
    // The session is the caller's, so a rule switched off by one call stays off in the next call
    // with the same session, while the context is made anew each time.
    const AnalysisContext ctx(text);
    return JavaScriptRuleRunner::run(rules, ctx, severities, session, JavaScriptRuleRunner::budget);
}

QJsonValue json(const char* text) {
    // Wrapped in brackets because a JSON document's top level is taken as an array or object,
    // while the tests also need bare values such as null. Text that doesn't parse gives an
    // undefined value.
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

// Waits (a bounded while) for an abandoned evaluation's thread to let go of its state.
bool ends(const std::weak_ptr<const void>& worker, std::chrono::seconds within) {
    QElapsedTimer timer;
    timer.start();
    // Expiry of the weak pointer means that the last owner of the evaluation's state has let go.
    // It is polled every 20 ms, as a weak pointer offers nothing to wait on.
    while (!worker.expired() && timer.elapsed() < std::chrono::milliseconds(within).count())
        QThread::msleep(20);
    // Asks once more instead of returning false after the loop, so that a state released during
    // the last sleep still counts.
    return worker.expired();
}

} // namespace

TEST(JavaScriptRuleContract, ContextOfASmallScript) {
    const AnalysisContext ctx(u"SELECT 1"_s);
    // Compared as raw text, so the order of the keys and the lack of spaces are fixed as well. A
    // statement names its tokens by index: "first" 0 and "count" 2 stand for SELECT and 1. The
    // space between them is no token, which is why the second offset is 7.
    EXPECT_EQ(
        JavaScriptRuleRunner::contextData(ctx),
        u"{\"text\":\"SELECT 1\",\"tokens\":[{\"kind\":\"keyword\",\"text\":\"SELECT\",\"offset\":0,"
        u"\"length\":6,\"isString\":false,\"isComment\":false},{\"kind\":\"number\",\"text\":\"1\","
        u"\"offset\":7,\"length\":1,\"isString\":false,\"isComment\":false}],\"statements\":[{\"offset\":0,"
        u"\"length\":8,\"kind\":\"SELECT\",\"first\":0,\"count\":2}],\"schema\":null}"_s);
    // An empty script still has all four keys, with empty arrays and a null schema, so a rule can
    // loop over them without checking first.
    const AnalysisContext empty(u""_s);
    EXPECT_EQ(JavaScriptRuleRunner::contextData(empty),
              u"{\"text\":\"\",\"tokens\":[],\"statements\":[],\"schema\":null}"_s);
}

TEST(JavaScriptRuleContract, ContextWithCommentsBatchesAndSchema) {
    SchemaSnapshot schema;
    schema.defaultSchema = u"dbo"_s;
    // The last two values of a column are nullable and identity; the view's column leaves the
    // second out. The procedure is there to be filtered out: the rule's list of tables has two
    // entries from these three objects.
    schema.objects = {{u"dbo"_s, u"T"_s, SchemaObjectKind::table, {{u"Id"_s, u"int"_s, false, true}}},
                      {u"dbo"_s, u"P"_s, SchemaObjectKind::procedure, {}},
                      {u"s"_s, u"V"_s, SchemaObjectKind::view, {{u"N"_s, u"nvarchar(5)"_s, true}}}};
    const QString text = u"-- lead\nselect /* mid */ 'a''b'\nGO\nexec p"_s;
    const AnalysisContext ctx(text, schema, u"Sales"_s);
    const QJsonObject c = QJsonDocument::fromJson(JavaScriptRuleRunner::contextData(ctx).toUtf8()).object();
    ASSERT_FALSE(c.isEmpty());
    QStringList kinds;
    for (const QJsonValue& t : c[u"tokens"_s].toArray())
        kinds.push_back(t[u"kind"_s].toString());
    // The positions in this list are the token indices used below: 0 is the leading comment, 1 is
    // select, 4 is GO and 5 is exec.
    EXPECT_EQ(kinds.join(u','), u"comment,keyword,comment,string,batchSeparator,keyword,identifier"_s);
    const QJsonArray statements = c[u"statements"_s].toArray();
    ASSERT_EQ(statements.size(), 2);
    // The comment before the keyword is outside the statement; the one between its tokens inside.
    EXPECT_EQ(statements[0][u"kind"_s].toString(), u"SELECT"_s);
    EXPECT_EQ(statements[0][u"first"_s].toInt(), 1);
    // Three tokens: select, the comment in the middle and the string. The separator at index 4
    // belongs to neither statement.
    EXPECT_EQ(statements[0][u"count"_s].toInt(), 3);
    EXPECT_EQ(statements[1][u"first"_s].toInt(), 5);
    EXPECT_EQ(statements[1][u"kind"_s].toString(), u"EXEC"_s);
    EXPECT_TRUE(c[u"tokens"_s][3][u"isString"_s].toBool());
    // A token's text is its source spelling, with the quotes and the doubled quote kept, not the
    // value of the string.
    EXPECT_EQ(c[u"tokens"_s][3][u"text"_s].toString(), u"'a''b'"_s);
    const QJsonObject s = c[u"schema"_s].toObject();
    EXPECT_EQ(s[u"database"_s].toString(), u"Sales"_s);
    EXPECT_EQ(s[u"defaultSchema"_s].toString(), u"dbo"_s);
    const QJsonArray tables = s[u"tables"_s].toArray();
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[1][u"kind"_s].toString(), u"view"_s);
    EXPECT_EQ(
        tables[0][u"columns"_s][0].toObject(),
        (QJsonObject{
            {u"name"_s, u"Id"_s}, {u"type"_s, u"int"_s}, {u"nullable"_s, false}, {u"identity"_s, true}}));
}

TEST(JavaScriptRuleContract, CompactContextGivesRulesTheSameObjects) {
    // What a rule sees, written out by the engine itself, with whether every part is frozen.
    const QString probe =
        u"const frozen = Object.isFrozen(ctx) && Object.isFrozen(ctx.tokens) &&"
        u" ctx.tokens.every(t => Object.isFrozen(t)) && Object.isFrozen(ctx.statements) &&"
        u" ctx.statements.every(s => Object.isFrozen(s) && Object.isFrozen(s.tokens)) &&"
        u" (ctx.schema === null || (Object.isFrozen(ctx.schema) && Object.isFrozen(ctx.schema.tables)));"
        u"return {context: JSON.stringify(ctx), frozen: frozen,"
        u" keys: ctx.tokens.length ? Object.keys(ctx.tokens[0]).join() : '',"
        u" same: ctx.statements.every(s => s.tokens.every((t, i) => ctx.tokens.indexOf(t) >= 0))};"_s;
    SchemaSnapshot schema;
    schema.defaultSchema = u"dbo"_s;
    schema.objects = {{u"dbo"_s, u"T"_s, SchemaObjectKind::table, {{u"Id"_s, u"int"_s, false, true}}}};
    struct Case {
        QString text;
        std::optional<SchemaSnapshot> schema;
    };
    // The texts mix what could upset offsets or escaping: comments and strings over several lines,
    // a character outside the basic plane that takes two UTF-16 units, CRLF, escaped brackets, a
    // lone surrogate and U+2028.
    const Case cases[] = {
        {u""_s, std::nullopt},
        {u"SELECT 1"_s, std::nullopt},
        {u"-- lead\nselect /* mid\n  two */ 'a''b\nc', N'\u00e9\U0001F600' AS [x]]y]\nGO 3\n"
         u"exec p @a = 1;\r\nIF @a > 0 BEGIN PRINT \"q\"; END\n\tGO\nSELECT @@ROWCOUNT -- end"_s,
         schema},
        {u"SELECT '"_s + QChar(0xD800) + u"' + 'x\u2028y';\nGOTO done; done: RETURN"_s, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const AnalysisContext ctx(c.text, c.schema, u"Sales"_s);
        const auto fromJson = JavaScriptRuleRunner::evaluate(probe, JavaScriptRuleRunner::contextData(ctx),
                                                             std::chrono::seconds(30));
        const auto fromCompact = JavaScriptRuleRunner::evaluate(
            probe, JavaScriptRuleRunner::compactContextData(ctx), std::chrono::seconds(30));
        // Stops the test when an evaluation failed, since the values dereferenced below exist only
        // on success.
        ASSERT_EQ(fromJson.kind, JavaScriptRuleRunner::Evaluation::Kind::value)
            << fromJson.failure.toStdString();
        ASSERT_EQ(fromCompact.kind, JavaScriptRuleRunner::Evaluation::Kind::value)
            << fromCompact.failure.toStdString();
        ASSERT_TRUE(fromJson.value && fromCompact.value);
        // This alone would pass if both forms were wrong in the same way, so the frozen and
        // identity flags are also checked for themselves below.
        EXPECT_EQ(*fromCompact.value, *fromJson.value);
        EXPECT_TRUE((*fromCompact.value)[u"frozen"_s].toBool());
        EXPECT_TRUE((*fromCompact.value)[u"same"_s].toBool());
        // The probe reads the keys from the first token and gives an empty string when there is
        // none, so the empty script is left out here.
        if (!c.text.isEmpty()) {
            EXPECT_EQ((*fromCompact.value)[u"keys"_s].toString(),
                      u"kind,text,offset,length,isString,isComment"_s);
        }
    }
}

TEST(JavaScriptRuleContract, StringsAreEscapedForJson) {
    struct Case {
        QString text;
        QString json;
    };
    // Tab, newline and return get their short escapes, other control characters four lower-case
    // hex digits. U+2028 and U+2029 are escaped although JSON allows them raw; older JavaScript
    // ended a line at them. Other non-ASCII text passes unchanged, and so does a lone surrogate.
    const Case cases[] = {
        {u"a\"b\\c"_s, u"\"a\\\"b\\\\c\""_s},
        {u"\t\n\r"_s, u"\"\\t\\n\\r\""_s},
        {QString(QChar(0x01)) + QChar(0x1F), u"\"\\u0001\\u001f\""_s},
        {QString(QChar(0x2028)) + QChar(0x2029), u"\"\\u2028\\u2029\""_s},
        {u"é😀"_s, u"\"é😀\""_s},
        {QString(QChar(0xD800)), u"\""_s + QChar(0xD800) + u"\""_s},
    };
    for (const Case& c : cases) {
        QString out;
        // The function adds to its output rather than replacing it, so the string starts empty for
        // each case.
        JavaScriptRuleRunner::appendString(c.text, out);
        EXPECT_EQ(out, c.json);
    }
}

TEST(JavaScriptRuleContract, ResultsAreValidated) {
    const CustomRuleSpec spec = jsRule(u"R"_s, u"x"_s, u"Default"_s);
    struct Case {
        const char* result;
        std::vector<std::pair<TextRange, QString>> findings;
        QStringList problems;
    };
    // The wording for exactly one dropped finding; the last case below needs the plural.
    const QString oneDropped =
        u"JavaScript rule 'R': 1 finding was dropped (offset outside the script, no message, or an unknown severity)"_s;
    // All cases validate against a script of 10 characters. Offset 10, the end, is accepted and
    // moved back to mark 9..10, but 11 is dropped. A length of 0 is widened to 1, giving 4..5, and
    // 8 plus 50 is cut to 8..10. A fractional, textual or boolean offset is not converted but
    // dropped, and so is a negative length.
    const Case cases[] = {
        {R"({"offset": 1})", {}, {u"JavaScript rule 'R' must return an array of findings"_s}},
        {"null", {}, {u"JavaScript rule 'R' must return an array of findings"_s}},
        {R"([{"offset": 2, "length": 3, "message": "Own"}])", {{{2, 5}, u"Own"_s}}, {}},
        {R"([{"offset": 10}])", {{{9, 10}, u"Default"_s}}, {}},
        {R"([{"offset": 4, "length": 0, "message": "  "}])", {{{4, 5}, u"Default"_s}}, {}},
        {R"([{"offset": 8, "length": 50}])", {{{8, 10}, u"Default"_s}}, {}},
        {R"([{"offset": 3.5}])", {}, {oneDropped}},
        {R"([{"offset": "3"}])", {}, {oneDropped}},
        {R"([{"offset": true}])", {}, {oneDropped}},
        {R"([{"offset": 11}])", {}, {oneDropped}},
        {R"([{"offset": -1}])", {}, {oneDropped}},
        {R"([{"offset": 1e12}])", {}, {oneDropped}},
        {R"([{"offset": 1, "length": -2}])", {}, {oneDropped}},
        {R"([{"offset": 1, "severity": "fatal"}, 7])",
         {},
         {u"JavaScript rule 'R': 2 findings were dropped (offset outside the script, no message, or an "
          u"unknown "
          u"severity)"_s}},
    };
    for (const Case& c : cases) {
        const auto v = JavaScriptRuleRunner::validate(json(c.result), spec, 10);
        // Must stop the test on a difference, because the loop below indexes the expected list by
        // the size of the actual one.
        ASSERT_EQ(v.findings.size(), c.findings.size()) << c.result;
        for (size_t i = 0; i < v.findings.size(); ++i) {
            EXPECT_EQ(v.findings[i].range, c.findings[i].first) << c.result;
            EXPECT_EQ(v.findings[i].message, c.findings[i].second) << c.result;
            EXPECT_EQ(v.findings[i].ruleID, u"R"_s);
        }
        EXPECT_EQ(v.problems, c.problems) << c.result;
    }
    // No parsable result at all; an empty script drops everything; no message anywhere drops it.
    EXPECT_EQ(JavaScriptRuleRunner::validate(std::nullopt, spec, 10).problems,
              QStringList{u"JavaScript rule 'R' must return an array of findings"_s});
    // In an empty script there is no character to mark, so even offset 0, which is valid
    // elsewhere, gives no finding.
    EXPECT_TRUE(JavaScriptRuleRunner::validate(json(R"([{"offset": 0}])"), spec, 0).findings.empty());
    // Neither the finding nor the rule has a message here, so there is nothing to fall back on.
    EXPECT_TRUE(
        JavaScriptRuleRunner::validate(json(R"([{"offset": 0}])"), jsRule(u"R"_s, u"x"_s, QString()), 5)
            .findings.empty());
}

TEST(JavaScriptRuleContract, SeveritiesFixesAndTheThousandCap) {
    const CustomRuleSpec spec = jsRule(u"R"_s, u"x"_s, u"M"_s);
    // Five findings for a script of 10 characters. The first two fixes are usable; the third lacks
    // a replacement, the fourth would end at 5 + 6 = 11, past the end, and the fifth is a string
    // instead of an object.
    auto v = JavaScriptRuleRunner::validate(
        json(
            R"([{"offset": 0, "severity": "WARNING", "fix": {"offset": 0, "length": 6, "replacement": "select"}},
                 {"offset": 1, "fix": {"offset": 0, "length": 2, "replacement": "x", "title": "Mine"}},
                 {"offset": 2, "fix": {"offset": 0, "length": 2}},
                 {"offset": 3, "fix": {"offset": 5, "length": 6, "replacement": ""}},
                 {"offset": 4, "fix": "no"}])"),
        spec, 10);
    // A bad fix costs only the fix: all five findings are kept.
    ASSERT_EQ(v.findings.size(), 5u);
    EXPECT_EQ(v.findings[0].severity, AnalysisSeverity::warning);
    // Without a title of its own the fix gets "Fix: " and the finding's message, which here falls
    // back to the rule's "M".
    EXPECT_EQ(v.findings[0].fix, (AnalysisFix{u"Fix: M"_s, {{{0, 6}, u"select"_s}}}));
    EXPECT_EQ(v.findings[1].severity, std::nullopt);
    EXPECT_EQ(v.findings[1].fix->title, u"Mine"_s);
    EXPECT_FALSE(v.findings[2].fix);
    EXPECT_EQ(v.problems,
              QStringList{u"JavaScript rule 'R': 3 fixes were dropped (outside the script or malformed)"_s});

    QJsonArray many;
    for (int i = 0; i < 1200; ++i)
        many.append(QJsonObject{{u"offset"_s, i % 10}});
    // A malformed entry in last place, beyond the cap. No problem may be reported for it, so
    // entries after the thousandth finding are not judged, and the cutting itself is not reported
    // either.
    many.append(7);
    v = JavaScriptRuleRunner::validate(QJsonValue(many), spec, 10);
    EXPECT_EQ(v.findings.size(), 1000u);
    EXPECT_TRUE(v.problems.isEmpty());
}

TEST(JavaScriptRuleRunner, RulesRunInTheRealEngine) {
    struct Case {
        const char* name;
        QString source;
        EvaluationKind kind;
        QString failure; // failed: the text; value: the result's JSON
    };
    const Case cases[] = {
        {"check",
         u"function check(c) { return [{offset: c.tokens[1].offset, message: c.statements[0].kind}]; }"_s,
         EvaluationKind::value, u"[{\"message\":\"SELECT\",\"offset\":7}]"_s},
        {"top-level return", u"return ctx.tokens.map(t => ({offset: t.offset, length: t.length}));"_s,
         EvaluationKind::value, u"[{\"length\":6,\"offset\":0},{\"length\":1,\"offset\":7}]"_s},
        {"nothing", u"const x = 1"_s, EvaluationKind::value, u"null"_s},
        // No host objects: nothing reaches files, the network or processes.
        {"globals",
         u"return [console, WebAssembly, require, fetch, XMLHttpRequest, load, readFile, print, quit, "
         u"process,"
         u" Deno, Worker, importScripts, $vm].map(f => typeof f).filter(t => t !== 'undefined');"_s,
         EvaluationKind::failed,
         {}},
        {"no host globals",
         u"return ['console', 'WebAssembly', 'require', 'fetch', 'XMLHttpRequest', 'load', 'readFile', "
         u"'print',"
         u" 'quit', 'process', 'Worker', 'importScripts', '$vm', 'open'].filter(n => n in globalThis);"_s,
         EvaluationKind::value, u"[]"_s},
        {"syntax error on line 3", u"// one\nconst a = 1;\nconst = 2;\n"_s, EvaluationKind::failed, {}},
        {"throws", u"\nthrow new Error('nope');"_s, EvaluationKind::failed, u"Error: nope (line 2)"_s},
        {"function result", u"return function () {};"_s, EvaluationKind::failed,
         u"its result couldn't be read (it must be plain data)"_s},
        {"cyclic result", u"const a = []; a.push(a); return a;"_s, EvaluationKind::failed,
         u"its result couldn't be read (it must be plain data)"_s},
        {"frozen",
         u"'use strict';\nconst out = [];\ntry { context.text = 'x'; } catch (e) { out.push(e.name); }\n"
         u"try { ctx.tokens.push(1); } catch (e) { out.push(e.name); }\n"
         u"try { ctx.statements[0].tokens[0].text = 'y'; } catch (e) { out.push(e.name); }\n"
         u"out.push(ctx.text, ctx.tokens.length, ctx.statements[0].tokens[0].text);\nreturn out;"_s,
         EvaluationKind::value, u"[\"TypeError\",\"TypeError\",\"TypeError\",\"SELECT 1\",2,\"SELECT\"]"_s},
    };
    for (const Case& c : cases) {
        const auto e = evaluate(c.source);
        // Compared as integers so that a mismatch prints as numbers, with the engine's failure
        // text beside it.
        ASSERT_EQ(int(e.kind), int(c.kind)) << c.name << ": " << e.failure.toStdString();
        // An empty expected text means that the message is not compared, as for cases where its
        // wording is the engine's own.
        if (c.kind == EvaluationKind::failed && !c.failure.isEmpty()) {
            EXPECT_EQ(e.failure, c.failure) << c.name;
        }
        if (c.kind == EvaluationKind::value) {
            ASSERT_TRUE(e.value) << c.name;
            // Puts the value in an array because a JSON document can't be made from a bare null or
            // string; the two outer brackets are cut off again below.
            const QJsonArray wrapped{*e.value};
            const QByteArray compact = QJsonDocument(wrapped).toJson(QJsonDocument::Compact);
            EXPECT_EQ(QString::fromUtf8(compact.mid(1, compact.size() - 2)), c.failure) << c.name;
        }
    }
    const auto syntax = evaluate(u"// one\nconst a = 1;\nconst = 2;\n"_s);
    // Only the ends are compared: the error's name and the line come first and last, and the words
    // between are left to the engine.
    EXPECT_TRUE(syntax.failure.startsWith(u"SyntaxError"_s)) << syntax.failure.toStdString();
    EXPECT_TRUE(syntax.failure.endsWith(u" (line 3)"_s)) << syntax.failure.toStdString();
}

TEST(JavaScriptRuleRunner, ARuleLoopingForeverIsStoppedAndSwitchedOffUntilItsSourceChanges) {
    // The loop below has no other way to end its thread, so without an engine limit the test stops
    // here.
    ASSERT_TRUE(JavaScriptRuleRunner::hasEngineTimeLimit());
    // The evaluation gives up at the budget; the engine ends the thread within its own limit.
    const auto e = evaluate(u"while (true) {}"_s, u"SELECT 1"_s, JavaScriptRuleRunner::budget);
    EXPECT_EQ(e.kind, EvaluationKind::timedOut);
    // Timing out ends the wait, not the thread. The state must be released some time later, once
    // the engine has broken off the loop.
    EXPECT_TRUE(ends(e.worker, 10s));

    JavaScriptRuleSession session;
    // Placed first in the list, so that the rule after it shows whether a timeout spoils the rest
    // of the run.
    const CustomRuleSpec loop = jsRule(u"Loop"_s, u"for (;;) {}"_s);
    const CustomRuleSpec fine = jsRule(u"Fine"_s, u"return [{offset: 0}];"_s);
    auto outcome = run(u"SELECT 1"_s, {loop, fine}, session);
    EXPECT_EQ(outcome.problems,
              QStringList{
                  u"JavaScript rule 'Loop' took over 200 ms and was stopped; it's off for this session."_s});
    EXPECT_EQ(outcome.findings.size(), 1u); // the other rule still reports
    // The same session on another text: the message changes from "was stopped" to "is disabled",
    // because the looping rule is now turned away instead of being tried again.
    outcome = run(u"SELECT 2"_s, {loop, fine}, session);
    EXPECT_EQ(outcome.problems,
              QStringList{u"JavaScript rule 'Loop' is disabled for this session: it ran over 200 "
                          u"ms. Edit the rule or restart the app to run it again."_s});
    // A changed source is a new rule; another session knows nothing of the old one.
    EXPECT_FALSE(session.isDisabled(jsRule(u"loop"_s, u"for (;;) {} "_s)));
    // The ID is compared without regard to case, but the source exactly: a single added space,
    // above, was enough to make it a different rule.
    EXPECT_TRUE(session.isDisabled(jsRule(u"LOOP"_s, u"for (;;) {}"_s)));
    JavaScriptRuleSession fresh;
    EXPECT_FALSE(fresh.isDisabled(loop));
}

TEST(JavaScriptRuleRunner, SeveritiesProblemsAndSkips) {
    JavaScriptRuleSession session;
    // Four sources of severity meet here: the configuration wins over the finding's own, which
    // wins over the rule's. So Raised, off by itself and reporting info, comes out as a warning,
    // because the configuration says so.
    CustomRuleSpec raised = jsRule(u"Raised"_s, u"return [{offset: 0, severity: 'info'}];"_s);
    raised.severity = AnalysisSeverity::off;
    // The first finding keeps its own info; the second names none and falls back to the rule's
    // default, warning.
    const CustomRuleSpec own = jsRule(u"Own"_s, u"return [{offset: 0, severity: 'info'}, {offset: 1}];"_s);
    const CustomRuleSpec forced = jsRule(u"Forced"_s, u"return [{offset: 0, severity: 'info'}];"_s);
    // A finding may call itself off. It then vanishes without a problem, unlike one with an
    // unknown severity.
    const CustomRuleSpec dropped = jsRule(u"Dropped"_s, u"return [{offset: 0, severity: 'off'}];"_s);
    // Loops forever on purpose: if a rule configured off were started after all, a timeout would
    // show up among the problems.
    const CustomRuleSpec silenced = jsRule(u"Silenced"_s, u"while (true) {}"_s);
    // Has a script path but no source, the state of a rule whose script was not loaded. It must be
    // reported and not skipped quietly.
    CustomRuleSpec unread{u"Unread"_s, u"m"_s};
    unread.script = u"rules/unread.js"_s;
    // A regex rule in the same list is not for this runner and leaves no trace in the outcome.
    const CustomRuleSpec regex{u"Regex"_s, u"m"_s, AnalysisSeverity::warning, CustomRuleSpec::Scope::file,
                               u"x"_s};
    const auto outcome = run(u"SELECT 1"_s, {raised, own, forced, dropped, silenced, unread, regex}, session,
                             {{u"RAISED"_s, AnalysisSeverity::warning},
                              {u"FORCED"_s, AnalysisSeverity::error},
                              {u"SILENCED"_s, AnalysisSeverity::off}});
    std::vector<std::pair<QString, AnalysisSeverity>> got;
    for (const auto& [f, s] : outcome.findings)
        got.emplace_back(f.ruleID, s);
    EXPECT_EQ(got,
              (std::vector<std::pair<QString, AnalysisSeverity>>{{u"Raised"_s, AnalysisSeverity::warning},
                                                                 {u"Own"_s, AnalysisSeverity::info},
                                                                 {u"Own"_s, AnalysisSeverity::warning},
                                                                 {u"Forced"_s, AnalysisSeverity::error}}));
    EXPECT_EQ(outcome.problems,
              QStringList{u"JavaScript rule 'Unread': its script rules/unread.js couldn't be read"_s});

    // One character over the limit. The single problem concerns the script as a whole and names no
    // rule.
    const QString huge(1'000'001, u' ');
    EXPECT_EQ(run(huge, {own}, session).problems,
              QStringList{u"JavaScript rules skipped: the script is over 1M characters"_s});
}

TEST(JavaScriptRuleRunner, AnalyzerCarriesJavaScriptFixesIntoDiagnosticsAndQuickFixes) {
    AnalysisConfig config;
    // Asks for each keyword in lower case. In "SELECT 1" that is one token, so one diagnostic with
    // one fix is expected, and the built-in rules must find nothing.
    config.customRules = {jsRule(
        u"Lower"_s, u"return ctx.tokens.filter(t => t.kind === 'keyword').map(t => ({offset: t.offset,"
                    u" length: t.length, message: 'Lower case', fix: {offset: t.offset, length: t.length,"
                    u" replacement: t.text.toLowerCase()}}));"_s)};
    const QString text = u"SELECT 1"_s;
    JavaScriptRuleSession session;
    const auto found = CodeAnalyzer::analyze(text, std::nullopt, config, std::nullopt, session);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].ruleID, u"Lower"_s);
    EXPECT_EQ(found[0].severity, SQLDiagnostic::Severity::warning);
    ASSERT_TRUE(found[0].fix);
    // Offset 1 lies inside SELECT, within the diagnostic's range. The rule's own fix has to come
    // first of the two offered; the second is only counted.
    const auto fixes = CodeAnalyzer::quickFixes(text, 1, found, std::nullopt);
    ASSERT_EQ(fixes.size(), 2u);
    EXPECT_EQ(fixes[0].title, u"Fix: Lower case"_s);
    EXPECT_EQ(fixes[0].edit.replacement, u"select"_s);
    // The title is looked up without regard to case and is the rule's configured message, not the
    // "Lower case" that a single finding brought along.
    EXPECT_EQ(CodeAnalyzer::title(u"lower", &config), u"Rule says"_s);
}

namespace {

// A script as people write them: a header comment, batches, a procedure with a CTE and a cursor,
// strings with quotes, non-ASCII text and a lone surrogate, a bracketed name and a GOTO.
QString packedContextScript() {
    return u"/* nightly job\n   v2 */\nSET NOCOUNT ON;\nGO\nCREATE OR ALTER PROCEDURE dbo.Refresh @Id int = "
           u"NULL\nAS\n"
           u"BEGIN\n    -- newest first\n    WITH recent (Id, Name) AS (\n        SELECT TOP (10) o.Id, "
           u"o.[Name]\n"
           u"        FROM dbo.Orders AS o WITH (NOLOCK) WHERE o.Note <> N'it''s \u00e9t\u00e9 \U0001F600'\n"
           u"        ORDER BY o.Id DESC)\n    SELECT * FROM recent r WHERE r.Id = @Id;\n"
           u"    DECLARE c CURSOR LOCAL FOR SELECT Id FROM dbo.Orders;\n    IF @@ROWCOUNT = 0 GOTO done;\n"
           u"    UPDATE dbo.Orders SET Name = 'x\u2028y' WHERE Id = 1;\ndone:\n    RETURN;\nEND\nGO 2\n"
           u"SELECT '"_s +
           QChar(0xD800) + u"' AS odd; -- trailing\r\nEXEC dbo.Refresh @Id = 3\n"_s;
}

} // namespace

TEST(JavaScriptRuleContract, PackedContextGivesRulesWhatTheJsonFormGives) {
    SchemaSnapshot schema;
    schema.defaultSchema = u"dbo"_s;
    schema.objects = {{u"dbo"_s,
                       u"Orders"_s,
                       SchemaObjectKind::table,
                       {{u"Id"_s, u"int"_s, false, true},
                        {u"Name"_s, u"nvarchar(50)"_s, true},
                        {u"Note"_s, u"ntext"_s, true}}},
                      {u"dbo"_s, u"Refresh"_s, SchemaObjectKind::procedure, {}},
                      {u"rpt"_s, u"Daily"_s, SchemaObjectKind::view, {{u"Total"_s, u"money"_s, true}}}};
    // Twelve copies give the same words and statements many times over at different offsets, so a
    // mix-up between equal tokens would show.
    QString longScript;
    for (int i = 0; i < 12; ++i)
        longScript += packedContextScript() + u"\nGO\n"_s;
    struct Script {
        const char* name;
        QString text;
        std::optional<SchemaSnapshot> schema;
    };
    const Script scripts[] = {
        {"empty", u""_s, std::nullopt},
        {"one statement", u"SELECT 1"_s, std::nullopt},
        {"procedure with schema", packedContextScript(), schema},
        {"long script", longScript, std::nullopt},
    };
    // Rules that read each part by name, reach parts without naming them, look at the whole context,
    // and try to change it with and without strict mode.
    const QString mutate =
        u"const out = [];\nconst attempt = (what, f) => { try { f(); out.push(what + ' ignored'); }"
        u" catch (e) { out.push(what + ' ' + e.name); } };\n"
        u"attempt('text', () => { ctx.text = 'x'; });\nattempt('tokens', () => { ctx.tokens = []; });\n"
        u"attempt('statements', () => { ctx.statements = []; });\n"
        u"attempt('schema', () => { ctx.schema = {}; });\nattempt('new key', () => { ctx.extra = 1; });\n"
        u"attempt('delete', () => { delete ctx.tokens; });\n"
        u"attempt('define', () => { Object.defineProperty(ctx, 'tokens', {value: 1}); });\n"
        u"attempt('push', () => { ctx.tokens.push(1); });\nattempt('index', () => { ctx.tokens[0] = 1; });\n"
        u"attempt('length', () => { ctx.tokens.length = 0; });\n"
        u"attempt('token', () => { ctx.tokens[0].text = 'y'; });\n"
        u"attempt('statement', () => { ctx.statements[0].tokens = []; });\n"
        u"attempt('slice', () => { ctx.statements[0].tokens.pop(); });\n"
        u"attempt('table', () => { ctx.schema.tables[0].columns[0].name = 'z'; });\n"
        u"out.push(ctx.text.length, ctx.tokens.length, ctx.statements.length,"
        u" ctx.tokens.length ? ctx.tokens[0].text : '', JSON.stringify(ctx.schema));\nreturn out;"_s;
    struct Rule {
        const char* name;
        QString source;
    };
    // The order matters: the two writing rules are picked out below as entries 8 and 9. Some rules
    // build the names of the parts from pieces, so a context that prepared only the parts named in
    // the source would be caught. The last rule fails on purpose, to compare the failure text as
    // well.
    const Rule rules[] = {
        {"keywords", u"return ctx.tokens.filter(t => t.kind === 'keyword' && t.text.toUpperCase() === 'GOTO')"
                     u".map(t => ({offset: t.offset, length: t.length}));"_s},
        {"statements", u"return ctx.statements.filter(s => s.kind !== 'SET').map(s => ({offset: s.offset,"
                       u" length: s.length, message: s.kind + ' ' + s.tokens.length}));"_s},
        {"check over each statement's tokens",
         u"function check(c) { const out = []; for (const s of c.statements) for (const t of s.tokens)"
         u" if (t.isString || t.isComment) out.push({offset: t.offset, length: t.length, message: t.text});"
         u" return out; }"_s},
        {"schema",
         u"return ctx.schema === null ? [] : ctx.schema.tables.flatMap(t => t.columns.filter(c => c.nullable)"
         u".map(c => ({offset: 0, message: [ctx.schema.database, t.schema, t.name, c.name, c.type].join('.')})));"_s},
        {"parts reached without their names",
         u"const t = ctx['tok' + 'ens'], s = ctx['state' + 'ments'], d = ctx['sch' + 'ema'];"
         u" return [t.length, s.length, s.map(x => x['tok' + 'ens'].length), d === null ? null : "
         u"d.tables.length,"
         u" Object.keys(ctx), t.length ? Object.keys(t[0]) : [], s.length ? Object.keys(s[0]) : []];"_s},
        {"whole context", u"return JSON.stringify(ctx);"_s},
        {"for-in and entries",
         u"let n = 0; for (const i in ctx.tokens) n++; const e = ctx.statements.length ?"
         u" Object.entries(ctx.statements[0]).map(([k, v]) => k + ':' + (Array.isArray(v) ? v.length : v)) : "
         u"[];"
         u" return [n, e, Object.values(ctx).length];"_s},
        {"frozen and shared",
         u"const tables = ctx.schema === null ? [] : ctx.schema.tables;"
         u" return [Object.isFrozen(ctx), Object.isFrozen(ctx.tokens), ctx.tokens.every(Object.isFrozen),"
         u" Object.isFrozen(ctx.statements), ctx.statements.every(s => Object.isFrozen(s) &&"
         u" Object.isFrozen(s.tokens) && s.tokens === s.tokens && s.tokens.every(t => "
         u"ctx.tokens.includes(t))),"
         u" ctx.schema === null || (Object.isFrozen(ctx.schema) && Object.isFrozen(tables) &&"
         u" tables.every(t => Object.isFrozen(t) && Object.isFrozen(t.columns) && "
         u"t.columns.every(Object.isFrozen))),"
         u" ctx.tokens === ctx.tokens, ctx.statements === ctx.statements, ctx.schema === ctx.schema];"_s},
        {"writes in strict mode", u"'use strict';\n"_s + mutate},
        {"writes without strict mode", mutate},
        {"throws", u"return ctx.statements[1000000].tokens;"_s},
    };
    for (const Script& script : scripts) {
        const AnalysisContext ctx(script.text, script.schema, u"Sales"_s);
        const QString json = JavaScriptRuleRunner::contextData(ctx);
        // One packed context serves all the rules for a script, so a change that one rule managed
        // to make in it could also show in the rules after it.
        const auto packed = std::make_shared<const JavaScriptRuleRunner::PackedContext>(
            JavaScriptRuleRunner::packedContextData(ctx));
        for (const Rule& rule : rules) {
            SCOPED_TRACE(std::string(script.name) + ", " + rule.name);
            const auto plain = JavaScriptRuleRunner::evaluate(rule.source, json, std::chrono::seconds(30));
            const auto fast = JavaScriptRuleRunner::evaluate(rule.source, packed, std::chrono::seconds(30));
            // Kind, failure and value are compared without stopping, since a failed evaluation is
            // a legitimate result here as long as both forms fail alike.
            EXPECT_EQ(fast.kind, plain.kind) << fast.failure.toStdString();
            EXPECT_EQ(fast.failure, plain.failure);
            EXPECT_EQ(fast.value, plain.value);
        }
    }
    // The writes were refused, not merely undone: strict mode throws; sloppy mode ignores them, but for
    // redefining a property and the array methods that change an array, which throw in either mode.
    const AnalysisContext ctx(packedContextScript(), schema);
    // This context needs both tokens and a schema. Without them the attempts on the first token or
    // table would throw for reaching into nothing, even in sloppy mode, and prove nothing about
    // frozen data.
    const auto packed = std::make_shared<const JavaScriptRuleRunner::PackedContext>(
        JavaScriptRuleRunner::packedContextData(ctx));
    const auto strict = JavaScriptRuleRunner::evaluate(rules[8].source, packed, std::chrono::seconds(30));
    const auto sloppy = JavaScriptRuleRunner::evaluate(rules[9].source, packed, std::chrono::seconds(30));
    // The arrays are read through these optionals, so both rules must have returned a value.
    ASSERT_TRUE(strict.value && sloppy.value);
    const QJsonArray thrown = strict.value->toArray(), ignored = sloppy.value->toArray();
    for (qsizetype i = 0; i < 14; ++i) {
        EXPECT_TRUE(thrown[i].toString().endsWith(u" TypeError"_s)) << thrown[i].toString().toStdString();
        // Entries 6, 7 and 12 are defineProperty, push and pop. These throw on a frozen object in
        // sloppy mode too, whereas plain assignment and delete are silently ignored there.
        const bool throwsAnyway = i == 6 || i == 7 || i == 12;
        EXPECT_TRUE(ignored[i].toString().endsWith(throwsAnyway ? u" TypeError"_s : u" ignored"_s))
            << ignored[i].toString().toStdString();
    }
    // Entry 17 is the first token's text, read after all the attempts: the script's header
    // comment, unchanged.
    EXPECT_EQ(thrown[17].toString(), u"/* nightly job\n   v2 */"_s);
    EXPECT_EQ(ignored[17].toString(), u"/* nightly job\n   v2 */"_s);
}

TEST(JavaScriptRuleRunner, ARunBegunOnTheTextGivesWhatTheJsonFormGives) {
    // The run makes the tokens from the text alone while the statements and schema come later from
    // the analysis context; its findings must match those of the whole JSON context.
    SchemaSnapshot schema;
    schema.defaultSchema = u"dbo"_s;
    schema.objects = {{u"dbo"_s, u"Orders"_s, SchemaObjectKind::table, {{u"Id"_s, u"int"_s, false, true}}}};
    QString longScript;
    for (int i = 0; i < 40; ++i)
        longScript += packedContextScript() + u"\nGO\n"_s;
    struct Script {
        const char* name;
        QString text;
        std::optional<SchemaSnapshot> schema;
    };
    const Script scripts[] = {
        {"one statement", u"SELECT 1"_s, std::nullopt},
        {"procedure with schema", packedContextScript(), schema},
        {"dynamic SQL",
         u"DECLARE @sql nvarchar(max) = N'UPDATE ' + QUOTENAME(@t) + N' SET Name = ''x'' -- not a comment';\n"
         u"EXEC (@sql);\nEXEC sys.sp_executesql N'SELECT * FROM dbo.Orders WHERE Id = @p /* kept */', "
         u"N'@p int', @p = 1;\nretry: IF @@ERROR <> 0 GOTO retry;\n"_s,
         std::nullopt},
        {"long script", longScript, std::nullopt},
    };
    // Goto reads tokens alone, Kinds the statements with their tokens, Strings the tokens reached
    // through statements. For "SELECT 1", Kinds says "SELECT 2 7": two tokens with 6 + 1
    // characters. Whole hashes the complete context in 32 bits, so a difference anywhere in it
    // very likely changes its message, and its severity tells whether a schema was there.
    const std::vector<CustomRuleSpec> rules = {
        jsRule(u"Goto"_s, u"return ctx.tokens.filter(t => t.kind === 'keyword' && t.text.toUpperCase() === "
                          u"'GOTO').map(t => ({offset: t.offset, length: t.length}));"_s),
        jsRule(u"Kinds"_s,
               u"return ctx.statements.map(s => ({offset: s.offset, length: s.length,"
               u" message: s.kind + ' ' + s.tokens.length + ' ' + s.tokens.map(t => t.text).join('')"
               u".length}));"_s),
        jsRule(u"Strings"_s,
               u"function check(c) { const out = []; for (const s of c.statements) for (const t of"
               u" s.tokens) if (t.isString || t.isComment) out.push({offset: t.offset, length:"
               u" t.length, message: t.text}); return out; }"_s),
        jsRule(u"Whole"_s,
               u"const j = JSON.stringify(ctx); let h = 0; for (let i = 0; i < j.length; i++)"
               u" h = (h * 31 + j.charCodeAt(i)) | 0; return [{offset: 0, message: j.length + ' ' + h,"
               u" severity: ctx.schema === null ? 'info' : 'error'}];"_s),
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        const AnalysisContext ctx(script.text, script.schema, u"Sales"_s);
        JavaScriptRuleSession session;
        // Times out only after 30 seconds, so a slow machine doesn't turn a rule's findings into a
        // problem.
        const CustomRuleOutcome outcome = JavaScriptRuleRunner::run(rules, ctx, {}, session, 30s);
        EXPECT_TRUE(outcome.problems.isEmpty()) << outcome.problems.join(u'\n').toStdString();
        std::vector<std::pair<AnalysisFinding, AnalysisSeverity>> expected;
        const QString json = JavaScriptRuleRunner::contextData(ctx);
        for (const CustomRuleSpec& rule : rules) {
            // The expected findings are put together by hand from the reference form: evaluate
            // each rule on the JSON text, then validate its value against the length of the
            // script.
            const auto e = JavaScriptRuleRunner::evaluate(*rule.js, json, 30s);
            ASSERT_EQ(e.kind, EvaluationKind::value) << rule.id.toStdString();
            // The loop binds to a member of the temporary that validate returns, which keeps the
            // temporary alive until the loop ends, so its findings can be moved out.
            for (AnalysisFinding& f :
                 JavaScriptRuleRunner::validate(e.value, rule, script.text.size()).findings) {
                // Read before the finding is moved away on the next line. No severities are
                // configured in this test, so only the finding's own and the rule's count.
                const AnalysisSeverity severity = f.severity.value_or(rule.severity);
                expected.emplace_back(std::move(f), severity);
            }
        }
        // Two empty lists would also be equal, so there has to be something to compare.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(outcome.findings, expected);
    }
}

TEST(JavaScriptRuleRunner, ARunNeverGivenItsContextLetsItsThreadGo) {
    const std::vector<CustomRuleSpec> rules = {jsRule(u"Any"_s, u"return [];"_s)};
    JavaScriptRuleSession session;
    const QString text = u"SELECT 1"_s;
    {
        // Dropped unprovided, as when an analysis is abandoned midway: no thread is left waiting.
        auto dropped = JavaScriptRuleRunner::start(rules, text, {}, session, 30s);
    }
    auto unprovided = JavaScriptRuleRunner::start(rules, text, {}, session, 30s);
    // Waits without ever having provided the context. The 30-second budget makes a run that
    // wrongly sat it out easy to notice.
    const CustomRuleOutcome outcome = unprovided.wait();
    // Given up at once, not after waiting out the context: a run left waiting would tell of a
    // script too large to pass instead.
    EXPECT_TRUE(outcome.findings.empty());
    EXPECT_EQ(outcome.problems,
              QStringList{u"JavaScript rule 'Any' failed: the context couldn't be built"_s});
    // Failing for want of a context is not a timeout, so the rule stays on for later runs in this
    // session.
    EXPECT_FALSE(session.isDisabled(rules[0]));
}

TEST(JavaScriptRuleContract, EachPackedTokenNamesTheFirstTokenSpelledAlike) {
    // The engine shares the string of a token's first spelling; the table of spellings must agree with
    // a plain search for the first token with the same text.
    QString longScript;
    // The number in the comment repeats after seven rounds, so the comments of round 7 must point
    // back to those of round 0, far earlier in the text.
    for (int i = 0; i < 30; ++i)
        longScript += packedContextScript() + u"\nGO\n-- pass "_s + QString::number(i % 7) + u"\n"_s;
    // Spelling counts exactly, case and quotes included: in "select Select SELECT" each word is
    // its own first, giving 0, 1, 2, while a later "select" comment or string is a different text
    // altogether.
    const QString texts[] = {
        u""_s,
        u"SELECT 1"_s,
        u"select Select SELECT [select] 'select' N'select' -- select\n/* select */ @select"_s,
        u"DECLARE @sql nvarchar(max) = N'EXEC (''x'')';\nEXEC (@sql);\nlbl: GOTO lbl;\nlbl2: GOTO lbl;"_s,
        u"SELECT N'\u00e9t\u00e9', N'\U0001F600', [\u00e9t\u00e9], \u00e9t\u00e9 FROM \u00e9t\u00e9"_s,
        longScript,
    };
    for (const QString& text : texts) {
        JavaScriptRuleRunner::PackedContext packed;
        JavaScriptRuleRunner::packTokens(text, Lexer::tokenize(text), packed);
        const size_t count = packed.kinds.size();
        ASSERT_EQ(packed.firsts.size(), count) << text.toStdString();
        // The spans hold two numbers per token, its offset at 2i and its length at 2i + 1, so
        // token 3 is found at entries 6 and 7.
        const auto spelling = [&](size_t i) {
            return QStringView(text).mid(packed.spans[2 * i], packed.spans[2 * i + 1]);
        };
        for (size_t i = 0; i < count; ++i) {
            size_t first = 0;
            // Ends at token i at the latest, since a token is spelled like itself; a spelling seen
            // for the first time therefore names its own index.
            while (spelling(first) != spelling(i))
                ++first;
            EXPECT_EQ(packed.firsts[i], std::int32_t(first)) << text.toStdString() << " token " << i;
        }
    }
}
