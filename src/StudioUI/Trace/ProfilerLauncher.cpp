/*
 * Turns a choice of server or query tab into a TraceWindowRequest and passes it to the caller's
 * callback. chooseAndStart() settles on one saved connection and calls start(), which selects it
 * and runs startTask(); traceThisTab() takes its own path and asks the tab's run model for its
 * session number. The connecting is awaited in coroutines, so the window used for alerts after a
 * wait is held in a QPointer.
 */
#include "StudioUI/Trace/ProfilerLauncher.h"

#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Workspace/EditorTabList.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "OrvekUI/Modal/Modal.h"
#include "StudioUI/Shell/WindowOpener.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek::ProfilerLauncher {

namespace {

QCoro::Task<> startTask(QPointer<ConnectionsViewModel> connections, std::optional<ProfilerTemplate> templ,
                        Open open, QPointer<QWidget> window) {
    // connectAndStart() takes no id and works on the selection, so start() has to select the
    // connection before this runs.
    QCoro::Task<std::optional<TraceWindowRequest>> starting = connections->connectAndStart();
    std::optional<TraceWindowRequest> request = co_await std::move(starting);
    if (!request) {
        // The fallback text: it stays when the view model is gone after the wait, or has no status
        // message or an empty one.
        QString message = u"The server couldn't be reached."_s;
        if (connections && connections->statusMessage() && !connections->statusMessage()->isEmpty())
            message = *connections->statusMessage();
        WindowOpener::alert(u"Couldn't start the profiler"_s, message, window);
        co_return;
    }
    // Without a template the name is set to nullopt, whatever the request carried.
    request->templateName =
        templ ? std::optional<QString>(ProfilerTemplates::rawValue(*templ)) : std::nullopt;
    if (open) open(*request);
}

} // namespace

void start(const QUuid& id, std::optional<ProfilerTemplate> templ, ConnectionsViewModel& connections,
           Open open, QWidget* window) {
    connections.select(id);
    // The returned task is dropped: a QCoro task starts running at once and goes on after its Task
    // object is destroyed. open is moved into the coroutine, which keeps it alive until the
    // connection is made.
    startTask(QPointer<ConnectionsViewModel>(&connections), templ, std::move(open),
              QPointer<QWidget>(window));
}

void chooseAndStart(ConnectionsViewModel& connections, Open open, QWidget* window) {
    if (connections.connections().empty()) {
        WindowOpener::alert(
            u"No saved connections"_s,
            u"Add a connection in Object Explorer (Connect \u25B8 New Connection\u2026) first."_s, window);
        return;
    }
    // Built in the order of the connections, so an index into the titles is also an index into the
    // connections.
    QStringList titles;
    for (const SavedConnection& c : connections.connections())
        titles << c.name + u" \u2014 "_s + c.subtitle();
    ModalAlert alert;
    alert.text = u"New Profiler Trace"_s;
    alert.informativeText = u"Trace which server?"_s;
    alert.buttons = {u"Start"_s, u"Cancel"_s};
    alert.style = ModalAlert::Style::informational;
    // The choice travels in the alert's text field: the test host answers with the chosen title.
    int chosen = 0;
    if (const auto answer = Modal::respond(alert)) {
        if (!answer->isButton(0)) return;
        // An empty answer keeps 0, the first connection. An unknown title gives -1, which the
        // range check below turns into a plain return.
        if (!answer->text.isEmpty()) chosen = int(titles.indexOf(answer->text));
    } else {
        QDialog dialog(window);
        dialog.setWindowTitle(alert.text);
        auto* layout = new QVBoxLayout(&dialog);
        auto* label = new QLabel(alert.informativeText);
        layout->addWidget(label);
        auto* list = new QComboBox;
        list->addItems(titles);
        list->setMinimumWidth(280);
        layout->addWidget(list);
        auto* buttons = new QDialogButtonBox;
        buttons->addButton(u"Start"_s, QDialogButtonBox::AcceptRole)->setDefault(true);
        buttons->addButton(QDialogButtonBox::Cancel);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        if (dialog.exec() != QDialog::Accepted) return;
        chosen = list->currentIndex();
    }
    if (chosen < 0 || chosen >= int(connections.connections().size())) return;
    start(connections.connections()[std::size_t(chosen)].id, std::nullopt, connections, std::move(open),
          window);
}

QCoro::Task<> traceThisTab(EditorTabList& editor, Open open, QWidget* window) {
    // Taken before the wait, during which the window can be destroyed; the alert that follows the
    // wait uses this guard.
    QPointer<QWidget> guard(window);
    EditorTabModel* tab = editor.selectedTab();
    if (!tab || !(tab->kind() == EditorTabKind::query) || !tab->connectionID() || !tab->runModel()) {
        WindowOpener::alert(u"Trace This Tab"_s, u"Select a query tab that has a connection."_s, window);
        co_return;
    }
    // Copied now, so that the tab needn't be touched after the wait, when it may have been closed.
    const QUuid connectionID = *tab->connectionID();
    QPointer<QueryRunModel> run(tab->runModel());
    QCoro::Task<std::expected<int, SQLError>> asking = run->sessionID();
    const std::expected<int, SQLError> session = co_await std::move(asking);
    if (!session) {
        WindowOpener::alert(u"Trace This Tab"_s,
                            u"Couldn't connect this tab: "_s + userMessage(AppError(session.error())), guard);
        co_return;
    }
    TraceWindowRequest request(connectionID, QUuid::createUuid(), std::nullopt, TraceGoal::session,
                               TraceGoalOptions{500, QString(), qint64(*session)});
    if (open) open(request);
}

} // namespace orvek::ProfilerLauncher
