#pragma once
// The sheet the explorer presents for a backup or restore request: the Back Up or Restore Database
// form over the saved connection of the request's server (the explorer's copy when it is connected,
// else the stored one), or "That server is no longer connected." when neither has it. It looks
// again whenever the explorer's servers change; a form on screen keeps its model, and a form whose
// step is running stays until the step ends, since closing it would cut the BACKUP or RESTORE off.
// Escape, the close button and reject() do nothing while a step runs.

#include "StudioUI/DatabaseMaintenance/BackupDatabaseSheet.h"
#include "StudioUI/DatabaseMaintenance/MaintenanceRequest.h"
#include "StudioUI/DatabaseMaintenance/RestoreDatabaseSheet.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>

#include <memory>

class QLabel;

namespace orvek {

class DockerControlling;
class ObjectExplorerModel;
class UserDefaults;
class WindowStores;

struct MaintenanceServices {
    WindowStores* editor = nullptr;          // the forms' scripts open here; its environment connects
    ObjectExplorerModel* explorer = nullptr; // finds the server; refreshed after a restore
    // The settings whose guard levels a restore over an existing database follows; none: their
    // defaults.
    const UserDefaults* defaults = nullptr;
    // The container tool the forms copy files in and out of a local server's container with; none:
    // they use the server's own folders.
    std::shared_ptr<DockerControlling> docker;
};

class MaintenanceSheet : public QDialog {
    Q_OBJECT
public:
    MaintenanceSheet(MaintenanceRequest request, MaintenanceServices services, QWidget* parent = nullptr);
    const MaintenanceRequest& request() const { return m_request; }

    BackupDatabaseSheet* backupSheet() const { return m_backup; }
    RestoreDatabaseSheet* restoreSheet() const { return m_restore; }
    QLabel* notice() const { return m_notice; }
    // A step of the form on screen is running.
    bool isBusy() const;

    static QString noticeText();

public:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void evaluate();
    void setContent(QWidget* content);

    MaintenanceRequest m_request;
    MaintenanceServices m_services;
    QPointer<QWidget> m_content;
    QPointer<BackupDatabaseSheet> m_backup;
    QPointer<RestoreDatabaseSheet> m_restore;
    QPointer<QLabel> m_notice;
};

} // namespace orvek
