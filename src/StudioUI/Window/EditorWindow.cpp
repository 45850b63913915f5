/*
 * Builds the editor's main window and keeps its menus, side panes and title in step with the
 * selected tab. The constructor lays everything out; the first show restores the session, starts
 * the timer and gives the model its confirmation prompts; closing or destruction stops the timer
 * and saves. Commands look up the selected tab, and where needed its editor, through the hub when
 * they run, then pass the work on. Changes of selection, run state or language go out as
 * actionsChanged, which refreshes the menus. layoutPanes() moves the side panes between the
 * splitter and floating overlays as their modes change.
 */
#include "StudioUI/Window/EditorWindow.h"

#include "AppLogic/AI/AIChatModel.h"
#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Validation/LiveValidator.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Modal/Modal.h"
#include "SQLKit/Lexing/EditorText.h"
#include "StudioUI/Hubs/AIHub.h"
#include "StudioUI/Hubs/EditorContextMenus.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/EditorSidebarHost.h"
#include "StudioUI/Hubs/EditorValidation.h"
#include "StudioUI/Hubs/MenuShortcuts.h"
#include "StudioUI/Results/PlanTxActions.h"
#include "StudioUI/Results/PlanTxToolbar.h"
#include "StudioUI/Shell/DestructivePrompt.h"
#include "StudioUI/Sidebar/ExplorerStrip.h"
#include "StudioUI/Tabs/EditorFileActions.h"
#include "StudioUI/Tabs/EditorGroupActions.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/LocalHistoryPanel.h"
#include "StudioUI/Tabs/NewSnippetSheet.h"
#include "StudioUI/Window/EditorMenuCommands.h"
#include "StudioUI/Window/EditorTextInput.h"
#include "StudioUI/Window/EditorToolbar.h"
#include "StudioUI/Window/GoToLineSheet.h"
#include "StudioUI/Window/MenuBarStyle.h"
#include "StudioUI/Window/PaneEventMonitor.h"
#include "ToolsUI/AI/AIChatRoutes.h"
#include "ToolsUI/AI/AIPanelActions.h"
#include "ToolsUI/AI/AssistantPanel.h"
#include "ToolsUI/AI/PaneStrip.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Milliseconds an overlay takes to slide in or out; slide() skips the movement when it isn't asked
// to animate or the window is hidden.
constexpr int slideMs = 160;

// The side panel's steps, each through the window's assistant; none without one.
AIPanelActions assistantActions(EditorHub& hub) {
    // The steps hold the hub weakly and look the assistant up again at each call, so a panel that
    // still has them after the hub is gone gets an empty answer or no action instead of a dangling
    // pointer.
    AIPanelActions actions;
    QPointer<EditorHub> weak(&hub);
    const auto ai = [weak]() -> AIHub* {
        return weak && weak->assistant() ? weak->assistant().data() : nullptr;
    };
    actions.run = [ai](AIAction action) {
        if (AIHub* a = ai()) a->runFromPanel(action);
    };
    actions.send = [ai](const QString& question) {
        if (AIHub* a = ai()) a->sendFromPanel(question);
    };
    actions.contextSummary = [ai] {
        AIHub* a = ai();
        return a ? a->contextSummary() : QString();
    };
    actions.schemas = [ai] {
        AIHub* a = ai();
        return a ? a->schemas() : QStringList();
    };
    actions.openSettings = [ai] {
        if (AIHub* a = ai()) a->openSettings();
    };
    actions.openInTab = [weak](std::shared_ptr<AIChatModel> chat) {
        if (!weak || !chat) return;
        // The chat itself is set as the content's model before the content is moved into the
        // window model, so the tab is given this same conversation and not a new one.
        ToolTabContent content = chat->toolContent();
        content.model = chat;
        weak->model().openTool(std::move(content));
    };
    return actions;
}

// The host starts hidden and empty. layoutPanes() later puts a pane into its layout and slide()
// shows it. The shadow offset points towards the editor: 3 to the right for the left overlay, 3 to
// the left for the right one.
QWidget* overlayHost(QWidget* parent, QPoint shadowOffset) {
    auto* host = new QWidget(parent);
    // A plain child widget doesn't paint a background of its own, so without this the editor
    // beneath would show through the gaps in the pane.
    host->setAutoFillBackground(true);
    host->setBackgroundRole(QPalette::Window);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* shadow = new QGraphicsDropShadowEffect(host);
    shadow->setColor(QColor(0, 0, 0, 56));
    shadow->setBlurRadius(16);
    shadow->setOffset(shadowOffset);
    host->setGraphicsEffect(shadow);
    host->hide();
    return host;
}

// The parameters are taken by value because the coroutine goes on after its caller has returned;
// its frame then owns the text and the guarded window pointer. Button 0 is Run, so every other
// answer counts as a refusal.
QCoro::Task<bool> confirmProduction(QPointer<QWidget> window, QString text) {
    ModalAlert alert;
    alert.style = ModalAlert::Style::critical;
    alert.text = u"Run on production?"_s;
    alert.informativeText = text;
    alert.buttons = {u"Run"_s, u"Cancel"_s};
    QCoro::Task<ModalAnswer> asking = Modal::sheet(alert, window.data());
    const ModalAnswer answer = co_await std::move(asking);
    co_return answer.isButton(0);
}

QCoro::Task<bool> confirmDestructive(QPointer<QWidget> window, DestructiveConfirmation confirmation) {
    QCoro::Task<bool> asking = DestructivePrompt::run(std::move(confirmation), window.data());
    co_return co_await std::move(asking);
}

// A hub that is already gone answers false, the same as a transaction left unsettled. The tab
// comes in by reference, which the coroutine doesn't keep alive, so it has to outlast the
// settling.
QCoro::Task<bool> settleForSwitch(QPointer<EditorHub> hub, EditorTabModel& tab) {
    if (!hub) co_return false;
    QCoro::Task<bool> settling = PlanTxActions::settle(*hub, tab, u"switching connection"_s);
    co_return co_await std::move(settling);
}

QCoro::Task<> restoreExplorer(QPointer<ObjectExplorerModel> explorer) {
    if (!explorer) co_return;
    QCoro::Task<> restoring = explorer->restore();
    co_await std::move(restoring);
}

// QCoro tasks start at once and keep running after the returned Task is dropped, so tick() can
// call this without waiting. The save is requested before the first suspension, and therefore
// before any file check can hold things up.
QCoro::Task<> tickTask(QPointer<EditorWindowModel> model) {
    if (!model) co_return;
    // Written off the main thread, and only when something changed; a failed write is tried again at
    // the next tick.
    model->saveSessionInBackground();
    QCoro::Task<> checking = model->checkAllFiles();
    co_await std::move(checking);
}

QCoro::Task<> showAlert(QPointer<QWidget> window, ModalAlert alert) {
    QCoro::Task<ModalAnswer> showing = Modal::sheet(std::move(alert), window.data());
    co_await std::move(showing);
}

// The message is a copy, since the prompt it came from may change while the sheet is open. Remove
// resolves the leftovers with true; Leave, or any answer other than button 0, resolves them with
// false.
QCoro::Task<> answerLeftovers(QPointer<QWidget> window, QPointer<ConnectionsViewModel> connections,
                              QString message) {
    ModalAlert alert;
    alert.text = u"Old trace sessions found"_s;
    alert.informativeText = message;
    alert.buttons = {u"Remove"_s, u"Leave"_s};
    QCoro::Task<ModalAnswer> asking = Modal::sheet(alert, window.data());
    const ModalAnswer answer = co_await std::move(asking);
    // The sheet can stay open for a long time, so the guarded pointer is tested after the answer,
    // not before the question.
    if (!connections) co_return;
    QCoro::Task<> resolving = connections->resolveLeftovers(answer.isButton(0));
    co_await std::move(resolving);
}

} // namespace

// Builds and connects the parts without restoring or saving anything; that waits for appear(), on
// the first show. The panes come first because the strips, the assistant panel and the event
// monitor all take their state from them.
EditorWindow::EditorWindow(EditorHub& hub, EditorWindowOptions options, QWidget* parent)
    : QMainWindow(parent)
    , m_hub(&hub)
    , m_options(std::move(options)) {
    resize(defaultWidth, defaultHeight);
    m_panes = std::make_unique<PaneLayout>(&hub.defaults(), hub.model().env().timeSource());
    m_paneEvents = new PaneEventMonitor(this);
    // The hub learns of the window and its panes before the menus, toolbar and sidebar are built
    // from that same hub.
    hub.setWindow(this);
    hub.setPanes(m_panes.get());

    QPointer<EditorWindow> self(this);
    m_menus = new EditorMenuCommands(hub, *this, m_options.launch, this);
    m_menus->install(menuBar());
    // Every repaint of the window draws the bar; Fusion's stroke of its bottom rule is the slow part.
    if (auto* style = MenuBarStyle::forApplicationStyle(menuBar())) menuBar()->setStyle(style);
    // One signal covers selection, language and run changes, so code that alters what a command
    // may do emits actionsChanged and needs no knowledge of the menus.
    connect(this, &EditorWindow::actionsChanged, m_menus, &EditorMenuCommands::refresh);
    // "Plan" follows "Query", the last of the editor's menus.
    m_planMenu = PlanTxActions::makePlanMenu(hub, this);
    menuBar()->addMenu(m_planMenu);
    // The keys every tabbed editor on this desktop offers: the next and previous tab, and F10 for the
    // menu bar. They are fixed chords outside the keymap's commands, so a command the user binds to
    // one of them takes it over.
    MenuShortcuts& shortcuts = MenuShortcuts::of(this, hub.keys());
    // Makes one window-wide key. The action sits in no menu, so it has to be added to the window
    // itself: a QAction's shortcut works only once the action belongs to a widget.
    const auto windowKey = [this, &shortcuts](const QString& name, QKeySequence keys, auto act) {
        auto* action = new QAction(this);
        action->setObjectName(name);
        addAction(action);
        connect(action, &QAction::triggered, this, act);
        shortcuts.bindFixed(action, keys);
    };
    windowKey(u"nextTabCommand"_s, QKeySequence(Qt::CTRL | Qt::Key_Tab), [this] { showAdjacentTab(1); });
    windowKey(u"nextTabPageCommand"_s, QKeySequence(Qt::CTRL | Qt::Key_PageDown),
              [this] { showAdjacentTab(1); });
    windowKey(u"previousTabCommand"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
              [this] { showAdjacentTab(-1); });
    windowKey(u"previousTabPageCommand"_s, QKeySequence(Qt::CTRL | Qt::Key_PageUp),
              [this] { showAdjacentTab(-1); });
    windowKey(u"menuBarCommand"_s, QKeySequence(Qt::Key_F10), [this] { openMenuBar(); });

    m_toolbar = new EditorToolbar(*this, this);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    // The plan and transaction group leads the trailing controls, before the editing tools.
    m_planTx = new PlanTxToolbar(hub, m_toolbar);
    // The place is found by the item's title, so renaming Validate in the toolbar also means
    // changing this text. With no match the group goes to the end of the bar.
    QAction* trailing = nullptr;
    for (QAction* a : m_toolbar->actions())
        if (a->text() == u"Validate") trailing = a;
    if (trailing)
        m_toolbar->insertWidget(trailing, m_planTx);
    else
        m_toolbar->addWidget(m_planTx);

    m_central = new QWidget(this);
    auto* row = new QHBoxLayout(m_central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_explorerStrip = new ExplorerStrip(
        m_panes.get(),
        [self](const QString& tag) {
            if (!self) return;
            // The chosen page is stored before the overlay opens, so the setting already holds the
            // new tag when the pane comes into view.
            self->m_hub->defaults().setText(u"editorSidebarPane"_s, tag);
            self->m_panes->explorer().openOverlay();
        },
        m_central);
    row->addWidget(m_explorerStrip);
    m_work = new QSplitter(Qt::Horizontal, m_central);
    // Dragging a handle stops at the minimum widths set below (240, 600 and 280) instead of
    // folding a child to nothing. Hiding a pane is left to its mode.
    m_work->setChildrenCollapsible(false);
    m_sidebar = hub.sidebar().makeSidebar(m_work);
    m_sidebar->setMinimumWidth(240);
    m_sidebar->setMaximumWidth(460);
    m_work->addWidget(m_sidebar);
    m_groups = new EditorGroupsArea(hub, m_work);
    m_groups->setMinimumWidth(600);
    m_work->addWidget(m_groups);
    AutoHidePane& ai = m_panes->ai();
    // The panel's buttons reach the pane state through a weak pointer, so a click that comes after
    // the panes are gone does nothing.
    QPointer<AutoHidePane> weakAI(&ai);
    m_assistant = new AssistantPanel(
        m_hub->assistant() ? &m_hub->assistant()->panel() : nullptr,
        m_hub->assistant() ? &m_hub->assistant()->settings() : nullptr,
        AIChatRoutes::of(hub.model(), hub.controllers()), assistantActions(hub), ai.pinned(),
        [weakAI](bool on) {
            if (weakAI) weakAI->setPinned(on);
        },
        [weakAI] {
            if (weakAI) weakAI->setVisible(false);
        },
        m_work);
    m_assistant->setMinimumWidth(280);
    m_assistant->setMaximumWidth(620);
    m_work->addWidget(m_assistant);
    // Index 1 is the editor area, which takes the width gained or lost when the window is resized.
    // The children's order matters: layoutPanes() docks the sidebar back at index 0 and the
    // assistant at the end.
    m_work->setStretchFactor(1, 1);
    m_work->setSizes({300, 900, 360});
    row->addWidget(m_work, 1);
    m_assistantStrip = new PaneStrip(
        u"AI Assistant"_s, u"sparkles"_s,
        [weakAI] {
            if (weakAI) weakAI->openOverlay();
        },
        [weakAI](bool inside) {
            if (weakAI) weakAI->pointer(inside);
        },
        m_central);
    row->addWidget(m_assistantStrip);
    setCentralWidget(m_central);

    // The overlays are children of the central widget but aren't in its row layout, so they float
    // over the splitter and placeOverlays() has to position them by hand. The event filter tells
    // the pane when the pointer enters or leaves.
    m_sidebarOverlay = overlayHost(m_central, QPoint(3, 0));
    m_assistantOverlay = overlayHost(m_central, QPoint(-3, 0));
    m_sidebarOverlay->installEventFilter(this);
    m_assistantOverlay->installEventFilter(this);

    // One user action may raise several of these signals. That costs little, because layoutPanes()
    // compares each pane's mode with the one last shown and leaves an unchanged pane alone.
    for (AutoHidePane* pane : {&m_panes->explorer(), &m_panes->ai()})
        for (auto signal :
             {&AutoHidePane::pinnedChanged, &AutoHidePane::visibleChanged, &AutoHidePane::overlayOpenChanged})
            connect(pane, signal, this, [this] { layoutPanes(true); });
    connect(&ai, &AutoHidePane::pinnedChanged, this,
            [this] { m_assistant->setPinned(m_panes->ai().pinned()); });

    EditorWindowModel& model = hub.model();
    // The watches move to the new tab first, so later title, language and run changes are heard
    // from it and no longer from the tab just left.
    connect(&model, &EditorWindowModel::selectedTabIDChanged, this, [this] {
        watchSelectedTab();
        updateTitle();
        Q_EMIT actionsChanged();
    });
    connect(&model, &EditorWindowModel::tabsChanged, this, [this] { updateTitle(); });
    connect(&model, &EditorWindowModel::sessionNoticeChanged, this, [this] { showSessionNotice(); });
    if (m_options.connections)
        connect(m_options.connections, &ConnectionsViewModel::leftoverPromptChanged, this,
                [this] { askLeftovers(); });

    m_timer = new QTimer(this);
    m_timer->setInterval(m_options.tick);
    connect(m_timer, &QTimer::timeout, this, &EditorWindow::tick);

    // The connections above report later changes only, so the state at construction is brought in
    // here by hand. The panes go straight to their places without sliding.
    watchSelectedTab();
    updateTitle();
    layoutPanes(false);
}

EditorWindow::~EditorWindow() {
    // Covers a window destroyed without an accepted close. After a normal close m_closed is
    // already set, so the session isn't saved a second time.
    if (m_appeared && !m_closed) disappear();
    // Another window may have registered with the hub in the meantime; its entry is left alone.
    if (m_hub && m_hub->window() == this) m_hub->setWindow(nullptr);
}

QWidget* EditorWindow::placeholderSidebar(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    auto* note = new QLabel(u"Object Explorer"_s, box);
    note->setAlignment(Qt::AlignCenter);
    note->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(note);
    return box;
}

void EditorWindow::showNewSnippet(const QString& body) {
    if (m_hub) NewSnippetSheet::openOver(this, m_hub->model(), m_hub->snippetSaves(), body);
}

QDialog* EditorWindow::snippetSheet() const {
    return NewSnippetSheet::newestOver(this);
}

GoToLineSheet* EditorWindow::goToLineSheet() const {
    return m_goToLine;
}

EditorWindowModel& EditorWindow::model() const {
    return m_hub->model();
}

// --- Lifecycle

void EditorWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_appeared) {
        // Set before appear(), because the notice and leftover prompts it calls return early until
        // this is true.
        m_appeared = true;
        appear();
    }
    // Runs at each show, not just the first, as the overlays have no layout to follow the
    // splitter's geometry.
    placeOverlays();
}

void EditorWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // The base class decides first whether the event is accepted. A refused close leaves the timer
    // running and the session unsaved, since the window stays open.
    if (event->isAccepted() && m_appeared && !m_closed) disappear();
}

void EditorWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    placeOverlays();
}

void EditorWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The menus' record exists only while this window is the active one.
    if (event->type() == QEvent::ActivationChange && m_menus) m_menus->refresh();
}

void EditorWindow::appear() {
    EditorWindowModel& model = this->model();
    m_paneEvents->install(m_panes.get());
    // Tabs are restored before the emptiness test below. A first tab is made only when the session
    // brought none back, and it uses the first saved connection or, with none saved, no connection
    // at all.
    model.restoreSession();
    model.restoreFolder();
    if (model.tabs().empty()) {
        const auto saved = model.connections();
        model.newTab(saved.empty() ? std::nullopt : std::optional<QUuid>(saved.front().id), std::nullopt,
                     QString());
    }
    m_timer->start();
    QPointer<QWidget> self(this);
    // These lambdas aren't coroutines themselves. Each copies its guarded pointer into one of the
    // functions above, whose frame owns it from then on; a coroutine lambda would read its
    // captures from a lambda object that may be gone after the first suspension.
    model.setConfirm([self](QString text) { return confirmProduction(self, std::move(text)); });
    model.setConfirmDestructive(
        [self](DestructiveConfirmation c) { return confirmDestructive(self, std::move(c)); });
    QPointer<EditorHub> hub(m_hub);
    model.setSettleTransaction([hub](EditorTabModel& tab) { return settleForSwitch(hub, tab); });
    if (m_hub->assistant()) m_hub->assistant()->install(*m_panes);
    // The explorer restores on its own; the window doesn't wait for it.
    if (m_options.explorer) restoreExplorer(m_options.explorer);
    // Notices raised before the window appeared were held back by the m_appeared test, so they are
    // asked for here once. Later session notices and leftover prompts arrive through the
    // constructor's connections.
    showSessionNotice();
    showStoreNotices();
    askLeftovers();
}

void EditorWindow::disappear() {
    // Marks the work as done before anything else, so closing and then destroying the window runs
    // these steps once.
    m_closed = true;
    m_paneEvents->remove();
    m_timer->stop();
    // Saves directly instead of using the tick's background save. The result is dropped, so the
    // window goes on closing whatever comes back.
    if (m_hub) (void)m_hub->model().saveSession();
}

void EditorWindow::tick() {
    if (!m_hub) return;
    // Edits are snapshotted before tickTask() requests the session save and then looks at the
    // files.
    m_hub->model().snapshotEdits(m_hub->model().env().timeSource()->now());
    tickTask(&m_hub->model());
}

void EditorWindow::showSessionNotice() {
    if (!m_appeared || !m_hub) return;
    // A copy, so the text is still at hand after the model's notice is cleared below. If clearing
    // signals a change, the nested call finds no notice and returns.
    const auto notice = model().sessionNotice();
    if (!notice) return;
    ModalAlert alert;
    alert.text = model().sessionNoticeTitle();
    alert.informativeText = *notice;
    alert.buttons = {u"OK"_s};
    // Cleared first, so it doesn't come back by itself.
    model().setSessionNotice(std::nullopt);
    showAlert(this, alert);
}

void EditorWindow::showStoreNotices() {
    if (!m_appeared || !m_hub) return;
    const EditorWindowModel& stores = model();
    // One alert per store that had to set a file or entries aside, in the order the user meets them.
    const std::pair<QString, std::optional<QString>> notices[] = {
        {u"Settings couldn\u2019t be read"_s, stores.takeSettingsNotice()},
        {u"Some saved connections couldn\u2019t be read"_s, stores.takeConnectionsNotice()},
        {u"Some favourites couldn\u2019t be read"_s, stores.takeFavoritesNotice()},
        {u"Some snippets couldn\u2019t be read"_s, stores.takeSnippetsNotice()},
    };
    for (const auto& [title, notice] : notices) {
        if (!notice) continue;
        ModalAlert alert;
        alert.text = title;
        alert.informativeText = *notice;
        alert.buttons = {u"OK"_s};
        showAlert(this, alert);
    }
}

// Called on the first show and again whenever the prompt changes. A prompt that has become empty
// ends here without a sheet.
void EditorWindow::askLeftovers() {
    if (!m_appeared || !m_options.connections) return;
    const auto& prompt = m_options.connections->leftoverPrompt();
    if (!prompt) return;
    answerLeftovers(this, m_options.connections, prompt->message());
}

// --- Panes

bool EditorWindow::eventFilter(QObject* watched, QEvent* event) {
    // The hosts report the pointer to their own pane, as the assistant's strip does through its
    // callback. The event is only observed and still goes on to the base class.
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        const bool inside = event->type() == QEvent::Enter;
        if (watched == m_sidebarOverlay) m_panes->explorer().pointer(inside);
        if (watched == m_assistantOverlay) m_panes->ai().pointer(inside);
    }
    return QMainWindow::eventFilter(watched, event);
}

void EditorWindow::placeOverlays() {
    // Resize and show events may come in before the splitter exists; there is nothing to measure
    // then.
    if (!m_work) return;
    const QRect area = m_work->geometry();
    // The overlays have the widths the splitter starts with, 300 and 360, cut down when the area
    // is narrower: in an area 280 wide both become 280.
    m_sidebarOverlay->setGeometry(area.left(), area.top(), std::min(300, area.width()), area.height());
    // QRect::right() is the last column inside the rectangle, hence the 1. With the area starting
    // at 40 and 1200 wide, right() is 1239, so the overlay starts at 1240 - 360 = 880 and ends
    // flush at 1239.
    m_assistantOverlay->setGeometry(area.right() + 1 - std::min(360, area.width()), area.top(),
                                    std::min(360, area.width()), area.height());
}

void EditorWindow::slide(QWidget* overlay, bool fromLeft, bool in, bool animate) {
    placeOverlays();
    // Read after placeOverlays(), so this is the resting place for the current window size. The
    // hidden position is one overlay width further out: a left overlay 300 wide with its home at x
    // = 40 slides to or from x = -260.
    const QPoint home = overlay->pos();
    const QPoint away = fromLeft ? home - QPoint(overlay->width(), 0) : home + QPoint(overlay->width(), 0);
    // With the window hidden there is no movement to see, so the final state is set at once.
    if (!animate || !isVisible()) {
        overlay->setVisible(in);
        if (in) overlay->raise();
        return;
    }
    auto* animation = new QPropertyAnimation(overlay, "pos", overlay);
    animation->setDuration(slideMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    if (in) {
        // Moved out before it is shown; otherwise the overlay would flash at its resting place
        // before the slide began.
        overlay->move(away);
        overlay->show();
        overlay->raise();
        animation->setStartValue(away);
        animation->setEndValue(home);
    } else {
        animation->setStartValue(home);
        animation->setEndValue(away);
        QPointer<QWidget> guarded(overlay);
        // The overlay has to stay visible until the movement ends, so hiding waits for the finish.
        // It then goes back to its resting place, ready for a later show without animation.
        connect(animation, &QPropertyAnimation::finished, overlay, [guarded, home] {
            if (!guarded) return;
            guarded->hide();
            guarded->move(home);
        });
    }
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Brings the strips and both panes in line with their modes. A strip stays visible while its
// overlay is open, since the overlay covers the splitter and not the strip.
void EditorWindow::layoutPanes(bool animate) {
    using Mode = AutoHidePane::Mode;
    const Mode e = m_panes->explorer().mode();
    const Mode a = m_panes->ai().mode();
    m_explorerStrip->setVisible(e == Mode::strip || e == Mode::overlay);
    m_assistantStrip->setVisible(a == Mode::strip || a == Mode::overlay);

    auto place = [this, animate](QWidget* pane, QWidget* overlay, int index, Mode mode,
                                 std::optional<Mode>& shown, bool fromLeft) {
        // An empty record equals no mode, so a pane not yet placed is laid out in full; after
        // that, repeated calls with the same mode change nothing.
        if (shown == mode) return;
        // Read before the record is overwritten: it is the one trace that the pane was floating,
        // and a closing overlay wouldn't slide out without it.
        const bool wasOverlay = shown == Mode::overlay;
        shown = mode;
        if (mode == Mode::docked) {
            overlay->hide();
            // A pane already in the splitter isn't inserted again. A negative index means the end:
            // with the assistant floating and two widgets left, it goes back in at index 2.
            if (pane->parentWidget() != m_work)
                m_work->insertWidget(index < 0 ? m_work->count() : index, pane);
            pane->show();
            return;
        }
        // In strip mode too the pane moves into its hidden host, which takes it out of the
        // splitter and gives its room to the editors.
        if (pane->parentWidget() != overlay) {
            pane->setParent(overlay);
            overlay->layout()->addWidget(pane);
        }
        // Changing a widget's parent hides it, so it is shown again here. It still can't be seen
        // until its host is.
        pane->show();
        // Going from strip to overlay slides in and from overlay to strip slides out. Going from
        // docked to strip has no overlay on screen, so the host is simply kept hidden.
        if (mode == Mode::overlay)
            slide(overlay, fromLeft, true, animate);
        else if (wasOverlay)
            slide(overlay, fromLeft, false, animate);
        else
            overlay->hide();
    };
    place(m_sidebar, m_sidebarOverlay, 0, e, m_shownExplorer, true);
    place(m_assistant, m_assistantOverlay, -1, a, m_shownAI, false);
}

// --- Title

QString EditorWindow::titleText() const {
    const EditorTabModel* tab = m_hub ? model().selectedTab() : nullptr;
    if (!tab) return u"Orvek Riva Dovero"_s;
    // Parts that are missing are left out along with their dash: a tab "Query 1" on connection
    // "Staging" and database "sales" reads "Query 1 — Staging — sales", and without a database
    // "Query 1 — Staging".
    QStringList parts{tab->title()};
    if (const auto saved = model().connection(*tab)) parts << saved->name;
    if (tab->database()) parts << *tab->database();
    return parts.join(u" \u2014 "_s);
}

void EditorWindow::updateTitle() {
    setWindowTitle(titleText());
}

void EditorWindow::watchSelectedTab() {
    // Connections to the earlier tab are cut first; otherwise a background tab's run or rename
    // would go on updating this window's title and menus.
    for (const auto& c : m_tabWatch)
        disconnect(c);
    m_tabWatch.clear();
    EditorTabModel* tab = m_hub ? model().selectedTab() : nullptr;
    if (!tab) return;
    for (auto signal : {&EditorTabModel::titleChanged, &EditorTabModel::connectionIDChanged,
                        &EditorTabModel::databaseChanged})
        m_tabWatch << connect(tab, signal, this, [this] { updateTitle(); });
    // A tab may have no run model yet, or get another one, so this runs now and at each
    // runModelChanged. The raw tab pointer is sound in the capture because later calls come from
    // that tab's own signal.
    auto watchRun = [this, tab] {
        if (QueryRunModel* run = tab->runModel())
            m_tabWatch << connect(run, &QueryRunModel::isRunningChanged, this,
                                  [this] { Q_EMIT actionsChanged(); });
    };
    m_tabWatch << connect(tab, &EditorTabModel::runModelChanged, this, [this, watchRun] {
        watchRun();
        Q_EMIT actionsChanged();
    });
    m_tabWatch << connect(tab, &EditorTabModel::languageChanged, this, [this] { Q_EMIT actionsChanged(); });
    watchRun();
}

// --- Commands

bool EditorWindow::takesCommands() const {
    return isActiveWindow();
}

// Counts both kinds of work that cancel() stops, so Cancel is offered for a server check even when
// no query is running.
bool EditorWindow::isRunning() const {
    const EditorTabModel* tab = model().selectedTab();
    if (!tab) return false;
    if (tab->runModel() && tab->runModel()->isRunning()) return true;
    // The Parse command's check on the server: Cancel stops it as it stops a run.
    const LiveValidator* validator = m_hub ? m_hub->validation().validator(tab->id()) : nullptr;
    return validator && validator->isCheckingNow();
}

bool EditorWindow::canValidate() const {
    const EditorTabModel* tab = model().selectedTab();
    return tab && (tab->language() == EditorLanguage::xml || tab->language() == EditorLanguage::json);
}

// True means the window has taken the command, even if the method found no suitable tab and did
// nothing. False leaves the key to whoever else handles it. The switch has no default, so a
// compiler can warn when a new command isn't listed.
bool EditorWindow::perform(KeyCommand command) {
    switch (command) {
    case KeyCommand::runStatement:
        run(RunMode::statement);
        return true;
    case KeyCommand::runScript:
        run(RunMode::script);
        return true;
    case KeyCommand::runSelectionOrScript:
        runSelectionOrScript();
        return true;
    case KeyCommand::cancelQuery:
        cancel();
        return true;
    case KeyCommand::parse:
        parse();
        return true;
    case KeyCommand::toggleResults:
        toggleResults();
        return true;
    case KeyCommand::format:
        format();
        return true;
    case KeyCommand::upperCase:
        changeCase(true);
        return true;
    case KeyCommand::lowerCase:
        changeCase(false);
        return true;
    case KeyCommand::goToLine:
        goToLine();
        return true;
    case KeyCommand::newQueryTab:
        newTab();
        return true;
    case KeyCommand::reopenClosedTab:
        reopenClosedTab();
        return true;
    case KeyCommand::toggleSidebar:
        toggleSidebar();
        return true;
    case KeyCommand::toggleAIPanel:
        toggleAIPanel();
        return true;
    case KeyCommand::splitRight:
        splitRight();
        return true;
    // The plan and statistics items are the Plan menu's; word wrap is a setting of every editor;
    // the editing and navigation keys are the focused editor's own; the tools open their windows.
    case KeyCommand::estimatedPlan:
    case KeyCommand::actualPlan:
    case KeyCommand::statistics:
    case KeyCommand::toggleComment:
    case KeyCommand::blockComment:
    case KeyCommand::toggleCase:
    case KeyCommand::duplicateLine:
    case KeyCommand::deleteLine:
    case KeyCommand::moveLineUp:
    case KeyCommand::moveLineDown:
    case KeyCommand::joinLines:
    case KeyCommand::expandSelection:
    case KeyCommand::shrinkSelection:
    case KeyCommand::complete:
    case KeyCommand::quickFix:
    case KeyCommand::renameSymbol:
    case KeyCommand::goToDefinition:
    case KeyCommand::quickDocumentation:
    case KeyCommand::findUsages:
    case KeyCommand::nextProblem:
    case KeyCommand::previousProblem:
    case KeyCommand::wordWrap:
    case KeyCommand::sqlSearch:
    case KeyCommand::schemaCompare:
    case KeyCommand::profiler:
        return false;
    }
    return false;
}

namespace {

// The selected tab and its editor, for use at once and not to be kept. The editor can be null
// while the tab is set, but never the reverse, so callers need to test the editor alone.
struct Selected {
    EditorTabModel* tab = nullptr;
    SQLEditorController* editor = nullptr;
};

// For commands that make sense on query tabs only; selectedAny() also accepts other kinds of tab,
// for validating, parsing and going to a line.
Selected selectedQuery(EditorHub& hub) {
    EditorTabModel* tab = hub.model().selectedTab();
    if (!tab || !tab->kind().isQuery()) return {};
    return {tab, hub.controllers().existing(tab->id())};
}

Selected selectedAny(EditorHub& hub) {
    EditorTabModel* tab = hub.model().selectedTab();
    if (!tab) return {};
    return {tab, hub.controllers().existing(tab->id())};
}

} // namespace

bool EditorWindow::canRun() const {
    const EditorTabModel* tab = model().selectedTab();
    return tab && tab->runModel() && tab->language() == EditorLanguage::sql;
}

void EditorWindow::run(RunMode mode) {
    const Selected s = selectedQuery(*m_hub);
    if (!s.editor) return;
    EditorContextMenus::run(*m_hub, *s.tab, *s.editor, mode);
}

void EditorWindow::runSelectionOrScript() {
    const Selected s = selectedQuery(*m_hub);
    if (!s.editor) return;
    // A bare caret has a selection of length 0 and runs the script; 12 selected characters go out
    // in statement mode.
    EditorContextMenus::run(*m_hub, *s.tab, *s.editor,
                            s.editor->selection().length() < 1 ? RunMode::script : RunMode::statement);
}

void EditorWindow::cancel() {
    EditorTabModel* tab = model().selectedTab();
    if (!tab) return;
    // A tab without a run model can still have a check under way, so the second step doesn't
    // depend on the first.
    if (tab->runModel()) tab->runModel()->cancel();
    // The tab's text is being checked on its server too, often the very statement the run sends.
    m_hub->validation().cancelCheck(tab->id());
}

void EditorWindow::format() {
    const Selected s = selectedQuery(*m_hub);
    if (s.editor) EditorContextMenus::format(*m_hub, *s.tab, *s.editor);
}

void EditorWindow::newTab() {
    EditorWindowModel& model = this->model();
    const EditorTabModel* tab = model.selectedTab();
    // A new tab takes over the selected tab's connection and database. Without a connection to
    // inherit it falls back to the first saved one, and with none saved it opens unconnected.
    std::optional<QUuid> connection = tab ? tab->connectionID() : std::nullopt;
    if (!connection) {
        const auto saved = model.connections();
        if (!saved.empty()) connection = saved.front().id;
    }
    model.newTab(connection, tab ? tab->database() : std::nullopt, QString());
}

void EditorWindow::toggleSidebar() {
    m_panes->toggleSidebar();
}

void EditorWindow::toggleAIPanel() {
    AutoHidePane& ai = m_panes->ai();
    ai.toggle();
    // A panel just switched on but not pinned is opened as an overlay straight away, so the
    // command brings up the panel and not merely its strip.
    if (ai.visible() && !ai.pinned()) ai.openOverlay();
}

void EditorWindow::saveSelected(bool saveAs) {
    EditorTabModel* tab = model().selectedTab();
    if (!tab || !tab->kind().isQuery()) return;
    EditorFileActions::save(*m_hub, *tab, saveAs);
}

void EditorWindow::validate() {
    const Selected s = selectedAny(*m_hub);
    if (!s.editor) return;
    const EditorLanguage language = s.tab->language();
    // The language is tested again here, so a caller that hasn't asked canValidate() first gets no
    // alert on an SQL tab.
    if (language != EditorLanguage::xml && language != EditorLanguage::json) return;
    const QString name = language == EditorLanguage::xml ? u"XML"_s : u"JSON"_s;
    const auto issue = s.editor->validateMarkup();
    ModalAlert alert;
    alert.style = ModalAlert::Style::informational;
    if (issue) {
        alert.text = u"Not valid "_s + name;
        alert.informativeText = issue->description();
    } else {
        alert.text = u"Valid "_s + name;
        alert.informativeText = u"No problems found."_s;
    }
    alert.buttons = {u"OK"_s};
    showAlert(this, alert);
}

void EditorWindow::goToLine() {
    const Selected s = selectedAny(*m_hub);
    if (!s.editor) return;
    // An earlier sheet is closed first, since its line count and current line belong to the text
    // as it was then.
    if (m_goToLine) m_goToLine->close();
    const QString text = s.editor->text();
    const qint64 lineCount = EditorText::line(text.size(), text) + 1;
    const qint64 current = EditorText::line(s.editor->selection().start, text) + 1;
    QPointer<SQLEditorController> editor(s.editor);
    m_goToLine = new GoToLineSheet(
        lineCount, current,
        [editor](qint64 line) {
            if (editor) editor->jump(line - 1);
        },
        this);
    m_goToLine->setAttribute(Qt::WA_DeleteOnClose);
    m_goToLine->open();
}

void EditorWindow::changeCase(bool upper) {
    const Selected s = selectedQuery(*m_hub);
    if (s.editor) s.editor->changeCase(upper);
}

void EditorWindow::showAdjacentTab(int step) {
    EditorWindowModel& model = this->model();
    const int group = model.focusedGroup();
    const std::vector<EditorTabModel*> tabs = model.tabsInGroup(group);
    const auto count = qsizetype(tabs.size());
    if (count < 2) return;
    const std::optional<QUuid> selected = model.selectedTabIDInGroup(group);
    // Stays at the first tab if the group has no selection, so a step forward then goes to the
    // second.
    qsizetype at = 0;
    for (qsizetype i = 0; i < count; ++i)
        if (selected && tabs[size_t(i)]->id() == *selected) at = i;
    // C++ keeps the sign in a remainder, so the count is added before the second one. With 3 tabs,
    // stepping back from the first gives -1 % 3 = -1, then 2, the last tab; stepping forward from
    // the last gives 3 % 3 = 0.
    const qsizetype next = ((at + step) % count + count) % count;
    model.select(tabs[size_t(next)]->id(), group);
}

void EditorWindow::openMenuBar() {
    // The first menu that is visible and enabled gets the focus; with none, the key does nothing.
    for (QAction* top : menuBar()->actions())
        if (top->menu() && top->isVisible() && top->isEnabled()) {
            menuBar()->setActiveAction(top);
            return;
        }
}

void EditorWindow::reopenClosedTab() {
    model().reopenClosedTab();
}

namespace {

// Cancel follows the check: enabled while it runs.
QCoro::Task<> parseFollowingCancel(QPointer<EditorWindow> window, QCoro::Task<> parsing) {
    // The check was started by the caller, before this coroutine was entered, so the refresh
    // already finds it running. The second refresh comes when it has ended, and is skipped if the
    // window has closed meanwhile.
    if (window) Q_EMIT window->actionsChanged();
    co_await std::move(parsing);
    if (window) Q_EMIT window->actionsChanged();
}

} // namespace

void EditorWindow::parse() {
    const Selected s = selectedAny(*m_hub);
    if (!s.editor || s.tab->language() != EditorLanguage::sql) return;
    parseFollowingCancel(QPointer<EditorWindow>(this), m_hub->validation().parseNow(*s.tab, *s.editor));
}

void EditorWindow::toggleResults() {
    EditorTabModel* tab = model().selectedTab();
    if (!tab || !tab->kind().isQuery() || tab->language() != EditorLanguage::sql) return;
    // An empty answer from the panes leaves the tab's own setting as it was.
    if (const auto hidden = m_panes->toggleResults(tab->resultsHidden())) tab->setResultsHidden(*hidden);
}

void EditorWindow::closeSelectedTab() {
    EditorTabModel* tab = model().selectedTab();
    // A pinned tab isn't closed by this command.
    if (!tab || tab->isPinned()) return;
    EditorGroupActions::close(*m_hub, *tab, model().focusedGroup());
}

void EditorWindow::splitRight() {
    if (const EditorTabModel* tab = model().selectedTab()) model().split(*tab, SplitOrientation::right);
}

void EditorWindow::unsplit() {
    model().unsplit();
}

void EditorWindow::localHistory() {
    EditorTabModel* tab = model().selectedTab();
    if (!tab || !tab->kind().isQuery()) return;
    auto* panel = new LocalHistoryPanel(model(), *tab, this);
    // The panel deletes itself when closed, so no pointer to it is kept here.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->open();
}

void EditorWindow::insertIntoCurrent(const QString& text) {
    EditorTextInput::insertIntoCurrent(*m_hub, text);
}

} // namespace orvek
