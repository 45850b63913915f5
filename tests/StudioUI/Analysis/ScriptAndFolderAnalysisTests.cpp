// Analysis on demand: "Analyze Script" over the selected tab's current text and "Analyze Folder"
// behind its progress panel, each ending in a Problems tab.

#include "../GrabPalette.h"
#include "../Support/EditorWindowTestSupport.h"
#include "AppLogic/ProblemsTab/ProblemReports.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioUI/Analysis/ProblemsTabView.h"
#include "StudioUI/Hubs/CodeAnalysisHub.h"
#include "StudioUI/Hubs/FolderAnalysisProgress.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "TextKit/TimeSource.h"

#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>

namespace orvek::testing {
namespace {

// Runs analysis the way a user starts it, while typing, over the selected tab's script or over a
// folder, and checks the findings, dialogs and Problems tabs that result. The fixture isolates
// each test: programs are looked up in an empty folder, and home and settings folders lie under
// the test's own directory. Tests start a run through the hub or a menu item, then poll until a
// Problems tab with the expected title holds a report. The folder progress panel is also tested
// alone, without a window or a run behind it.
class OnDemandAnalysisTest : public EditorWindowTest {
protected:
    void SetUp() override {
        // No linter of this machine takes part unless a test puts one there: the window's desktop
        // looks for programs in an empty folder.
        emptyBin = dir.path() + u"/bin"_s;
        QDir().mkpath(emptyBin);
        desktop.searchPath = emptyBin;
        desktop.home = dir.path() + u"/home"_s;
        // The desktop's paths are set before this call so that they already apply while the base
        // prepares the window's surroundings. The analysis directory can only be set after it,
        // because analysis() goes through the hub.
        EditorWindowTest::SetUp();
        support = dir.path() + u"/support"_s;
        analysis().useDirectory(support);
    }

    CodeAnalysisHub& analysis() { return hub->analysis(); }

    // The report of the Problems tab titled for `title`, once it is there.
    std::optional<AnalysisReport> reportTitled(const QString& title) {
        std::optional<AnalysisReport> found;
        // The result of the wait is dropped on purpose: on a timeout the optional stays empty and
        // the caller's assertion reports it. A tab left by an earlier run with the same title
        // satisfies the wait at once, so a repeated run has to wait for something else.
        waitUntil([&] {
            for (EditorTabModel* t : model->tabs())
                if (t->kind() == EditorTabKind::problems && t->title() == u"Problems: "_s + title)
                    found = hub->problemReports().problemsReport(*t);
            return found.has_value();
        });
        return found;
    }

    // Writes script0.sql up to script(files - 1).sql, all with the same text, so the findings to
    // expect are a multiple of the file count. Each file is closed at the end of its round, which
    // puts its text on disk before the folder is analysed.
    QString folderWith(const QString& name, int files, const QByteArray& text) {
        const QString folder = dir.path() + u'/' + name;
        QDir().mkpath(folder);
        for (int i = 0; i < files; ++i) {
            QFile f(folder + u"/script"_s + QString::number(i) + u".sql"_s);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        return folder;
    }

    QString support;
    QString emptyBin;
};

TEST_F(OnDemandAnalysisTest, TypingInTheWindowsEditorShowsFindingsAndTheMenuSwitchClearsThem) {
    EditorWindow& w = open();
    auto* tab = newTab(QString());
    model->setSelectedTabID(tab->id());
    // The editor's controller is looked up rather than created below, so the window needs time to
    // build the editor first.
    settle(2);
    SQLEditorController* c = hub->controllers().existing(tab->id());
    ASSERT_NE(c, nullptr);
    c->view()->setFocus();
    QTest::keyClicks(c->view(), u"SELECT * FROM dbo.Orders"_s);
    // Diagnostics carry a source, so the rule id counts only on those that come from analysis.
    const auto hasRule = [&](const QString& rule) {
        for (const SQLDiagnostic& d : c->diagnostics())
            if (d.source == SQLDiagnostic::Source::analysis && d.ruleID == rule) return true;
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return hasRule(u"SR0001"_s); }));

    QAction* enabled = nullptr;
    for (QAction* a : w.menuBar()->findChildren<QAction*>())
        if (a->text() == u"Enabled"_s && a->isCheckable()) enabled = a;
    ASSERT_NE(enabled, nullptr);
    EXPECT_TRUE(enabled->isChecked());
    enabled->trigger();
    EXPECT_FALSE(enabled->isChecked());
    // Checked without waiting: switching off has to clear the findings at once, not at the next
    // keystroke.
    EXPECT_FALSE(hasRule(u"SR0001"_s));
    // A second store on the same folder reads what was saved, which proves that the switch reached
    // the disk and not just the running hub.
    EXPECT_FALSE(CodeAnalysisSettingsStore(support, TimeSource::live()).load().enabled);
    enabled->trigger();
    // Nothing is typed in between, so switching on has to analyse the existing text again by
    // itself.
    EXPECT_TRUE(waitUntil([&] { return hasRule(u"SR0001"_s); }));
}

TEST_F(OnDemandAnalysisTest, AnalyzeScriptBeepsOffSQLQueryTabs) {
    // Three calls follow, with no tab, an XML tab and a Problems tab selected, and each has to add
    // one beep.
    const int before = Modal::beeps();
    analysis().analyzeScript(); // no tab at all
    auto* xml = newTab(u"<a/>"_s);
    xml->setLanguage(EditorLanguage::xml);
    model->setSelectedTabID(xml->id());
    analysis().analyzeScript();
    AnalysisReport report;
    report.title = u"earlier"_s;
    hub->problemReports().openProblems(report); // selected: a Problems tab
    analysis().analyzeScript();
    settle();
    EXPECT_EQ(Modal::beeps(), before + 3);
    // The XML tab and the Problems tab opened by hand; the refused calls added none.
    EXPECT_EQ(model->tabs().size(), 2u);
}

TEST_F(OnDemandAnalysisTest, AnalyzeScriptOpensProblemsForTheEditorsCurrentTextEvenWithAnalysisOff) {
    EditorWindow& w = open();
    // The switch governs the findings shown while typing. An explicit request has to work
    // regardless of it.
    analysis().setEnabled(false);
    auto* tab = newTab(u"SELECT 1"_s);
    tab->setTitle(u"Orders.sql"_s);
    model->setSelectedTabID(tab->id());
    settle(1);
    SQLEditorController& c = *hub->controllers().existing(tab->id());
    // The tab was created with SELECT 1, which has neither a star nor NOLOCK. Both rules can
    // therefore be found only if the run reads the editor's current text.
    c.replace({0, c.text().size()}, u"SELECT *\nFROM dbo.Orders WITH (NOLOCK)"_s); // not saved anywhere

    // Through the Query menu's item.
    QAction* item = nullptr;
    for (QAction* a : w.menuBar()->findChildren<QAction*>())
        if (a->text() == u"Analyze Script"_s) item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    const auto report = reportTitled(u"Orders.sql"_s);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->scannedFiles, 1);
    EXPECT_FALSE(report->cancelled);
    // With no file on the findings, this id is what links them to the tab they came from.
    EXPECT_EQ(report->sourceTabID, tab->id());
    QStringList rules;
    for (const auto& p : report->problems) {
        rules << p.ruleID;
        EXPECT_FALSE(p.fileURL.has_value());
        EXPECT_EQ(p.title, u"Orders.sql"_s);
    }
    EXPECT_TRUE(rules.contains(u"SR0001"_s));
    EXPECT_TRUE(rules.contains(u"OV001"_s));
    const auto nolock = std::find_if(report->problems.begin(), report->problems.end(),
                                     [](const AnalysisProblem& p) { return p.ruleID == u"OV001"; });
    // NOLOCK stands after the newline, so the line is counted from 1 within the whole script.
    EXPECT_EQ(nolock->line, 2);

    // The window draws it, selected.
    EXPECT_EQ(model->selectedTab()->title(), u"Problems: Orders.sql"_s);
    settle(1);
    auto* view = qobject_cast<ProblemsTabView*>(w.findChild<EditorGroupsArea*>()->groupView(0)->content());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());

    // Again: the same tab, refreshed.
    const auto tabs = model->tabs().size();
    // The first run left the Problems tab selected, and analysing from there would only beep.
    model->setSelectedTabID(tab->id());
    analysis().analyzeScript();
    // The tab already exists from the first run, so the wait is for it to be selected again.
    ASSERT_TRUE(waitUntil([&] { return model->selectedTab()->kind() == EditorTabKind::problems; }));
    EXPECT_EQ(model->tabs().size(), tabs);
}

TEST_F(OnDemandAnalysisTest, ALinterSwitchedOnButMissingAddsNothingAndAFoundOneAddsItsFindingsAfter) {
    auto* tab = newTab(u"SELECT * FROM t"_s);
    tab->setTitle(u"lint.sql"_s);
    model->setSelectedTabID(tab->id());
    analysis().change([](CodeAnalysisSettings& s) { s.externalLinters.insert(u"tsqllint"_s, true); });
    // Switched on in the settings isn't enough: a linter counts as enabled only when its program
    // is found, and the search folder is still empty.
    EXPECT_TRUE(analysis().enabledLinters().empty());
    analysis().analyzeScript();
    auto report = reportTitled(u"lint.sql"_s);
    ASSERT_TRUE(report.has_value());
    // A missing program must not turn into a finding that complains about it.
    for (const auto& p : report->problems)
        EXPECT_FALSE(p.message.contains(u"tsqllint"_s)) << p.message.toStdString();

    // A stand-in tsqllint that finds one thing on line 1.
    const QString fake = emptyBin + u"/tsqllint"_s;
    QFile f(fake);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The loop leaves the last argument in $last, and the echo puts it in front of (1,1) as the
    // place of the finding. The script then ends with status 1, so its output has to be used
    // despite the non-zero exit.
    f.write(
        "#!/bin/sh\nfor last; do :; done\necho \"$last(1,1): warning select-star : Expected column names.\"\n"
        "exit 1\n");
    // Closed before it is run: the text has to be written out, and a system may refuse to execute
    // a file still open for writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The settings haven't changed since the check above gave none, so the program is looked for
    // again on each call.
    ASSERT_EQ(analysis().enabledLinters().size(), 1u);
    model->setSelectedTabID(tab->id());
    analysis().analyzeScript();
    // The earlier report has the same title, so waiting for the title would return the old one.
    // The wait is for a last finding that isn't SR0001, which the first linter-free report can't
    // be assumed to replace by itself.
    ASSERT_TRUE(waitUntil([&] {
        report = hub->problemReports().problemsReport(*model->selectedTab());
        return report && !report->problems.empty() && report->problems.back().ruleID != u"SR0001";
    }));
    // The built-in finding stays in front; the linter's are appended after it.
    EXPECT_EQ(report->problems.front().ruleID, u"SR0001"_s);
    EXPECT_TRUE(report->problems.back().ruleID.contains(u"select-star"_s) ||
                report->problems.back().message.startsWith(u"tsqllint"_s))
        << report->problems.back().ruleID.toStdString() << " "
        << report->problems.back().message.toStdString();
}

TEST_F(OnDemandAnalysisTest, AnalyzeScriptInAnUntrustedProjectAsksOnceAndATrustedFolderRunsItsJavaScript) {
    const QString project = dir.path() + u"/checkout"_s;
    QDir().mkpath(project);
    QFile lint(project + u"/.orveklint.json"_s);
    ASSERT_TRUE(lint.open(QIODevice::WriteOnly));
    // For the script below, indexOf finds TOP at offset 7, after "SELECT ", so the function
    // returns one finding of length 3. A text without TOP gives -1 and an empty list.
    lint.write(R"({"customRules": [{"id": "NoTop", "message": "TOP without ORDER BY", "severity": "warning",
        "js": "function check(c) { var i = c.text.indexOf('TOP'); return i < 0 ? [] : [{offset: i, length: 3}]; }"}]})");
    lint.close();
    EditorTabModel* tab = openFile(writeFile(u"checkout/top.sql"_s, "SELECT TOP 5 name FROM sys.objects"));
    ASSERT_NE(tab, nullptr);
    model->setSelectedTabID(tab->id());
    // The answer has to be waiting before the run starts, since the question comes up during the
    // call.
    Modal::queueAnswer(ModalAnswer::firstButton); // Trust Folder
    analysis().analyzeScript();
    ASSERT_EQ(Modal::shown().size(), 1u);
    EXPECT_EQ(std::get<ModalAlert>(Modal::shown().front()).text,
              u"Run the JavaScript rules of this project?"_s);
    const auto report = reportTitled(tab->title());
    ASSERT_TRUE(report.has_value());
    QStringList rules;
    for (const auto& p : report->problems)
        rules << p.ruleID;
    // This id exists only in the project's own rule, so finding it shows that the JavaScript ran.
    EXPECT_TRUE(rules.contains(u"NoTop"_s)) << rules.join(u' ').toStdString();

    model->setSelectedTabID(tab->id());
    analysis().analyzeScript();
    settle();
    // The list of shown dialogs keeps growing, so a size still at 1 means the second run didn't
    // ask again.
    EXPECT_EQ(Modal::shown().size(), 1u);
}

TEST_F(OnDemandAnalysisTest, AnalyzeFolderShowsItsPanelThenTheReport) {
    open();
    const QString folder = folderWith(u"reports"_s, 40, "SELECT * FROM t WITH (NOLOCK)\n");
    // Holds a SELECT * but has another extension, so the scanned count has to stay at 40.
    QFile other(folder + u"/notes.txt"_s);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("SELECT *");
    other.close();
    analysis().analyzeFolder(folder);
    // Read straight after the call, before any waiting, so the panel has to exist by the time
    // analyzeFolder returns.
    const auto panels = analysis().folderPanels();
    ASSERT_EQ(panels.size(), 1u);
    FolderAnalysisProgress* panel = panels.front();
    EXPECT_EQ(panel->windowTitle(), u"Analyzing reports"_s);
    EXPECT_FALSE(panel->isModal());
    // The panel may be deleted when the run ends. The guarded pointer then turns null, where the
    // plain one would dangle.
    QPointer<FolderAnalysisProgress> watched(panel);
    const auto report = reportTitled(u"reports"_s);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->scannedFiles, 40);
    EXPECT_FALSE(report->cancelled);
    EXPECT_FALSE(report->sourceTabID.has_value());
    // Each file breaks two rules, the star and NOLOCK, so 40 files give at least 80 findings;
    // further rules may add more.
    EXPECT_GE(report->problems.size(), 80u);
    settle();
    EXPECT_TRUE(!watched || !watched->isVisible());
    EXPECT_EQ(model->selectedTab()->title(), u"Problems: reports"_s);

    // A folder without scripts: a Problems tab with nothing in it.
    const QString empty = dir.path() + u"/empty"_s;
    QDir().mkpath(empty);
    analysis().analyzeFolder(empty);
    const auto none = reportTitled(u"empty"_s);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->scannedFiles, 0);
    EXPECT_TRUE(none->problems.empty());
}

TEST_F(OnDemandAnalysisTest, EscapeCancelsAFolderRunAndTheCancelledReportStillOpens) {
    // Enough files that the run is still going when Escape arrives right after the start.
    const QString folder = folderWith(u"big"_s, 400, "SELECT * FROM t WITH (NOLOCK) WHERE a = NULL\n");
    analysis().analyzeFolder(folder);
    FolderAnalysisProgress* panel = analysis().folderPanels().back();
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_EQ(panel->label()->text(), u"Cancelling\u2026"_s);
    // Cancelling changes the label but leaves the button usable.
    EXPECT_TRUE(panel->cancelButton()->isEnabled());
    const auto report = reportTitled(u"big"_s);
    ASSERT_TRUE(report.has_value());
    EXPECT_TRUE(report->cancelled);
    // Together with the flag this shows that the scan really stopped early and that the partial
    // result was still delivered.
    EXPECT_LT(report->scannedFiles, 400);
}

TEST(FolderAnalysisPanel, UpdatesItsBarAndLabel) {
    // The trailing slash is there on purpose: the title has to name the last folder, not the empty
    // text after the slash.
    FolderAnalysisProgress panel(u"/work/scripts/"_s);
    EXPECT_EQ(panel.windowTitle(), u"Analyzing scripts"_s);
    EXPECT_EQ(panel.label()->text(), u"Finding .sql files\u2026"_s);
    struct Case {
        qint64 done, total;
        int value;
        QString label;
    };
    // The bar shows the share done: 1 of 4 is 250, a quarter of 1000. A total of zero can't be
    // divided, and it counts as a full bar.
    for (const Case& c : {Case{0, 4, 0, u"0 of 4 files"_s}, Case{1, 4, 250, u"1 of 4 files"_s},
                          Case{0, 0, FolderAnalysisProgress::barSteps, u"0 of 0 files"_s}}) {
        panel.update(c.done, c.total);
        EXPECT_EQ(panel.bar()->value(), c.value);
        EXPECT_EQ(panel.label()->text(), c.label);
    }
    int cancels = 0;
    // No run listens to this panel, so the label change checked below is the panel's own doing,
    // and the signal has to come exactly once.
    QObject::connect(&panel, &FolderAnalysisProgress::cancelRequested, &panel, [&] { ++cancels; });
    QTest::mouseClick(panel.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(panel.label()->text(), u"Cancelling\u2026"_s);
}

TEST(FolderAnalysisPanel, GrabsInLightAndDark) {
    GrabPairs grabs;
    FolderAnalysisProgress panel(u"/work/scripts"_s);
    // A part-way state, so that both the filled and the empty stretch of the bar are in the
    // picture.
    panel.update(37, 120);
    panel.show();
    // Lets the event loop show and paint the panel before it is grabbed.
    QTest::qWait(20);
    grabs.keep(panel.grab(), u"folder-panel-light"_s);
    panel.setPalette(grabDarkPalette());
    QTest::qWait(20);
    grabs.keep(panel.grab(), u"folder-panel-dark"_s);
}

} // namespace
} // namespace orvek::testing
