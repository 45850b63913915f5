/*
 * Builds the menu and wires its entries, but leaves showing it to the caller. What is offered,
 * greyed or checked is read from the stores and the tab once, while building; the handlers run
 * later and go through the hub and the tab again. Each handler is attached by one helper that
 * drops the click when the hub or the tab has gone. Entries that work on text, such as history,
 * duplicating and language, are added for query tabs only, and the path entries only when the tab
 * has a file.
 */
#include "StudioUI/Tabs/TabContextMenu.h"

#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/WindowStores.h"
#include "OrvekUI/Editor/EditableText.h"
#include "StudioUI/Hubs/EditorContextMenus.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/EditorMirrors.h"
#include "StudioUI/Shell/DesktopServices.h"
#include "StudioUI/Tabs/EditorGroupActions.h"
#include "StudioUI/Tabs/LocalHistoryPanel.h"
#include "StudioUI/Tabs/TabTools.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace orvek::TabContextMenu {

namespace {

// The empty string after the switch is reached only by a value outside the four listed, which
// would show as an entry without a title.
QString languageTitle(EditorLanguage language) {
    switch (language) {
    case EditorLanguage::sql:
        return u"SQL"_s;
    case EditorLanguage::xml:
        return u"XML"_s;
    case EditorLanguage::json:
        return u"JSON"_s;
    case EditorLanguage::text:
        return u"Plain Text"_s;
    }
    return {};
}

void copy(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace

QMenu* make(EditorHub& hub, EditorTabModel& tab, int group, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(u"tabContextMenu"_s);
    WindowStores& model = hub.stores();
    QPointer<EditorHub> weakHub(&hub);
    QPointer<EditorTabModel> weakTab(&tab);
    // The menu can outlive the tab it was made for, as TabStrip keeps its last one until the next
    // is opened, so handlers hold weak pointers. Both must be alive even for entries that ignore
    // the tab, such as Unsplit. With the menu as context, the connections end with it.
    auto on = [menu, weakHub, weakTab](QAction* action,
                                       std::function<void(EditorHub&, EditorTabModel&)> act) {
        QObject::connect(action, &QAction::triggered, menu, [weakHub, weakTab, act] {
            if (weakHub && weakTab) act(*weakHub, *weakTab);
        });
        return action;
    };
    const bool query = tab.kind().isQuery();

    on(menu->addAction(u"Close"_s),
       [group](EditorHub& h, EditorTabModel& t) { EditorGroupActions::close(h, t, group); });
    struct Bulk {
        QString title;
        TabCloseScope scope;
        bool alwaysEnabled;
    };
    for (const Bulk& b : {Bulk{u"Close Other Tabs"_s, TabCloseScope::others, false},
                          Bulk{u"Close All Tabs"_s, TabCloseScope::all, true},
                          Bulk{u"Close Tabs to the Left"_s, TabCloseScope::left, false},
                          Bulk{u"Close Tabs to the Right"_s, TabCloseScope::right, false}}) {
        QAction* item =
            on(menu->addAction(b.title), [group, scope = b.scope](EditorHub& h, EditorTabModel& t) {
                EditorGroupActions::close(h, scope, t, group);
            });
        // Greyed when the scope holds no tab to close; Close All skips that question. The list
        // found here is not kept: a click passes on the scope, and the tabs are worked out then.
        item->setEnabled(b.alwaysEnabled ||
                         !EditorGroupActions::tabsToClose(hub, b.scope, tab, group).empty());
    }
    menu->addSeparator();
    if (model.canSplit(tab)) {
        on(menu->addAction(u"Split Right"_s),
           [](EditorHub& h, EditorTabModel& t) { h.stores().split(t, SplitOrientation::right); });
        on(menu->addAction(u"Split Down"_s),
           [](EditorHub& h, EditorTabModel& t) { h.stores().split(t, SplitOrientation::down); });
    }
    QAction* move = on(menu->addAction(u"Move to Other Group"_s), [group](EditorHub& h, EditorTabModel& t) {
        h.stores().moveToOtherGroup(t, group);
        // Pruned after the move, so it works from the groups as the move left them.
        h.mirrors().prune();
    });
    move->setEnabled(model.canMoveToOtherGroup(tab, group));
    if (model.isSplit())
        on(menu->addAction(u"Unsplit"_s), [](EditorHub& h, EditorTabModel&) { h.stores().unsplit(); });
    if (query)
        on(menu->addAction(u"Local History\u2026"_s), [](EditorHub& h, EditorTabModel& t) {
            // On the heap because open() returns at once and the panel must outlive this handler;
            // the attribute frees it when it closes, rather than with the window.
            auto* panel = new LocalHistoryPanel(h.stores(), t, h.window());
            panel->setAttribute(Qt::WA_DeleteOnClose);
            panel->open();
        });
    menu->addSeparator();
    // The label shows the pin state at building time, while the handler flips the state it finds
    // at the click.
    on(menu->addAction(tab.isPinned() ? u"Unpin Tab"_s : u"Pin Tab"_s),
       [](EditorHub& h, EditorTabModel& t) { h.stores().setPinned(!t.isPinned(), t); });
    QAction* reopen = on(menu->addAction(u"Reopen Closed Tab"_s),
                         [](EditorHub& h, EditorTabModel&) { h.stores().reopenClosedTab(); });
    reopen->setEnabled(!model.closedTabs().empty());
    if (query)
        on(menu->addAction(u"Duplicate Tab"_s),
           [](EditorHub& h, EditorTabModel& t) { h.stores().duplicate(t); });
    TabTools::addContextItems(menu, hub, tab);
    menu->addSeparator();
    // The path entries copy this value, so they use the file the tab had when the menu was made.
    // Copy Title and Rename File ask the tab at the click.
    const std::optional<QString> file = tab.fileURL();
    if (file)
        on(menu->addAction(u"Copy Path"_s), [path = *file](EditorHub&, EditorTabModel&) { copy(path); });
    on(menu->addAction(u"Copy Title"_s), [](EditorHub&, EditorTabModel& t) { copy(t.title()); });
    if (file) {
        menu->addSeparator();
        on(menu->addAction(u"Show in Folder"_s),
           [path = *file](EditorHub& h, EditorTabModel&) { h.desktop().showInFolder(path); });
        on(menu->addAction(u"Open in Terminal"_s),
           [path = *file](EditorHub& h, EditorTabModel&) { EditorContextMenus::openInTerminal(h, path); });
        on(menu->addAction(u"Rename File\u2026"_s),
           [](EditorHub& h, EditorTabModel& t) { EditorContextMenus::renameFile(h, t); });
    }
    if (query) {
        menu->addSeparator();
        QMenu* languages = menu->addMenu(u"Language"_s);
        for (EditorLanguage language : allEditorLanguages) {
            QAction* item = on(languages->addAction(languageTitle(language)),
                               [language](EditorHub& h, EditorTabModel& t) {
                                   t.setLanguage(language);
                                   // The tab keeps the language in either case; an editor is
                                   // updated too only if one already exists, and none is created
                                   // for it.
                                   if (EditableText* editor = h.controllers().existingText(t.id()))
                                       editor->setLanguage(language);
                               });
            item->setCheckable(true);
            // No action group keeps the checks exclusive: they are right because each menu is new
            // and reads the tab's language again.
            item->setChecked(tab.language() == language);
            if (tab.language() == language) item->setIcon(QIcon::fromTheme(u"object-select"_s));
        }
    }
    return menu;
}

} // namespace orvek::TabContextMenu
