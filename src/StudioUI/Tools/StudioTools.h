#pragma once
// The database tools the explorer hands objects to: the schema compare picker, the data compare's
// first side, the test data generator and ER diagrams. The tool windows install their functions;
// until one is installed the entry says the tool isn't available yet.

#include "AppLogic/DataTools/DataTableRef.h"
#include "AppLogic/DataTools/ERScope.h"
#include "AppLogic/Tools/SchemaCompareEndpoint.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

class QWidget;

namespace orvek {

class StudioTools {
public:
    struct Functions {
        std::function<void(std::optional<SchemaCompareEndpoint> source)> comparePicker;
        std::function<void(const QUuid& serverID, const QString& database, const ERScope& scope)> openDiagram;
        std::function<void(const DataTableRef& table)> openDataGenerator;
        std::function<void(const DataTableRef& table)> dataComparePick;
    };

    void install(Functions functions) { m_functions = std::move(functions); }

    // An ER diagram table's id: the schema, a full stop and the name, lower-cased.
    static QString tableID(const QString& schema, const QString& name) {
        return (schema + u'.' + name).toLower();
    }

    void comparePicker(std::optional<SchemaCompareEndpoint> source, QWidget* window);
    void openDiagram(const QUuid& serverID, const QString& database, const ERScope& scope, QWidget* window);
    void openDataGenerator(const DataTableRef& table, QWidget* window);
    void dataComparePick(const DataTableRef& table, QWidget* window);

private:
    Functions m_functions;
};

} // namespace orvek
