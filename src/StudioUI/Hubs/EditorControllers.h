#pragma once
// Each tab's own editor controller, made on first use, wired to the tab, the window model and the
// editor services, and kept until the tab closes, so a rebuilt view gets the same editor back.
// Main thread only.

#include "AppLogic/Workspace/TabEditors.h"
#include "OrvekUI/Editor/EditorDelays.h"

#include <QUuid>

#include <map>
#include <memory>

namespace orvek {

class EditableText;
class SQLEditorController;
class EditorHub;
class EditorTabModel;

// Also the tabs' editors as the window model reaches them: an answer of the assistant goes over the
// selection of the editor that edits its tab now.
class EditorControllers final : public TabEditors {
public:
    explicit EditorControllers(EditorHub& hub);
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
    EditorHub& m_hub;
    std::map<QUuid, std::shared_ptr<SQLEditorController>> m_byTab;
};

} // namespace orvek
