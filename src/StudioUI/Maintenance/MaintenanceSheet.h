#pragma once
// The backup and restore sheet. Until the backup and restore forms are built it says so and
// closes with "OK" (listed in the README among the tools still to come).

#include "StudioUI/Maintenance/MaintenanceRequest.h"

#include <QDialog>

namespace orvek {

class MaintenanceSheet : public QDialog {
    Q_OBJECT
public:
    MaintenanceSheet(MaintenanceRequest request, QWidget* parent = nullptr);
    const MaintenanceRequest& request() const { return m_request; }

private:
    MaintenanceRequest m_request;
};

} // namespace orvek
