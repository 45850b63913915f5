/*
 * Checks that problem reports are shown in one tab per report title, and that the tab outlives
 * changes to its report but not its own closing. One window carries all the state: a tab is
 * opened, refreshed twice under the same title, then closed and opened again. Each step relies on
 * the tabs the step before left behind.
 */
#include "AppLogic/ProblemsTab/ProblemReports.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/WorkspaceTestSupport.h"

#include <QSignalSpy>

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;

// Calls with the same arguments build reports that compare equal, which the unchanged-report step
// below depends on.
AnalysisReport reportOf(const QString& title, const QString& message) {
    AnalysisProblem p;
    p.title = u"a.sql"_s;
    p.message = message;
    return AnalysisReport{title, {p}, {}, 1, false, std::nullopt};
}

TEST(ProblemReports, OneTabPerTitleReplacedInPlace) {
    testing::Workspace ws;
    auto window = ws.window();
    ProblemReports reports(*window);
    EditorTabModel* query = window->newTab(std::nullopt, std::nullopt, u"SELECT 1;"_s);
    EditorTabModel* first = reports.openProblems(reportOf(u"scripts"_s, u"one"_s));
    EXPECT_EQ(first->title(), u"Problems: scripts"_s);
    EXPECT_EQ(first->kind(), EditorTabKind::problems);
    EXPECT_EQ(window->selectedTab(), first);
    const auto tabs = window->tabs().size();

    // Moves the selection away, so that finding the first tab selected later shows that
    // openProblems selects a tab it reuses.
    window->setSelectedTabID(query->id());
    ProblemsTabModel* model = reports.problems(*first);
    ASSERT_TRUE(model);
    QSignalSpy changed(model, &ProblemsTabModel::reportChanged);
    EXPECT_EQ(reports.openProblems(reportOf(u"scripts"_s, u"one"_s)), first); // equal: no notification
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(reports.openProblems(reportOf(u"scripts"_s, u"two"_s)), first);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(reports.problemsReport(*first)->problems[0].message, u"two"_s);
    EXPECT_EQ(window->tabs().size(), tabs);
    EXPECT_EQ(window->selectedTab(), first);
    // A tab that shows no report yields null or empty from both lookups.
    EXPECT_FALSE(reports.problems(*query));
    EXPECT_FALSE(reports.problemsReport(*query));

    // Closed: the next report opens a new tab and the old model is dropped.
    window->close(first->id());
    EditorTabModel* second = reports.openProblems(reportOf(u"scripts"_s, u"three"_s));
    EXPECT_EQ(reports.modelCount(), 1);
    EXPECT_EQ(reports.problemsReport(*second)->problems[0].message, u"three"_s);
}

} // namespace
} // namespace orvek
