// The window's code analysis: findings as the user types in a T-SQL tab, the editor's Disable and
// Explain commands, the one settings file as the switch, and trusted project folders.

#include "../Support/EditorTestSupport.h"
#include "AppLogic/CodeAnalysisSettings/ProjectTrustStore.h"
#include "AppLogic/ProblemsTab/ProblemReports.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "StudioUI/Hubs/CodeAnalysisHub.h"
#include "TextKit/TimeSource.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <atomic>

namespace orvek::testing {
namespace {

// Drives the window's code analysis through tabs and their editors: a test edits text or changes a
// setting, then looks at which rule ids the editor's diagnostics carry. The fixture points the hub
// at a settings folder under the test's own directory, and store() reads that folder through a
// separate object, so a test can compare what the hub holds with what is on disk. Findings come
// from background passes and have to be waited for, while setting changes are checked straight
// after the call. Modal records the alerts and hands out queued answers, so an answer must be
// queued before the step that asks.
class CodeAnalysisHubTest : public EditorServerTest {
protected:
    void SetUp() override {
        EditorServerTest::SetUp();
        settingsDir = dir.path() + u"/support"_s;
        QDir().mkpath(settingsDir);
        analysis().useDirectory(settingsDir);
    }

    CodeAnalysisHub& analysis() { return hub->analysis(); }
    static QString writeScript(const QString& path, const QByteArray& text) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    // A new store on each call, so a value loaded through it was really saved in the folder and
    // not just held by the hub.
    CodeAnalysisSettingsStore store() const {
        return CodeAnalysisSettingsStore(settingsDir, TimeSource::live());
    }

    // Keeps only diagnostics that come from analysis and carry a rule id; other diagnostics of the
    // editor are left out. A rule that fires twice is listed twice, which contains() doesn't mind.
    static QStringList rules(const SQLEditorController& c) {
        QStringList out;
        for (const SQLDiagnostic& d : c.diagnostics())
            if (d.source == SQLDiagnostic::Source::analysis && d.ruleID) out << *d.ruleID;
        return out;
    }
    // With present false it waits for the rule to go. It succeeds at once if the editor is already
    // in the wanted state, so a wait for absence means something only after the rule has been seen
    // there.
    static bool waitForRule(const SQLEditorController& c, const QString& rule, bool present = true) {
        return waitUntil([&] { return rules(c).contains(rule) == present; });
    }

    QString settingsDir;
};

TEST_F(CodeAnalysisHubTest, TypingInATSQLTabShowsFindingsAndDisableRemovesTheRuleEverywhere) {
    auto* first = newTab(u"SELECT 1"_s);
    auto* second = newTab(u"SELECT * FROM dbo.Orders"_s);
    SQLEditorControllerPrivate& a = SQLEditorControllerPrivate::of(editor(*first));
    SQLEditorController& b = editor(*second);
    EXPECT_TRUE(analysis().analysisOn(first->id()));
    // The range runs from 0 to the text's length, so the whole script is replaced. The first tab
    // held SELECT 1 until now, with no star in it, so the finding below comes from this edit.
    a.replace({0, a.text().size()}, u"SELECT * FROM dbo.Customers WITH (NOLOCK)"_s);
    ASSERT_TRUE(waitForRule(a, u"SR0001"_s));
    EXPECT_TRUE(rules(a).contains(u"OV001"_s));
    // The second tab was never typed in: its opening text is checked too. Both editors must show
    // the rule before it is disabled, or its absence later would prove nothing.
    ASSERT_TRUE(waitForRule(b, u"SR0001"_s));

    // The editor's own menu entries, as the context menu offers them at the "*".
    const auto items = a.menus().analysisCommandItems(a.text().indexOf(u'*'));
    const auto disable = std::find_if(items.begin(), items.end(), [](const EditorMenuItem& item) {
        return item.title == u"Disable SR0001 in Settings"_s;
    });
    ASSERT_NE(disable, items.end());
    disable->action();
    // Checked on disk and in the hub's memory: the command has to change both.
    EXPECT_EQ(store().load().rules.value(u"SR0001"_s), AnalysisSeverity::off);
    EXPECT_EQ(analysis().settings().rules.value(u"SR0001"_s), AnalysisSeverity::off);
    EXPECT_TRUE(waitForRule(a, u"SR0001"_s, false));
    EXPECT_TRUE(waitForRule(b, u"SR0001"_s, false));
    // Disabling one rule leaves the other finding of the same text in place.
    EXPECT_TRUE(rules(a).contains(u"OV001"_s));

    // A rule id in lower case is stored upper-cased.
    analysis().perform({AnalysisRuleCommand::Kind::disable, u"ov001"_s});
    EXPECT_EQ(store().load().rules.value(u"OV001"_s), AnalysisSeverity::off);
    EXPECT_FALSE(store().load().rules.contains(u"ov001"_s));
    EXPECT_TRUE(waitForRule(a, u"OV001"_s, false));
}

TEST_F(CodeAnalysisHubTest, SwitchingAnalysisOffClearsEveryEditorAtOnceAndOnBringsItBack) {
    auto* first = newTab(u"SELECT * FROM a"_s);
    auto* second = newTab(u"SELECT * FROM b"_s);
    SQLEditorController& a = editor(*first);
    SQLEditorController& b = editor(*second);
    ASSERT_TRUE(waitForRule(a, u"SR0001"_s));
    ASSERT_TRUE(waitForRule(b, u"SR0001"_s));

    analysis().setEnabled(false);
    // At once: no pass has to run for the findings to go.
    EXPECT_TRUE(rules(a).isEmpty());
    EXPECT_TRUE(rules(b).isEmpty());
    EXPECT_FALSE(analysis().analysisOn(first->id()));
    EXPECT_FALSE(store().load().enabled);
    // The switch is kept in the settings file alone; turning it off must not write the old
    // defaults key again.
    EXPECT_FALSE(defaults->contains(u"codeAnalysisEnabled"_s));

    // Going back on needs a new pass in each editor, so here the findings are waited for.
    analysis().setEnabled(true);
    EXPECT_TRUE(waitForRule(a, u"SR0001"_s));
    EXPECT_TRUE(waitForRule(b, u"SR0001"_s));
}

TEST_F(CodeAnalysisHubTest, ChecksRunOnTheWindowsOwnThreadsAndClosingWaitsForThoseRunning) {
    auto* tab = newTab(u"SELECT * FROM dbo.Orders"_s);
    SQLEditorController& c = editor(*tab);
    EXPECT_EQ(c.checkPool(), &hub->checkPool());
    // The window's own analysis still delivers its findings.
    ASSERT_TRUE(waitForRule(c, u"SR0001"_s));

    // A pass held mid-run: it sits on one of the window's threads, none of the global pool's, where
    // a paint's fills would otherwise queue behind it.
    hub->checkPool().setMaxThreadCount(1);
    // The gate starts with no permits, so a pass blocks in acquire until the test releases one.
    // Each pass hands its permit back, so a single release also lets through a later pass that got
    // into the pool.
    QSemaphore gate;
    // Written on a pool thread and read on the test's thread, hence atomic.
    std::atomic<int> started = 0, finished = 0;
    std::atomic<bool> onOwn = false, onGlobal = false;
    QThreadPool* own = &hub->checkPool();
    // The check captures the counters and the gate by reference, so no pass may still be running
    // when the test's locals go. It sets the two flags before it raises started, so they are
    // settled once started reads 1.
    c.setCodeAnalysis([&, own](const QString&, const std::optional<SchemaSnapshot>&) {
        onOwn = own->contains(QThread::currentThread());
        onGlobal = QThreadPool::globalInstance()->contains(QThread::currentThread());
        ++started;
        gate.acquire();
        gate.release();
        ++finished;
        return std::vector<SQLDiagnostic>{};
    });
    ASSERT_TRUE(waitUntil([&] { return started == 1; }));
    EXPECT_TRUE(onOwn);
    EXPECT_FALSE(onGlobal);
    // More passes queue behind the held one; closing drops those not started and waits for the rest.
    c.replace({0, 0}, u" "_s);
    c.recheckDiagnostics();
    QCoreApplication::processEvents();
    // The gate has to open before the window and hub are reset: closing waits for the running
    // pass, which would otherwise sit in acquire for good.
    gate.release();
    window.reset();
    hub.reset();
    // Equal counts mean that no pass was left halfway: 1 and 1 if the queued pass was dropped, 2
    // and 2 if it got to start.
    EXPECT_EQ(finished.load(), started.load());
    const int ran = started;
    // Gives a pass that outlived the closing the chance to show itself by raising started.
    settle();
    EXPECT_EQ(started.load(), ran);
}

TEST_F(CodeAnalysisHubTest, ExplainShowsTheRuleItsCategoryAndSourceOrSaysThereIsNone) {
    CustomRuleSpec custom;
    custom.id = u"NoCursors"_s;
    custom.message = u"Avoid cursors"_s;
    custom.severity = AnalysisSeverity::warning;
    custom.match = u"\\bCURSOR\\b"_s;
    // Copied before custom gets its explanation further down, so plain is the rule without one.
    // Setting the explanation above this line would give it to both.
    CustomRuleSpec plain = custom;
    plain.id = u"NoWaitFor"_s;
    plain.message = u"Avoid WAITFOR"_s;
    plain.match = u"WAITFOR"_s;
    custom.explanation = u"Cursors work row by row."_s;
    analysis().change([&](CodeAnalysisSettings& s) { s.customRules = {custom, plain}; });

    struct Case {
        QString id, text, informative;
    };
    // In order: a built-in rule asked for in lower case, which the title repeats as given; an id
    // no rule has; a custom rule with an explanation; and a custom rule without one, whose message
    // stands in for it.
    const Case cases[] = {
        {u"sr0001"_s, u"sr0001 \u00b7 Avoid SELECT *"_s, u"\n\nDesign \u00b7 from "_s},
        {u"XX999"_s, u"XX999"_s, u"No explanation for this rule."_s},
        {u"NoCursors"_s, u"NoCursors \u00b7 Avoid cursors"_s, u"Cursors work row by row."_s},
        {u"NoWaitFor"_s, u"NoWaitFor \u00b7 Avoid WAITFOR"_s, u"Avoid WAITFOR"_s},
    };
    for (const Case& c : cases) {
        // Alerts pile up over the loop, so the list is emptied for front() to be this case's alert
        // and the count to be 1.
        Modal::clearShown();
        analysis().perform({AnalysisRuleCommand::Kind::explain, c.id});
        ASSERT_EQ(Modal::shown().size(), 1u) << c.id.toStdString();
        const auto& alert = std::get<ModalAlert>(Modal::shown().front());
        EXPECT_EQ(alert.text, c.text);
        EXPECT_EQ(alert.buttons, QStringList{u"OK"_s});
        // For the built-in rule only the part with category and source is looked for, as more text
        // surrounds it; the other cases must match in full.
        if (c.id == u"sr0001") {
            EXPECT_TRUE(alert.informativeText.contains(c.informative)) << alert.informativeText.toStdString();
        } else {
            EXPECT_EQ(alert.informativeText, c.informative);
        }
    }
    // Explaining changes nothing.
    EXPECT_TRUE(store().load().rules.isEmpty());
}

TEST_F(CodeAnalysisHubTest, AFailedSaveAlertsAndEveryViewReturnsToTheStoredSettings) {
    // A file where the settings folder should be: nothing can be written there.
    const QString blocked = dir.path() + u"/blocked"_s;
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    analysis().useDirectory(blocked + u"/inside"_s);
    auto* tab = newTab(u"SELECT * FROM t"_s);
    SQLEditorController& c = editor(*tab);
    ASSERT_TRUE(waitForRule(c, u"SR0001"_s));
    int changes = 0;
    // Connected after useDirectory, so only signals sent by the failed switch are counted.
    QObject::connect(&analysis(), &CodeAnalysisHub::settingsChanged, [&] { ++changes; });

    analysis().setEnabled(false);
    ASSERT_EQ(Modal::shown().size(), 1u);
    EXPECT_EQ(std::get<ModalAlert>(Modal::shown().front()).text,
              u"Couldn't save the code analysis settings"_s);
    // The save failed, so the hub goes back to on, and with nothing changed in the end no
    // settingsChanged is sent.
    EXPECT_TRUE(analysis().enabled());
    EXPECT_TRUE(analysis().analysisOn(tab->id()));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(waitForRule(c, u"SR0001"_s));
}

TEST_F(CodeAnalysisHubTest, AStoredOffInTheDefaultsMovesToTheSettingsFileOnceAndTheKeyGoes) {
    struct Case {
        std::optional<bool> stored;
        bool enabledAfter;
    };
    for (const Case c : {Case{false, false}, Case{true, true}, Case{std::nullopt, true}}) {
        // A folder of its own for each case, so no settings file left by the case before decides
        // the result.
        const QString folder =
            dir.path() + u"/carry-"_s + (c.stored ? (*c.stored ? u"on"_s : u"off"_s) : u"none"_s);
        // The key must be in place, or gone, before useDirectory, which is the call that carries
        // it over.
        if (c.stored)
            defaults->setBoolean(u"codeAnalysisEnabled"_s, *c.stored);
        else
            defaults->remove(u"codeAnalysisEnabled"_s);
        analysis().useDirectory(folder);
        EXPECT_EQ(analysis().enabled(), c.enabledAfter);
        EXPECT_EQ(CodeAnalysisSettingsStore(folder, TimeSource::live()).load().enabled, c.enabledAfter);
        // The key goes whichever value it held, and the switch now lives in the file.
        EXPECT_FALSE(defaults->contains(u"codeAnalysisEnabled"_s));
        // Switching it back on is not undone by a later start.
        analysis().setEnabled(true);
        // Loading the folder again stands for the later start. With a stored false, the first load
        // gives off and removes the key, setEnabled writes on, and this load finds on; a key left
        // behind would turn it off again.
        analysis().useDirectory(folder);
        EXPECT_TRUE(analysis().enabled());
    }
}

TEST_F(CodeAnalysisHubTest, ClosedTabsLeaveTheRegistryAndAReloadReachesOnlyLiveEditors) {
    std::vector<EditorTabModel*> tabs;
    for (int i = 0; i < 4; ++i) {
        tabs.push_back(newTab(u"SELECT * FROM t"_s + QString::number(i)));
        // The returned controller isn't used: the call is made for its effect, so that each tab
        // has an editor.
        editor(*tabs.back());
    }
    // The ids are taken while all four tabs are open, so that nothing is read through a tab's
    // pointer after it is closed.
    const QUuid closedA = tabs[0]->id(), closedB = tabs[2]->id(), kept = tabs[3]->id();
    model->close(closedA);
    model->close(closedB);
    settle();
    EXPECT_FALSE(analysis().isRegistered(closedA));
    EXPECT_FALSE(analysis().isRegistered(closedB));
    ASSERT_TRUE(analysis().isRegistered(kept));
    const int before = analysis().configureCount(kept);
    analysis().reloadAll();
    analysis().setEnabled(false);
    analysis().setEnabled(true);
    // One configure for the reload and one for each of the two switches. A higher count would mean
    // that a change reaches the same editor more than once.
    EXPECT_EQ(analysis().configureCount(kept), before + 3);
    EXPECT_TRUE(waitForRule(*hub->controllers().own(kept), u"SR0001"_s));
}

TEST_F(CodeAnalysisHubTest, ATabOfAnotherDialectGetsNoAnalysisUntilChecksAreForcedBack) {
    auto* tab = newTab(u"SELECT * FROM t"_s);
    SQLEditorController& c = editor(*tab);
    ASSERT_TRUE(waitForRule(c, u"SR0001"_s));
    // The count is read after the first finding has arrived, so the configuring done while the tab
    // opened is already in it.
    const int before = analysis().configureCount(tab->id());
    analysis().configure(tab->id());
    EXPECT_EQ(analysis().configureCount(tab->id()), before + 1);
    // The editor clears its findings when the function goes; configure is what the dialect hook calls.
    c.setCodeAnalysis({});
    EXPECT_TRUE(rules(c).isEmpty());
    analysis().configure(tab->id());
    EXPECT_TRUE(waitForRule(c, u"SR0001"_s));
}

TEST_F(CodeAnalysisHubTest, JavaScriptRulesOfAnUntrustedProjectRunOnlyAfterTheUserTrustsTheFolder) {
    const QString project = dir.path() + u"/project"_s;
    QDir().mkpath(project);
    QFile lint(project + u"/.orveklint.json"_s);
    ASSERT_TRUE(lint.open(QIODevice::WriteOnly));
    // The rule reports the first TOP in the text. In the script below, SELECT TOP 5, indexOf gives
    // 7, so the finding covers three characters from offset 7.
    lint.write(R"({"customRules": [{"id": "NoTop", "message": "TOP without ORDER BY", "severity": "warning",
        "js": "function check(c) { var i = c.text.indexOf('TOP'); return i < 0 ? [] : [{offset: i, length: 3}]; }"}]})");
    // Closing flushes the rules to disk, which has to happen before the script beside them is
    // opened and checked.
    lint.close();
    const QString script = writeScript(project + u"/report.sql"_s, "SELECT TOP 5 name FROM sys.objects");
    auto opened = QCoro::waitFor(model->openFile(script));
    ASSERT_TRUE(opened.has_value());
    EditorTabModel* tab = opened->tab;
    // Queued before the editor is fetched, because the question may come as soon as its first pass
    // has run.
    Modal::queueAnswer(ModalAnswer::firstButton); // Trust Folder
    SQLEditorController& c = editor(*tab);

    // The background pass doesn't ask; the question comes on the main thread, once.
    ASSERT_TRUE(waitUntil([&] { return !Modal::shown().empty(); }));
    const auto& question = std::get<ModalAlert>(Modal::shown().front());
    EXPECT_EQ(question.text, u"Run the JavaScript rules of this project?"_s);
    EXPECT_EQ(question.buttons, (QStringList{u"Trust Folder"_s, u"Don't Run"_s}));
    EXPECT_TRUE(
        question.informativeText.contains(QDir::toNativeSeparators(QFileInfo(project).canonicalFilePath())));
    // Read through a new store, so the answer was saved and not just remembered. Trust is looked
    // up by the folder's canonical path, the same form the question shows.
    EXPECT_TRUE(
        ProjectTrustStore(settingsDir, TimeSource::live()).isTrusted(QFileInfo(project).canonicalFilePath()));
    EXPECT_TRUE(waitForRule(c, u"NoTop"_s));
    // An edit brings another check of the same project; the count of alerts must stay at one.
    c.replace({0, 0}, u"-- again\n"_s);
    settle();
    EXPECT_EQ(Modal::shown().size(), 1u);
}

TEST_F(CodeAnalysisHubTest, AnUntrustedProjectAnsweredNoIsNotAskedAgainAndItsJavaScriptStaysOff) {
    const QString project = dir.path() + u"/declined"_s;
    QDir().mkpath(project);
    QFile lint(project + u"/.orveklint.json"_s);
    ASSERT_TRUE(lint.open(QIODevice::WriteOnly));
    // This rule reports a finding for whatever text it is given, so its absence at the end shows
    // that the script was not run, not that it found nothing.
    lint.write(
        R"({"customRules": [{"id": "Any", "message": "m", "severity": "warning", "js": "function check(c) { return [{offset: 0, length: 1}]; }"}]})");
    lint.close();
    const QString script = writeScript(project + u"/a.sql"_s, "SELECT 1");
    auto opened = QCoro::waitFor(model->openFile(script));
    ASSERT_TRUE(opened.has_value());
    SQLEditorController& c = editor(*opened->tab); // no answer queued: Don't Run
    ASSERT_TRUE(waitUntil([&] { return !Modal::shown().empty(); }));
    // The refusal is visible in the editor as a diagnostic. Waiting for it makes sure the answer
    // has taken effect before the edit and reload below.
    ASSERT_TRUE(waitUntil([&] {
        for (const SQLDiagnostic& d : c.diagnostics())
            if (d.message.contains(u"the folder isn't trusted"_s)) return true;
        return false;
    }));
    c.replace({0, 0}, u"-- edit\n"_s);
    // An edit and a reload of the settings are two separate ways to a new check, and neither may
    // bring the question back.
    analysis().reloadAll();
    settle();
    EXPECT_EQ(Modal::shown().size(), 1u);
    EXPECT_FALSE(rules(c).contains(u"Any"_s));
}

} // namespace
} // namespace orvek::testing
