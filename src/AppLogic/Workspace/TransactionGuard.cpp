/*
 * Runs the steps before a tab closes as coroutines, with prompts, saving and closing passed in as
 * callbacks. Transaction choices are collected for all tabs first and carried out afterwards, so a
 * cancel while asking leaves each transaction as it was. Closes share one set of tab identifiers,
 * which lets a single close per tab run at a time. A tab may be destroyed during a wait, so the
 * closing steps check a guarded pointer after it.
 */
#include "AppLogic/Workspace/TransactionGuard.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"

#include <QSet>
#include <QThread>

namespace orvek {

namespace TransactionGuard {

QCoro::Task<std::optional<std::vector<TransactionDecision>>> decide(std::vector<EditorTabModel*> tabs,
                                                                    Ask ask) {
    std::vector<TransactionDecision> decisions;
    for (EditorTabModel* tab : tabs) {
        QPointer<EditorTabModel> guarded(tab);
        const OpenTransactionChoice choice = co_await ask(*tab);
        if (choice == OpenTransactionChoice::cancel) co_return std::nullopt;
        // If the tab went away during the prompt, the entry holds a null pointer, which resolve
        // skips.
        decisions.push_back({guarded, choice});
    }
    co_return decisions;
}

QCoro::Task<std::vector<EditorTabModel*>> resolve(std::vector<TransactionDecision> decisions) {
    std::vector<EditorTabModel*> failed;
    for (const TransactionDecision& decision : decisions) {
        // A tab that went away meanwhile took its session with it.
        if (!decision.tab || !decision.tab->runModel()) continue;
        // Cancel is also the default choice of a decision, so one that was left unset counts as
        // still open.
        if (decision.choice == OpenTransactionChoice::cancel) {
            failed.push_back(decision.tab.data());
            continue;
        }
        QPointer<QueryRunModel> model(decision.tab->runModel());
        const bool ended = decision.choice == OpenTransactionChoice::commit ? co_await model->commit()
                                                                            : co_await model->rollback();
        // A tab destroyed during the wait is left out, even when its commit or rollback failed.
        if (!ended && decision.tab) failed.push_back(decision.tab.data());
    }
    co_return failed;
}

} // namespace TransactionGuard

namespace TabClosing {

namespace {
// The tabs whose close is in progress; main thread only.
QSet<QUuid>& closing() {
    // Keyed by identifier and not by pointer, so an entry can still be removed after its tab is
    // destroyed.
    static QSet<QUuid> ids;
    return ids;
}

// Removes the tab's identifier however its close ends.
struct ClosingMark {
    QUuid id;
    ~ClosingMark() { closing().remove(id); }
};

QCoro::Task<bool> closeOne(EditorTabModel& tab, const TabStep& settle, const TabStep& settleEdits,
                           const TabStep& confirm) {
    Q_ASSERT(QThread::currentThread() == tab.thread());
    const QUuid id = tab.id();
    // Nothing waits between this check and the insert, so two closes on the main thread can't both
    // pass.
    if (closing().contains(id)) co_return false;
    closing().insert(id);
    // Made only after the check: a refused second close must not remove the identifier of the
    // first.
    ClosingMark mark{id};
    QPointer<EditorTabModel> guarded(&tab);
    if (tab.hasOpenTransaction() && !co_await settle(tab)) co_return false;
    if (!guarded || !co_await settleEdits(*guarded)) co_return false;
    if (!guarded) co_return false;
    co_return co_await confirm(*guarded);
}
} // namespace

std::optional<CloseQuestion> question(bool needsCloseConfirmation, bool hasFile) {
    if (!needsCloseConfirmation) return std::nullopt;
    return hasFile ? CloseQuestion::saveChanges : CloseQuestion::closeWithoutSaving;
}

std::optional<CloseQuestion> question(const EditorTabModel& tab) {
    return question(tab.needsCloseConfirmation(), tab.fileURL().has_value());
}

QCoro::Task<bool> confirm(EditorTabModel& tab, std::optional<CloseQuestion> question, AskClose ask,
                          TabStep save, CloseNow close) {
    // With no question, neither ask nor save is called.
    if (!question) {
        close(tab);
        co_return true;
    }
    QPointer<EditorTabModel> guarded(&tab);
    const CloseAnswer answer = co_await ask(tab, *question);
    if (!guarded || answer == CloseAnswer::cancel) co_return false;
    // Discard skips the save and goes on to close; a save that answers false leaves the tab open.
    if (answer == CloseAnswer::save && !co_await save(*guarded)) co_return false;
    if (!guarded) co_return false;
    close(*guarded);
    co_return true;
}

QCoro::Task<bool> close(EditorTabModel& tab, TabStep settle, TabStep settleEdits, TabStep confirm) {
    // The steps live in this coroutine's frame, so the references closeOne takes stay valid while
    // it is awaited.
    co_return co_await closeOne(tab, settle, settleEdits, confirm);
}

QCoro::Task<bool> closeEach(std::vector<EditorTabModel*> tabs, TabStep settle, TabStep settleEdits,
                            TabStep confirm) {
    // The guarded copies are all made before the first wait, because closing one tab may destroy a
    // later one; a tab found gone ends the run with false.
    for (const QPointer<EditorTabModel>& tab :
         std::vector<QPointer<EditorTabModel>>(tabs.begin(), tabs.end())) {
        if (!tab) co_return false;
        if (!co_await closeOne(*tab, settle, settleEdits, confirm)) co_return false;
    }
    co_return true;
}

bool isClosing(const EditorTabModel& tab) {
    return closing().contains(tab.id());
}

} // namespace TabClosing
} // namespace orvek
