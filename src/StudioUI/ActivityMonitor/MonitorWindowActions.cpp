#include "StudioUI/ActivityMonitor/MonitorWindowActions.h"

#include "AppLogic/Environment/AppError.h"
#include "AppLogic/ServerAnalysis/ServerReportModel.h"
#include "AppLogic/Settings/IndexNamingSettings.h"
#include "AppLogic/Workspace/ToolTabs.h"
#include "StudioUI/ActivityMonitor/MonitorActions.h"
#include "StudioUI/ActivityMonitor/MonitorViewState.h"
#include "StudioUI/Hubs/EditorHub.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace orvek::MonitorWindowActions {

namespace {

void reportTo(const QPointer<MonitorViewState>& state, const QString& text) {
    if (state) state->report(text);
}

void bringEditorForward(const MonitorWindowContext& context) {
    if (context.showEditor) context.showEditor();
}

QCoro::Task<bool> askToKill(MonitorWindowContext context, KillDecision::Confirmation confirmation) {
    co_return MonitorActions::confirmKill(confirmation, context.window ? context.window() : nullptr);
}

QCoro::Task<> killSession(std::shared_ptr<ActivityMonitorModel> model, QPointer<MonitorViewState> state,
                          MonitorWindowContext context, int sessionID) {
    auto killing = model->kill(
        sessionID, [context](KillDecision::Confirmation c) { return askToKill(context, std::move(c)); });
    const std::optional<QString> text = co_await std::move(killing);
    if (text) reportTo(state, *text);
}

QCoro::Task<> showCachedPlan(std::shared_ptr<ActivityMonitorModel> model, QPointer<MonitorViewState> state,
                             MonitorWindowContext context, QUuid serverID, QString handle, QString title) {
    auto reading = model->plan(std::move(handle));
    auto plan = co_await std::move(reading);
    if (!plan) {
        reportTo(state, u"Couldn't read the plan: "_s + userMessage(plan.error()));
        co_return;
    }
    if (!*plan) {
        reportTo(state, ActivityMonitorModel::noLongerCachedText());
        co_return;
    }
    if (!context.hub) co_return;
    MonitorActions::showPlan(*context.hub, std::move(**plan), title, serverID);
    bringEditorForward(context);
}

QCoro::Task<> analyzeQuery(std::shared_ptr<ActivityMonitorModel> model, QPointer<MonitorViewState> state,
                           MonitorWindowContext context, QUuid serverID, ExpensiveQuery query) {
    Q_ASSERT(context.naming);
    IndexNamingSettings& naming = *context.naming;
    auto analysing = model->analysis(std::move(query), naming.config());
    auto result = co_await std::move(analysing);
    if (!result) {
        reportTo(state, u"Couldn't analyze the query: "_s + userMessage(result.error()));
        co_return;
    }
    if (!context.hub) co_return;
    auto& [plan, report] = *result;
    MonitorActions::showPlan(*context.hub, std::move(plan), u"Cached plan"_s, serverID);
    const QString title = u"Analyze: "_s + report.server;
    context.hub->toolTabs().openServerReport(
        std::make_shared<ServerReportModel>(title, serverID, std::move(report)));
    bringEditorForward(context);
}

} // namespace

void fill(MonitorViewState& state, std::shared_ptr<ActivityMonitorModel> model,
          MonitorWindowContext context) {
    const QPointer<MonitorViewState> watched(&state);
    const QUuid serverID = state.serverID;
    state.actions.kill = [model, watched, context](int sessionID) {
        killSession(model, watched, context, sessionID);
    };
    state.actions.showPlan = [model, watched, context, serverID](const QString& handle,
                                                                 const QString& title) {
        if (handle.isEmpty()) return;
        showCachedPlan(model, watched, context, serverID, handle, title);
    };
    state.actions.analyze = [model, watched, context, serverID](const ExpensiveQuery& query) {
        analyzeQuery(model, watched, context, serverID, query);
    };
    state.actions.openInQueryTab = [context, serverID](const std::optional<QString>& database,
                                                       const QString& text) {
        if (!context.hub) return;
        const std::optional<QString> on =
            database && !database->isEmpty() ? database : std::optional<QString>();
        context.hub->toolTabs().newTab(serverID, on, text);
        bringEditorForward(context);
    };
}

} // namespace orvek::MonitorWindowActions
