/*
 * Puts a trace window together around one TraceViewModel and runs the dialogs that start, stop and
 * reconfigure its capture. Toolbar signals land in methods here, while model signals bring back
 * the view mode, the selected event and the title. A first run goes from showEvent() through
 * firstRunStep() to a capture, at once or by way of the goal picker and perhaps the properties
 * sheet. m_firstRun stays set until a capture is started, so cancelling either dialog before that
 * calls the close callback. Restart and stop are coroutines that take a shared pointer to the
 * model, since the window may go while they wait.
 */
#include "StudioUI/Trace/TraceWindow.h"

#include "AppLogic/Trace/TracePropertiesModel.h"
#include "AppLogic/Trace/TraceViewModel.h"
#include "OrvekUI/Modal/Modal.h"
#include "OrvekUI/Style/Divider.h"
#include "SQLKit/Lexing/ExecutableSQLRewriter.h"
#include "StudioUI/Shell/EditorDoors.h"
#include "StudioUI/Shell/StudioWindows.h"
#include "StudioUI/Trace/CalmTraceBar.h"
#include "StudioUI/Trace/EventDetailsPane.h"
#include "StudioUI/Trace/EventTableView.h"
#include "StudioUI/Trace/FilterChips.h"
#include "StudioUI/Trace/FilterRowsToggle.h"
#include "StudioUI/Trace/FilterRowsView.h"
#include "StudioUI/Trace/QueryGroupsTable.h"
#include "StudioUI/Trace/TraceFileActions.h"
#include "StudioUI/Trace/TraceGoalPicker.h"
#include "StudioUI/Trace/TraceStatusBar.h"
#include "StudioUI/Trace/TraceWindowToolbar.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// `keep` holds the model while the capture stops and starts again, whatever becomes of the window.
QCoro::Task<> restartTraceWindowModel(std::shared_ptr<TraceViewModel> keep, TraceViewModel* model,
                                      std::optional<TraceSetup> setup) {
    (void)keep;
    // A start from the goal reads the setup the host gave the model, as it stands now.
    TraceSetup chosen = setup ? std::move(*setup) : model->setup();
    auto restarting = model->restart(std::move(chosen));
    co_await std::move(restarting);
}

QCoro::Task<> stopTraceWindowModel(std::shared_ptr<TraceViewModel> keep, TraceViewModel* model) {
    (void)keep;
    auto stopping = model->stop();
    co_await std::move(stopping);
}

} // namespace

// The window holds the model by reference and hands that reference to its child widgets, so the
// model has to outlive the window.
TraceWindow::TraceWindow(TraceViewModel& model, bool startsWithGoal, std::function<void()> onCloseWindow,
                         TraceWindowContext context, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_startsWithGoal(startsWithGoal)
    , m_onCloseWindow(std::move(onCloseWindow))
    , m_context(std::move(context)) {
    setObjectName(u"traceWindow"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_toolbar = new TraceWindowToolbar(m_model, this);
    column->addWidget(m_toolbar);
    connect(m_toolbar, &TraceWindowToolbar::stopRequested, this, &TraceWindow::stopTrace);
    connect(m_toolbar, &TraceWindowToolbar::runRequested, this, &TraceWindow::showGoals);
    connect(m_toolbar, &TraceWindowToolbar::propertiesRequested, this,
            [this] { editProperties(PropertiesTab::events); });
    connect(m_toolbar, &TraceWindowToolbar::columnsRequested, this,
            [this] { editProperties(PropertiesTab::columns); });
    connect(m_toolbar, &TraceWindowToolbar::highlightRulesRequested, this,
            [this] { m_context.windows.openSettings(SettingsPane::highlighting); });
    connect(m_toolbar, &TraceWindowToolbar::saveRequested, this,
            [this] { TraceFileActions::save(m_model, false, window()); });
    connect(m_toolbar, &TraceWindowToolbar::exportCSVRequested, this, [this] {
        TraceFileActions::exportRows(m_model, ExportFormat::csv, m_context.desktop, window());
    });
    connect(m_toolbar, &TraceWindowToolbar::exportJSONRequested, this, [this] {
        TraceFileActions::exportRows(m_model, ExportFormat::json, m_context.desktop, window());
    });

    // The filter bar with the row-filter switch, 12 px in from the trailing edge.
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    m_chips = new FilterChips(m_model, this);
    top->addWidget(m_chips, 1);
    m_rowsToggle = new FilterRowsToggle(m_model, this);
    top->addWidget(m_rowsToggle, 0, Qt::AlignVCenter);
    top->addSpacing(12);
    column->addLayout(top);
    m_rowsView = new FilterRowsView(m_model, this);
    column->addWidget(m_rowsView);
    connect(m_rowsToggle, &QToolButton::toggled, m_rowsView, &FilterRowsView::setExpanded);
    column->addWidget(Divider::sunken(this));

    m_calmBar = new CalmTraceBar(m_model, this);
    column->addWidget(m_calmBar);
    column->addWidget(Divider::sunken(this));

    // The events or the query groups over the details of the selected event.
    m_split = new QSplitter(Qt::Vertical, this);
    m_split->setObjectName(u"traceSplit"_s);
    m_split->setChildrenCollapsible(false);
    m_tables = new QStackedWidget(m_split);
    m_tables->setMinimumHeight(tableMinimumHeight);
    m_events = new EventTableView(m_model, m_context.highlightRules, m_tables);
    m_tables->addWidget(m_events);
    m_queries = new QueryGroupsTable(m_model, m_tables);
    connect(m_queries, &QueryGroupsTable::openStatementRequested, this,
            [this](const std::optional<QUuid>& connectionID, const std::optional<QString>& database,
                   const QString& text) {
                // A group without a database passes an empty name. The statement text goes on as
                // the table gave it, unlike an event's text, which openInEditor() rewrites first.
                m_context.editor.openQuery(connectionID, database.value_or(QString()), text);
            });
    m_tables->addWidget(m_queries);
    m_split->addWidget(m_tables);
    m_details = new EventDetailsPane(EventDetailsPane::EditorButton::offered, m_split);
    m_details->setMinimumHeight(detailsMinimumHeight);
    connect(m_details, &EventDetailsPane::openInEditorRequested, this,
            [this](const TraceEvent& event) { openInEditor(event); });
    m_split->addWidget(m_details);
    // Extra height from a resize goes to the tables; the details pane keeps its own.
    m_split->setStretchFactor(0, 1);
    m_split->setStretchFactor(1, 0);
    // QSplitter scales these to the room it has, so they act as a ratio: the tables start with
    // four fifths of the height and the details with one fifth.
    m_split->setSizes({4 * detailsIdealHeight, detailsIdealHeight});
    column->addWidget(m_split, 1);
    column->addWidget(Divider::sunken(this));

    m_status = new TraceStatusBar(m_model, this);
    column->addWidget(m_status);

    // Ctrl+F reaches the search field from anywhere in the window, the grid included.
    m_find = new QAction(this);
    m_find->setObjectName(u"traceFind"_s);
    m_find->setShortcut(QKeySequence(u"Ctrl+F"_s));
    m_find->setShortcutContext(Qt::WindowShortcut);
    connect(m_find, &QAction::triggered, this, [this] { m_chips->focusSearch(); });
    // A shortcut works only once its action belongs to a widget; creating the action with this
    // window as parent isn't enough.
    addAction(m_find);

    connect(&m_model, &TraceViewModel::viewModeChanged, this, &TraceWindow::showViewMode);
    connect(&m_model, &TraceViewModel::selectedEventIDChanged, this, &TraceWindow::followSelection);
    connect(&m_model, &TraceViewModel::revisionChanged, this, &TraceWindow::followSelection);
    connect(&m_model, &TraceViewModel::titleChanged, this, &TraceWindow::refreshTitle);
    connect(&m_model, &TraceViewModel::stateChanged, this, &TraceWindow::refreshTitle);
    // The connections above report changes only, so the state the model already has is applied by
    // hand once.
    showViewMode();
    followSelection();
    refreshTitle();
}

TraceWindow::~TraceWindow() {
    // The sheets answer to this window: they go with it, and their models after them.
    delete m_goalPicker.data();
    // The sheet refers to the properties model, so it has to go first. Left to QObject's own
    // clean-up, both would be deleted as children, after this class's members are gone and with no
    // regard for that dependency.
    delete m_sheet.data();
    delete m_properties.data();
}

QString TraceWindow::stateText(const TraceViewModel::State& state) {
    using Kind = TraceViewModel::State::Kind;
    switch (state.kind) {
    case Kind::stopped:
        return u"Stopped"_s;
    case Kind::idle:
        return u"Not started"_s;
    case Kind::starting:
        return u"Starting"_s;
    case Kind::capturing:
        return u"Trace running"_s;
    case Kind::paused:
        return u"Paused"_s;
    case Kind::viewing:
        return u"Saved trace"_s;
    }
    // Reached only by a value that matches none of the cases; the title then ends after its dash.
    return {};
}

QString TraceWindow::titleOf(const TraceViewModel& model) {
    // A model titled "Shop" that is paused gives "Shop — Paused".
    return model.title() + u" \u2014 "_s + stateText(model.state());
}

bool TraceWindow::isLive() const {
    // Having a connection is what allows a capture to be set up: the first run, the goal picker
    // and the properties sheet all do nothing without one.
    return m_model.connection().has_value();
}

void TraceWindow::refreshTitle() {
    const QString title = titleOf(m_model);
    setWindowTitle(title);
    // When this widget sits inside another window, that window's title bar is the one on screen,
    // so it gets the title too.
    if (QWidget* top = window(); top != this) top->setWindowTitle(title);
}

void TraceWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The widget may have been placed in another window since the constructor ran, so window() can
    // give a different answer now.
    refreshTitle();
    if (!m_focusedOnce) {
        // The keys of the grid work from the start, not those of the first toolbar button.
        m_focusedOnce = true;
        // If the query groups are showing at the first show, the focus is left alone and not tried
        // again later.
        if (m_tables->currentWidget() == m_events) m_events->setFocus();
    }
    // A turn later, once the window is on screen: a sheet opened now would come before it.
    QMetaObject::invokeMethod(this, &TraceWindow::firstRunStep, Qt::QueuedConnection);
}

void TraceWindow::firstRunStep() {
    // Each show queues this step, so it has to cope with running again: after a capture has been
    // started from here, the picker or the sheet, it does nothing.
    if (!m_firstRun || !isLive()) return;
    if (m_startsWithGoal) {
        m_firstRun = false;
        // No setup is passed, so the restart takes the one the model holds.
        startCapture(std::nullopt);
        return;
    }
    // Shown again while the picker or the custom sheet is up: that one stays the only one.
    if (m_goalPicker || m_sheet) return;
    showGoals();
}

void TraceWindow::startCapture(std::optional<TraceSetup> setup) {
    // Nothing waits for the returned task: a QCoro task starts at once and runs on after its
    // handle is dropped. The setup is moved into the coroutine, so it doesn't depend on the
    // caller's copy.
    restartTraceWindowModel(m_owner.lock(), &m_model, std::move(setup));
}

void TraceWindow::stopTrace() {
    stopTraceWindowModel(m_owner.lock(), &m_model);
}

void TraceWindow::showGoals() {
    // The toolbar can ask for the picker while it is already up; the second request is dropped.
    if (!isLive() || m_goalPicker) return;
    auto* picker = new TraceGoalPicker(m_model.title(), this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowModality(Qt::WindowModal);
    connect(picker, &TraceGoalPicker::startRequested, this, [this](TraceGoal goal, TraceGoalOptions options) {
        // The goal and options arrived by value, so they stay usable after the picker closes.
        closeGoals();
        m_firstRun = false;
        // The goal decides everything but the noise the user chose to see.
        TraceSetup setup = TraceGoals::setup(goal, options);
        // TraceGoals::setup() returns a whole new setup, so this choice has to be copied over from
        // the current one before the restart replaces it.
        setup.shownNoise = m_model.setup().shownNoise;
        startCapture(std::move(setup));
    });
    connect(picker, &TraceGoalPicker::customRequested, this, [this] {
        // m_firstRun is left as it is: cancelling the properties sheet during a first run must
        // still reach the close callback.
        closeGoals();
        openProperties(PropertiesTab::events);
    });
    connect(picker, &TraceGoalPicker::cancelRequested, this, [this] {
        closeGoals();
        // Once a capture has been started, cancelling only dismisses the picker and the window
        // stays.
        if (m_firstRun && m_onCloseWindow) m_onCloseWindow();
    });
    m_goalPicker = picker;
    picker->open();
}

void TraceWindow::closeGoals() {
    // done() closes without asking the picker, which would only call back here.
    if (TraceGoalPicker* picker = m_goalPicker.data()) {
        // Forgotten before it closes, so a call that comes back here during done() finds no picker
        // and does nothing.
        m_goalPicker.clear();
        picker->done(QDialog::Rejected);
    }
}

void TraceWindow::editProperties(PropertiesTab tab) {
    if (!isLive()) return;
    // With no capture running there is nothing to stop, so the sheet opens straight away on the
    // tab that was asked for.
    if (!m_model.isRunning()) {
        openProperties(tab);
        return;
    }
    // Properties and Columns both lead here; while one question is up, another click must not ask
    // a second.
    if (m_asking) return;
    m_asking = true;
    // Whichever button asked, the sheet opens on Events once the trace has stopped.
    [](QPointer<TraceWindow> self, std::shared_ptr<TraceViewModel> keep, TraceViewModel* model,
       QWidget* window) -> QCoro::Task<> {
        // Whatever is needed after a wait comes in as a parameter, because parameters are copied
        // into the coroutine's frame. Captures would live in the lambda object, which is gone when
        // this statement ends, while the question is still open.
        ModalAlert alert;
        alert.text = stopQuestion();
        alert.buttons = {stopAndEdit(), QObject::tr("Cancel")};
        alert.style = ModalAlert::Style::informational;
        auto asking = Modal::sheet(alert, window);
        const ModalAnswer answer = co_await std::move(asking);
        if (self) self->m_asking = false;
        // Any answer but the first button leaves the trace running. The window may have closed
        // during the question, so self is tested after each wait before it is used.
        if (!self || !answer.isButton(0)) co_return;
        auto stopping = model->stop();
        co_await std::move(stopping);
        (void)keep;
        if (self) self->openProperties(PropertiesTab::events);
    }(QPointer<TraceWindow>(this), m_owner.lock(), &m_model, window());
}

void TraceWindow::openProperties(PropertiesTab tab) {
    if (!isLive() || m_sheet) return;
    const AppEnvironment& env = m_context.env;
    // Without both stores the request is dropped and no sheet opens.
    if (!env.connectionStore || !env.setupStore) return;
    // The connection as stored now (the window's own copy when it can't be read or is gone), with
    // what the window shows as its setup, not what was stored last.
    SavedConnection connection = *m_model.connection();
    if (const auto stored = env.connectionStore->load()) {
        for (const SavedConnection& saved : *stored) {
            if (saved.id != connection.id) continue;
            connection = saved;
            break;
        }
    }
    // Has to follow the loop: the stored record replaces the whole connection, its last setup
    // included.
    connection.lastSetup = m_model.setup();
    m_propertiesTab = tab;
    auto* properties = new TracePropertiesModel(connection, env.connectionStore, env.setupStore, this);
    m_properties = properties;
    // The sheet keeps these callbacks, so they hold a guarded pointer that turns null with the
    // window rather than a bare this.
    QPointer<TraceWindow> self(this);
    TracePropertiesSheet::Actions actions;
    actions.onCancel = [self] {
        if (!self) return;
        self->closeProperties();
        if (self->m_firstRun && self->m_onCloseWindow) self->m_onCloseWindow();
    };
    actions.onRun = [self](const TraceSetup& setup) {
        if (!self) return;
        TraceSetup chosen = setup; // the sheet and its model go before the capture starts
        self->closeProperties();
        // Cleared before the start, so showing the window again doesn't bring the goal picker
        // back.
        self->m_firstRun = false;
        self->startCapture(std::move(chosen));
    };
    auto* sheet = new TracePropertiesSheet(*properties, tab, std::move(actions), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    m_sheet = sheet;
    sheet->open();
}

void TraceWindow::closeProperties() {
    if (TracePropertiesSheet* sheet = m_sheet.data()) {
        // Cleared first for the same reason as in closeGoals(): a nested call must not close the
        // sheet twice.
        m_sheet.clear();
        sheet->done(QDialog::Rejected);
    }
    // The sheet may still be inside its own call: its model goes a turn later.
    if (TracePropertiesModel* properties = m_properties.data()) {
        m_properties.clear();
        properties->deleteLater();
    }
}

void TraceWindow::openInEditor(const TraceEvent& event) {
    std::optional<QUuid> connectionID;
    // Without a connection the ID stays empty, and a missing database or text is passed on as an
    // empty string, so the editor is still asked to open.
    if (const auto& connection = m_model.connection()) connectionID = connection->id;
    m_context.editor.openQuery(connectionID, event.databaseName.value_or(QString()),
                               ExecutableSQLRewriter::readable(event.text.value_or(QString())));
}

void TraceWindow::showViewMode() {
    QWidget* shown = m_model.viewMode() == TraceViewModel::ViewMode::queries
                         ? static_cast<QWidget*>(m_queries)
                         : static_cast<QWidget*>(m_events);
    // Both tables stay alive in the stack; switching the mode only changes which one is visible.
    m_tables->setCurrentWidget(shown);
}

void TraceWindow::followSelection() {
    // The pane keeps its content while the same event stays selected, however often rows arrive.
    std::optional<TraceEvent> selected = m_model.selectedEvent();
    if (EventDetailsPane::sameEvent(m_details->event(), selected)) return;
    // With nothing selected this passes an empty optional, so the pane isn't left holding the
    // previous event.
    m_details->setEvent(std::move(selected));
}

} // namespace orvek
