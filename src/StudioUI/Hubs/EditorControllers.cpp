#include "StudioUI/Hubs/EditorControllers.h"

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Settings/AppSettings.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/FavoritesStore.h"
#include "AppLogic/Workspace/WindowStores.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioUI/Hubs/CodeAnalysisHub.h"
#include "StudioUI/Hubs/CompareEditorsCache.h"
#include "StudioUI/Hubs/EditorContextMenus.h"
#include "StudioUI/Hubs/EditorDialect.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/EditorMirrors.h"
#include "StudioUI/Hubs/EditorTextFollowing.h"
#include "StudioUI/Hubs/EditorValidation.h"
#include "StudioUI/Hubs/ObjectNavigation.h"

#include <QPointer>

namespace orvek {

namespace {

// What a tab's own editor asks of the window: the user's keymap, the tab's schema and the
// snippets for completion, the window's menu groups for the editor.
class TabEditorServices : public SQLEditorServices {
public:
    TabEditorServices(KeymapStore& keys, EditorTabModel& tab, EditorHub& hub, SQLEditorController& editor)
        : m_keys(&keys)
        , m_tab(&tab)
        , m_hub(&hub)
        , m_editor(&editor) {}

    Keymap keymap() const override { return m_keys ? m_keys->keymap() : Keymap{}; }
    EditorCompletionContext completionContext() const override {
        EditorCompletionContext context{m_tab ? m_tab->schema() : std::nullopt, Snippets::builtIn()};
        if (m_hub && m_hub->stores().snippets())
            if (auto all = m_hub->stores().snippets()->all()) context.snippets = std::move(*all);
        return context;
    }
    std::optional<SchemaSnapshot> schemaContext() const override {
        return m_tab ? m_tab->schema() : std::optional<SchemaSnapshot>{};
    }
    std::vector<std::vector<EditorMenuItem>> contextMenuExtras(const std::optional<QString>&) const override {
        if (!m_tab || !m_hub || !m_editor) return {};
        return EditorContextMenus::editorGroups(*m_hub, *m_tab, *m_editor);
    }
    QDateTime now() const override {
        return m_hub ? m_hub->model().env().timeSource()->now() : SQLEditorServices::now();
    }

private:
    QPointer<KeymapStore> m_keys;
    QPointer<EditorTabModel> m_tab;
    QPointer<EditorHub> m_hub;
    QPointer<SQLEditorController> m_editor;
};

} // namespace

EditorControllers::EditorControllers(EditorHub& hub)
    : m_hub(hub) {}

EditorControllers::~EditorControllers() = default;

std::shared_ptr<SQLEditorController> EditorControllers::controller(EditorTabModel& tab) {
    if (const auto found = m_byTab.find(tab.id()); found != m_byTab.end()) return found->second;

    std::shared_ptr<SQLEditorController> made = SQLEditorController::create();
    SQLEditorController& c = *made;
    c.setDelays(delays);
    c.setCheckPool(&m_hub.checkPool());
    c.setServices(std::make_shared<TabEditorServices>(m_hub.keys(), tab, m_hub, c));
    c.setLanguage(tab.language());
    c.setWordWrap(AppSettings::wordWrap(m_hub.defaults()));
    c.setShowLineNumbers(AppSettings::showLineNumbers(m_hub.defaults()));
    c.setText(tab.text());
    const qsizetype caret = std::clamp<qsizetype>(tab.cursor(), 0, tab.text().size());
    c.setSelection({caret, caret});
    c.setAutoCompletion(AppSettings::autoCompletion(m_hub.defaults()));

    QPointer<EditorTabModel> weakTab(&tab);
    QPointer<EditorHub> hub(&m_hub);
    const QUuid id = tab.id();
    // From the first change on (or a long text's load's end), the tab reads the editor's text rather
    // than keeping a share of it, which would make every key typed copy the whole text; the document
    // outlives the editor for as long as the tab reads it. Not before: a long text still loading is
    // whole only in the tab.
    QObject::connect(&c, &SQLEditorController::textChanged, &c, [weakTab, hub, id, &c](const QString& text) {
        if (!weakTab || !hub) return;
        EditorTextFollowing::follow(*weakTab, c);
        hub->dialect().textChanged(*weakTab, text);
        hub->validation().textChanged(id, text);
    });
    // A long text is followed as soon as the editor holds it whole: the tab's own share of it (a
    // file's text as read, say) goes then, not at the first key.
    QObject::connect(&c, &SQLEditorController::loadingDidFinish, &c, [weakTab, &c] {
        if (weakTab && !weakTab->followsEditorText())
            weakTab->followEditorText(c.wholeTextReader(), c.changeTrail());
    });
    QObject::connect(&tab, &EditorTabModel::textReplacedExternally, &c,
                     [&c](const QString& text) { c.replaceExternally(text); });
    QObject::connect(&c, &SQLEditorController::selectionChanged, &c, [weakTab](TextRange range) {
        if (weakTab) weakTab->setCursor(range.start);
    });
    QObject::connect(&c, &SQLEditorController::focused, &c, [weakTab, hub] {
        if (!weakTab || !hub) return;
        const std::vector<int> showing = hub->stores().groupsShowing(*weakTab);
        hub->stores().focus(showing.empty() ? 0 : showing.front());
    });

    m_hub.navigation().installOn(c, tab);

    m_byTab.emplace(tab.id(), made);
    m_hub.validation().attach(c, tab);
    m_hub.analysis().attach(c, tab);
    m_hub.dialect().textChanged(tab, tab.text());
    return made;
}

SQLEditorController* EditorControllers::existing(const QUuid& id) const {
    if (SQLEditorController* mirror = m_hub.mirrors().focused(id)) return mirror;
    return own(id);
}

EditableText* EditorControllers::existingText(const QUuid& id) const {
    return existing(id);
}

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
    if (EditorTabModel* tab = m_hub.stores().tab(id)) tab->releaseEditorText();
    m_byTab.erase(id);
    m_hub.mirrors().remove(id);
    m_hub.validation().remove(id);
    m_hub.analysis().remove(id);
    m_hub.dialect().remove(id);
}

void EditorControllers::pruneClosed() {
    std::vector<QUuid> gone;
    for (const auto& [id, c] : m_byTab)
        if (!m_hub.stores().tab(id)) gone.push_back(id);
    for (const QUuid& id : gone)
        remove(id);
}

void EditorControllers::setWordWrap(bool on) {
    AppSettings::setWordWrap(on, m_hub.defaults());
    for (auto& [id, c] : m_byTab) {
        c->setWordWrap(on);
        if (SQLEditorController* mirror = m_hub.mirrors().mirror(id)) mirror->setWordWrap(on);
    }
}

void EditorControllers::setShowLineNumbers(bool on) {
    AppSettings::setShowLineNumbers(on, m_hub.defaults());
    for (auto& [id, c] : m_byTab) {
        c->setShowLineNumbers(on);
        if (SQLEditorController* mirror = m_hub.mirrors().mirror(id)) mirror->setShowLineNumbers(on);
    }
    m_hub.compareEditors().setShowLineNumbers(on);
}

} // namespace orvek
