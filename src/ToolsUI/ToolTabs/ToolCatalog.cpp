/*
 * Keeps one fixed table that ties a model's class to the function that makes its view and, for a
 * tool of one database, to its title and tab content. Lookups compare the exact class, and that
 * match is what makes the unchecked pointer casts in the view functions valid. The table is built
 * on first use and lives until the program ends, so entries can be handed out by pointer and span.
 */
#include "ToolsUI/ToolTabs/ToolCatalog.h"

#include "AppLogic/AI/AIChatModel.h"
#include "AppLogic/DataTools/DataCompareModel.h"
#include "AppLogic/DataTools/DataGeneratorModel.h"
#include "AppLogic/Tools/IndexMaintenanceModel.h"
#include "AppLogic/Tools/QueryStoreModel.h"
#include "ToolsUI/AI/AIChatRoutes.h"
#include "ToolsUI/AI/AIChatView.h"
#include "ToolsUI/DataCompare/DataCompareView.h"
#include "ToolsUI/DataGenerator/DataGeneratorView.h"
#include "ToolsUI/IndexMaintenance/IndexMaintenanceView.h"
#include "ToolsUI/QueryStore/QueryStoreView.h"
#include "ToolsUI/Tools/ToolEmptyState.h"
#include "ToolsUI/Tools/ToolHost.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace orvek::ToolCatalog {

namespace {

// The view of a tool whose view takes the model and its host.
template <typename Model, typename View>
QWidget* hostedView(const std::shared_ptr<QObject>& model, ToolHost& host, QWidget* parent) {
    return new View(std::static_pointer_cast<Model>(model), host, parent);
}

QWidget* chatView(const std::shared_ptr<QObject>& model, ToolHost& host, QWidget* parent) {
    // Not every host can show chats: one that is no AIChatHost gets a panel with a message, so the
    // caller still receives a widget.
    auto* chatHost = dynamic_cast<AIChatHost*>(&host);
    if (!chatHost) return new ToolEmptyState(u"This window can't show AI chats."_s, u"sparkles"_s, parent);
    return new AIChatView(std::static_pointer_cast<AIChatModel>(model), AIChatRoutes::of(*chatHost), false,
                          parent);
}

// A database tool over its model's own title and tab content.
template <typename Model>
DatabaseTool databaseTool() {
    // The lambda captures nothing, so it converts to the plain function pointer that DatabaseTool
    // holds. Each call makes a new model.
    return {&Model::toolName, [](const DatabaseEndpoint& endpoint, DatabaseToolModel::Query query) {
                return Model::toolContent(std::make_shared<Model>(endpoint, std::move(query)));
            }};
}

const std::array<Entry, 5>& table() {
    // The count is part of the type here and in the return type; a new entry has to raise both.
    static const std::array<Entry, 5> tools{{
        {typeid(IndexMaintenanceModel), &hostedView<IndexMaintenanceModel, IndexMaintenanceView>,
         databaseTool<IndexMaintenanceModel>()},
        {typeid(QueryStoreModel), &hostedView<QueryStoreModel, QueryStoreView>,
         databaseTool<QueryStoreModel>()},
        {typeid(DataCompareModel), &hostedView<DataCompareModel, DataCompareView>, std::nullopt},
        {typeid(DataGeneratorModel), &hostedView<DataGeneratorModel, DataGeneratorView>, std::nullopt},
        {typeid(AIChatModel), &chatView, std::nullopt},
    }};
    return tools;
}

} // namespace

std::span<const Entry> entries() {
    return table();
}

const Entry* find(const std::type_info& model) {
    for (const Entry& entry : table())
        if (entry.model == model) return &entry;
    return nullptr;
}

// The null test comes first because typeid has to dereference the model to learn its class.
const Entry* find(const std::shared_ptr<QObject>& model) {
    // By dynamic type, not by meta-object: a subclass without its own Q_OBJECT still shares its base's.
    return model ? find(typeid(*model)) : nullptr;
}

// Entries without a database part are skipped, which leaves IndexMaintenanceModel's and
// QueryStoreModel's, in that order.
std::vector<DatabaseTool> databaseTools() {
    std::vector<DatabaseTool> tools;
    for (const Entry& entry : table())
        if (entry.database) tools.push_back(*entry.database);
    return tools;
}

} // namespace orvek::ToolCatalog
