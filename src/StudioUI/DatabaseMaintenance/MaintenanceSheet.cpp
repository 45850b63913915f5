/*
 * Puts a backup form, a restore form or a short notice into one dialog and swaps them as the
 * server comes and goes. Every swap is decided in evaluate(), which runs from the constructor and
 * again on the explorer's serversChanged and the session's busyChanged, so it has to be harmless
 * when nothing changed. setContent() then deletes the old widget, and the QPointers to it turn
 * null, which is how isBusy() and evaluate() know what is on screen.
 */
#include "StudioUI/DatabaseMaintenance/MaintenanceSheet.h"

#include "AppLogic/DatabaseMaintenance/BackupCatalog.h"
#include "AppLogic/DatabaseMaintenance/BackupDatabaseModel.h"
#include "AppLogic/DatabaseMaintenance/RestoreDatabaseModel.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Workspace/WindowStores.h"
#include "StudioUI/DatabaseMaintenance/BackupDatabaseSheet.h"
#include "StudioUI/DatabaseMaintenance/MaintenanceText.h"
#include "StudioUI/DatabaseMaintenance/RestoreDatabaseSheet.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

MaintenanceSheet::MaintenanceSheet(MaintenanceRequest request, MaintenanceServices services, QWidget* parent)
    : QDialog(parent)
    , m_request(std::move(request))
    , m_services(std::move(services)) {
    setWindowTitle(m_request.isRestore() ? u"Restore Database"_s : u"Back Up Database"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The dialog's size limits follow its layout, so they change with the form or notice inside
    // it.
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    if (m_services.explorer)
        connect(m_services.explorer, &ObjectExplorerModel::serversChanged, this, &MaintenanceSheet::evaluate);
    evaluate();
}

QString MaintenanceSheet::noticeText() {
    return u"That server is no longer connected."_s;
}

bool MaintenanceSheet::isBusy() const {
    if (m_backup) return m_backup->isBusy();
    if (m_restore) return m_restore->isBusy();
    return false;
}

void MaintenanceSheet::evaluate() {
    std::optional<SavedConnection> saved;
    // The explorer is asked first; the editor's stored connections are searched only when it has
    // no such server.
    if (m_services.explorer)
        if (const auto node = m_services.explorer->server(m_request.serverID)) saved = node->connection;
    if (!saved && m_services.editor)
        for (const SavedConnection& c : m_services.editor->connections())
            if (c.id == m_request.serverID) {
                saved = c;
                break;
            }

    if (!saved) {
        // A running step is never cut off: the notice waits for the step to end.
        if (isBusy()) return;
        // The server list can change many times while the server is away; the notice is built
        // once.
        if (m_notice) return;
        auto* holder = new QWidget(this);
        auto* margins = new QVBoxLayout(holder);
        margins->setContentsMargins(40, 40, 40, 40);
        auto* notice = MaintenanceText::plain(noticeText(), holder);
        margins->addWidget(notice);
        m_notice = notice;
        setContent(holder);
        return;
    }
    if (m_backup || m_restore) return; // the form on screen keeps the model it was shown with

    // The server was found in the editor's connections or the explorer's servers: one of the two is
    // there, and its environment connects.
    const AppEnvironment env = m_services.editor ? m_services.editor->env() : m_services.explorer->env();
    BackupCatalog::Opener open = BackupCatalog::opener(*saved, env);
    std::shared_ptr<DockerControlling> docker = m_services.docker;
    auto dismiss = [this] { accept(); };
    QWidget* content = nullptr;
    // The optional decides, not the text in it: backup("Sales", id) takes this branch, restore(id)
    // holds nullopt and takes the other. Only one branch runs, so moving open and docker in both
    // is fine.
    if (m_request.backupDatabase) {
        auto model =
            std::make_shared<BackupDatabaseModel>(*m_request.backupDatabase, saved->host, saved->port,
                                                  std::move(open), std::move(docker), env.timeSource());
        auto* sheet =
            new BackupDatabaseSheet(std::move(model), m_request.serverID, m_services.editor, dismiss, this);
        m_backup = sheet;
        // Queued, because evaluate() may delete the form that owns this session, and a direct call
        // would do so while the session is still emitting. This is also the call that brings up a
        // notice held back by a running step.
        connect(&sheet->model().session(), &MaintenanceSession::busyChanged, this,
                &MaintenanceSheet::evaluate, Qt::QueuedConnection);
        content = sheet;
    } else {
        auto model = std::make_shared<RestoreDatabaseModel>(saved->host, saved->port, std::move(open),
                                                            std::move(docker));
        auto* sheet = new RestoreDatabaseSheet(std::move(model), *saved, m_services.editor,
                                               m_services.explorer, m_services.defaults, dismiss, this);
        m_restore = sheet;
        connect(&sheet->model().session(), &MaintenanceSession::busyChanged, this,
                &MaintenanceSheet::evaluate, Qt::QueuedConnection);
        content = sheet;
    }
    m_notice = nullptr;
    setContent(content);
}

void MaintenanceSheet::setContent(QWidget* content) {
    // Deleted at once rather than later, so m_backup and m_restore are already null when the next
    // evaluate() looks at them.
    if (m_content) delete m_content.data(); // a form going away closes its connection
    m_content = content;
    layout()->addWidget(content);
    content->show();
}

// accept() has no such check, and the forms' dismiss callback goes through it; the restore form
// therefore tests its own isBusy() before dismissing.
void MaintenanceSheet::reject() {
    if (isBusy()) return;
    QDialog::reject();
}

void MaintenanceSheet::closeEvent(QCloseEvent* event) {
    if (isBusy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace orvek
