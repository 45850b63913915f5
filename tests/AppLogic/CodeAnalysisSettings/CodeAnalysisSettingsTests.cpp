/*
 * Tests the store of the user's analysis settings and the resolver that merges them with a
 * project's lint file, using real files in temporary folders. The store tests write JSON, load it
 * and look at what is left on disk. The resolver tests build a project folder, ask for the
 * configuration of a file in it, and look up the resulting rules by id, with a callback playing
 * the user who is asked whether to trust the folder.
 */
#include "AppLogic/CodeAnalysisSettings/CodeAnalysisSettings.h"
#include "AppLogic/CodeAnalysisSettings/LintConfigResolver.h"
#include "AppLogic/CodeAnalysisSettings/ProjectTrustStore.h"
#include "TextKit/TimeSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// Creates missing parent folders first. A failed assertion here returns from this helper alone: it
// marks the test as failed, but the caller carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that can't be opened reads as empty, so a comparison with expected bytes fails instead of
// stopping the test.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList ruleIDs(const AnalysisConfig& config) {
    QStringList ids;
    for (const auto& rule : config.customRules)
        ids << rule.id;
    return ids;
}

// The pointer leads into the given configuration and is valid only as long as that lives. It is
// null when no rule has the id.
const CustomRuleSpec* rule(const AnalysisConfig& config, const QString& id) {
    const auto it = std::find_if(config.customRules.begin(), config.customRules.end(),
                                 [&](const CustomRuleSpec& r) { return r.id == id; });
    return it == config.customRules.end() ? nullptr : &*it;
}

} // namespace

TEST(CodeAnalysisSettingsStore, LoadsDefaultsSavesSortedAndSetsADamagedFileAside) {
    QTemporaryDir dir;
    CodeAnalysisSettingsStore store(dir.path(), TimeSource::live());
    EXPECT_EQ(store.load(), CodeAnalysisSettings{});
    // Keys missing from the file keep their defaults, so a file with one key is a valid one.
    writeFile(store.path(), R"({"enabled": false})");
    const auto off = store.load();
    EXPECT_FALSE(off.enabled);
    EXPECT_TRUE(off.rules.isEmpty());
    ASSERT_TRUE(store.save(CodeAnalysisSettings{}));
    const QByteArray saved = readFile(store.path());
    // A key that isn't found gives -1. As the first position must be above 0 and each later one
    // greater still, the comparison also proves that all four keys were written.
    const qsizetype c = saved.indexOf("customRules"), e = saved.indexOf("enabled"),
                    x = saved.indexOf("externalLinters"), r = saved.indexOf("\"rules\"");
    EXPECT_TRUE(c > 0 && c < e && e < x && x < r) << saved.toStdString();

    // The id is stored in upper case, so a lookup finds it however it was typed: sk001 is saved as
    // SK001.
    ASSERT_TRUE(store.disable(u"sk001"_s));
    EXPECT_EQ(store.load().rules.value(u"SK001"_s), AnalysisSeverity::off);

    // Wrong type in one key: defaults, and the file is kept aside rather than overwritten later.
    writeFile(store.path(), R"({"enabled": true, "rules": [1]})");
    EXPECT_EQ(store.load(), CodeAnalysisSettings{});
    EXPECT_FALSE(QFile::exists(store.path()));
    const QStringList aside = QDir(dir.path()).entryList({u"code-analysis.corrupt-*"_s});
    // Exactly one copy is set aside, and the next check shows that it holds the damaged bytes
    // unchanged.
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(dir.path() + u'/' + aside[0]), R"({"enabled": true, "rules": [1]})");
}

TEST(LintConfigResolver, NearestFileWalksUpAndSkipsFoldersOfThatName) {
    QTemporaryDir dir;
    writeFile(dir.path() + u"/p/.orveklint.json"_s, "{}");
    QDir().mkpath(dir.path() + u"/p/q/.orveklint.json"_s); // a folder: not taken
    QDir().mkpath(dir.path() + u"/p/q/r"_s);
    EXPECT_EQ(LintConfigResolver::nearestLintFile(dir.path() + u"/p/q/r"_s),
              dir.path() + u"/p/.orveklint.json"_s);
}

TEST(LintConfigResolver, ProjectJavaScriptRunsOnlyInATrustedFolderAndScriptsStayInside) {
    QTemporaryDir dir;
    QTemporaryDir support;
    const QString project = dir.path() + u"/proj"_s;
    writeFile(project + u"/rules/inside.js"_s, "report(1)");
    writeFile(dir.path() + u"/outside.js"_s, "steal()");
    // The link itself lies inside the project and only its target lies outside, so comparing the
    // path as written would not be enough; it has to be resolved first.
    ASSERT_TRUE(QFile::link(dir.path() + u"/outside.js"_s, project + u"/rules/link.js"_s));
    writeFile(project + u"/.orveklint.json"_s, R"({"rules": {"SK001": "error"}, "customRules": [
        {"id": "IN", "message": "in", "script": "rules/inside.js"},
        {"id": "UP", "message": "up", "script": "../outside.js"},
        {"id": "ABS", "message": "abs", "script": ")" +
                                                   (dir.path() + u"/outside.js"_s).toUtf8() + R"("},
        {"id": "LINK", "message": "link", "script": "rules/link.js"},
        {"id": "RX", "message": "rx", "match": "SELECT \\*"}]})");
    auto trust = std::make_shared<ProjectTrustStore>(support.path(), TimeSource::live());
    int asked = 0;
    // The callback captures this by reference, so changing it later changes the next reply.
    bool answer = false;
    LintConfigResolver resolver(dir.path(), trust, [&](const QString& folder) {
        ++asked;
        // The folder is passed in canonical form. The temporary path may itself go through a link,
        // so the expected path is resolved the same way.
        EXPECT_EQ(folder, QFileInfo(project).canonicalFilePath());
        return answer;
    });
    CodeAnalysisSettings user;
    user.customRules.push_back(CustomRuleSpec(u"MINE"_s, u"mine"_s));
    user.customRules.back().script = u"outside.js"_s; // the user's own layer: relative to home

    const auto untrusted = resolver.config(project + u"/q.sql"_s, std::nullopt, user);
    EXPECT_EQ(asked, 1);
    // The rule may be missing or present without its script; both count as not loaded. The
    // severity and the pattern rule of the same file apply without trust, as the checks below
    // show.
    EXPECT_FALSE(rule(untrusted, u"IN"_s) && rule(untrusted, u"IN"_s)->js);
    ASSERT_TRUE(rule(untrusted, u"MINE"_s));
    EXPECT_EQ(rule(untrusted, u"MINE"_s)->js, u"steal()"_s);
    EXPECT_TRUE(rule(untrusted, u"RX"_s));
    EXPECT_EQ(untrusted.severities.value(u"SK001"_s), AnalysisSeverity::error);

    answer = true;
    const auto trusted = resolver.config(project + u"/q.sql"_s, std::nullopt, user);
    // The question came up a second time, so a refusal is not kept. The consent given now is, and
    // the later call with the answer set back to false does not ask again.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(trust->isTrusted(project));
    ASSERT_TRUE(rule(trusted, u"IN"_s));
    EXPECT_EQ(rule(trusted, u"IN"_s)->js, u"report(1)"_s);
    for (const QString& id : {u"UP"_s, u"ABS"_s, u"LINK"_s}) {
        const CustomRuleSpec* r = rule(trusted, id);
        EXPECT_TRUE(!r || !r->js) << id.toStdString(); // never read from outside the folder
    }
    answer = false;
    (void)resolver.config(project + u"/q.sql"_s, std::nullopt, user);
    EXPECT_EQ(asked, 2); // remembered
    // Without a file there is no project to look in, so the user's own rules are all that is left.
    EXPECT_EQ(ruleIDs(resolver.config(std::nullopt, std::nullopt, user)), (QStringList{u"MINE"_s}));
}

TEST(LintConfigResolver, ScriptSizeLimitAndCachedReads) {
    QTemporaryDir dir;
    // The limit is inclusive: 1000000 bytes are read, and one byte more leaves the rule without a
    // script.
    writeFile(dir.path() + u"/exact.js"_s, QByteArray(1000000, 'x'));
    writeFile(dir.path() + u"/over.js"_s, QByteArray(1000001, 'x'));
    LintFile file;
    file.customRules =
        std::vector<CustomRuleSpec>{CustomRuleSpec(u"A"_s, u"a"_s), CustomRuleSpec(u"B"_s, u"b"_s)};
    (*file.customRules)[0].script = u"exact.js"_s;
    (*file.customRules)[1].script = u"over.js"_s;
    const LintFile resolved = LintConfigResolver::resolvingScripts(file, dir.path());
    EXPECT_EQ((*resolved.customRules)[0].js->size(), 1000000);
    EXPECT_FALSE((*resolved.customRules)[1].js);

    // The same resolver is asked before and after the file is rewritten, so a cached result must
    // not outlive the contents it was read from.
    writeFile(dir.path() + u"/.orveklint.json"_s, "not json");
    LintConfigResolver resolver(dir.path());
    const auto broken = resolver.config(dir.path() + u"/a.sql"_s, std::nullopt, {});
    ASSERT_FALSE(broken.problems.isEmpty());
    writeFile(dir.path() + u"/.orveklint.json"_s, R"({"rules": {"SK002": "off"}})");
    const auto fixed = resolver.config(dir.path() + u"/a.sql"_s, std::nullopt, {});
    EXPECT_EQ(fixed.severities.value(u"SK002"_s), AnalysisSeverity::off);
}
