/*
 * Makes one editor per tab on first request, keeps it by tab id and wires it to the rest of the
 * window. Text, caret and focus changes flow from the editor to the tab, the dialect and
 * validation services and the window stores, while text replaced from outside flows from the tab
 * to the editor. The shared Services are owned here and held weakly by the handlers and by each
 * editor's own services, so an editor that outlives this object falls back to defaults. remove
 * undoes the wiring and has to run while the editor still exists.
 */
#include "StudioUI/Hubs/EditorControllers.h"

#include "AppLogic/Settings/AppSettings.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/FavoritesStore.h"
#include "AppLogic/Workspace/WindowStores.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "Persistence/UserDefaults.h"
#include "StudioUI/Hubs/CodeAnalysisHub.h"
#include "StudioUI/Hubs/CompareEditorsCache.h"
#include "StudioUI/Hubs/EditorDialect.h"
#include "StudioUI/Hubs/EditorMirrors.h"
#include "StudioUI/Hubs/EditorTextFollowing.h"
#include "StudioUI/Hubs/EditorValidation.h"
#include "StudioUI/Hubs/ObjectNavigation.h"
#include "TextKit/TimeSource.h"

#include <QPointer>

namespace orvek {

namespace {

// What a tab's own editor asks of the window: the user's keymap, the tab's schema and the
// snippets for completion, the window's menu groups for the editor.
class TabEditorServices : public SQLEditorServices {
public:
    // Locks the wiring without a check, so its owner must be alive during construction;
    // controller() passes its own m_services, which is.
    TabEditorServices(KeymapStore& keys, EditorTabModel& tab,
                      std::weak_ptr<const EditorControllers::Services> wiring, SQLEditorController& editor)
        : m_keys(&keys)
        , m_tab(&tab)
        , m_wiring(wiring)
        , m_editor(&editor)
        , m_time(wiring.lock()->time) {}

    Keymap keymap() const override { return m_keys ? m_keys->keymap() : Keymap{}; }
    // The built-in snippets are only the fallback for a missing store or a failed read. A
    // successful read replaces them rather than adding to them.
    EditorCompletionContext completionContext() const override {
        EditorCompletionContext context{m_tab ? m_tab->schema() : std::nullopt, Snippets::builtIn()};
        if (const auto wiring = m_wiring.lock(); wiring && wiring->stores.snippets())
            if (auto all = wiring->stores.snippets()->all()) context.snippets = std::move(*all);
        return context;
    }
    std::optional<SchemaSnapshot> schemaContext() const override {
        return m_tab ? m_tab->schema() : std::optional<SchemaSnapshot>{};
    }
    // No groups once the tab, the editor or the wiring has gone, or when the window supplied no
    // menu function.
    std::vector<std::vector<EditorMenuItem>> contextMenuExtras(const std::optional<QString>&) const override {
        const auto wiring = m_wiring.lock();
        if (!m_tab || !wiring || !m_editor || !wiring->menuGroups) return {};
        return wiring->menuGroups(*m_tab, *m_editor);
    }
    QDateTime now() const override { return m_time->now(); }

private:
    QPointer<KeymapStore> m_keys;
    QPointer<EditorTabModel> m_tab;
    // Weak, so that an editor still held elsewhere does not keep the wiring alive after
    // EditorControllers is destroyed.
    std::weak_ptr<const EditorControllers::Services> m_wiring;
    QPointer<SQLEditorController> m_editor;
    std::shared_ptr<TimeSource> m_time; // the window's clock, kept past the hub
};

} // namespace

EditorControllers::EditorControllers(Services services)
    : m_services(std::make_shared<const Services>(std::move(services))) {}

EditorControllers::~EditorControllers() = default;

std::shared_ptr<SQLEditorController> EditorControllers::controller(EditorTabModel& tab) {
    if (const auto found = m_byTab.find(tab.id()); found != m_byTab.end()) return found->second;

    std::shared_ptr<SQLEditorController> made = SQLEditorController::create();
    SQLEditorController& c = *made;
    c.setDelays(delays);
    c.setCheckPool(&m_services->checkPool);
    c.setServices(std::make_shared<TabEditorServices>(*m_services->keys, tab, m_services, c));
    c.setLanguage(tab.language());
    c.setWordWrap(AppSettings::wordWrap(m_services->defaults));
    c.setShowLineNumbers(AppSettings::showLineNumbers(m_services->defaults));
    // Text and caret are set before the signals below are connected, so this first filling does
    // not call those handlers.
    c.setText(tab.text());
    // The stored caret may lie past the end of the text: 120 in a text of 100 characters becomes
    // 100.
    const qsizetype caret = std::clamp<qsizetype>(tab.cursor(), 0, tab.text().size());
    c.setSelection({caret, caret});
    c.setAutoCompletion(AppSettings::autoCompletion(m_services->defaults));

    // The handlers hold the tab and the wiring weakly, as both can go before the editor. Capturing
    // c by reference is sound because c is also the context object, so the connections end with
    // it.
    QPointer<EditorTabModel> weakTab(&tab);
    std::weak_ptr<const Services> wiring = m_services;
    const QUuid id = tab.id();
    // From the first change on (or a long text's load's end), the tab reads the editor's text rather
    // than keeping a share of it, which would make every key typed copy the whole text; the document
    // outlives the editor for as long as the tab reads it. Not before: a long text still loading is
    // whole only in the tab.
    QObject::connect(&c, &SQLEditorController::textChanged, &c,
                     [weakTab, wiring, id, &c](const QString& text) {
                         const auto services = wiring.lock();
                         if (!weakTab || !services) return;
                         EditorTextFollowing::follow(*weakTab, c);
                         services->dialect.textChanged(*weakTab, text);
                         services->validation.textChanged(id, text);
                     });
    // A long text is followed as soon as the editor holds it whole: the tab's own share of it (a
    // file's text as read, say) goes then, not at the first key.
    QObject::connect(&c, &SQLEditorController::loadingDidFinish, &c, [weakTab, &c] {
        // An edit may already have made the tab follow the editor, and then there is nothing left
        // to switch.
        if (weakTab && !weakTab->followsEditorText())
            weakTab->followEditorText(c.wholeTextReader(), c.changeTrail(), c.savePoint());
    });
    QObject::connect(&tab, &EditorTabModel::textReplacedExternally, &c,
                     [&c](const QString& text) { c.replaceExternally(text); });
    QObject::connect(&c, &SQLEditorController::selectionChanged, &c, [weakTab](TextRange range) {
        if (weakTab) weakTab->setCursor(range.start);
    });
    // Focus goes to the first group that shows the tab, so 1 for groups 1 and 2, and to group 0
    // when none shows it.
    QObject::connect(&c, &SQLEditorController::focused, &c, [weakTab, wiring] {
        const auto services = wiring.lock();
        if (!weakTab || !services) return;
        const std::vector<int> showing = services->stores.groupsShowing(*weakTab);
        services->stores.focus(showing.empty() ? 0 : showing.front());
    });

    m_services->navigation.installOn(c, tab);

    // Entered in the map before the services are attached, so a lookup by id during attach already
    // finds the editor.
    m_byTab.emplace(tab.id(), made);
    m_services->validation.attach(c, tab);
    m_services->analysis.attach(c, tab);
    // The first text was set before the handler was connected, so the dialect service is told of
    // it here.
    m_services->dialect.textChanged(tab, tab.text());
    return made;
}

// A focused mirror of the tab comes before the tab's own editor, so commands act where the user is
// typing. Null when the tab has neither; no editor is made here.
SQLEditorController* EditorControllers::existing(const QUuid& id) const {
    if (SQLEditorController* mirror = m_services->mirrors.focused(id)) return mirror;
    return own(id);
}

EditableText* EditorControllers::existingText(const QUuid& id) const {
    return existing(id);
}

// False when the tab has no editor yet. With nothing selected the replaced range is empty and the
// text goes in at the caret.
bool EditorControllers::replaceSelection(const QUuid& tabID, const QString& text) {
    SQLEditorController* editor = existing(tabID);
    if (!editor) return false;
    editor->replace(editor->selection(), text);
    return true;
}

SQLEditorController* EditorControllers::own(const QUuid& id) const {
    const auto found = m_byTab.find(id);
    return found == m_byTab.end() ? nullptr : found->second.get();
}

void EditorControllers::remove(const QUuid& id) {
    // The tab may be reading its text out of the editor, so it lets go before the erase below can
    // destroy that editor. A tab already gone from the stores needs no release.
    if (EditorTabModel* tab = m_services->stores.tab(id)) tab->releaseEditorText();
    m_byTab.erase(id);
    m_services->mirrors.remove(id);
    m_services->validation.remove(id);
    m_services->analysis.remove(id);
    m_services->dialect.remove(id);
}

// The ids are copied out first because remove erases from m_byTab, which would invalidate the
// loop's iterator and the key passed by reference.
void EditorControllers::pruneClosed() {
    std::vector<QUuid> gone;
    for (const auto& [id, c] : m_byTab)
        if (!m_services->stores.tab(id)) gone.push_back(id);
    for (const QUuid& id : gone)
        remove(id);
}

void EditorControllers::setWordWrap(bool on) {
    // Saved first, as editors made later read the setting; the loop then brings the existing ones
    // and their mirrors in line.
    AppSettings::setWordWrap(on, m_services->defaults);
    for (auto& [id, c] : m_byTab) {
        c->setWordWrap(on);
        if (SQLEditorController* mirror = m_services->mirrors.mirror(id)) mirror->setWordWrap(on);
    }
}

void EditorControllers::setShowLineNumbers(bool on) {
    AppSettings::setShowLineNumbers(on, m_services->defaults);
    for (auto& [id, c] : m_byTab) {
        c->setShowLineNumbers(on);
        if (SQLEditorController* mirror = m_services->mirrors.mirror(id)) mirror->setShowLineNumbers(on);
    }
    // Compare panes are not in m_byTab, so they are told separately.
    m_services->compareEditors.setShowLineNumbers(on);
}

} // namespace orvek
