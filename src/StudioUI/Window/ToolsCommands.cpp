#include "StudioUI/Window/ToolsCommands.h"

#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/ToolTabs.h"
#include "StudioUI/DatabaseMaintenance/DatabaseToolsCommands.h"
#include "StudioUI/Hubs/MenuShortcuts.h"
#include "StudioUI/Panes/ActionMenuItem.h"
#include "StudioUI/Shell/StudioWindows.h"

#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QString>

#include <functional>
#include <initializer_list>
#include <variant>

namespace orvek::ToolsCommands {

namespace {

// What choosing a tool's item in `window`'s menu does over the hooks: its prompts open over that
// window.
std::function<void()> toolHandler(const ToolRegistry::Tool& tool, const ToolsCommandHooks& hooks,
                                  QWidget* window) {
    if (const auto* kind = std::get_if<SingleWindow>(&tool.opens))
        return [windows = &hooks.windows, kind = *kind] { windows->openWindow(kind); };
    const auto run = std::get<void (*)(const ToolsCommandHooks&)>(tool.opens);
    ToolsCommandHooks acting = hooks;
    if (!acting.window) acting.window = window;
    return [run, acting] { run(acting); };
}

} // namespace

QMenu* makeMenu(const ToolsCommandHooks& hooks, QWidget* parent) {
    using ToolRegistry::Place;
    auto* menu = new QMenu(QObject::tr("&Tools"), parent);
    QWidget* window = parent ? parent->window() : nullptr;
    for (const Place place :
         {Place::servers, Place::scripts, Place::databaseTools, Place::analysis, Place::settings}) {
        // A line between groups, none before the first or for a group with no items.
        QAction* line = menu->actions().isEmpty() ? nullptr : menu->addSeparator();
        const qsizetype before = menu->actions().size();
        // The catalog's database tools, run on the selected tab's database.
        if (place == Place::databaseTools)
            DatabaseToolsCommands({hooks.editor, hooks.explorer}, window).addTo(*menu);
        for (const ToolRegistry::Tool& tool : ToolRegistry::tools()) {
            if (tool.place != place) continue;
            auto* item = new ActionMenuItem(tool.title.toString(), toolHandler(tool, hooks, window), menu);
            // A tool is never the application menu's own item, whatever its title says.
            item->setMenuRole(QAction::NoRole);
            menu->addAction(item);
            // Through the window's one home of menu shortcuts, so a chord shared with another menu
            // still reaches exactly one item.
            if (tool.chord && hooks.keys && window)
                MenuShortcuts::of(window, *hooks.keys).bind(item, *tool.chord);
        }
        if (line && menu->actions().size() == before) menu->removeAction(line);
    }
    return menu;
}

QMenu* addToMenus(QMenuBar* bar, const ToolsCommandHooks& hooks) {
    QMenu* menu = makeMenu(hooks, bar);
    QAction* before = nullptr;
    const QList<QAction*> menus = bar->actions();
    for (qsizetype i = 0; i < menus.size(); ++i) {
        const QString title = menus[i]->text().remove(u'&');
        if (title == u"Plan" && i + 1 < menus.size()) before = menus[i + 1];
        if (title == u"Help" && !before) before = menus[i];
    }
    if (before)
        bar->insertMenu(before, menu);
    else
        bar->addMenu(menu);
    return menu;
}

} // namespace orvek::ToolsCommands
