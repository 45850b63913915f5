// The Code Analysis tab as the application composes it: its changes land in the support folder's
// code analysis settings, where the editors read them.

#include "App/Studio.h"
#include "AppLogic/CodeAnalysisSettings/CodeAnalysisSettings.h"
#include "SQLKit/Analysis/CodeAnalyzer.h"
#include "StudioTestHarness.h"
#include "StudioUI/Settings/SettingsWindow.h"
#include "StudioUI/SettingsPanes/AnalysisRuleRow.h"
#include "StudioUI/SettingsPanes/CodeAnalysisSettingsPane.h"
#include "StudioUI/Shell/StudioCommands.h"

#include <QCheckBox>

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

TEST(StudioAnalysisSettingsRoads, TheCodeAnalysisTabWritesTheSupportFoldersSettings) {
    StudioHarness app;
    app.start();
    app.studio->commandHooks().settings();
    SettingsWindow* settings = app.studio->scenes().settingsWindow();
    ASSERT_NE(settings, nullptr);
    auto* pane = qobject_cast<CodeAnalysisSettingsPane*>(settings->pane(SettingsPane::codeAnalysis));
    ASSERT_NE(pane, nullptr);
    const QString id = CodeAnalyzer::builtInRules().front()->id();
    pane->ruleRow(id)->toggle()->click();
    const CodeAnalysisSettings stored = CodeAnalysisSettingsStore(app.folder()).load();
    EXPECT_EQ(stored.rules.value(id, AnalysisSeverity::error), AnalysisSeverity::off);
    EXPECT_TRUE(Modal::shown().empty());
}

} // namespace
} // namespace orvek::apptest
