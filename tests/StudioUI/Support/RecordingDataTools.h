#pragma once
// The database tools' windows as a view test sees them: nothing opens; every diagram, test data
// generator and data compare asked for is recorded in order.

#include "StudioUI/Tools/DataToolWindows.h"

#include <vector>

namespace orvek::testing {

class RecordingDataTools final : public DataToolWindows {
public:
    struct Diagram {
        QUuid serverID;
        QString database;
        ERScope scope;
    };

    void openDiagram(const QUuid& serverID, const QString& database, const ERScope& scope) override {
        diagrams.push_back({serverID, database, scope});
    }
    void openDataGenerator(const DataTableRef& table) override { generators.push_back(table); }
    void pickDataCompareTarget(const DataTableRef& source) override { comparePicks.push_back(source); }

    std::vector<Diagram> diagrams;
    std::vector<DataTableRef> generators;
    std::vector<DataTableRef> comparePicks;
};

} // namespace orvek::testing
