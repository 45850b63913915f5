/*
 * Carries out the plan and transaction commands of a window: explaining, opening and saving plans,
 * and ending a tab's open transaction. The commands act on the tab selected when they are called
 * and return quietly if it does not suit. settle() is the path for closing: it asks, commits or
 * rolls back, and tells the caller whether to go on. The coroutines hold hub, tab and window
 * through QPointer across their waits, since the user can close any of them meanwhile. Failures of
 * opening, saving and settling end in an alert.
 */
#include "StudioUI/Results/PlanTxActions.h"

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/FileOperations/OrdinaryFile.h"
#include "AppLogic/FileOperations/ReadProgress.h"
#include "AppLogic/PlanFiles/PlanFiles.h"
#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/ToolTabs.h"
#include "AppLogic/Workspace/WindowStores.h"
#include "OrvekUI/Modal/Modal.h"
#include "StudioUI/Hubs/EditorAlerts.h"
#include "StudioUI/Hubs/EditorContextMenus.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/IndexAdviceHub.h"
#include "StudioUI/Hubs/MenuShortcuts.h"
#include "StudioUI/Shell/FileOpenProgress.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace orvek::PlanTxActions {

namespace {

// The run model must be alive at the call: it is used before the first wait and not tested here.
QCoro::Task<> endTask(QPointer<QueryRunModel> run, bool commit) {
    QCoro::Task<bool> ending = commit ? run->commit() : run->rollback();
    co_await std::move(ending); // the run model writes the outcome into Messages
}

QString planFilter() {
    return u"Execution plans (*."_s + QString::fromUtf16(PlanFiles::fileExtension) + u")"_s;
}

} // namespace

// Uses only a controller that already exists for the tab; without one, or in a tab that is not
// SQL, nothing happens.
void explain(EditorHub& hub) {
    EditorTabModel* tab = hub.toolTabs().selectedTab();
    if (!tab || tab->language() != EditorLanguage::sql) return;
    SQLEditorController* controller = hub.controllers().existing(tab->id());
    if (!controller) return;
    EditorContextMenus::explain(hub, *tab, *controller);
}

void endTransaction(EditorHub& hub, bool commit) {
    EditorTabModel* tab = hub.toolTabs().selectedTab();
    if (!tab || !tab->runModel()) return;
    // The returned task is dropped on purpose of the call: a QCoro task starts at once and runs to
    // its end without an owner.
    endTask(QPointer<QueryRunModel>(tab->runModel()), commit);
}

// Blocks in a modal alert until the user answers. The text counts nested levels only above one: 3
// gives "all 3 levels", while 1, or 0 without a run model, gives "it".
OpenTransactionChoice ask(EditorTabModel& tab, const QString& before, QWidget* parent) {
    const std::int64_t levels = tab.runModel() ? tab.runModel()->openTransactions() : 0;
    ModalAlert alert;
    alert.style = ModalAlert::Style::warning;
    alert.text = u"\u201C"_s + tab.title() + u"\u201D has an open transaction."_s;
    alert.informativeText = u"Commit or roll back "_s +
                            (levels > 1 ? u"all "_s + QString::number(levels) + u" levels"_s : u"it"_s) +
                            u" before "_s + before +
                            u"? Changes not committed are lost when the connection closes."_s;
    alert.buttons = {u"Commit"_s, u"Roll Back"_s, u"Cancel"_s};
    // The indexes follow the order of the buttons above, so the two must change together. An
    // answer that is neither of the first two counts as cancel, which leaves the transaction
    // alone.
    const ModalAnswer answer = Modal::run(alert, parent);
    if (answer.isButton(0)) return OpenTransactionChoice::commit;
    if (answer.isButton(1)) return OpenTransactionChoice::rollback;
    return OpenTransactionChoice::cancel;
}

// True when the tab has no open transaction left and the caller may go on; false when the user
// cancelled or the commit or rollback did not end it. The text in before completes the question's
// "before …?".
QCoro::Task<bool> settle(EditorHub& hub, EditorTabModel& tab, QString before) {
    if (!tab.hasOpenTransaction()) co_return true;
    QPointer<EditorHub> weakHub(&hub);
    QPointer<QWidget> window(hub.window());
    TransactionGuard::Ask question = [before,
                                      window](EditorTabModel& t) -> QCoro::Task<OpenTransactionChoice> {
        co_return ask(t, before, window);
    };
    QCoro::Task<std::optional<std::vector<TransactionDecision>>> deciding =
        TransactionGuard::decide({&tab}, question);
    std::optional<std::vector<TransactionDecision>> decisions = co_await std::move(deciding);
    // Without decisions nothing is committed or rolled back, and the caller must not go on.
    if (!decisions) co_return false;
    QPointer<EditorTabModel> weakTab(&tab);
    QCoro::Task<std::vector<EditorTabModel*>> resolving = TransactionGuard::resolve(std::move(*decisions));
    // Holds the tabs whose transaction is still open after the attempt; an empty list is success.
    const std::vector<EditorTabModel*> open = co_await std::move(resolving);
    if (open.empty()) co_return true;
    // Read through the weak pointer, as the tab may have gone during the wait; the title is then
    // empty.
    const QString title = weakTab ? weakTab->title() : QString();
    EditorAlerts::warn(u"The transaction in \u201C"_s + title + u"\u201D is still open"_s,
                       u"See the tab's Messages for the error. Nothing was closed."_s,
                       weakHub ? weakHub->window() : nullptr);
    co_return false;
}

// The paths are taken by value, so they live in the coroutine's frame after the caller's list is
// gone.
QCoro::Task<> open(EditorHub& hub, QStringList paths) {
    QPointer<EditorHub> weakHub(&hub);
    const EditorTabModel* selected = hub.toolTabs().selectedTab();
    // Read before the first wait, because another tab may be selected by the time a file has
    // opened. Every plan of this call gets the same connection.
    const std::optional<QUuid> connection = selected ? selected->connectionID() : std::nullopt;
    // The files go strictly in order: each is read and parsed on the pool before the next.
    for (const QString& path : paths) {
        // A read that takes a while shows how far it is, with Cancel; the panel goes as the open
        // resumes, a turn of its own (a window closed meanwhile took it along).
        auto progress = std::make_shared<ReadProgress>();
        // Without a known size the total stays unset and the file is opened all the same.
        if (const auto size = OrdinaryFile::size(QFileInfo(path).absoluteFilePath()))
            progress->setTotal(*size);
        QPointer<FileOpenProgress> panel = new FileOpenProgress(
            QFileInfo(path).fileName(), progress, weakHub->stores().env().timeSource(), weakHub->window());
        QCoro::Task<std::expected<QUuid, PlanFileError>> opening =
            weakHub->toolTabs().openPlanOffMainThread(path, progress);
        const auto opened = co_await std::move(opening);
        // The pointer is null if the window has already destroyed the panel, and deleting null
        // does nothing.
        delete panel.data();
        // Must come before any further use of weakHub in this round, including the alert below.
        if (!weakHub) co_return;
        // Called off by the user: nothing to say, and the files after it are not opened either.
        if (progress->isCancelled()) co_return;
        if (opened) {
            // Ties the new plan tab to the connection of the tab the user came from, for index
            // suggestions. With no connection there, the plan opens without one.
            if (connection && weakHub->indexAdvice())
                weakHub->indexAdvice()->setPlanConnection(*connection, *opened);
            continue;
        }
        // A file that fails is reported by itself, and the loop then goes on to the next; only a
        // cancel or a closed window ends it early.
        ModalAlert alert;
        alert.style = ModalAlert::Style::warning;
        alert.text = u"Couldn't open \u201C"_s + QFileInfo(path).fileName() + u"\u201D"_s;
        alert.informativeText = opened.error().message;
        alert.buttons = {u"OK"_s};
        Modal::run(alert, weakHub->window());
    }
}

void chooseAndOpen(EditorHub& hub) {
    ModalFileRequest request;
    request.kind = ModalFileRequest::Kind::openFiles;
    request.title = u"Open Execution Plan"_s;
    request.nameFilters = {planFilter()};
    const QStringList paths = Modal::choose(request, hub.window());
    // An empty list means that no file was chosen.
    if (paths.isEmpty()) return;
    open(hub, paths);
}

void save(EditorHub& hub, const PlanDocument& document) {
    const EditorTabModel* selected = hub.toolTabs().selectedTab();
    ModalFileRequest request;
    request.kind = ModalFileRequest::Kind::save;
    request.title = u"Save Execution Plan"_s;
    request.nameFilters = {planFilter()};
    request.defaultSuffix = QString::fromUtf16(PlanFiles::fileExtension);
    // Only the suggested name depends on the selected tab; the plan written is the one passed in.
    request.suggestedName =
        PlanFiles::suggestedName(selected ? std::optional<QString>(selected->title()) : std::nullopt);
    const QStringList paths = Modal::choose(request, hub.window());
    if (paths.isEmpty()) return;
    // The dialog gives one path for a save, so the first is used. Success is silent.
    if (auto written = PlanFiles::write(document, paths.front()); !written)
        EditorAlerts::warn(u"Couldn't save the plan"_s, written.error().message, hub.window());
}

// The menu is owned by parent, and its actions by the menu. The first action is a command, the
// other two are checkable views of stored settings.
QMenu* makePlanMenu(EditorHub& hub, QWidget* parent) {
    auto* menu = new QMenu(u"&Plan"_s, parent);
    QPointer<EditorHub> weakHub(&hub);
    QAction* estimated = menu->addAction(u"Display Estimated Plan"_s);
    QObject::connect(estimated, &QAction::triggered, menu, [weakHub] {
        if (weakHub) explain(*weakHub);
    });
    QAction* actual = menu->addAction(u"Include Actual Plan"_s);
    actual->setCheckable(true);
    QAction* statistics = menu->addAction(u"Include Statistics (IO, TIME)"_s);
    statistics->setCheckable(true);

    // The toolbar's toggles are these same two settings.
    PersistedToggle* actualSetting = hub.toolTabs().actualPlan();
    PersistedToggle* statisticsSetting = hub.toolTabs().statistics();
    // A missing setting, a null pointer here, leaves its action greyed out and unconnected.
    actual->setEnabled(actualSetting);
    statistics->setEnabled(statisticsSetting);
    if (actualSetting) {
        // Set before the connections are made, so showing the stored value does not write it back.
        actual->setChecked(actualSetting->isOn());
        QObject::connect(actual, &QAction::toggled, actualSetting, &PersistedToggle::setIsOn);
        // The two connections form a circle that stops by itself: a click turns the setting on,
        // its signal calls setChecked(true), and since the action is checked already, toggled is
        // not emitted again. A change made in the toolbar goes round the other way and ends
        // likewise.
        QObject::connect(actualSetting, &PersistedToggle::isOnChanged, actual,
                         [actual, actualSetting] { actual->setChecked(actualSetting->isOn()); });
    }
    if (statisticsSetting) {
        statistics->setChecked(statisticsSetting->isOn());
        // The same two-way link as for the actual plan.
        QObject::connect(statistics, &QAction::toggled, statisticsSetting, &PersistedToggle::setIsOn);
        QObject::connect(
            statisticsSetting, &PersistedToggle::isOnChanged, statistics,
            [statistics, statisticsSetting] { statistics->setChecked(statisticsSetting->isOn()); });
    }
    // The keys come from the hub's keymap, by command, so no key is fixed in this menu.
    MenuShortcuts& shortcuts = MenuShortcuts::of(parent, hub.keys());
    shortcuts.bind(estimated, KeyCommand::estimatedPlan);
    shortcuts.bind(actual, KeyCommand::actualPlan);
    shortcuts.bind(statistics, KeyCommand::statistics);
    return menu;
}

QAction* makeOpenPlanAction(EditorHub& hub, QObject* parent) {
    auto* action = new QAction(u"Open Execution Plan…"_s, parent);
    QPointer<EditorHub> weakHub(&hub);
    // The action is the connection's context and the hub is held weakly, so a trigger after the
    // hub is gone does nothing.
    QObject::connect(action, &QAction::triggered, action, [weakHub] {
        if (weakHub) chooseAndOpen(*weakHub);
    });
    return action;
}

} // namespace orvek::PlanTxActions
