#pragma once
// Where the database tools the explorer and the menus hand a table or a database to open: the ER
// diagram tab, the test data generator and the data compare's target picker. The studio implements
// it over the editor window; tests hand in one that records what would have opened. Main thread only.

#include "AppLogic/DataTools/DataTableRef.h"
#include "AppLogic/DataTools/ERScope.h"

#include <QString>
#include <QUuid>

namespace orvek {

class DataToolWindows {
public:
    virtual void openDiagram(const QUuid& serverID, const QString& database, const ERScope& scope) = 0;
    virtual void openDataGenerator(const DataTableRef& table) = 0;
    // Asks for the table `source` is compared with; the compare opens once one is picked.
    virtual void pickDataCompareTarget(const DataTableRef& source) = 0;

protected:
    ~DataToolWindows() = default;
};

} // namespace orvek
