#include "StudioUI/Tools/StudioTools.h"

#include "StudioUI/Trace/WindowOpener.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {
void toolNotYet(const QString& tool, QWidget* window) {
    WindowOpener::alert(tool, u"This tool isn't available in this version yet."_s, window);
}
} // namespace

void StudioTools::comparePicker(std::optional<SchemaCompareEndpoint> source, QWidget* window) {
    if (m_functions.comparePicker) return m_functions.comparePicker(std::move(source));
    toolNotYet(u"Schema Compare"_s, window);
}

void StudioTools::openDiagram(const QUuid& serverID, const QString& database, const ERScope& scope,
                              QWidget* window) {
    if (m_functions.openDiagram) return m_functions.openDiagram(serverID, database, scope);
    toolNotYet(u"ER Diagram"_s, window);
}

void StudioTools::openDataGenerator(const DataTableRef& table, QWidget* window) {
    if (m_functions.openDataGenerator) return m_functions.openDataGenerator(table);
    toolNotYet(u"Test Data Generator"_s, window);
}

void StudioTools::dataComparePick(const DataTableRef& table, QWidget* window) {
    if (m_functions.dataComparePick) return m_functions.dataComparePick(table);
    toolNotYet(u"Data Compare"_s, window);
}

} // namespace orvek
