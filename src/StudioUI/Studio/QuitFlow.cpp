/*
 * Decides whether the application may quit, in passes started by `shouldTerminate`. A pass settles
 * the editor's tabs first, then unsaved trace events, and last stops the running traces. When an
 * answer needs asynchronous work, the pass returns `later` and the work emits `quitRequested` on
 * success, which starts a new pass from the top; on failure it emits nothing and the application
 * stays open. `m_tracesAnswered` carries trace answers across the passes of one quit, and
 * `quitConfirmed` reports that the traces' stop is over.
 */
#include "StudioUI/Studio/QuitFlow.h"

#include "AppLogic/Trace/TraceRegistry.h"
#include "AppLogic/Trace/TraceViewModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/PendingEditsGuard.h"
#include "AppLogic/Workspace/TransactionGuard.h"
#include "AppLogic/Workspace/WindowStores.h"
#include "OrvekUI/Modal/Modal.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/GridEditPrompt.h"
#include "StudioUI/Results/PlanTxActions.h"
#include "StudioUI/Tabs/EditorFileActions.h"
#include "StudioUI/Trace/TraceFileActions.h"
#include "StudioUI/Trace/TraceSavePrompt.h"
#include "StudioUI/Trace/TraceWindowHost.h"

#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QString tabLabel(const EditorTabModel& tab) {
    return tab.fileURL().value_or(tab.title());
}

// Brings the tab forward in the group that holds it, so the question about it is asked over it.
void selectForQuestion(WindowStores& model, const EditorTabModel& tab) {
    // The first group that holds the tab is used; a tab found in no group leaves the selection as
    // it was.
    for (int group = 0; group < model.groupCount(); ++group) {
        const auto tabs = model.tabsInGroup(group);
        if (std::find(tabs.begin(), tabs.end(), &tab) == tabs.end()) continue;
        model.select(tab.id(), group);
        return;
    }
}

} // namespace

// The flag is set directly during the emit, while `AppDelegate` receives the same signal through
// the event queue. The next pass therefore finds it set, even when the work finished before the
// current pass returned.
QuitFlow::QuitFlow(EditorHub& hub, TraceRegistry& traces, const OpenTraceWindows& windows, QObject* parent)
    : QObject(parent)
    , m_hub(hub)
    , m_traces(traces)
    , m_windows(windows) {
    // Each road that asks again after its work succeeded goes through this signal: the next pass
    // continues this quit, so the traces answered in it are not asked about twice.
    connect(this, &QuitFlow::quitRequested, this, [this] { m_continuing = true; });
}

QWidget* QuitFlow::window() const {
    return m_hub.window();
}

// Gives the reply that ends this pass, or nothing when the editor no longer holds up the quit. The
// three stages run in order and each returns once it has started work, so a later stage is reached
// when the earlier ones find nothing left.
std::optional<TerminateReply> QuitFlow::editorReply() {
    WindowStores& model = m_hub.stores();
    QPointer<QuitFlow> self(this);

    // 1. Open transactions, tab by tab.
    if (const auto open = model.tabsWithOpenTransactions(); !open.empty()) {
        // The choices are collected before any is carried out: a cancel at the third tab leaves
        // the transactions of the first two untouched.
        std::vector<TransactionDecision> decisions;
        for (EditorTabModel* tab : open) {
            selectForQuestion(model, *tab);
            const OpenTransactionChoice choice = PlanTxActions::ask(*tab, tr("quitting"), window());
            if (choice == OpenTransactionChoice::cancel) return TerminateReply::cancel;
            decisions.push_back({tab, choice});
        }
        // The flow and the decisions are passed as parameters, not captured: parameters live in
        // the coroutine's frame, while captures would die with the temporary lambda at its first
        // suspension. The other coroutines here follow the same rule.
        [](QPointer<QuitFlow> flow, std::vector<TransactionDecision> decisions) -> QCoro::Task<> {
            const std::vector<EditorTabModel*> stillOpen =
                co_await TransactionGuard::resolve(std::move(decisions));
            if (!flow) co_return;
            // With nothing left open, the next pass skips this stage and goes on to the grid
            // edits. Otherwise the alert ends this quit, as no signal is emitted.
            if (stillOpen.empty()) {
                Q_EMIT flow->quitRequested();
                co_return;
            }
            QStringList titles;
            for (EditorTabModel* tab : stillOpen)
                titles << tab->title();
            ModalAlert alert;
            alert.text = tr("Not quitting: a transaction is still open");
            alert.informativeText =
                titles.join(u'\n') + u"\n\n"_s + tr("See each tab's Messages for the error.");
            Modal::run(alert, flow->window());
        }(self, std::move(decisions));
        return TerminateReply::later;
    }

    // 2. Pending grid edits.
    if (const auto pending = model.tabsWithPendingEdits(); !pending.empty()) {
        // Guarded pointers, because a tab can close while an earlier one is being settled; the
        // loop then passes over it.
        std::vector<QPointer<EditorTabModel>> tabs(pending.begin(), pending.end());
        [](QPointer<QuitFlow> flow, std::vector<QPointer<EditorTabModel>> tabs) -> QCoro::Task<> {
            for (const QPointer<EditorTabModel>& tab : tabs) {
                if (!tab || !flow) continue;
                QWidget* parent = flow->window();
                // `settle` expects an asynchronous question, so the blocking prompt is wrapped in
                // a small coroutine that gets its own copies of the title and summary.
                const bool settled = co_await PendingEditsGuard::settle(*tab, [parent](EditorTabModel& t) {
                    return [](QString title, QString summary,
                              QWidget* parent) -> QCoro::Task<PendingEditsChoice> {
                        co_return GridEditPrompt::ask(title, summary, parent);
                    }(t.title(), t.pendingEditsSummary(), parent);
                });
                if (!settled) co_return; // cancelled or failed: keep running
            }
            if (flow) Q_EMIT flow->quitRequested();
        }(self, std::move(tabs));
        return TerminateReply::later;
    }

    // 3. Files with unsaved changes: one question for all.
    if (const auto dirty = model.dirtyTabs(); !dirty.empty()) {
        ModalAlert alert;
        QStringList paths;
        for (EditorTabModel* tab : dirty)
            paths << tabLabel(*tab);
        if (dirty.size() == 1) {
            alert.text = tr("Save changes to “") + dirty.front()->title() + tr("” before quitting?");
            alert.buttons = {tr("Save"), tr("Don't Save"), tr("Cancel")};
        } else {
            alert.text = tr("You have ") + QString::number(dirty.size()) +
                         tr(" files with unsaved changes. Save them before quitting?");
            alert.buttons = {tr("Save All"), tr("Don't Save"), tr("Cancel")};
        }
        alert.informativeText = paths.join(u'\n');
        const ModalAnswer answer = Modal::run(alert, window());
        // Both button lists share one order: 0 saves, 1 discards, and any other answer falls
        // through to the cancel below.
        if (answer.isButton(0)) {
            std::vector<QPointer<EditorTabModel>> tabs(dirty.begin(), dirty.end());
            [](QPointer<QuitFlow> flow, std::vector<QPointer<EditorTabModel>> tabs) -> QCoro::Task<> {
                for (const QPointer<EditorTabModel>& tab : tabs) {
                    if (!tab || !flow) co_return;
                    QCoro::Task<bool> saving = EditorFileActions::save(flow->m_hub, *tab, false);
                    const bool saved = co_await std::move(saving);
                    // Files saved before a failed or cancelled one stay saved; the quit stops here
                    // without asking again.
                    if (!saved) co_return; // the save reported its own failure
                }
                if (flow) Q_EMIT flow->quitRequested();
            }(self, std::move(tabs));
            return TerminateReply::later;
        }
        if (answer.isButton(1)) {
            for (EditorTabModel* tab : dirty)
                model.discardEdits(*tab);
            // Untitled query tabs live only in the session: without it they would be lost.
            if (const auto written = model.saveSession(); !written) {
                ModalAlert failed;
                failed.text = tr("Couldn't save the editor session");
                failed.informativeText = written.error();
                failed.buttons = {tr("OK")};
                Modal::run(failed, window());
                return TerminateReply::cancel;
            }
            // Nothing asynchronous was started, so this same pass continues with the traces.
            return std::nullopt;
        }
        return TerminateReply::cancel;
    }
    return std::nullopt;
}

// The guarded pointers become null when their model is destroyed, so a new model at the same
// address isn't taken for an answered one.
bool QuitFlow::answered(const TraceViewModel* model) const {
    return std::any_of(m_tracesAnswered.begin(), m_tracesAnswered.end(),
                       [model](const QPointer<TraceViewModel>& m) { return m.data() == model; });
}

// Asks about each trace window in turn and gives nothing when no save is needed. Saving starts
// after the last question, so a cancel at any window means that no trace has been saved in this
// pass.
std::optional<TerminateReply> QuitFlow::traceReply() {
    struct ToSave {
        QPointer<TraceViewModel> model;
        QPointer<QWidget> window;
    };
    std::vector<ToSave> toSave;
    for (QWidget* w : m_windows.traceWindows()) {
        auto* host = qobject_cast<TraceWindowHost*>(w);
        TraceViewModel* model = host ? host->model() : nullptr;
        if (!model || !model->hasUnsavedEvents() || answered(model)) continue;
        // Asked over its own window, brought forward.
        if (w->isMinimized()) w->showNormal();
        w->raise();
        w->activateWindow();
        switch (TraceSavePrompt::ask(*model, TraceSavePrompt::Moment::quitting, w)) {
        case TraceSavePrompt::Choice::cancel:
            return TerminateReply::cancel;
        case TraceSavePrompt::Choice::discard:
            // Remembered because the discarded events are still there on the next pass. With A
            // discarded and B saved, the pass after B's save would otherwise ask about A again.
            m_tracesAnswered.emplace_back(model);
            break;
        case TraceSavePrompt::Choice::save:
            toSave.push_back({model, w});
            break;
        }
    }
    if (toSave.empty()) return std::nullopt;
    [](QPointer<QuitFlow> flow, std::vector<ToSave> toSave) -> QCoro::Task<> {
        for (const ToSave& trace : toSave) {
            if (!trace.model) continue; // its window went meanwhile, and the events with it
            auto saving = TraceFileActions::saving(*trace.model, false, trace.window);
            const bool saved = co_await std::move(saving);
            if (!flow) co_return;
            if (!saved) co_return; // cancelled, or the failure was reported: keep running
            // A trace may still be running and gather new events after its save; listing it here
            // keeps this quit from asking about it twice.
            flow->m_tracesAnswered.emplace_back(trace.model);
        }
        if (flow) Q_EMIT flow->quitRequested();
    }(QPointer<QuitFlow>(this), std::move(toSave));
    return TerminateReply::later;
}

// Runs one pass. `now` means that nothing is left to wait for, `cancel` that the user or a failed
// session save ended the quit, and `later` that started work will report by signal.
TerminateReply QuitFlow::shouldTerminate() {
    // A second quit during the stop neither repeats the questions nor starts another stop.
    if (m_stopping) return TerminateReply::later;
    // A fresh quit asks about every trace again.
    if (!std::exchange(m_continuing, false)) m_tracesAnswered.clear();
    if (const auto reply = editorReply()) return *reply;
    if (const auto reply = traceReply()) return *reply;
    if (m_traces.openSessionNames().isEmpty()) return TerminateReply::now;

    // Stop every running trace at once; answer yes when all have stopped or the limit passed,
    // whichever comes first. A stop still running then is simply no longer waited for.
    m_stopping = true;
    // Shared by the timer and the coroutine: the first to call `confirm` sets it, and the other
    // then returns without a second signal.
    auto answered = std::make_shared<bool>(false);
    QPointer<QuitFlow> self(this);
    auto confirm = [self, answered] {
        if (*answered || !self) return;
        *answered = true;
        // Reset before the signal, so a quit that doesn't end the process can be asked for again.
        self->m_stopping = false;
        Q_EMIT self->quitConfirmed();
    };
    QTimer::singleShot(stopLimit, this, confirm);
    // Takes the registry by reference, so it must outlive the stop; the flow itself is guarded
    // inside `confirm`.
    [](TraceRegistry& traces, std::function<void()> done) -> QCoro::Task<> {
        co_await traces.stopAll();
        done();
    }(m_traces, confirm);
    return TerminateReply::later;
}

} // namespace orvek
