// The Code Analysis tab as the application composes it: its changes land in the support folder's
// code analysis settings, where the editors read them.

#include "App/Studio.h"
#include "AppLogic/CodeAnalysisSettings/CodeAnalysisSettings.h"
#include "SQLKit/Analysis/CodeAnalyzer.h"
#include "StudioTestHarness.h"
#include "StudioUI/Hubs/CodeAnalysisHub.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Settings/AnalysisRuleRow.h"
#include "StudioUI/Settings/CodeAnalysisSettingsPane.h"
#include "StudioUI/Settings/SettingsWindow.h"
#include "StudioUI/Window/StudioCommands.h"
#include "TextKit/TimeSource.h"

#include <QCheckBox>

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

// Each test starts its own application, opens the settings window through the command hook and
// clicks real checkboxes in the pane. One then reads the stored settings back, the other asks the
// hub about a tab that was open before the click. Neither waits after a click, so a change has to
// take effect before click() returns.
TEST(StudioAnalysisSettingsRoads, TheCodeAnalysisTabWritesTheSupportFoldersSettings) {
    StudioHarness app;
    app.start();
    app.studio->commandHooks().actions.showSettingsWindow();
    SettingsWindow* settings = app.studio->scenes().settingsWindow();
    ASSERT_NE(settings, nullptr);
    auto* pane = qobject_cast<CodeAnalysisSettingsPane*>(settings->pane(SettingsPane::codeAnalysis));
    ASSERT_NE(pane, nullptr);
    const QString id = CodeAnalyzer::builtInRules().front()->id();
    pane->ruleRow(id)->toggle()->click();
    // A second store on the same folder sees what was saved, not what the pane holds in memory.
    const CodeAnalysisSettings stored = CodeAnalysisSettingsStore(app.folder(), TimeSource::live()).load();
    // The fallback is error, so a rule with no stored entry fails here instead of passing as off.
    EXPECT_EQ(stored.rules.value(id, AnalysisSeverity::error), AnalysisSeverity::off);
    EXPECT_TRUE(Modal::shown().empty());
}

TEST(StudioAnalysisSettingsRoads, SwitchingAnalysisOffInTheTabReachesTheOpenEditorsAtOnce) {
    StudioHarness app;
    app.start();
    EditorTabModel* tab =
        app.studio->model().newTab(std::nullopt, std::nullopt, u"SELECT * FROM dbo.Orders"_s);
    ASSERT_NE(tab, nullptr);
    CodeAnalysisHub& analysis = app.studio->hub().analysis();
    // Analysis must be on for the tab first, or the later EXPECT_FALSE would pass without the
    // click doing anything.
    ASSERT_TRUE(test::waitUntil([&] { return analysis.analysisOn(tab->id()); }));

    app.studio->commandHooks().actions.showSettingsWindow();
    auto* pane = qobject_cast<CodeAnalysisSettingsPane*>(
        app.studio->scenes().settingsWindow()->pane(SettingsPane::codeAnalysis));
    ASSERT_NE(pane, nullptr);
    // A click flips the box, so it turns analysis off only from a checked start.
    ASSERT_TRUE(pane->enabledToggle()->isChecked());
    pane->enabledToggle()->click();
    EXPECT_FALSE(analysis.enabled());
    EXPECT_FALSE(analysis.analysisOn(tab->id()));
    // The same tab gets analysis back without being reopened.
    pane->enabledToggle()->click();
    EXPECT_TRUE(analysis.analysisOn(tab->id()));
}

} // namespace
} // namespace orvek::apptest
