#include "StudioUI/ActivityMonitor/MonitorActions.h"

#include "AppLogic/ActivityMonitor/ActivityMonitorModel.h"
#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/ServerAnalysis/ServerReportModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/ToolTabs.h"
#include "OrvekUI/Modal/Modal.h"
#include "Persistence/ConnectionStore.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/IndexAdviceHub.h"
#include "StudioUI/Shell/WindowOpener.h"
#include "TextKit/NumberText.h"

#include <QApplication>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace orvek::MonitorActions {

namespace {

// The query time-out of the analysis' own connection, in seconds.
constexpr int analysisTimeout = 60;

// The task holds the model until its run ends, whatever happens to the tab meanwhile.
QCoro::Task<> runHeld(std::shared_ptr<ServerReportModel> model) {
    auto running = model->run();
    co_await std::move(running);
}

} // namespace

void analyzeServer(const QUuid& connectionID, ToolTabs& editor, const ConnectionsViewModel& connections,
                   const IndexNamingConfig& naming) {
    const auto saved = connections.connection(connectionID);
    if (!saved) {
        Modal::beep();
        return;
    }
    const QString name = saved->name + u" ("_s + saved->host + u',' + NumberText::integer(saved->port) + u')';
    auto model = ServerReportModel::server(
        name, connectionID, naming, MonitorConnection::opener(connections.env(), *saved, analysisTimeout),
        connections.env().timeSource());
    editor.openServerReport(model);
    runHeld(std::move(model));
}

QString suggestedExportName(const ServerReport& report, bool html) {
    QString server = report.server;
    server.replace(u'/', u'-').replace(u':', u'-');
    return u"Server analysis - "_s + server + (html ? u".html"_s : u".md"_s);
}

void exportReport(const ServerReport& report, bool html, QWidget* parent) {
    ModalFileRequest request;
    request.kind = ModalFileRequest::Kind::save;
    request.title = u"Export Report"_s;
    request.suggestedName = suggestedExportName(report, html);
    request.nameFilters = {html ? u"HTML (*.html)"_s : u"Markdown (*.md)"_s};
    request.defaultSuffix = html ? u"html"_s : u"md"_s;
    const QStringList chosen = Modal::choose(request, parent);
    if (chosen.isEmpty()) return;
    // QString::toUtf8 writes no byte-order mark; the file is written aside and moved into place, so
    // a failure leaves whatever was there.
    const QByteArray bytes = (html ? report.html() : report.markdown()).toUtf8();
    QSaveFile file(chosen.front());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        WindowOpener::alert(u"Couldn't export the report"_s, file.errorString(), parent);
        return;
    }
}

// --- Choosing and finding servers, confirming kills, showing plans.

namespace {

QWidget* monitorAlertParent(const MonitorServices& services) {
    QWidget* window = services.window ? services.window() : nullptr;
    return window ? window : QApplication::activeWindow();
}

} // namespace

std::optional<SavedConnection> chooseServer(const MonitorServices& services, const QString& title,
                                            const QString& prompt, const QString& button) {
    // The servers the explorer holds without an error first: those answer now. With none of those
    // (nothing connected, or every entry failed), every saved connection: the window opens its own
    // connection and says so when the server can't be reached.
    std::vector<SavedConnection> candidates;
    if (services.explorer)
        for (const ExplorerServerNode& node : services.explorer->servers())
            if (!node.error) candidates.push_back(node.connection);
    if (candidates.empty() && services.env.connectionStore)
        if (auto stored = services.env.connectionStore->load()) candidates = std::move(*stored);
    if (candidates.empty()) {
        WindowOpener::alert(
            u"No saved connections"_s,
            u"Add a connection in Object Explorer (Connect \u25B8 New Connection\u2026) first."_s,
            monitorAlertParent(services));
        return std::nullopt;
    }
    if (candidates.size() == 1) return candidates.front();
    ModalAlert alert;
    alert.text = title;
    alert.informativeText = prompt;
    alert.buttons = {button, u"Cancel"_s};
    alert.style = ModalAlert::Style::informational;
    for (const SavedConnection& c : candidates)
        alert.popUpItems << c.name + u" \u2014 "_s + c.subtitle();
    if (services.editor)
        if (const EditorTabModel* tab = services.editor->selectedTab(); tab && tab->connectionID())
            for (std::size_t i = 0; i < candidates.size(); ++i)
                if (candidates[i].id == *tab->connectionID()) {
                    alert.popUpIndex = int(i);
                    break;
                }
    const ModalAnswer answer = Modal::run(alert, monitorAlertParent(services));
    // An answer that names no item leaves the pop-up as it was offered.
    const int chosen = answer.popUpIndex >= 0 ? answer.popUpIndex : alert.popUpIndex;
    if (!answer.isButton(0) || chosen < 0 || chosen >= int(candidates.size())) return std::nullopt;
    return candidates[std::size_t(chosen)];
}

std::optional<SavedConnection> saved(const MonitorServices& services, const QUuid& connectionID) {
    if (services.explorer)
        if (auto node = services.explorer->server(connectionID)) return node->connection;
    if (!services.env.connectionStore) return std::nullopt;
    const auto stored = services.env.connectionStore->load();
    if (!stored) return std::nullopt;
    for (const SavedConnection& c : *stored)
        if (c.id == connectionID) return c;
    return std::nullopt;
}

bool confirmKill(const KillDecision::Confirmation& confirmation, QWidget* parent) {
    ModalAlert first;
    first.style = ModalAlert::Style::warning;
    first.text = confirmation.title;
    first.informativeText = confirmation.message;
    first.buttons = {u"Kill Session"_s, u"Cancel"_s};
    if (!Modal::run(first, parent).isButton(0)) return false;
    if (!confirmation.secondConfirmation) return true;
    ModalAlert second;
    second.style = ModalAlert::Style::critical;
    second.text = *confirmation.secondConfirmation;
    second.informativeText = u"The session's work is rolled back and its user disconnected."_s;
    second.buttons = {u"Kill on Production"_s, u"Cancel"_s};
    return Modal::run(second, parent).isButton(0);
}

void showPlan(EditorHub& hub, PlanDocument plan, const QString& title, const QUuid& serverID) {
    EditorTabModel* tab = hub.toolTabs().openPlan(std::move(plan), title, std::nullopt);
    if (tab && hub.indexAdvice()) hub.indexAdvice()->setPlanConnection(serverID, tab->id());
}

} // namespace orvek::MonitorActions
