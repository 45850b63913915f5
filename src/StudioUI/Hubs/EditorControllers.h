#pragma once
// Each tab's own editor controller, made on first use, wired to the tab, the window model and the
// editor services, and kept until the tab closes, so a rebuilt view gets the same editor back.
// Main thread only.

#include "AppLogic/Workspace/TabEditors.h"
#include "OrvekUI/Editor/EditorDelays.h"
#include "StudioUI/Hubs/EditorMenuGroups.h"

#include <QUuid>

#include <map>
#include <memory>

class QThreadPool;

namespace orvek {

class CodeAnalysisHub;
class CompareEditorsCache;
class EditableText;
class EditorDialect;
class EditorMirrors;
class EditorValidation;
class SQLEditorController;
class EditorTabModel;
class KeymapStore;
class ObjectNavigation;
class TimeSource;
class UserDefaults;
class WindowStores;

// Also the tabs' editors as the window model reaches them: an answer of the assistant goes over the
// selection of the editor that edits its tab now.
class EditorControllers final : public TabEditors {
public:
    // What every tab's editor is made with and wired to; all outlive the controllers.
    struct Services {
        // The threads the editors' background checks run on.
        QThreadPool& checkPool;
        // The keymap the editors follow; required once an editor is made.
        KeymapStore* keys = nullptr;
        // The tabs, their snippets for completion and the groups that show them.
        WindowStores& stores;
        // The editor settings (word wrap, line numbers, completion), read and stored.
        UserDefaults& defaults;
        // The window's clocks, which the editors date with.
        std::shared_ptr<TimeSource> time;
        ObjectNavigation& navigation;
        // The tabs' split mirrors, which the settings reach too and which go with their tab.
        EditorMirrors& mirrors;
        // What follows each tab's editor: live validation, the dialect and code analysis.
        EditorValidation& validation;
        EditorDialect& dialect;
        CodeAnalysisHub& analysis;
        // The compare panes, which "Show Line Numbers" reaches as well.
        CompareEditorsCache& compareEditors;
        EditorMenuGroups menuGroups;
    };

    explicit EditorControllers(Services services);
    ~EditorControllers();

    // The tab's own controller, made and wired when missing.
    std::shared_ptr<SQLEditorController> controller(EditorTabModel& tab);
    // The controller that edits the tab now: the focused mirror, else the tab's own; never makes one.
    SQLEditorController* existing(const QUuid& id) const;
    // The same editor's text, for the commands that only read or replace it.
    EditableText* existingText(const QUuid& id) const;
    // The tab's own controller only.
    SQLEditorController* own(const QUuid& id) const;
    // Forgets the tab's controller, its mirror, validator, analysis and dialect state.
    void remove(const QUuid& id);
    // Forgets the controllers of tabs the model no longer has, however they left it.
    void pruneClosed();
    // Store the setting and apply it to every editor, mirrors included.
    void setWordWrap(bool on);
    void setShowLineNumbers(bool on);
    bool replaceSelection(const QUuid& tabID, const QString& text) override;

    // The editors' delays, handed to every controller made from now on; tests set them to zero.
    EditorDelays delays;

private:
    // Shared with the editors' hooks, which may outlive this and then reach nothing.
    std::shared_ptr<const Services> m_services;
    std::map<QUuid, std::shared_ptr<SQLEditorController>> m_byTab;
};

} // namespace orvek
