#include "StudioUI/Window/StudioCommands.h"

#include "OrvekUI/Commands/EditCommands.h"
#include "StudioUI/Registry/ToolRegistry.h"
#include "StudioUI/Window/TraceFileCommands.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace orvek::StudioCommands {

namespace {

// An item that runs one of the actions.
QAction* action(const QString& text, const QKeySequence& keys, StudioCommandActions& actions,
                void (StudioCommandActions::*run)(), QObject* parent) {
    auto* a = new QAction(text, parent);
    a->setShortcut(keys);
    // Every window's bar holds its own copy: one application-wide chord per bar would make Qt
    // fire none of them once a second window with a bar is open, so each acts in its own window.
    a->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(a, &QAction::triggered, parent, [target = &actions, run] { (target->*run)(); });
    return a;
}

// Edit items act on the focused widget: its own command when it has one (a list, a grid, the
// explorer), else its slot of that name (line edits, text edits, the code editor). A widget with
// neither is left alone: the item never sends its chord on, which the window's shortcuts would take
// for this item again.
QAction* editAction(const QString& text, QKeySequence::StandardKey key, EditCommand command,
                    QObject* parent) {
    auto* a = new QAction(text, parent);
    a->setShortcut(key);
    QObject::connect(a, &QAction::triggered, parent,
                     [command] { EditCommands::perform(command, QApplication::focusWidget()); });
    return a;
}

QMenu* existingMenu(QMenuBar* bar, const QString& title) {
    for (QAction* a : bar->actions())
        if (a->menu() && a->text().remove(u'&') == title) return a->menu();
    return nullptr;
}

// "New Profiler Trace…" directly after the opening items, which end in "Open Server Trace File…";
// it asks over the window of the bar.
void addNewProfilerTrace(QMenu* file, const StudioCommandHooks& hooks, QWidget* window) {
    if (!hooks.newProfilerTrace) return;
    QAction* item = newProfilerTraceAction(hooks, window, file);
    const QList<QAction*> items = file->actions();
    qsizetype at = 0;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items[i]->objectName() == TraceFileCommands::openingEndName()) at = i + 1;
    file->insertAction(at < items.size() ? items[at] : nullptr, item);
}

} // namespace

QAction* newProfilerTraceAction(const StudioCommandHooks& hooks, QWidget* window, QObject* parent) {
    auto* a = new QAction(QObject::tr("New Profiler Trace…"), parent);
    a->setObjectName(u"newProfilerTraceCommand"_s);
    // The question comes over the window the item was chosen in, whichever window has the focus.
    QObject::connect(a, &QAction::triggered, parent,
                     [target = &hooks.actions, over = QPointer<QWidget>(window)] {
                         target->chooseProfilerTrace(over.data());
                     });
    return a;
}

QAction* settingsAction(const StudioCommandHooks& hooks, QObject* parent) {
    auto* a = action(QObject::tr("Settings…"), QKeySequence(u"Ctrl+,"_s), hooks.actions,
                     &StudioCommandActions::showSettingsWindow, parent);
    a->setMenuRole(QAction::PreferencesRole);
    return a;
}

QAction* quitAction(const StudioCommandHooks& hooks, QObject* parent) {
    auto* a = action(QObject::tr("Quit"), QKeySequence(u"Ctrl+Q"_s), hooks.actions,
                     &StudioCommandActions::requestQuit, parent);
    a->setMenuRole(QAction::QuitRole);
    return a;
}

QList<QAction*> editActions(QObject* parent) {
    return {editAction(QObject::tr("Undo"), QKeySequence::Undo, EditCommand::undo, parent),
            editAction(QObject::tr("Redo"), QKeySequence::Redo, EditCommand::redo, parent),
            editAction(QObject::tr("Cut"), QKeySequence::Cut, EditCommand::cut, parent),
            editAction(QObject::tr("Copy"), QKeySequence::Copy, EditCommand::copy, parent),
            editAction(QObject::tr("Paste"), QKeySequence::Paste, EditCommand::paste, parent),
            editAction(QObject::tr("Select All"), QKeySequence::SelectAll, EditCommand::selectAll, parent)};
}

QList<QAction*> helpActions(const StudioCommandHooks& hooks, QObject* parent) {
    QList<QAction*> out{action(QObject::tr("About Orvek Riva Dovero"), {}, hooks.actions,
                               &StudioCommandActions::showAbout, parent)};
    if (hooks.updates)
        out << action(QObject::tr("Check for Updates…"), {}, hooks.actions,
                      &StudioCommandActions::checkForUpdates, parent);
    return out;
}

QMenu* windowMenu(const StudioCommandHooks& hooks, QWidget* window, QObject* parent) {
    auto* menu = new QMenu(QObject::tr("&Window"), qobject_cast<QWidget*>(parent));
    // The registry's tools of this menu: the activity monitor.
    const MenuToolHooks tools{.actions = &hooks.actions};
    for (const ToolRegistry::Tool* tool : ToolRegistry::toolsIn(ToolRegistry::Menu::window))
        menu->addAction(ToolRegistry::makeElsewhereItem(*tool, tools, hooks.keys, window, menu));
    return menu;
}

void addToMenus(QMenuBar* bar, const StudioCommandHooks& hooks) {
    QMenu* file = existingMenu(bar, u"File"_s);
    if (!file) file = bar->addMenu(QObject::tr("&File"));
    addNewProfilerTrace(file, hooks, bar->window());
    if (!file->isEmpty()) file->addSeparator();
    file->addAction(settingsAction(hooks, bar));
    file->addSeparator();
    file->addAction(quitAction(hooks, bar));
    if (!existingMenu(bar, u"Edit"_s)) {
        auto* edit = new QMenu(QObject::tr("&Edit"), bar);
        edit->addActions(editActions(bar));
        const QList<QAction*> menus = bar->actions();
        const qsizetype at = menus.indexOf(file->menuAction());
        if (at >= 0 && at + 1 < menus.size())
            bar->insertMenu(menus[at + 1], edit);
        else
            bar->addMenu(edit);
    }
    QMenu* help = existingMenu(bar, u"Help"_s);
    if (!help) help = bar->addMenu(QObject::tr("&Help"));
    if (hooks.activityMonitor && !existingMenu(bar, u"Window"_s))
        bar->insertMenu(help->menuAction(), windowMenu(hooks, bar->window(), bar));
    help->addActions(helpActions(hooks, bar));
}

void fillMenus(QMenuBar* bar, const StudioCommandHooks& hooks) {
    QMenu* file = existingMenu(bar, u"File"_s);
    if (!file) file = bar->addMenu(QObject::tr("&File"));
    addNewProfilerTrace(file, hooks, bar->window());
    if (!file->isEmpty()) file->addSeparator();
    file->addAction(settingsAction(hooks, bar));
    file->addSeparator();
    file->addAction(quitAction(hooks, bar));
    QMenu* edit = bar->addMenu(QObject::tr("&Edit"));
    edit->addActions(editActions(bar));
    bar->addMenu(QObject::tr("&View"));
    QMenu* help = bar->addMenu(QObject::tr("&Help"));
    help->addActions(helpActions(hooks, bar));
}

} // namespace orvek::StudioCommands
