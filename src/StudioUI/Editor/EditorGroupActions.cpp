#include "StudioUI/Editor/EditorGroupActions.h"

#include "StudioUI/Editor/EditorControllers.h"
#include "StudioUI/Editor/EditorHub.h"
#include "StudioUI/Editor/EditorMirrors.h"
#include "StudioUI/Editor/GridEditPrompt.h"
#include "StudioUI/Editor/PlanTxActions.h"
#include "StudioUI/Shell/Modal.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace orvek::EditorGroupActions {

TabClosePrompts prompts(EditorHub& hub) {
    QPointer<EditorHub> weakHub(&hub);
    TabClosePrompts p;
    p.settle = [weakHub](EditorTabModel& tab) -> QCoro::Task<bool> {
        if (!weakHub) co_return false;
        QCoro::Task<bool> settling = PlanTxActions::settle(*weakHub, tab, u"closing the tab"_s);
        co_return co_await std::move(settling);
    };
    p.ask = [weakHub](EditorTabModel& tab, CloseQuestion question) -> QCoro::Task<CloseAnswer> {
        ModalAlert alert;
        alert.style = ModalAlert::Style::warning;
        alert.text = u"Do you want to save the changes you made to \u201C"_s + tab.title() + u"\u201D?"_s;
        alert.informativeText = u"Your changes will be lost if you don't save them."_s;
        alert.buttons = question == CloseQuestion::saveChanges
                            ? QStringList{u"Save"_s, u"Don't Save"_s, u"Cancel"_s}
                            : QStringList{u"Close"_s, u"Cancel"_s};
        const ModalAnswer answer = Modal::run(alert, weakHub ? weakHub->window() : nullptr);
        if (question == CloseQuestion::saveChanges) {
            if (answer.isButton(0)) co_return CloseAnswer::save;
            if (answer.isButton(1)) co_return CloseAnswer::discard;
            co_return CloseAnswer::cancel;
        }
        co_return answer.isButton(0) ? CloseAnswer::discard : CloseAnswer::cancel;
    };
    p.save = [weakHub](EditorTabModel& tab) -> QCoro::Task<bool> {
        if (!weakHub) co_return false;
        QCoro::Task<FileTabResult> saving = weakHub->model().save(tab);
        const FileTabResult saved = co_await std::move(saving);
        co_return saved.has_value();
    };
    p.didClose = [weakHub](EditorTabModel& tab) {
        if (weakHub) weakHub->controllers().remove(tab.id());
    };
    p.settleEdits = [weakHub](EditorTabModel& tab) -> QCoro::Task<PendingEditsChoice> {
        const QString summary = tab.pendingEditsSummary();
        co_return GridEditPrompt::ask(tab.title(), summary, weakHub ? weakHub->window() : nullptr);
    };
    return p;
}

QCoro::Task<bool> close(EditorHub& hub, EditorTabModel& tab, int group) {
    if (hub.model().isInBothGroups(tab)) {
        hub.model().detach(tab, group);
        hub.mirrors().prune();
        co_return true;
    }
    QCoro::Task<bool> closing = hub.model().closeTab(tab, prompts(hub));
    co_return co_await std::move(closing);
}

} // namespace orvek::EditorGroupActions
