/*
 * Carries out the rename, compare and snippet commands, and adds them to a tab's context menu and
 * to a longer-lived menu. Renaming has two halves: startRename marks the tab as being edited,
 * which makes TabStrip show its field, and Return there leads to commitRename. Renaming and
 * comparing with the selected source run as coroutines that report failure in an alert over the
 * hub's window. Handlers and coroutines hold the hub and tabs weakly, since either may go before
 * they run or resume.
 */
#include "StudioUI/Tabs/TabTools.h"

#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/FileTabError.h"
#include "AppLogic/Workspace/TabRef.h"
#include "AppLogic/Workspace/ToolTabs.h"
#include "StudioUI/Hubs/EditorAlerts.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/TabRenameState.h"
#include "StudioUI/Shell/SettingsNavigation.h"
#include "StudioUI/Shell/StudioWindows.h"
#include "StudioUI/Tabs/NewSnippetSheet.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace orvek::TabTools {

namespace {

// Parameters are taken by value so they live in the coroutine's frame after the caller has
// returned. The old title comes along because the alert needs it after the wait, when the tab may
// be gone.
QCoro::Task<> renameTask(QPointer<EditorHub> hub, QPointer<EditorTabModel> tab, QString name,
                         QString oldTitle) {
    if (!hub || !tab) co_return;
    QCoro::Task<std::expected<bool, FileTabError>> renaming = hub->toolTabs().renameTab(*tab, name);
    const auto renamed = co_await std::move(renaming);
    // This tests whether there is a result rather than an error, not the bool inside, so a result
    // of false also ends quietly. The hub is checked again because it may have been destroyed
    // during the wait.
    if (renamed || !hub) co_return;
    EditorAlerts::warn(u"Couldn't rename \u201C"_s + oldTitle + u"\u201D"_s, renamed.error().text,
                       hub->window());
}

QCoro::Task<> compareTask(QPointer<EditorHub> hub, CompareSource source) {
    if (!hub) co_return;
    QCoro::Task<std::expected<TabRef, FileTabError>> comparing = hub->toolTabs().compareWithSelected(source);
    const auto compared = co_await std::move(comparing);
    if (compared || !hub) co_return;
    EditorAlerts::warn(u"Couldn't compare"_s, compared.error().text, hub->window());
}

// The selected tab when it is a query tab: every compare command works on query tabs only.
EditorTabModel* current(EditorHub& hub) {
    EditorTabModel* tab = hub.toolTabs().selectedTab();
    return tab && tab->kind().isQuery() ? tab : nullptr;
}

} // namespace

void commitRename(EditorHub& hub, EditorTabModel& tab, const QString& name) {
    // The task is dropped on purpose: a QCoro task starts at once and runs on without its Task
    // object, so the caller does not wait for the outcome.
    renameTask(&hub, &tab, name, tab.title());
}

void startRename(EditorHub& hub, EditorTabModel& tab) {
    // Selected before editing starts, because the change of editing id makes TabStrip rebuild, put
    // the field in the chip's place and scroll to its group's selected tab.
    hub.toolTabs().setSelectedTabID(tab.id());
    hub.renaming().setEditingID(tab.id());
}

void compareWithClipboard(EditorHub& hub, EditorTabModel& tab) {
    const QString text = QGuiApplication::clipboard()->text();
    // A clipboard holding only an image gives empty text too and ends here.
    if (text.isEmpty()) {
        EditorAlerts::warn(u"Nothing to compare"_s, u"The clipboard has no text."_s, hub.window());
        return;
    }
    hub.toolTabs().openCompare(tab, text, u"Clipboard"_s);
}

void compareWithSelected(EditorHub& hub, const CompareSource& source) {
    compareTask(&hub, source);
}

void newSnippet(EditorHub& hub, const QString& body) {
    NewSnippetSheet::openOver(hub.window(), hub.toolTabs(), hub.snippetSaves(), body);
}

void addContextItems(QMenu* menu, EditorHub& hub, EditorTabModel& tab) {
    QPointer<EditorHub> weakHub(&hub);
    QPointer<EditorTabModel> weakTab(&tab);
    QObject::connect(menu->addAction(u"Rename Tab\u2026"_s), &QAction::triggered, menu, [weakHub, weakTab] {
        if (weakHub && weakTab) startRename(*weakHub, *weakTab);
    });
    if (!tab.kind().isQuery()) return;
    ToolTabs& model = hub.toolTabs();
    EditorTabModel* selected = model.selectedTab();
    // Offered only when the menu belongs to a tab other than the selected one. With A selected and
    // the menu opened on B, the call is openCompare(A, B), and the pair stays so even if the
    // selection changes before the click.
    if (selected && selected != &tab && selected->kind().isQuery()) {
        QPointer<EditorTabModel> weakSelected(selected);
        QObject::connect(menu->addAction(u"Compare with Current Tab"_s), &QAction::triggered, menu,
                         [weakHub, weakTab, weakSelected] {
                             if (weakHub && weakTab && weakSelected)
                                 weakHub->toolTabs().openCompare(*weakSelected, *weakTab);
                         });
    }
    // The source is made from the tab's id, so the handlers below need to check only the hub.
    const CompareSource source = CompareSource::tab(tab.id());
    QObject::connect(menu->addAction(u"Select for Compare"_s), &QAction::triggered, menu, [weakHub, source] {
        if (weakHub) weakHub->toolTabs().selectForCompare(source);
    });
    if (const auto title = model.compareSelectionTitle(); title && model.canCompareWithSelected(source)) {
        QObject::connect(menu->addAction(u"Compare with Selected (\u201C"_s + *title + u"\u201D)"_s),
                         &QAction::triggered, menu, [weakHub, source] {
                             if (weakHub) compareWithSelected(*weakHub, source);
                         });
    }
}

// This menu may be opened many times, so handlers look up the selected tab at the click and
// refresh() brings the states up to date before each showing. The snippet entries stay enabled
// throughout.
void addMenuItems(QMenu* menu, EditorHub& hub, std::function<bool()> focused) {
    QPointer<EditorHub> weakHub(&hub);
    menu->addSeparator();
    QAction* rename = menu->addAction(u"Rename Tab\u2026"_s);
    QObject::connect(rename, &QAction::triggered, menu, [weakHub] {
        if (!weakHub) return;
        if (EditorTabModel* tab = weakHub->toolTabs().selectedTab()) startRename(*weakHub, *tab);
    });
    QMenu* withTab = menu->addMenu(u"Compare with Tab"_s);
    QAction* clipboard = menu->addAction(u"Compare with Clipboard"_s);
    QObject::connect(clipboard, &QAction::triggered, menu, [weakHub] {
        if (!weakHub) return;
        if (EditorTabModel* tab = current(*weakHub)) compareWithClipboard(*weakHub, *tab);
    });
    menu->addSeparator();
    QObject::connect(menu->addAction(u"New Snippet\u2026"_s), &QAction::triggered, menu, [weakHub] {
        if (weakHub) newSnippet(*weakHub, QString());
    });
    QObject::connect(menu->addAction(u"Manage Snippets\u2026"_s), &QAction::triggered, menu, [weakHub] {
        if (weakHub) weakHub->windows().openSettings(SettingsPane::snippets);
    });

    auto refresh = [weakHub, focused, rename, withTab, clipboard] {
        // An empty focused function counts as focused. When this is false, renaming and both
        // compare entries are greyed; when true, the hub is alive, which the uses of weakHub below
        // rely on.
        const bool on = weakHub && (!focused || focused());
        EditorTabModel* cur = on ? current(*weakHub) : nullptr;
        rename->setEnabled(on && weakHub->toolTabs().selectedTab());
        clipboard->setEnabled(cur != nullptr);
        // Clearing deletes the submenu's old actions and their connections with them, so
        // candidates do not pile up from one opening to the next.
        withTab->clear();
        const auto candidates =
            cur ? weakHub->toolTabs().compareCandidates(*cur) : std::vector<EditorTabModel*>{};
        withTab->menuAction()->setEnabled(!candidates.empty());
        QPointer<EditorTabModel> left(cur);
        for (EditorTabModel* candidate : candidates) {
            QPointer<EditorTabModel> right(candidate);
            QObject::connect(withTab->addAction(candidate->title()), &QAction::triggered, withTab,
                             [weakHub, left, right] {
                                 if (weakHub && left && right) weakHub->toolTabs().openCompare(*left, *right);
                             });
        }
    };
    QObject::connect(menu, &QMenu::aboutToShow, menu, refresh);
    // Run once now as well, so the states are right before the menu is first opened.
    refresh();
}

} // namespace orvek::TabTools
