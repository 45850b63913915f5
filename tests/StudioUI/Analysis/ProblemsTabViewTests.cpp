// The Problems tab: summary, severity filters with the report's counts, CSV of what is shown,
// findings grouped by rule, and a double click taking the user to the finding.

#include "../GrabPalette.h"
#include "../Support/EditorWindowTestSupport.h"
#include "AppLogic/ProblemsTab/ProblemReports.h"
#include "OrvekUI/Editor/EditableText.h"
#include "StudioUI/Analysis/ProblemsTabView.h"
#include "StudioUI/Hubs/CodeAnalysisHub.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

namespace orvek::testing {
namespace {

using Sev = SQLDiagnostic::Severity;

// Checks the Problems tab by handing it hand-built reports and reading back what its view draws.
// Findings are built as plain values, gathered into a report and opened through the hub's problem
// reports, which put them in a tab whose view the fixture then fetches from the window's first
// editor group. From there the tests press filters, copy, double-click rows and compare texts, the
// clipboard, selections and beep counts. The summary line is checked on its own, without a window.
AnalysisProblem problemsTabFinding(const QString& rule, Sev severity, const QString& message,
                                   std::optional<QString> file = std::nullopt, qint64 line = 1,
                                   TextRange range = {0, 6}) {
    AnalysisProblem p;
    p.fileURL = std::move(file);
    p.title = p.fileURL ? QFileInfo(*p.fileURL).fileName() : u"Query 1"_s;
    p.line = line;
    p.column = 1;
    p.range = range;
    p.ruleID = rule;
    p.severity = severity;
    p.message = message;
    return p;
}

class ProblemsTabViewTest : public EditorWindowTest {
protected:
    // The base SetUp has to run first, because the analysis hub is reached through the hub
    // pointer. Its directory is then moved under the test's own folder, so settings kept there
    // belong to this test alone.
    void SetUp() override {
        EditorWindowTest::SetUp();
        hub->analysis().useDirectory(dir.path() + u"/support"_s);
    }

    // Opens the report in the model first and creates the window only if there is none yet, so a
    // test may call this repeatedly or after its own open(). The view is whatever group 0 shows
    // after settling. A content of another type gives null and only an EXPECT failure, which is
    // why callers assert on the result before using it.
    ProblemsTabView* showReport(const AnalysisReport& report) {
        EditorTabModel* tab = hub->problemReports().openProblems(report);
        if (!main) open();
        settle(1);
        auto* view =
            qobject_cast<ProblemsTabView*>(main->findChild<EditorGroupsArea*>()->groupView(0)->content());
        EXPECT_NE(view, nullptr);
        EXPECT_EQ(tab->title(), u"Problems: "_s + report.title);
        return view;
    }

    // Five findings under four rule ids: three warnings, one error and one info. SR0001 occurs
    // twice, so one group has to count 2, and one finding has neither a rule nor a file, which is
    // the one listed under Configuration. The tests below depend on these numbers and on the
    // order.
    static AnalysisReport mixedReport() {
        AnalysisReport r;
        r.title = u"scripts"_s;
        r.scannedFiles = 12;
        r.problems = {problemsTabFinding(u"SR0001"_s, Sev::warning, u"Avoid SELECT *"_s, u"/s/a.sql"_s),
                      problemsTabFinding(u""_s, Sev::warning, u"Couldn't read .orveklint.json: bad"_s),
                      problemsTabFinding(u"NoCursors"_s, Sev::error, u"Avoid cursors"_s, u"/s/b.sql"_s),
                      problemsTabFinding(u"SR0001"_s, Sev::warning, u"Avoid SELECT *"_s, u"/s/b.sql"_s, 3),
                      problemsTabFinding(u"OV001"_s, Sev::info, u"Avoid NOLOCK"_s, u"/s/c.sql"_s)};
        return r;
    }

    // Headings and findings are rows of one flat model, told apart only by their flags: a row that
    // can't be selected is a heading.
    static QStringList groupRows(const ProblemsTabView& view) {
        QStringList out;
        for (int row = 0; row < view.list()->model()->rowCount(); ++row)
            if (!(view.list()->model()->flags(view.list()->model()->index(row, 0)) & Qt::ItemIsSelectable))
                out << view.rowText(row);
        return out;
    }
};

TEST(ProblemsTabSummary, CountsFilesSkipsAndCancel) {
    struct Case {
        qsizetype problems;
        qint64 scanned;
        int skipped;
        bool cancelled;
        QString text;
    };
    // Parts that don't apply are left out with their separator: the last case has no skipped
    // files, so "cancelled" follows the file count directly.
    const Case cases[] = {
        {1, 1, 0, false, u"1 problems in 1 file"_s},
        {0, 0, 0, false, u"0 problems in 0 files"_s},
        {7, 12, 3, true, u"7 problems in 12 files \u00b7 3 skipped (over 2 MB) \u00b7 cancelled"_s},
        {2, 4, 0, true, u"2 problems in 4 files \u00b7 cancelled"_s},
    };
    for (const Case& c : cases) {
        AnalysisReport r;
        r.scannedFiles = c.scanned;
        r.cancelled = c.cancelled;
        // Only the number of skipped paths reaches the summary, so made-up names are enough.
        for (int i = 0; i < c.skipped; ++i)
            r.skipped << u"/big"_s + QString::number(i) + u".sql"_s;
        for (qsizetype i = 0; i < c.problems; ++i)
            r.problems.push_back(problemsTabFinding(u"SR0001"_s, Sev::warning, u"m"_s));
        EXPECT_EQ(ProblemsTabView::summaryText(r), c.text);
    }
}

TEST_F(ProblemsTabViewTest, GroupsByRuleWithConfigurationFirstAndCountsThatIgnoreFilters) {
    ProblemsTabView* view = showReport(mixedReport());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->summary()->text(), u"5 problems in 12 files"_s);
    // The finding without a rule id leads, and the other groups follow by rule id. The two SR0001
    // findings come from different files and still share one heading.
    EXPECT_EQ(groupRows(*view),
              (QStringList{u"Configuration (1)"_s, u"NoCursors (1)"_s, u"OV001 \u00b7 Avoid NOLOCK (1)"_s,
                           u"SR0001 \u00b7 Avoid SELECT * (2)"_s}));
    EXPECT_EQ(view->filter(Sev::error)->text(), u"1 errors"_s);
    EXPECT_EQ(view->filter(Sev::warning)->text(), u"3 warnings"_s);
    EXPECT_EQ(view->filter(Sev::info)->text(), u"1 info"_s);
    // Rows are looked up by a finding's id, so the finding is taken from the report the tab holds.
    const auto& first = hub->problemReports().problems(*model->selectedTab())->report().problems[0];
    ASSERT_TRUE(view->rowOf(first.id).has_value());
    // A row joins its cells with tabs: file name without its folder, line:column, rule and
    // message.
    EXPECT_EQ(view->rowText(*view->rowOf(first.id)), u"a.sql\t1:1\tSR0001\tAvoid SELECT *"_s);

    // Warnings off: their rows go, the counts stay, and the copy holds what is shown.
    QTest::mouseClick(view->filter(Sev::warning), Qt::LeftButton);
    EXPECT_FALSE(view->shown().contains(Sev::warning));
    // Configuration goes along with SR0001 because its single finding is a warning too. Of five
    // findings, two remain.
    EXPECT_EQ(groupRows(*view), (QStringList{u"NoCursors (1)"_s, u"OV001 \u00b7 Avoid NOLOCK (1)"_s}));
    EXPECT_EQ(view->filter(Sev::warning)->text(), u"3 warnings"_s);
    QTest::mouseClick(view->copyButton(), Qt::LeftButton);
    // The copy carries the full path where the row shows only the file name, quotes the text
    // fields but not the numbers, and keeps the order of the groups.
    EXPECT_EQ(QApplication::clipboard()->text(),
              u"File,Line,Column,Rule,Severity,Message\n\"/s/b.sql\",1,1,\"NoCursors\",\"error\","
              u"\"Avoid cursors\"\n\"/s/c.sql\",1,1,\"OV001\",\"info\",\"Avoid NOLOCK\"\n"_s);

    // Everything off: no sections, no empty-state text, a copy of the header line alone.
    QTest::mouseClick(view->filter(Sev::error), Qt::LeftButton);
    QTest::mouseClick(view->filter(Sev::info), Qt::LeftButton);
    EXPECT_EQ(view->list()->model()->rowCount(), 0);
    EXPECT_TRUE(view->list()->isVisible());
    // The empty-state text is for a report without findings. Here the report still has five, only
    // hidden.
    EXPECT_FALSE(view->emptyText()->isVisible());
    QTest::mouseClick(view->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), u"File,Line,Column,Rule,Severity,Message\n"_s);
    EXPECT_EQ(view->filter(Sev::error)->text(), u"1 errors"_s);
}

TEST_F(ProblemsTabViewTest, AnEmptyReportSaysSoKeepsTheFiltersAndDisablesTheCopy) {
    for (const bool cancelled : {false, true}) {
        AnalysisReport r;
        // A tab is reused for a report of the same title, so the two rounds need different titles
        // to get a tab each.
        r.title = cancelled ? u"cancelled"_s : u"clean"_s;
        r.scannedFiles = 3;
        r.cancelled = cancelled;
        ProblemsTabView* view = showReport(r);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->emptyText()->isVisible());
        EXPECT_EQ(view->emptyText()->text(),
                  cancelled ? u"Cancelled before any problems were found."_s : u"No problems found."_s);
        EXPECT_FALSE(view->copyButton()->isEnabled());
        for (const Sev s : {Sev::error, Sev::warning, Sev::info})
            EXPECT_TRUE(view->filter(s)->text().startsWith(u"0 "_s));
    }
}

TEST_F(ProblemsTabViewTest, ANewReportForTheSameTitleRedrawsTheSameTabKeepingItsFilters) {
    ProblemsTabView* view = showReport(mixedReport());
    ASSERT_NE(view, nullptr);
    const qsizetype tabs = model->tabs().size();
    QTest::mouseClick(view->filter(Sev::info), Qt::LeftButton);
    AnalysisReport again = mixedReport();
    // Keeps only the first finding, an SR0001 warning. The title stays the same, and that is what
    // leads the report to the existing tab.
    again.problems.resize(1);
    ProblemsTabView* same = showReport(again);
    // The same pointer shows that the view was redrawn in place, which is how the info filter
    // switched off above can survive.
    EXPECT_EQ(same, view);
    EXPECT_EQ(model->tabs().size(), tabs);
    EXPECT_EQ(view->summary()->text(), u"1 problems in 12 files"_s);
    EXPECT_FALSE(view->shown().contains(Sev::info));
}

TEST_F(ProblemsTabViewTest, DoubleClickSelectsTheFindingInItsTabOrFileOrBeeps) {
    open();
    // Offsets count from zero with an exclusive end: SELECT takes 0 to 5 and the space 6, so {7,
    // 8} is the star.
    auto* query = newTab(u"SELECT *\nFROM dbo.Orders"_s);
    model->setSelectedTabID(query->id());
    const QString path = writeFile(u"report.sql"_s, "SELECT 1;\nSELECT * FROM t;\n");

    AnalysisReport r;
    r.title = u"mixed"_s;
    r.scannedFiles = 1;
    // A finding without a file can only be traced back through this id.
    r.sourceTabID = query->id();
    r.problems = {problemsTabFinding(u"SR0001"_s, Sev::warning, u"Avoid SELECT *"_s, std::nullopt, 1, {7, 8}),
                  problemsTabFinding(u"SR0001"_s, Sev::warning, u"in the file"_s, path, 2, {17, 18}),
                  problemsTabFinding(u"OV002"_s, Sev::warning, u"past the end"_s, path, 2, {400, 420}),
                  problemsTabFinding(u"OV003"_s, Sev::warning, u"gone"_s, dir.filePath(u"missing.sql"_s))};
    ProblemsTabView* view = showReport(r);
    ASSERT_NE(view, nullptr);
    // Fetched while the Problems tab is selected, since the clicks below move the selection
    // elsewhere.
    const auto& shown = hub->problemReports().problems(*model->selectedTab())->report().problems;
    const auto doubleClick = [&](int index) {
        const int row = *view->rowOf(shown[size_t(index)].id);
        QTreeView* list = view->list();
        // The row has to be inside the viewport before its rectangle is taken, or the click would
        // land outside the list.
        list->scrollTo(list->model()->index(row, 0));
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        // An item view accepts a double click only on the index that was pressed before it, so a
        // single click on the same spot goes first.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        settle(2);
    };

    // A finding of the analysed tab's text: that tab, the finding selected.
    doubleClick(0);
    EXPECT_EQ(model->selectedTab(), query);
    EXPECT_EQ(hub->controllers().existingText(query->id())->selection(), (TextRange{7, 8}));

    // Opening a finding selects another tab, so the list must be brought back before it can be
    // clicked again.
    const auto backToProblems = [&] {
        for (EditorTabModel* t : model->tabs())
            if (t->kind() == EditorTabKind::problems) model->setSelectedTabID(t->id());
        settle(1);
    };
    // A finding of a file: the file's tab, the finding selected.
    backToProblems();
    doubleClick(1);
    ASSERT_TRUE(waitUntil([&] { return model->selectedTab() && model->selectedTab()->fileURL() == path; }));
    EditorTabModel* fileTab = model->selectedTab();
    EXPECT_EQ(hub->controllers().existingText(fileTab->id())->selection(), (TextRange{17, 18}));

    // The file's text no longer reaches the range: its line instead.
    backToProblems();
    doubleClick(2);
    ASSERT_TRUE(waitUntil([&] { return model->selectedTab() == fileTab; }));
    EXPECT_EQ(hub->controllers().existingText(fileTab->id())->selection(), (TextRange{10, 26}));

    // A missing file and a closed source tab only beep.
    backToProblems();
    // Beeps are a running total, so the checks compare with the count taken here.
    const int beeps = Modal::beeps();
    doubleClick(3);
    ASSERT_TRUE(waitUntil([&] { return Modal::beeps() == beeps + 1; }));
    model->close(query->id());
    settle(1);
    // No return to the Problems tab is needed: the beep for the missing file left it selected.
    doubleClick(0);
    EXPECT_EQ(Modal::beeps(), beeps + 2);
    EXPECT_EQ(model->selectedTab()->kind(), EditorTabKind::problems);
}

TEST_F(ProblemsTabViewTest, GrabsInLightAndDark) {
    GrabPairs grabs;
    AnalysisReport r = mixedReport();
    // One skipped file brings the skipped part of the summary into the picture, and the long
    // message below shows how a row copes with more text than fits.
    r.skipped << u"/s/huge.sql"_s;
    r.problems.push_back(problemsTabFinding(
        u"SR0001"_s, Sev::warning,
        u"SELECT * returns every column, so the query breaks or slows down when columns are added; name "
        u"the columns you need instead of the star, which also lets a narrow index serve the query."_s,
        u"/s/long/path/to/quarterly_report.sql"_s, 120));
    ProblemsTabView* view = showReport(r);
    ASSERT_NE(view, nullptr);
    main->resize(1100, 420);
    settle(2);
    grabs.keep(main->grab(), u"problems-light"_s);
    main->setPalette(grabDarkPalette());
    // The new palette needs a round of events to be painted before the second grab.
    settle(2);
    grabs.keep(main->grab(), u"problems-dark"_s);
}

} // namespace
} // namespace orvek::testing
