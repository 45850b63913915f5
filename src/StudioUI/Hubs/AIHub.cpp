/*
 * Turns an AI action on a tab into a chat. A request from ask or reviewPlan first passes
 * waitForKey, which parks it while the keyring is read. It then needs a client, a usable
 * AIRequest, the user's consent for a production connection and the SQL rules, and ends in
 * makeAIChat for the side panel or openAIChat for a tool tab. Tabs can close while an alert is
 * open, so they are held through QPointer and checked again afterwards. m_waiting holds one parked
 * request at most.
 */
#include "StudioUI/Hubs/AIHub.h"

#include "AppLogic/AI/AIAssistantSettings.h"
#include "AppLogic/AI/AIChatModel.h"
#include "AppLogic/AI/AIPanelModel.h"
#include "AppLogic/AI/AIPrompts.h"
#include "AppLogic/AI/AIRequest.h"
#include "AppLogic/Layout/PaneLayout.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/ToolTabs.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Modal/Modal.h"
#include "StudioUI/Hubs/EditorAlerts.h"
#include "StudioUI/Shell/StudioWindows.h"

#include <QCollator>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <set>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// What a tab offers a request: its text, selection and caret.
struct Source {
    QString text;
    TextRange selection;
    qsizetype cursor = 0;
};

// With an editor, the caret is taken to be the start of the selection: a selection starting at 10
// with length 5 gives cursor 10. Without one, the stored text goes with an empty selection and
// cursor 0.
Source sourceOf(const EditorTabModel& tab, const SQLEditorController* controller) {
    if (!controller) return {tab.text(), {}, 0};
    const TextRange selection = controller->selection();
    return {controller->text(), selection, selection.start};
}

QString unusableMessage(AIAction action) {
    switch (action) {
    case AIAction::explain:
    case AIAction::optimize:
        return u"Select some SQL or put the cursor in a statement."_s;
    case AIAction::reviewPlan:
        return u"Run the query with Include Actual Plan (or Estimated Plan) first: there's no plan to review."_s;
    case AIAction::fixError:
        return u"Run the query first: there's no error to explain."_s;
    case AIAction::write:
        return u"Write what you want as a comment (for example \u201c-- customers with two orders last "
               u"month\u201d), select it, and try again."_s;
    case AIAction::chat:
        break;
    }
    return QString();
}

} // namespace

AIHub::AIHub(std::shared_ptr<AIAssistantSettings> settings, Services services, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_services(std::move(services))
    , m_panel(std::make_unique<AIPanelModel>()) {
    // The read ends before the settings take the key in; the action waiting for it goes on a turn
    // later, over the settings as the keyring left them.
    for (auto signal :
         {&AIAssistantSettings::isWaitingForKeyringChanged, &AIAssistantSettings::apiKeyChanged})
        connect(m_settings.get(), signal, this, [this] {
            // One read can raise both signals and so start two timers; the second finds m_waiting
            // empty and does nothing. The hub is the timer's context, so a destroyed hub gets no
            // call.
            if (m_waiting && !readingKey()) QTimer::singleShot(0, this, [this] { resumeWaiting(); });
        });
}

AIHub::~AIHub() = default;

QWidget* AIHub::window() const {
    return m_services.window ? m_services.window() : nullptr;
}

EditorTabModel* AIHub::selectedQueryTab() const {
    EditorTabModel* tab = m_services.tabs.selectedTab();
    return tab && tab->kind().isQuery() ? tab : nullptr;
}

SQLEditorController* AIHub::editor(const QUuid& id) const {
    return m_services.editor ? m_services.editor(id) : nullptr;
}

bool AIHub::readingKey() const {
    return m_settings->isWaitingForKeyring() && !m_settings->isKeyKnown();
}

bool AIHub::offersActions() const {
    if (m_settings->isReady()) return true;
    // The test passed last is kept while the key is read: the actions stay where the user left them.
    return readingKey() && m_settings->isEnabled() && m_settings->endpoint().has_value() &&
           m_settings->verified().has_value();
}

bool AIHub::waitForKey(std::function<void()> resume) {
    if (!readingKey()) {
        // A request that can go on now also drops one still parked. If Explain is parked, the key
        // arrives and the user asks for Optimize before the timer's turn, only Optimize runs.
        m_waiting = nullptr;
        return false;
    }
    // Not "set up the assistant": it is, and only its key is still on its way from the keyring.
    m_waiting = std::move(resume);
    if (m_panes) {
        m_panes->ai().show();
        revealPanel();
    }
    return true;
}

void AIHub::resumeWaiting() {
    // Checked again because a new read may have begun since the timer was set; the request then
    // stays parked for the next signal.
    if (!m_waiting || readingKey()) return;
    // Emptied before the call, since the resumed action goes through waitForKey again and may park
    // itself anew; clearing afterwards would lose that.
    const std::function<void()> resume = std::exchange(m_waiting, nullptr);
    resume();
}

PaneLayout* AIHub::panes() const {
    return m_panes;
}

QString AIHub::host() const {
    const std::optional<AIEndpoint> endpoint = m_settings->endpoint();
    const QString name = endpoint ? endpoint->baseURL.host() : QString();
    // Covers both a missing endpoint and a base URL that has no host part.
    return name.isEmpty() ? u"the AI server"_s : name;
}

bool AIHub::confirmProduction(const QString& connectionName, const QString& host, QWidget* parent) const {
    ModalAlert alert;
    alert.style = ModalAlert::Style::warning;
    alert.text = u"Send production SQL to the AI server?"_s;
    alert.informativeText = u"\u201c"_s + connectionName +
                            u"\u201d is a production connection. Its SQL (including any values typed in it) "
                            u"and table definitions will be sent to "_s +
                            host + u"."_s;
    alert.buttons = {u"Send"_s, u"Cancel"_s};
    // The index refers to the button list above: 0 is Send. Reordering the buttons would change
    // which answer counts as consent.
    return Modal::run(alert, parent).isButton(0);
}

// The connection's colour tag alone decides: no tab, no saved connection or another tag passes
// without a question. Otherwise this blocks on the alert, and callers must check their tab again
// after it returns.
bool AIHub::productionAllowed(const EditorTabModel* tab) const {
    if (!tab) return true;
    const std::optional<SavedConnection> saved = m_services.tabs.connection(*tab);
    if (!saved || saved->colorTag != ConnectionColorTag::production) return true;
    return confirmProduction(saved->name, host(), window());
}

std::optional<QString> AIHub::loadRules(QWidget* parent) const {
    // Unreadable files don't stop the request: the alert names them by file name only, and the
    // text of the rest is still returned.
    const AIRules::Loaded loaded = m_settings->rules().load(AIRules::readFile);
    if (!loaded.unreadable.isEmpty()) {
        QStringList names;
        for (const QString& path : loaded.unreadable)
            names << QFileInfo(path).fileName();
        EditorAlerts::warn(u"SQL rules"_s,
                           u"Couldn't read "_s + names.join(u", "_s) +
                               u". Fix or remove it in Settings \u25b8 AI; the other rules were sent."_s,
                           parent);
    }
    return loaded.text;
}

void AIHub::revealPanel() const {
    // A pinned panel needs no overlay. With no layout installed this does nothing.
    if (m_panes && !m_panes->ai().pinned()) m_panes->ai().openOverlay();
}

void AIHub::ask(AIAction action, EditorTabModel& tab, SQLEditorController* controller,
                std::optional<bool> inPanel) {
    // The parked closure may run long after this call, so it holds the tab and the editor weakly.
    // A closed tab drops the request, while a closed editor just means that the tab's own text is
    // used.
    QPointer<EditorTabModel> weakTab(&tab);
    QPointer<SQLEditorController> weakController(controller);
    if (waitForKey([this, weakTab, weakController, action, inPanel] {
            if (weakTab) ask(action, *weakTab, weakController.data(), inPanel);
        }))
        return;
    const auto client = m_settings->client();
    if (!client) {
        // A keyring that refused the key is named in its own words.
        EditorAlerts::warn(
            u"AI assistant"_s,
            m_settings->keyringError().value_or(
                u"Set up an OpenAI-compatible endpoint in Settings \u25b8 AI and press Test first."_s),
            window());
        return;
    }
    // Without a panel installed every conversation goes to a tab.
    const bool panel = m_panes && inPanel.value_or(m_panes->ai().visible());
    // A chat with a selection doesn't stop here: the selected SQL goes on to become a request like
    // the other actions.
    if (action == AIAction::chat && panel && (!controller || controller->selection().isEmpty())) {
        // The question is typed in the panel.
        m_panes->ai().show();
        revealPanel();
        return;
    }
    // All that is needed from the editor is read here, before the first question opens; the
    // controller isn't used after this point.
    const Source source = sourceOf(tab, controller);
    const AIRequest request = AIRequest::make(action, source.text, source.selection.start,
                                              source.selection.length(), source.cursor, tab.runModel());
    if (!request.isUsable(action)) {
        EditorAlerts::warn(AIActions::title(action), unusableMessage(action), window());
        return;
    }
    // The order matters: the question runs first, and only then does weakTab tell whether the tab
    // outlived it.
    if (!productionAllowed(&tab) || !weakTab) return;
    const std::optional<QString> rules = loadRules(window());
    if (!weakTab) return;
    const AISchemaScope scope = m_settings->schemaScope();
    if (panel) {
        std::shared_ptr<AIChatModel> chat =
            m_services.tabs.makeAIChat(action, request.sql, request.extra, &tab, *client, scope, rules);
        // Read before the move in the next line empties the pointer. A blank chat is shown without
        // asking for an answer.
        const bool respond = !chat->isBlank();
        m_panel->show(std::move(chat), respond);
        revealPanel();
    } else {
        m_services.tabs.openAIChat(action, request.sql, request.extra, &tab, *client, scope, rules);
    }
}

void AIHub::sendFromPanel(const QString& question) {
    const auto client = m_settings->client();
    if (!client) return;
    QPointer<EditorTabModel> tab(selectedQueryTab());
    QString sql;
    // With the query left out, or with no query tab selected, sql stays empty and the question is
    // sent alone.
    if (m_panel->includeQuery() && tab) {
        const Source source = sourceOf(*tab, editor(tab->id()));
        sql = AIRequest::make(AIAction::chat, source.text, source.selection.start, source.selection.length(),
                              source.cursor, tab->runModel())
                  .sql;
    }
    // Asked even when the query isn't included, because the tab itself is still handed to the
    // chat. On a refusal the question goes back into the panel as a draft, so the user needn't
    // type it again.
    if (tab && !productionAllowed(tab)) {
        m_panel->setDraft(question);
        return;
    }
    const std::optional<QString> rules = loadRules(window());
    std::shared_ptr<AIChatModel> chat = m_services.tabs.makeAIChat(AIAction::chat, sql, question, tab.data(),
                                                                   *client, m_settings->schemaScope(), rules);
    const bool respond = !chat->isBlank();
    m_panel->show(std::move(chat), respond);
    revealPanel();
}

void AIHub::runFromPanel(AIAction action) {
    EditorTabModel* tab = selectedQueryTab();
    if (!tab) {
        EditorAlerts::warn(AIActions::title(action), u"Open a query tab first."_s, window());
        return;
    }
    // Passing true keeps the answer in the panel the action was started from, whatever its
    // visibility.
    ask(action, *tab, editor(tab->id()), true);
}

void AIHub::reviewPlan(const std::vector<PlanDocument>& plans, EditorTabModel* tab,
                       EditorTabModel* connectionTab) {
    QPointer<EditorTabModel> weakOrigin(tab);
    QPointer<EditorTabModel> weakConnection(connectionTab);
    // The plans are copied, as the caller's vector may be gone by the time the key arrives.
    // fromTab separates two cases in which weakOrigin is null: a plan file never had a tab and
    // goes on, while a plan whose tab has closed is dropped.
    if (waitForKey([this, plans, weakOrigin, weakConnection, fromTab = tab != nullptr] {
            if (!fromTab || weakOrigin) reviewPlan(plans, weakOrigin.data(), weakConnection.data());
        }))
        return;
    const auto client = m_settings->client();
    if (!client) return;
    const AIRequest request = AIRequest::plan(plans);
    if (!request.isUsable(AIAction::reviewPlan)) {
        EditorAlerts::warn(u"Review Execution Plan"_s, u"This plan has no operators to review."_s, window());
        return;
    }
    QPointer<EditorTabModel> origin(tab);
    // connectionTab serves this check alone; the chat is tied to the origin tab or to none.
    if (!productionAllowed(tab ? tab : connectionTab)) return;
    if (tab && !origin) return; // closed while the question was open
    const std::optional<QString> rules = loadRules(window());
    const AISchemaScope scope = m_settings->schemaScope();
    if (m_panes && m_panes->ai().visible()) {
        std::shared_ptr<AIChatModel> chat = m_services.tabs.makeAIChat(
            AIAction::reviewPlan, request.sql, request.extra, origin.data(), *client, scope, rules);
        const bool respond = !chat->isBlank();
        m_panel->show(std::move(chat), respond);
        revealPanel();
    } else {
        m_services.tabs.openAIChat(AIAction::reviewPlan, request.sql, request.extra, origin.data(), *client,
                                   scope, rules);
    }
}

QString AIHub::contextSummary() const {
    EditorTabModel* tab = selectedQueryTab();
    if (!tab) return u"Open a query tab to send its tables"_s;
    const SQLEditorController* controller = editor(tab->id());
    // The live editor text is preferred over the tab's stored text, and the whole of it counts,
    // whatever is selected.
    const QString text = controller ? controller->text() : tab->text();
    return AIPrompts::schemaContext(text, tab->schema(), m_settings->schemaScope(),
                                    AIPrompts::maxContextTables, AIPrompts::maxContextCharacters)
        .summary();
}

QStringList AIHub::schemas() const {
    // Any kind of selected tab will do here, not just a query tab, as long as it has a schema
    // snapshot.
    const EditorTabModel* tab = m_services.tabs.selectedTab();
    if (!tab || !tab->schema()) return {};
    std::set<QString> distinct;
    for (const SchemaObject& object : tab->schema()->objects)
        distinct.insert(object.schema);
    QStringList out(distinct.begin(), distinct.end());
    // A fixed collation, so the order does not vary by machine.
    QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The set removes exact duplicates only, and the stable sort keeps its order for names that
    // differ just in case: dbo, Sales and DBO come out as DBO, dbo, Sales.
    std::stable_sort(out.begin(), out.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return out;
}

void AIHub::openSettings() const {
    m_services.windows.openSettings(SettingsPane::ai);
}

std::vector<EditorMenuItem> AIHub::menuItems(EditorTabModel& tab, SQLEditorController& controller) {
    std::vector<EditorMenuItem> items;
    if (!offersActions() || tab.language() != EditorLanguage::sql) return items;
    QPointer<AIHub> self(this);
    QPointer<EditorTabModel> weakTab(&tab);
    QPointer<SQLEditorController> weakController(&controller);
    for (AIAction action : AIActions::menuOrder)
        items.push_back(
            {u"Ask AI: "_s + AIActions::title(action), std::nullopt, [self, weakTab, weakController, action] {
                 // The menu may outlive the hub, the tab or the editor, hence the weak pointers.
                 // inPanel is left out, so the panel's visibility at the time of the click
                 // decides.
                 if (self && weakTab) self->ask(action, *weakTab, weakController.data());
             }});
    return items;
}

void AIHub::install(PaneLayout& panes) {
    // Held as a QPointer: once the layout is destroyed it reads as null and actions go to tool
    // tabs until the next install.
    m_panes = &panes;
}

} // namespace orvek
