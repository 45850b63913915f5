/*
 * Builds the submenu and keeps its visibility in step with the assistant. Choosing an item looks
 * up the selected tab at that moment and passes it to the assistant, while follow() is run once at
 * the end of add(), on settings changes and before the parent menu opens.
 */
#include "StudioUI/Tabs/AIMenuItems.h"

#include "AppLogic/AI/AIAssistantSettings.h"
#include "AppLogic/Workspace/EditorTabList.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "StudioUI/Hubs/AIHub.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace orvek::AIMenuItems {

namespace {

// Hides the submenu's entry in the parent menu, not just its items.
void follow(QMenu* submenu, EditorHub& hub) {
    AIHub* ai = hub.assistant();
    submenu->menuAction()->setVisible(ai && ai->offersActions());
}

} // namespace

QMenu* add(QMenu* menu, EditorHub& hub) {
    auto* submenu = new QMenu(u"Ask AI"_s, menu);
    menu->addMenu(submenu);
    QPointer<EditorHub> weakHub(&hub);
    for (AIAction action : AIActions::menuOrder) {
        QAction* item = submenu->addAction(AIActions::title(action));
        QObject::connect(item, &QAction::triggered, submenu, [weakHub, action] {
            // The hub is held weakly because the menu may outlive it, and the assistant is looked
            // up anew on each use.
            if (!weakHub || !weakHub->assistant()) return;
            EditorTabModel* tab = weakHub->tabList().selectedTab();
            if (!tab || !tab->kind().isQuery()) return;
            weakHub->assistant()->ask(action, *tab, weakHub->controllers().existing(tab->id()));
        });
    }
    // Settings signals are connected only if an assistant exists when the menu is built; this
    // check also picks up one that appears later.
    QObject::connect(menu, &QMenu::aboutToShow, submenu, [submenu, weakHub] {
        if (weakHub) follow(submenu, *weakHub);
    });
    if (AIHub* ai = hub.assistant()) {
        AIAssistantSettings* settings = &ai->settings();
        for (auto signal :
             {&AIAssistantSettings::isEnabledChanged, &AIAssistantSettings::verifiedChanged,
              &AIAssistantSettings::baseURLChanged, &AIAssistantSettings::modelChanged,
              &AIAssistantSettings::apiKeyChanged, &AIAssistantSettings::isWaitingForKeyringChanged})
            QObject::connect(settings, signal, submenu, [submenu, weakHub] {
                if (weakHub) follow(submenu, *weakHub);
            });
    }
    follow(submenu, hub);
    return submenu;
}

} // namespace orvek::AIMenuItems
