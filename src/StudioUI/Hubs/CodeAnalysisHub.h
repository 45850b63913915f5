#pragma once
// The code analysis of the editor window: the user's settings as last read from
// "code-analysis.json" (the one place they live), the analysis function installed in every query
// tab's editor, the editors' rule commands (Disable, Explain), and the analyses of a script or a
// folder on demand, whose reports open in Problems tabs. One per window, beside its hub.
//
// Editors are held weakly and dropped when their tab leaves the window, so a reload never reaches
// an editor the window has already destroyed. Main thread only; the installed analysis function
// runs on the editor's background task and touches only what it captured.

#include "AppLogic/CodeAnalysisSettings/CodeAnalysisSettings.h"
#include "AppLogic/ExternalLinters/ExternalLinters.h"
#include "OrvekUI/Editor/EditorDiagnosticsState.h"
#include "TextKit/TimeSource.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QWidget;

namespace orvek {

class SQLEditorController;
class AnalysisTarget;
class DesktopServices;
class EditorTabModel;
class FileTabs;
class ProblemReports;
class UserDefaults;
class FolderAnalysisProgress;
class JavaScriptRuleSession;
class LintConfigResolver;
class ProjectTrustStore;
struct CodeAnalysisTrustQuestions;
struct AnalysisReport;

class CodeAnalysisHub : public QObject {
    Q_OBJECT
public:
    // What the analysis reads and where its reports and questions go; all outlive the hub.
    struct Services {
        // Where programs and the home folder are found.
        DesktopServices& desktop;
        // Where an old "off" switch is carried over from.
        UserDefaults& defaults;
        // The selected tab and the folder the window has open, which a tab's analysis follows.
        FileTabs& fileTabs;
        // Where a script's or a folder's report opens.
        ProblemReports& problemReports;
        // The window alerts and questions attach to, as it is when they show.
        std::function<QWidget*()> window;
        // The editor that edits the tab now; none: the tab has none.
        std::function<const SQLEditorController*(const QUuid& id)> editor;
        // The window's clock: the settings and trust stores date what they set aside by it.
        RequiredTimeSource time;
    };

    explicit CodeAnalysisHub(Services services);
    ~CodeAnalysisHub() override;

    // Moves the settings file and the trusted-folder list to another folder and reads them there.
    // The window's composition calls it with the support directory it chose; tests with their own.
    void useDirectory(const QString& directory);

    const CodeAnalysisSettings& settings() const { return m_settings; }
    const CodeAnalysisSettingsStore& store() const { return *m_store; }
    LintConfigResolver& resolver() const { return *m_resolver; }

    // Registers a tab's editor and configures it; the controller is held weakly.
    void attach(SQLEditorController& controller, EditorTabModel& tab);
    // Installs the analysis function in the tab's editor, or removes it: it runs while analysis is
    // enabled and the tab's dialect keeps its T-SQL checks on.
    void configure(const QUuid& id);
    void remove(const QUuid& id);
    // Reads the settings file again and configures every registered editor.
    void reloadAll();

    // Every change of the settings: change a copy, save it (an alert says when that fails), and in
    // every case reload, so views and editors show what the file holds.
    void change(const std::function<void(CodeAnalysisSettings&)>& edit);
    bool enabled() const { return m_settings.enabled; }
    void setEnabled(bool on);

    // The editors' rule commands.
    void perform(const AnalysisRuleCommand& command);
    void explain(const QString& ruleID);

    // The linters switched on and found where the window's desktop looks for programs, sqlfluff
    // first.
    std::vector<std::pair<ExternalLinterKind, QString>> enabledLinters() const;
    // Analyses the selected query tab's current text (with the linters switched on) into a Problems
    // tab; beeps on anything else. Runs whether or not analysis as you type is on.
    void analyzeScript();
    // Analyses every script under the folder behind a progress panel with Cancel; the report,
    // cancelled or not, opens in a Problems tab.
    void analyzeFolder(const QString& folder);

    // Whether the tab's editor has the analysis function now; false for an unregistered tab.
    bool analysisOn(const QUuid& id) const;
    int configureCount(const QUuid& id) const;
    bool isRegistered(const QUuid& id) const { return m_byTab.contains(id); }
    // The progress panels of the folder analyses still running.
    std::vector<FolderAnalysisProgress*> folderPanels() const;

Q_SIGNALS:
    void settingsChanged();
    // A script or folder report was handed to its Problems tab.
    void reportOpened(const QString& title);

private:
    struct Entry {
        QPointer<SQLEditorController> controller;
        QPointer<EditorTabModel> tab;
        std::shared_ptr<AnalysisTarget> target;
        bool on = false;
        int configured = 0;
    };

    void setSettings(CodeAnalysisSettings settings);
    void carryOverDefaultsSwitch();
    // Asked (on any thread) whether a project folder may run its JavaScript rules.
    bool askTrust(const QString& folder);
    void askTrustOnMainThread(const QString& folder);
    void openReport(const AnalysisReport& report);

    Services m_services;
    std::unique_ptr<CodeAnalysisSettingsStore> m_store;
    std::shared_ptr<ProjectTrustStore> m_trust;
    std::shared_ptr<LintConfigResolver> m_resolver;
    std::shared_ptr<JavaScriptRuleSession> m_jsSession;
    CodeAnalysisSettings m_settings;
    std::map<QUuid, Entry> m_byTab;
    // Folders already asked about in this run (whatever the answer); guarded, as background passes
    // read it.
    std::shared_ptr<CodeAnalysisTrustQuestions> m_questions;
    std::vector<QPointer<FolderAnalysisProgress>> m_panels;
};

} // namespace orvek
