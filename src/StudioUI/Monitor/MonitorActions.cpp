#include "StudioUI/Monitor/MonitorActions.h"

#include "AppLogic/ActivityMonitor/ActivityMonitorModel.h"
#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/ServerAnalysis/ServerReportModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "SQLKit/Text/NumberText.h"
#include "StudioUI/Shell/Modal.h"
#include "StudioUI/Trace/WindowOpener.h"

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

void analyzeServer(const QUuid& connectionID, EditorWindowModel& editor,
                   const ConnectionsViewModel& connections, const IndexNamingConfig& naming) {
    const auto saved = connections.connection(connectionID);
    if (!saved) {
        Modal::beep();
        return;
    }
    const QString name = saved->name + u" ("_s + saved->host + u',' + NumberText::integer(saved->port) + u')';
    auto model = ServerReportModel::server(
        name, connectionID, naming, MonitorConnection::opener(connections.env(), *saved, analysisTimeout));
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

} // namespace orvek::MonitorActions
