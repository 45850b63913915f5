/*
 * Builds the group 1 editor of a tab by splitting the tab's own controller, keeps it in a map by
 * tab id and wires it back to the window. Edits in it reach the tab first and the tab's live
 * validator second, focus in it moves the panes' focus to group 1, and its services wrap those of
 * the tab's own editor. The hooks hold the window's wiring weakly and lock it for each call. An
 * entry stays in the map until it is pruned or removed, so controller() and focused() ask the
 * panes again before they hand it out.
 */
#include "StudioUI/Hubs/EditorMirrors.h"

#include "AppLogic/Workspace/EditorPanes.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioUI/Hubs/EditorTextFollowing.h"
#include "StudioUI/Hubs/EditorValidation.h"
#include "StudioUI/Hubs/ObjectNavigation.h"

#include <QPointer>

namespace orvek {

namespace {

// What a tab's second pane asks of the window: the keymap, completion and the assists as the tab's
// own editor has them, and the window's menu groups for this pane. The keymap is the editor's own
// chords (block comment, selection growth, line moves): the window's menu shortcuts alone would
// leave those dead in the second pane.
class MirrorEditorServices : public SQLEditorServices {
public:
    MirrorEditorServices(std::shared_ptr<const SQLEditorServices> own, EditorTabModel& tab,
                         std::weak_ptr<const EditorMirrors::Services> wiring, SQLEditorController& mirror)
        : m_own(std::move(own))
        , m_tab(&tab)
        , m_wiring(std::move(wiring))
        , m_mirror(&mirror) {}

    Keymap keymap() const override { return m_own->keymap(); }
    EditorCompletionContext completionContext() const override { return m_own->completionContext(); }
    std::optional<SchemaSnapshot> schemaContext() const override { return m_own->schemaContext(); }
    QDateTime now() const override { return m_own->now(); }
    std::vector<std::vector<EditorMenuItem>> contextMenuExtras(const std::optional<QString>&) const override {
        const auto wiring = m_wiring.lock();
        // No extra groups once the tab, the wiring or the controller is gone, or when the window
        // gave no menuGroups function.
        if (!m_tab || !wiring || !m_mirror || !wiring->menuGroups) return {};
        return wiring->menuGroups(*m_tab, *m_mirror);
    }

private:
    // Set once, when the mirror is made: keymap, completion, schema and clock all answer from this
    // object.
    std::shared_ptr<const SQLEditorServices> m_own;
    QPointer<EditorTabModel> m_tab;
    std::weak_ptr<const EditorMirrors::Services> m_wiring;
    // Weak because the controller is handed this object: a shared pointer back would form a cycle.
    QPointer<SQLEditorController> m_mirror;
};

} // namespace

EditorMirrors::EditorMirrors(Services services)
    : m_services(std::make_shared<const Services>(std::move(services))) {}

EditorMirrors::~EditorMirrors() = default;

std::shared_ptr<SQLEditorController> EditorMirrors::controller(EditorTabModel& tab, int group) {
    std::shared_ptr<SQLEditorController> own = m_services->ownEditor(tab);
    // A mirror left in the map for a tab that is now in one group only is passed over here, not
    // dropped; prune() does that.
    if (group != 1 || !m_services->panes.isInBothGroups(tab)) return own;
    if (const auto found = m_byTab.find(tab.id()); found != m_byTab.end()) return found->second;

    std::shared_ptr<SQLEditorController> made = own->split();
    SQLEditorController& mirror = *made;
    mirror.setDelays(own->delays());
    // The hooks below have the mirror as their context object, so Qt disconnects them when it is
    // destroyed and their reference to it stays valid. Capturing `made` instead would let the
    // controller keep itself alive through its own connection.
    QPointer<EditorTabModel> weakTab(&tab);
    std::weak_ptr<const Services> wiring = m_services;
    const QUuid id = tab.id();
    // No dialect hook: the dialect follows the tab's own editor.
    QObject::connect(&mirror, &SQLEditorController::textChanged, &mirror,
                     [weakTab, wiring, id, &mirror](const QString& text) {
                         if (weakTab) EditorTextFollowing::follow(*weakTab, mirror);
                         if (const auto services = wiring.lock())
                             if (LiveValidator* validator = services->validation.validator(id))
                                 validator->textChanged(text);
                     });
    mirror.setServices(std::make_shared<MirrorEditorServices>(own->services(), tab, wiring, mirror));
    QObject::connect(&mirror, &SQLEditorController::focused, &mirror, [wiring] {
        if (const auto services = wiring.lock()) services->panes.focus(1);
    });
    m_services->navigation.installOn(mirror, tab);
    // The mirror starts at the start of the own editor's selection, held within the text: a start
    // of 120 in a text of 100 gives 100.
    const qsizetype caret = std::min(own->selection().start, own->text().size());
    mirror.setSelection({caret, caret});
    m_byTab.emplace(tab.id(), made);
    return made;
}

// The pointer is borrowed from the map's shared one, so callers must not keep it across prune() or
// remove().
SQLEditorController* EditorMirrors::focused(const QUuid& id) const {
    const auto found = m_byTab.find(id);
    if (found == m_byTab.end()) return nullptr;
    const EditorPanes& model = m_services->panes;
    if (model.focusedGroup() != 1) return nullptr;
    const EditorTabModel* tab = model.tab(id);
    if (!tab || !model.isInBothGroups(*tab)) return nullptr;
    return found->second.get();
}

SQLEditorController* EditorMirrors::mirror(const QUuid& id) const {
    const auto found = m_byTab.find(id);
    return found == m_byTab.end() ? nullptr : found->second.get();
}

void EditorMirrors::prune() {
    // The ids are copied first because erasing an entry inside a range-for over the map would
    // invalidate the loop's iterator.
    std::vector<QUuid> ids;
    for (const auto& [id, mirror] : m_byTab)
        ids.push_back(id);
    for (const QUuid& id : ids) {
        const EditorTabModel* tab = m_services->panes.tab(id);
        if (!tab || !m_services->panes.isInBothGroups(*tab)) m_byTab.erase(id);
    }
}

void EditorMirrors::remove(const QUuid& id) {
    m_byTab.erase(id);
}

} // namespace orvek
