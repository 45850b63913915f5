/*
 * Builds the editor window's toolbar and keeps it in step with the selected tab. The constructor
 * makes the actions once; from then on refresh() and its helpers set what is shown, enabled and
 * checked, and signals of the window, the tab model, the assistant pane, the keymap and the
 * selected tab lead to it. Clicks go to the window or to the tab's editor controller. The
 * connection pickers, the format menu's items and the history popover are made on demand, and
 * painting reuses a cached background where it can.
 */
#include "StudioUI/Window/EditorToolbar.h"

#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/AppSettings.h"
#include "AppLogic/Settings/FormatProfileStore.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/WindowStores.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "SQLKit/Lexing/EditorText.h"
#include "StudioUI/Hubs/EditorContextMenus.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Window/ConnectionPickers.h"
#include "StudioUI/Window/EditorWindow.h"
#include "StudioUI/Window/TabHistoryPopover.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QToolButton>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// A fixed chord of the help texts, in the form the desktop shows ("Ctrl+0").
QString chordText(QStringView symbols) {
    const auto chord = KeyChord::parse(symbols);
    return chord ? chord->displayText() : symbols.toString();
}

// An expanding blank; one on either side of the run buttons and pickers shares out the free width
// and so holds that group between the left and right ends.
QWidget* spacer(QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return w;
}

FormatProfileStore& profiles(EditorHub& hub) {
    // Given by the composition with the hub's other services.
    Q_ASSERT(hub.formatProfiles());
    return *hub.formatProfiles();
}

} // namespace

EditorToolbar::EditorToolbar(EditorWindow& window, QWidget* parent)
    : QToolBar(u"Editor"_s, parent)
    , m_window(window) {
    setObjectName(u"editorToolbar"_s);
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    EditorHub& hub = window.hub();

    m_sidebar = button(u"Sidebar"_s, u"view-split-left-right"_s,
                       u"Show or hide the explorer, files and history ("_s + chordText(u"⌘0") + u")"_s);
    connect(m_sidebar, &QAction::triggered, this, [this] { m_window.panes().toggleSidebar(); });
    addWidget(spacer(this));

    m_cancel = button(u"Cancel"_s, u"process-stop"_s, u"Cancel ("_s + chordText(u"⌘.") + u")"_s);
    connect(m_cancel, &QAction::triggered, this, [this] { m_window.cancel(); });
    m_run = button(u"Run"_s, u"media-playback-start"_s,
                   u"Run the statement at the cursor or the selection ("_s + chordText(u"⌘↩") + u")"_s);
    connect(m_run, &QAction::triggered, this, [this] { m_window.run(RunMode::statement); });
    m_runScript = button(u"Run Script"_s, u"media-skip-forward"_s,
                         u"Run everything, batch by batch ("_s + chordText(u"⇧⌘↩") +
                             u", F5 runs the selection or script)"_s);
    connect(m_runScript, &QAction::triggered, this, [this] { m_window.run(RunMode::script); });
    // The host goes in once and stays, so the pickers can be made and removed later without losing
    // their place in the bar. The slot is the action addWidget returns: a widget on a toolbar is
    // shown and hidden through its action, not by its own setVisible.
    m_pickersHost = new QWidget(this);
    auto* hostRow = new QHBoxLayout(m_pickersHost);
    hostRow->setContentsMargins(8, 0, 0, 0);
    m_pickersSlot = addWidget(m_pickersHost);
    addWidget(spacer(this));

    m_validate = button(u"Validate"_s, u"dialog-ok-apply"_s, QString());
    connect(m_validate, &QAction::triggered, this, [this] { m_window.validate(); });
    m_parameters = button(u"Parameters"_s, QString(), QString());
    m_parameters->setCheckable(true);
    // The stored setting decides: a click flips it, and refresh() then sets the check mark and the
    // tooltip from it.
    connect(m_parameters, &QAction::triggered, this, [this] {
        UserDefaults& d = m_window.hub().defaults();
        d.setBoolean(AppSettings::queryParametersKey(), !AppSettings::queryParameters(d));
        refresh();
    });
    // Wraps an edit as a click handler that looks up the selected tab at the click. It does
    // nothing without a selected query tab, or when that tab has no controller yet.
    auto onEditor = [this](std::function<void(SQLEditorController&)> act) {
        return [this, act] {
            EditorTabModel* tab = m_window.hub().stores().selectedTab();
            if (!tab || !tab->kind().isQuery()) return;
            if (SQLEditorController* editor = m_window.hub().controllers().existing(tab->id())) act(*editor);
        };
    };
    m_comment = button(u"Comment"_s, u"format-text-code"_s, u"Comment out the selected lines"_s);
    connect(m_comment, &QAction::triggered, this, onEditor([](SQLEditorController& e) { e.comment(true); }));
    m_uncomment = button(u"Uncomment"_s, u"format-text-code"_s, u"Uncomment the selected lines"_s);
    connect(m_uncomment, &QAction::triggered, this,
            onEditor([](SQLEditorController& e) { e.comment(false); }));
    m_indent = button(u"Indent"_s, u"format-indent-more"_s, u"Indent the selected lines (Tab)"_s);
    connect(m_indent, &QAction::triggered, this,
            onEditor([](SQLEditorController& e) { e.indentSelection(); }));
    m_outdent = button(u"Outdent"_s, u"format-indent-less"_s, u"Outdent the selected lines (Shift+Tab)"_s);
    connect(m_outdent, &QAction::triggered, this,
            onEditor([](SQLEditorController& e) { e.outdentSelection(); }));
    m_history = button(u"History"_s, u"document-open-recent"_s, u"This tab's query history"_s);
    connect(m_history, &QAction::triggered, this, [this] { showHistory(); });
    m_format = button(u"Format"_s, u"format-justify-left"_s,
                      u"Format the selection or statement ("_s + chordText(u"⇧⌘F") + u")"_s);
    m_formatMenu = new QMenu(this);
    m_format->setMenu(m_formatMenu);
    // Refilled at each opening, so profiles added or selected elsewhere show up without a signal
    // from the store.
    connect(m_formatMenu, &QMenu::aboutToShow, this, &EditorToolbar::rebuildFormatMenu);
    connect(m_format, &QAction::triggered, this, [this] { m_window.format(); });
    // MenuButtonPopup splits the button: its face triggers the format, its arrow opens the profile
    // menu.
    if (auto* b = qobject_cast<QToolButton*>(widgetForAction(m_format)))
        b->setPopupMode(QToolButton::MenuButtonPopup);
    m_assistant = button(u"AI Assistant"_s, QString(), QString());
    connect(m_assistant, &QAction::triggered, this, [this] { m_window.toggleAIPanel(); });

    WindowStores& model = hub.stores();
    connect(&window, &EditorWindow::actionsChanged, this, &EditorToolbar::refresh);
    connect(&model, &WindowStores::tabsChanged, this, &EditorToolbar::refresh);
    connect(&window.panes().ai(), &AutoHidePane::visibleChanged, this, &EditorToolbar::refresh);
    connect(&hub.keys(), &KeymapStore::keymapChanged, this, &EditorToolbar::refresh);
    refresh();
}

ConnectionPickers* EditorToolbar::pickers() const {
    return m_pickers;
}

TabHistoryPopover* EditorToolbar::historyPopover() const {
    return m_popover;
}

// The title doubles as the object name, by which findChild can get the action. An empty icon name
// leaves the action with text alone, and the help may be empty where refresh() sets the tooltip
// later.
QAction* EditorToolbar::button(const QString& title, const QString& icon, const QString& help) {
    QAction* action = addAction(title);
    action->setObjectName(title);
    if (!icon.isEmpty()) action->setIcon(QIcon::fromTheme(icon));
    action->setToolTip(help);
    return action;
}

// Sets the bar from the current state, so it can be called at any time and as often as needed.
// With no selected tab the query items and Cancel hide, while Run and Run Script show and follow
// canRun().
void EditorToolbar::refresh() {
    WindowStores& model = m_window.hub().stores();
    EditorTabModel* tab = model.selectedTab();
    const bool query = tab && tab->kind().isQuery();
    const bool running = tab && tab->runModel() && tab->runModel()->isRunning();
    m_cancel->setVisible(running);
    m_run->setVisible(!running);
    m_runScript->setVisible(!running);
    keepRunSlotSteady();
    const bool canRun = m_window.canRun();
    m_run->setEnabled(canRun);
    m_runScript->setEnabled(canRun);

    const bool markup =
        tab && (tab->language() == EditorLanguage::xml || tab->language() == EditorLanguage::json);
    m_validate->setVisible(markup);
    if (markup)
        m_validate->setToolTip(u"Check the "_s +
                               (tab->language() == EditorLanguage::xml ? u"XML"_s : u"JSON"_s) +
                               u" and go to the first error"_s);
    const bool on = AppSettings::queryParameters(m_window.hub().defaults());
    // setChecked emits toggled but not triggered, so this doesn't flip the setting again.
    m_parameters->setChecked(on);
    m_parameters->setToolTip(
        on ? u"Parameters: on \u2014 undeclared @names are asked for before a run (click to turn off)"_s
           : u"Parameters: off \u2014 @names are sent as written (click to turn on)"_s);
    for (QAction* a : {m_parameters, m_comment, m_uncomment, m_indent, m_outdent, m_history})
        a->setVisible(query);

    const auto chord = m_window.hub().keys().chord(KeyCommand::toggleAIPanel);
    const QString shortcut = chord ? chord->displayText() : chordText(u"⇧⌘A");
    m_assistant->setToolTip(u"Show or hide the AI assistant ("_s + shortcut + u")"_s);
    m_assistant->setCheckable(true);
    m_assistant->setChecked(m_window.panes().ai().visible());
    placePickers();

    // Follow what changes the items: the selected tab's kind, language and run.
    for (const auto& c : m_tabWatch)
        disconnect(c);
    // The old connections go first, as each refresh would otherwise add another set and one signal
    // would run refresh() many times over. It also stops a tab that is no longer selected from
    // driving the bar.
    m_tabWatch.clear();
    if (tab) {
        m_tabWatch << connect(tab, &EditorTabModel::languageChanged, this, &EditorToolbar::refresh);
        m_tabWatch << connect(tab, &EditorTabModel::runModelChanged, this, &EditorToolbar::refresh);
        // The run model is watched too; when the tab gets another one, runModelChanged leads back
        // here and the watch moves to it.
        if (QueryRunModel* run = tab->runModel())
            m_tabWatch << connect(run, &QueryRunModel::isRunningChanged, this, &EditorToolbar::refresh);
    }
}

void EditorToolbar::keepRunSlotSteady() {
    // Cancel stands where Run and Run Script stood, as wide as the two together: the pickers beside
    // them stay put as a run starts and ends.
    QWidget* cancel = widgetForAction(m_cancel);
    QWidget* run = widgetForAction(m_run);
    QWidget* script = widgetForAction(m_runScript);
    if (!cancel || !run || !script) return;
    const int spacing = layout() ? std::max(0, layout()->spacing()) : 0;
    // With hints of 60 for Run and 100 for Run Script and a spacing of 4 the pair is 164, so a
    // Cancel of 80 is fixed at 164. A Cancel of 180 instead gives Run Script a minimum of 180 - 4
    // - 60 = 116, and 60 + 4 + 116 is 180 again.
    const int pair = run->sizeHint().width() + spacing + script->sizeHint().width();
    // Lifts the fixed width of an earlier pass; without this the wide case below would leave
    // Cancel held at the old pair's width.
    cancel->setMinimumWidth(0);
    cancel->setMaximumWidth(QWIDGETSIZE_MAX);
    const int own = cancel->sizeHint().width();
    if (own <= pair) {
        cancel->setFixedWidth(pair);
    } else {
        // A Cancel wider than the pair (a long translation) widens Run Script instead.
        script->setMinimumWidth(own - spacing - run->sizeHint().width());
    }
}

void EditorToolbar::placePickers() {
    EditorTabModel* tab = m_window.hub().stores().selectedTab();
    const bool query = tab && tab->kind().isQuery();
    // One set of pickers moves from tab to tab: building one per switch cost the switch its
    // widgets, their lists and a pass over the toolbar's layout.
    if (!query) {
        // Gone once the event being handled is done: a picker's own menu may be what showed a tab
        // of another kind, and Qt goes on using it after the signal returns.
        if (ConnectionPickers* gone = m_pickers) {
            // The member is cleared before the deferred delete, so a query tab selected in the
            // meantime gets new pickers instead of a setTab on ones about to go.
            m_pickers = nullptr;
            m_pickersHost->layout()->removeWidget(gone);
            gone->hide();
            gone->deleteLater();
        }
    } else if (m_pickers)
        m_pickers->setTab(*tab);
    else {
        m_pickers = new ConnectionPickers(m_window.hub(), *tab, m_pickersHost);
        m_pickersHost->layout()->addWidget(m_pickers);
    }
    m_pickersSlot->setVisible(query);
}

void EditorToolbar::rebuildFormatMenu() {
    m_formatMenu->clear();
    FormatProfileStore& store = profiles(m_window.hub());
    const auto all = store.all();
    const auto& builtIns = FormatProfile::builtIns();
    // A separator is due only when there are profiles beyond the built-in ones. The index test
    // below counts on all() listing the built-ins first: with 3 built-ins and 5 profiles the
    // separator falls after index 2.
    const bool custom = all.size() > builtIns.size();
    for (qsizetype i = 0; i < all.size(); ++i) {
        const FormatProfile& p = all[i];
        const QString title = (p.id == store.selectedID() ? u"\u2713 "_s : QString()) + p.name;
        QAction* item = m_formatMenu->addAction(title);
        // Copied, because the list that p refers to is local and gone when the item is clicked.
        const QString id = p.id;
        connect(item, &QAction::triggered, this, [this, id] {
            // Picking a profile also formats at once; the selection is stored first so that the
            // format can go by it.
            profiles(m_window.hub()).select(id);
            m_window.format();
        });
        if (custom && i == builtIns.size() - 1) m_formatMenu->addSeparator();
    }
}

void EditorToolbar::showHistory() {
    if (m_popover) {
        m_popover->close();
        return;
    }
    EditorTabModel* tab = m_window.hub().stores().selectedTab();
    if (!tab || !tab->kind().isQuery()) return;
    QPointer<EditorTabModel> weakTab(tab);
    m_popover = new TabHistoryPopover(
        m_window.hub().stores(), *tab,
        [this, weakTab](const QString& sql, bool run) {
            // close() on a WA_DeleteOnClose widget deletes it later, not on the spot, so the
            // popover still exists while its own callback runs.
            if (m_popover) m_popover->close();
            if (weakTab) pickFromHistory(*weakTab, sql, run);
        },
        this);
    m_popover->setAttribute(Qt::WA_DeleteOnClose);
    QWidget* anchor = widgetForAction(m_history);
    const QPoint below =
        anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : mapToGlobal(QPoint(0, height()));
    m_popover->move(below);
    m_popover->show();
}

// Without run, the entry replaces the selection in the tab's editor and nothing is executed. With
// run, it goes to a new tab, so the text of the current one is kept.
void EditorToolbar::pickFromHistory(EditorTabModel& tab, const QString& sql, bool run) {
    EditorHub& hub = m_window.hub();
    if (!run) {
        SQLEditorController* editor = hub.controllers().existing(tab.id());
        if (!editor) return;
        const TextRange range = editor->selection();
        editor->replace(range, EditorText::blockInsertion(sql, editor->text(), range.start, range.length()));
        return;
    }
    // On the tab's own connection and database: a history entry names its server only by a name,
    // which need not be unique, so going by the name could run the script on another server.
    EditorTabModel* opened = m_window.hub().stores().newTab(tab.connectionID(), tab.database(), sql);
    if (!opened) return;
    auto controller = hub.controllers().controller(*opened);
    controller->setSelection({0, 0});
    EditorContextMenus::run(hub, *opened, *controller, RunMode::script);
}

void EditorToolbar::paintEvent(QPaintEvent* event) {
    // Copying is only the same pixels where the drawing depends on nothing outside the key: Fusion,
    // at ratio 1, the bar docked and collapsed (expanded, QToolBar first fills it with the window's
    // colour and frames it).
    const QWidget* extension = findChild<QWidget*>(u"qt_toolbar_ext_button"_s, Qt::FindDirectChildrenOnly);
    const auto* extensionButton = qobject_cast<const QToolButton*>(extension);
    if (style()->name().compare(u"fusion"_s, Qt::CaseInsensitive) != 0 || devicePixelRatio() != 1 ||
        isWindow() || isMovable() || (extensionButton && extensionButton->isChecked())) {
        // The copy is dropped while it can't be used; the first paint back in the plain case finds
        // it null and draws it again.
        m_background = {};
        QToolBar::paintEvent(event);
        return;
    }
    QStyleOptionToolBar option;
    initStyleOption(&option);
    // Holds what the drawing takes from the option and the palette; a change in any part, such as
    // a resize or another palette, makes a new copy. The position is left out, as the copy is
    // drawn at the origin and placed afterwards.
    const BackgroundKey key{option.rect.size(),         palette().cacheKey(),
                            int(option.state),          int(option.toolBarArea),
                            int(option.positionOfLine), int(option.positionWithinLine),
                            int(option.features),       option.direction};
    if (m_background.isNull() || !(key == m_backgroundKey)) {
        m_background = QPixmap(option.rect.size());
        // A new QPixmap holds undefined pixels, and the style may not paint all of them.
        m_background.fill(Qt::transparent);
        QPainter painter(&m_background);
        QStyleOptionToolBar at = option;
        at.rect.moveTopLeft({0, 0});
        style()->drawControl(QStyle::CE_ToolBar, &at, &painter, this);
        m_backgroundKey = key;
    }
    QPainter painter(this);
    painter.drawPixmap(option.rect.topLeft(), m_background);
}

} // namespace orvek
