/*
 * Asks what to do with unsaved grid edits and carries out the answer, for a whole tab or a single
 * editor. Both coroutines suspend while the question is open and while edits are applied, so they
 * hold QPointers and check them again after the question.
 */
#include "AppLogic/Workspace/PendingEditsGuard.h"

#include "AppLogic/Results/GridEditModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"

#include <QPointer>

namespace orvek::PendingEditsGuard {

QCoro::Task<bool> settle(EditorTabModel& tab, Ask ask) {
    std::vector<QPointer<GridEditModel>> dirty;
    for (GridEditModel* editor : tab.gridEditors())
        if (editor->hasChanges()) dirty.emplace_back(editor);
    if (dirty.empty()) co_return true;
    QPointer<EditorTabModel> guarded(&tab);
    auto asking = ask(tab);
    const PendingEditsChoice choice = co_await std::move(asking);
    // The tab was destroyed while the question was open, so nothing is settled.
    if (!guarded) co_return false;
    switch (choice) {
    case PendingEditsChoice::apply:
        for (const auto& editor : dirty) {
            // An editor that vanished during an earlier apply counts as a failure, as its edits
            // can't be applied; discard simply passes over it.
            if (!editor) co_return false;
            auto applying = editor->apply();
            if (!co_await std::move(applying)) co_return false;
        }
        co_return true;
    case PendingEditsChoice::discard:
        for (const auto& editor : dirty)
            if (editor) editor->discard();
        co_return true;
    case PendingEditsChoice::cancel:
        break;
    }
    co_return false;
}

QCoro::Task<bool> settle(GridEditModel* editor, AskOne ask) {
    if (!editor || !editor->hasChanges()) co_return true;
    QPointer<GridEditModel> guarded(editor);
    auto asking = ask();
    const PendingEditsChoice choice = co_await std::move(asking);
    if (!guarded) co_return false;
    switch (choice) {
    case PendingEditsChoice::apply: {
        auto applying = guarded->apply();
        co_return co_await std::move(applying);
    }
    case PendingEditsChoice::discard:
        guarded->discard();
        co_return true;
    case PendingEditsChoice::cancel:
        break;
    }
    co_return false;
}

} // namespace orvek::PendingEditsGuard
