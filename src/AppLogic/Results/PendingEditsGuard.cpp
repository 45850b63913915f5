/*
 * Suspends while the question is open and again while the edits are applied, so the tab may have
 * been destroyed by the time it resumes.
 */
#include "AppLogic/Results/PendingEditsGuard.h"

#include "AppLogic/Workspace/EditorTabModel.h"

#include <QPointer>

#include <memory>

namespace orvek::PendingEditsGuard {

// ask is taken by value so that it lives in the coroutine frame while its task is awaited.
QCoro::Task<bool> settle(EditorTabModel& tab, Ask ask) {
    if (!tab.pendingEdits || !tab.pendingEdits->hasPending()) co_return true;
    // Held across the question: the grids may hand the tab another set meanwhile.
    std::shared_ptr<TabPendingEdits> edits = tab.pendingEdits;
    QPointer<EditorTabModel> guarded(&tab);
    const PendingEditsChoice choice = co_await ask(tab);
    // QPointer turns null once the tab is destroyed; the edits are then neither applied nor
    // discarded here.
    if (!guarded) co_return false;
    switch (choice) {
    case PendingEditsChoice::apply:
        co_return co_await edits->applyAll();
    case PendingEditsChoice::discard:
        edits->discardAll();
        co_return true;
    case PendingEditsChoice::cancel:
        break;
    }
    co_return false;
}

} // namespace orvek::PendingEditsGuard
