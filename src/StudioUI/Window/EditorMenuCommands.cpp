/*
 * Builds the editor window's File, Edit, View and Query menus on a menu bar and keeps their items
 * in step with the window. install() fills the menus once; items that act on the window check
 * takesCommands() again when triggered and then go through the command target, while others call
 * the hub or open windows themselves. Items noted in m_items carry an optional KeyCommand, which
 * install() binds to a chord at its end, and a flag for needing the window, which refresh() turns
 * into the enabled state. refresh() runs at the end of install() and whenever one of the four
 * menus is about to show.
 */
#include "StudioUI/Window/EditorMenuCommands.h"

#include "AppLogic/Settings/AppSettings.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabList.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "OrvekUI/Editor/FindBar.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Modal/Modal.h"
#include "StudioUI/Analysis/CodeAnalysisMenuItems.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/MenuShortcuts.h"
#include "StudioUI/Registry/ToolRegistry.h"
#include "StudioUI/Results/PlanTxActions.h"
#include "StudioUI/Shell/StudioWindows.h"
#include "StudioUI/Tabs/AIMenuItems.h"
#include "StudioUI/Tabs/EditorFileActions.h"
#include "StudioUI/Tabs/TabTools.h"
#include "StudioUI/Tools/MultiQueryLaunch.h"
#include "StudioUI/Window/EditorCommandTarget.h"
#include "StudioUI/Window/StudioCommands.h"
#include "StudioUI/Window/TraceFileCommands.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

// The hub and the target are kept by reference, so both have to outlive this object: the actions'
// handlers reach through them on each trigger.
EditorMenuCommands::EditorMenuCommands(EditorHub& hub, EditorCommandTarget& target, MultiQueryLaunch* launch,
                                       QObject* parent)
    : QObject(parent)
    , m_hub(hub)
    , m_target(target)
    , m_launch(launch) {}

QMenu* EditorMenuCommands::menuOf(QMenuBar* bar, const QString& title) {
    // The title carries its access key ("&File": Alt+F opens it rather than typing into the editor).
    const QString plain = QString(title).remove(u'&');
    // Ampersands are stripped from both sides, so a menu already on the bar as "File" or "F&ile"
    // is reused for "&File" instead of a second one being added.
    for (QAction* a : bar->actions())
        if (a->menu() && a->text().remove(u'&') == plain) return a->menu();
    return bar->addMenu(title);
}

// Adds an item that performs a bindable command. The window is asked again at the trigger, because
// the enabled state dates from the last refresh() and another window may have come to the front
// since. The result of perform() is not used, so a command the window does not handle simply does
// nothing here.
QAction* EditorMenuCommands::add(QMenu* menu, const QString& title, KeyCommand command) {
    auto* action = menu->addAction(title);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, command] {
        if (m_target.takesCommands()) m_target.perform(command);
    });
    // The flag true makes refresh() disable the item while the window is not in front; the command
    // is what the closing loop of install() binds its chord from.
    m_items.push_back({action, command, true});
    return action;
}

// The same for operations without a KeyCommand: the callback receives the target, under the same
// check at the trigger. With no command in m_items the keymap loop skips the item, so a caller
// that wants a chord binds a fixed one, as Save does.
QAction* EditorMenuCommands::add(QMenu* menu, const QString& title,
                                 std::function<void(EditorCommandTarget&)> act) {
    auto* action = menu->addAction(title);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, act = std::move(act)] {
        if (m_target.takesCommands()) act(m_target);
    });
    m_items.push_back({action, std::nullopt, true});
    return action;
}

// Meant to run once for a bar: a second run would find the same menus and append the items again.
// The order matters in places: m_shortcuts is needed by the first bindFixed(), and m_file must be
// set before editMenuOf() places the Edit menu beside it.
void EditorMenuCommands::install(QMenuBar* bar) {
    // The window is looked up here, so the bar should already sit in it; a QWidget without a
    // parent returns itself from window().
    m_shortcuts = &MenuShortcuts::of(bar->window(), m_hub.keys());
    m_file = menuOf(bar, u"&File"_s);
    m_view = menuOf(bar, u"&View"_s);
    m_query = menuOf(bar, u"&Query"_s);

    // --- Query
    QMenu* q = m_query;
    // Without a window's record it only brings the editor window up.
    QAction* newTab = q->addAction(u"New Query Tab"_s);
    newTab->setShortcutContext(Qt::WindowShortcut);
    // The flag false keeps the item enabled without the window in front, otherwise the branch that
    // opens the editor window could not be reached from the menu.
    m_items.push_back({newTab, KeyCommand::newQueryTab, false});
    connect(newTab, &QAction::triggered, this, [this] {
        if (m_target.takesCommands())
            m_target.perform(KeyCommand::newQueryTab);
        else
            m_hub.windows().openWindow(SingleWindow::editor());
    });
    QAction* open = q->addAction(u"Open Query Editor"_s);
    m_shortcuts->bindFixed(open, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    connect(open, &QAction::triggered, this, [this] { m_hub.windows().openWindow(SingleWindow::editor()); });
    m_items.push_back({open, std::nullopt, false});
    add(q, u"Reopen Closed Tab"_s, KeyCommand::reopenClosedTab);
    q->addSeparator();
    add(q, u"Run Selection or Script"_s, KeyCommand::runSelectionOrScript);
    add(q, u"Run Statement"_s, KeyCommand::runStatement);
    add(q, u"Run Script"_s, KeyCommand::runScript);
    // Kept in a member because refresh() narrows it further than the other items: it also needs a
    // running query.
    m_cancel = add(q, u"Cancel Query"_s, KeyCommand::cancelQuery);
    q->addSeparator();
    add(q, u"Format"_s, KeyCommand::format);
    m_validate = add(q, u"Validate XML or JSON"_s, [](EditorCommandTarget& w) { w.validate(); });
    add(q, u"Parse"_s, KeyCommand::parse);
    CodeAnalysisMenuItems::add(q, m_hub);
    // The tab is picked at the trigger, not when the menu is built. It must be a query tab with
    // both a connection and a run model; no selected tab, or one lacking any of these, ends in the
    // alert below.
    add(q, u"Trace This Tab"_s, [this](EditorCommandTarget&) {
        EditorTabModel* tab = m_hub.tabList().selectedTab();
        if (tab && tab->kind().isQuery() && tab->connectionID() && tab->runModel()) {
            m_hub.windows().traceTab(*tab);
            return;
        }
        ModalAlert alert;
        alert.text = u"Trace This Tab"_s;
        alert.informativeText = u"Select a query tab that has a connection."_s;
        alert.buttons = {u"OK"_s};
        Modal::run(alert, m_hub.window());
    });
    // The registry's tools of this menu: running a script on several servers or databases.
    const MenuToolHooks tools{.windows = &m_hub.windows(), .launch = m_launch};
    QWidget* window = bar->window();
    for (const ToolRegistry::Tool* tool : ToolRegistry::toolsIn(ToolRegistry::Menu::query))
        q->addAction(ToolRegistry::makeElsewhereItem(*tool, tools, &m_hub.keys(), window, q));
    q->addSeparator();
    add(q, u"Go to Line\u2026"_s, KeyCommand::goToLine);
    add(q, u"Upper Case"_s, KeyCommand::upperCase);
    add(q, u"Lower Case"_s, KeyCommand::lowerCase);
    add(q, u"Show/Hide Results"_s, KeyCommand::toggleResults);

    q->addSeparator();
    AIMenuItems::add(q, m_hub);

    TabTools::addMenuItems(q, m_hub, [this] { return m_target.takesCommands(); });

    // --- View
    QMenu* v = m_view;
    add(v, u"Toggle Sidebar"_s, KeyCommand::toggleSidebar);
    add(v, u"Show/Hide AI Assistant"_s, KeyCommand::toggleAIPanel);
    m_wordWrap = v->addAction(u"Word Wrap"_s);
    v->setToolTipsVisible(true); // the wrap item's note on a text too long to wrap
    m_wordWrap->setCheckable(true);
    m_items.push_back({m_wordWrap, KeyCommand::wordWrap, false});
    // toggled also fires when code changes the check mark, not just on a click, so refresh() has
    // to block the action's signals while it loads the stored value.
    connect(m_wordWrap, &QAction::toggled, this, [this](bool on) { m_hub.controllers().setWordWrap(on); });
    // Not noted in m_items: it has no command to bind and stays enabled whichever window is in
    // front. item() still finds it by walking the View menu.
    m_lineNumbers = v->addAction(u"Show Line Numbers"_s);
    m_lineNumbers->setCheckable(true);
    connect(m_lineNumbers, &QAction::toggled, this,
            [this](bool on) { m_hub.controllers().setShowLineNumbers(on); });
    v->addSeparator();
    add(v, u"Split Right"_s, KeyCommand::splitRight);
    add(v, u"Unsplit"_s, [](EditorCommandTarget& w) { w.unsplit(); });

    // --- File: opening, then closing and saving, then plans.
    QAction* openFiles = m_file->addAction(u"Open\u2026"_s);
    m_shortcuts->bindFixed(openFiles, QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(openFiles, &QAction::triggered, this, [this] { EditorFileActions::chooseAndOpen(m_hub); });
    QAction* openFolder = m_file->addAction(u"Open Folder\u2026"_s);
    m_shortcuts->bindFixed(openFolder, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    connect(openFolder, &QAction::triggered, this, [this] {
        EditorFileActions::chooseFolder(m_hub);
        EditorFileActions::showEditor(m_hub);
    });
    // The trace half every window's File menu shares.
    QAction* openTrace = TraceFileCommands::makeOpenTrace(m_hub.windows(), bar->window(), this);
    m_file->addAction(openTrace);
    m_shortcuts->bindFixed(openTrace, TraceFileCommands::openTraceKeys());
    // Then the registry's tools of this menu (a server's trace files), the last of them ending the
    // opening group, which the application's "New Profiler Trace…" follows.
    QAction* openingEnd = nullptr;
    for (const ToolRegistry::Tool* tool : ToolRegistry::toolsIn(ToolRegistry::Menu::file)) {
        // Overwritten on each pass, so after the loop it holds the last tool's item: with tools A
        // and B, B gets the object name below. With no tools it stays null and no name is set.
        openingEnd = ToolRegistry::makeElsewhereItem(*tool, tools, &m_hub.keys(), window, m_file);
        m_file->addAction(openingEnd);
    }
    if (openingEnd) openingEnd->setObjectName(TraceFileCommands::openingEndName());
    m_file->addSeparator();
    // Ctrl+W closes the tab, never the window; the window closes through its own item (and the
    // quit questions).
    QAction* closeTab = m_file->addAction(u"Close Tab"_s);
    m_shortcuts->bindFixed(closeTab, QKeySequence(Qt::CTRL | Qt::Key_W));
    // Left out of m_items so that it stays enabled with another window in front; the chord then
    // closes that active window instead of a tab. activeWindow() is null when the application has
    // no active window, hence the check.
    connect(closeTab, &QAction::triggered, this, [this] {
        if (m_target.takesCommands()) {
            m_target.closeSelectedTab();
            return;
        }
        if (QWidget* key = QApplication::activeWindow()) key->close();
    });
    QAction* closeWindow = m_file->addAction(u"Close Window"_s);
    m_shortcuts->bindFixed(closeWindow, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    connect(closeWindow, &QAction::triggered, this, [] {
        if (QWidget* key = QApplication::activeWindow()) key->close();
    });
    m_file->addSeparator();
    QAction* save = add(m_file, u"Save"_s, [](EditorCommandTarget& w) { w.saveSelected(false); });
    m_shortcuts->bindFixed(save, QKeySequence(Qt::CTRL | Qt::Key_S));
    QAction* saveAs = add(m_file, u"Save As\u2026"_s, [](EditorCommandTarget& w) { w.saveSelected(true); });
    m_shortcuts->bindFixed(saveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    // The editor window holds no trace: its rows export from a trace window's own menu.
    m_file->addMenu(TraceFileCommands::makeExportMenu({}, {}, m_file));
    add(m_file, u"Local History\u2026"_s, [](EditorCommandTarget& w) { w.localHistory(); });
    m_file->addSeparator();
    QAction* openPlan = PlanTxActions::makeOpenPlanAction(m_hub, this);
    m_file->addAction(openPlan);
    m_items.push_back({openPlan, std::nullopt, true});

    // --- Edit
    m_edit = editMenuOf(bar);
    // Comes after editMenuOf(), since it appends to m_edit.
    addFindItems();

    for (QMenu* menu : {m_file, m_view, m_query, m_edit})
        connect(menu, &QMenu::aboutToShow, this, &EditorMenuCommands::refresh);
    // Has to follow the last addition to m_items: an item noted later would get no chord from the
    // keymap.
    for (const Item& i : m_items)
        if (i.command) m_shortcuts->bind(i.action, *i.command);
    // Sets the check marks and enabled states before a menu is first opened, as chords can trigger
    // items without opening one.
    refresh();
}

// Finds an item by its shown title, first among the noted items, then in the four menus; the first
// match wins and no match gives null. Only the part before a tab is compared, so "Format\tX"
// matches "Format", but the rest must be exact, ellipsis and ampersands included.
QAction* EditorMenuCommands::item(const QString& title) const {
    // A chord shared with another item shows after a tab in the title.
    const auto titled = [&title](const QAction* a) { return a->text().section(u'\t', 0, 0) == title; };
    for (const Item& i : m_items)
        if (titled(i.action)) return i.action;
    // The menus are null until install() has run, hence the check.
    for (QMenu* menu : {m_query, m_view, m_file, m_edit})
        if (menu)
            for (QAction* a : menu->actions())
                if (titled(a)) return a;
    return nullptr;
}

void EditorMenuCommands::refresh() {
    const bool front = m_target.takesCommands();
    for (const Item& i : m_items)
        if (i.needsWindow) i.action->setEnabled(front);
    // Runs after the loop on purpose, to override it: with the window in front and no query
    // running, the loop enables the item and this line disables it again.
    if (m_cancel) m_cancel->setEnabled(front && m_target.isRunning());
    // A T-SQL tab has nothing for it to check.
    if (m_validate) m_validate->setEnabled(front && m_target.canValidate());
    // The check items show the stored settings.
    if (m_wordWrap) {
        // Without the blocker, a setChecked() that changes the mark would emit toggled and send
        // the value just read back through setWordWrap().
        const QSignalBlocker block(m_wordWrap);
        m_wordWrap->setChecked(AppSettings::wordWrap(m_hub.defaults()));
        // The setting stays the user's, but a text too long to wrap is shown unwrapped: the item
        // says why the selected tab does not follow it.
        EditorTabModel* tab = front ? m_hub.tabList().selectedTab() : nullptr;
        // A selected tab may have no editor controller, so null here counts as not held off.
        const SQLEditorController* editor = tab ? m_hub.controllers().existing(tab->id()) : nullptr;
        const bool heldOff = editor && editor->wrapHeldOff();
        // The empty string clears a note left from a tab selected earlier.
        m_wordWrap->setToolTip(heldOff ? SQLEditorController::wrapHeldOffNote() : QString());
        m_wordWrap->setStatusTip(heldOff ? SQLEditorController::wrapHeldOffNote() : QString());
    }
    if (m_lineNumbers) {
        // Blocked for the same reason as the wrap item: loading the mark must not call
        // setShowLineNumbers().
        const QSignalBlocker block(m_lineNumbers);
        m_lineNumbers->setChecked(AppSettings::showLineNumbers(m_hub.defaults()));
    }
}

// ---- Edit: find ----

QMenu* EditorMenuCommands::editMenuOf(QMenuBar* bar) {
    for (QAction* a : bar->actions())
        if (a->menu() && a->text().remove(u'&') == u"Edit"_s) return a->menu();
    // Made here first, it carries the standard items the application would have put in it.
    auto* edit = new QMenu(QObject::tr("&Edit"), bar);
    edit->addActions(StudioCommands::editActions(bar));
    const QList<QAction*> menus = bar->actions();
    // Edit goes right after File: with File at index 0 of three menus it is inserted before the
    // menu at index 1. When File is the last menu, or not on the bar (-1), Edit is appended
    // instead.
    const qsizetype at = m_file ? menus.indexOf(m_file->menuAction()) : -1;
    if (at >= 0 && at + 1 < menus.size())
        bar->insertMenu(menus[at + 1], edit);
    else
        bar->addMenu(edit);
    return edit;
}

void EditorMenuCommands::addFindItems() {
    // No separator is put at the top of an empty menu.
    if (!m_edit->isEmpty()) m_edit->addSeparator();
    // A chord the user's keymap gives to a command stays that command's: the find item goes without.
    const auto addFind = [this](const QString& title, QKeySequence keys, std::function<void(FindBar&)> act) {
        QAction* action = m_edit->addAction(title);
        // The find bar is looked up at each trigger, so the item follows the focus; when there is
        // none the trigger does nothing. These items are not in m_items, so refresh() leaves them
        // enabled.
        connect(action, &QAction::triggered, this, [this, act] {
            if (FindBar* bar = findTarget()) act(*bar);
        });
        m_shortcuts->bindFixed(action, keys);
    };
    // The argument of open() is what tells the two items apart: false for Find, true for Replace.
    addFind(u"Find\u2026"_s, QKeySequence(Qt::CTRL | Qt::Key_F), [](FindBar& b) { b.open(false); });
    addFind(u"Find Next"_s, QKeySequence(Qt::CTRL | Qt::Key_G), [](FindBar& b) { b.findNext(); });
    addFind(u"Find Previous"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G),
            [](FindBar& b) { b.findPrevious(); });
    addFind(u"Replace\u2026"_s, QKeySequence(Qt::CTRL | Qt::Key_H), [](FindBar& b) { b.open(true); });
}

FindBar* EditorMenuCommands::findTarget() const {
    // The focus comes first, and before the takesCommands() check, so a find bar around the
    // focused widget is used even when the editor window is not the one in front.
    if (FindBar* bar = FindBar::around(QApplication::focusWidget())) return bar;
    // Elsewhere in the window (the sidebar, a toolbar): the selected tab's editor, when it has one.
    if (!m_target.takesCommands()) return nullptr;
    EditorTabModel* tab = m_hub.tabList().selectedTab();
    // Only a controller that already exists is used; a selected tab without one gives null, which
    // the find items take as nothing to do.
    SQLEditorController* editor = tab ? m_hub.controllers().existing(tab->id()) : nullptr;
    return editor ? &editor->findBar() : nullptr;
}

} // namespace orvek
