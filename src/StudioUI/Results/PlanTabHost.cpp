/*
 * Wires a PlanView to its tab and window by filling a set of inputs with the tab's document and
 * callbacks. The callbacks hold weak pointers and do nothing once the hub is gone, so a view may
 * outlive it. What the hub lacks when inputs() runs, index advice or a ready assistant, is left
 * unset.
 */
#include "StudioUI/Results/PlanTabHost.h"

#include "AppLogic/AI/AIAssistantSettings.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/TabOpener.h"
#include "StudioUI/Hubs/AIHub.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/IndexAdviceHub.h"
#include "StudioUI/Results/PlanTxActions.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::PlanTabHost {

bool assistantReady(const EditorHub& hub) {
    return hub.assistant() && hub.assistant()->settings().client().has_value();
}

PlanView::Inputs inputs(EditorHub& hub, EditorTabModel& tab) {
    PlanView::Inputs in;
    if (tab.planDocument()) in.documents = {*tab.planDocument()};
    in.initialMode = PlanView::Mode::diagram;
    QPointer<EditorHub> weakHub(&hub);
    QPointer<EditorTabModel> weakTab(&tab);
    in.onSave = [weakHub](const PlanDocument& document) {
        if (weakHub) PlanTxActions::save(*weakHub, document);
    };
    in.onOpen = [weakHub] {
        if (weakHub) PlanTxActions::chooseAndOpen(*weakHub);
    };
    if (hub.indexAdvice()) in.indexAdvice = &hub.indexAdvice()->provider(tab);
    // The script goes to the server the suggestions were checked on.
    in.onOpenScript = [weakHub, weakTab](const QString& script) {
        if (!weakHub || !weakTab) return;
        // Looked up when the script is opened and not when the view is made, so it is the server
        // known at that moment.
        const std::optional<QUuid> server =
            weakHub->indexAdvice() ? weakHub->indexAdvice()->serverID(weakTab->id()) : std::nullopt;
        weakHub->tabOpener().openScript(script, u"Index Suggestion"_s, server, std::nullopt);
    };
    // Decided once, here: a view made before the assistant was ready gets no callback, and needs
    // new inputs to have one.
    if (assistantReady(hub))
        in.onAskAI = [weakHub, weakTab](const std::vector<PlanDocument>& plans) {
            if (!weakHub || !weakHub->assistant()) return;
            // The tab may be closed by now, in which case null is passed.
            weakHub->assistant()->reviewPlan(plans, nullptr, weakTab.data());
        };
    return in;
}

PlanView* make(EditorHub& hub, EditorTabModel& tab, QWidget* parent) {
    auto* view = new PlanView(inputs(hub, tab), parent);
    view->setObjectName(u"planTab"_s);
    return view;
}

} // namespace orvek::PlanTabHost
