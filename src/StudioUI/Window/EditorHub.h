#pragma once
// What the editor window's views and commands share: the window model, the settings and keymap
// they read, the window their sheets attach to, and the per-tab caches (editor controllers,
// mirrors, live validators, dialect re-detections, code analysis). One per editor window; the
// caches die with it. Main thread only.

#include "Persistence/UserDefaults.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>

namespace orvek {

class AIHub;
class CodeAnalysisHub;
class CompareEditorsCache;
class EditorControllers;
class EditorDialect;
class EditorMirrors;
class EditorTabModel;
class SQLEditorController;
class EditorValidation;
class IndexAdviceHub;
class EditorWindowModel;
class ERDiagramHost;
class FilesHub;
class FormatProfileStore;
class KeymapStore;
class PaneLayout;
class ProblemReports;
class TabRenameState;

class EditorHub : public QObject {
    Q_OBJECT
public:
    // `defaults` none: the standard user defaults; `keys` none: the application's keymap store.
    explicit EditorHub(EditorWindowModel& model, std::shared_ptr<UserDefaults> defaults = nullptr,
                       KeymapStore* keys = nullptr, QObject* parent = nullptr);
    ~EditorHub() override;

    EditorWindowModel& model() const { return *m_model; }
    UserDefaults& defaults() const { return *m_defaults; }
    const std::shared_ptr<UserDefaults>& sharedDefaults() const { return m_defaults; }
    KeymapStore& keys() const { return *m_keys; }

    // The window sheets and alerts attach to; none: the parameters sheet is not shown.
    QWidget* window() const { return m_window; }
    void setWindow(QWidget* window) { m_window = window; }

    EditorControllers& controllers() const { return *m_controllers; }
    EditorMirrors& mirrors() const { return *m_mirrors; }
    EditorValidation& validation() const { return *m_validation; }
    EditorDialect& dialect() const { return *m_dialect; }
    CodeAnalysisHub& analysis() const { return *m_analysis; }
    // The threads the editors' background checks and dialect sniffing run on: the window's own, so
    // that they never hold up a paint's fills, which Qt spreads over its global pool.
    QThreadPool& checkPool() const { return *m_checkPool; }
    // The reports the window's Problems tabs show.
    ProblemReports& problemReports() const { return *m_problemReports; }
    // The tab whose title is being renamed in place.
    TabRenameState& renaming() const { return *m_renaming; }
    // The compare editors of the window's compare tabs.
    CompareEditorsCache& compareEditors() const { return *m_compareEditors; }
    // The window's Files pane state: its one file tree, shared by the pane, its menus and commands.
    FilesHub& files() const { return *m_files; }

    // The desktop's doors; tests replace them to see what would open.
    std::function<bool(const QUrl&)> openUrl;
    // Starts a program (never through a shell) in a working folder.
    std::function<bool(const QString& program, const QStringList& arguments, const QString& folder)>
        startProgram;
    std::function<void(const QString& path)> showInFolder;
    // Records the connection a plan tab's index suggestions are checked on; none until the index
    // advice is installed.
    std::function<void(const QUuid& planTab, const QUuid& connection)> planConnection;
    // The results area of a query tab with a run model, under its editor; none: the results pane.
    std::function<QWidget*(EditorTabModel& tab, SQLEditorController& editor, QWidget* parent)> makeResults;
    // The new-snippet sheet with a body; none until the snippet sheet is installed.
    std::function<void(const QString& body)> newSnippet;
    // The sidebar of the editor window (object explorer, files, history); none: a placeholder.
    std::function<QWidget*(QWidget* parent)> makeSidebar;
    // Opens a trace document in its own trace window; none: through the window opener directly.
    std::function<void(const QString& path)> openTraceFile;
    // Brings up another window of the application by its id ("editor", "multi-server"); none: nothing.
    std::function<void(const QString& windowID)> openWindow;
    // Starts a trace of the tab's server session in a live trace window; none: nothing starts.
    std::function<void(EditorTabModel& tab)> traceTab;
    // Installs the object navigation (definition, card, usages, dependencies) on a query editor the
    // window makes, its split mirrors included; none: those keys and items do nothing.
    std::function<void(SQLEditorController& editor, EditorTabModel& tab)> objectNavigation;
    // Opens the settings window; none: nothing.
    std::function<void()> openSettings;
    // Shows the sidebar on its Files pane, where a folder the user opens appears; none: nothing.
    std::function<void()> showFiles;
    // Set by the editor window: inserts a text into the current tab (a new tab when there is none),
    // and runs a text as a script in a tab. The sidebar's history and explorer call them.
    std::function<void(const QString& text)> insertIntoCurrent;
    std::function<void(EditorTabModel& tab, const QString& text)> runScriptInTab;
    // The pane layout of the window the views are in; none: results always docked.
    QPointer<PaneLayout> panes;
    // The index advice of the tabs' plans; none until installed.
    QPointer<IndexAdviceHub> indexAdvice;
    // The assistant's actions and shared state; none: no AI items, and answers are only appended.
    QPointer<AIHub> assistant;
    // The window's ER diagram tabs; none: those tabs show the placeholder.
    QPointer<ERDiagramHost> erDiagrams;
    // The formatting profiles the toolbar offers; none: the application's store.
    FormatProfileStore* formatProfiles = nullptr;

private:
    EditorWindowModel* m_model = nullptr;
    std::shared_ptr<UserDefaults> m_defaults;
    KeymapStore* m_keys = nullptr;
    QPointer<QWidget> m_window;
    std::unique_ptr<QThreadPool> m_checkPool;
    std::unique_ptr<EditorControllers> m_controllers;
    std::unique_ptr<EditorMirrors> m_mirrors;
    std::unique_ptr<EditorValidation> m_validation;
    std::unique_ptr<EditorDialect> m_dialect;
    std::unique_ptr<ProblemReports> m_problemReports;
    std::unique_ptr<CodeAnalysisHub> m_analysis;
    std::unique_ptr<TabRenameState> m_renaming;
    std::unique_ptr<CompareEditorsCache> m_compareEditors;
    std::unique_ptr<FilesHub> m_files;
};

} // namespace orvek
