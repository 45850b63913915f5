#include "ToolsUI/ToolTabs/ToolTabView.h"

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

#include <QVBoxLayout>

#include <typeinfo>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The model as that exact class; none for any other class, derived ones included.
template <typename Model>
std::shared_ptr<Model> exactModel(const std::shared_ptr<QObject>& model) {
    // By dynamic type, not by meta-object: a subclass without its own Q_OBJECT still shares its base's.
    if (!model || typeid(*model) != typeid(Model)) return nullptr;
    return std::static_pointer_cast<Model>(model);
}

} // namespace

ToolTabView::ToolTabView(const ToolTabContent& content, ToolHost& host, QWidget* parent)
    : QWidget(parent)
    , m_model(content.model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_view = makeView(host);
    column->addWidget(m_view);
}

QWidget* ToolTabView::makeView(ToolHost& host) {
    if (auto indexes = exactModel<IndexMaintenanceModel>(m_model))
        return new IndexMaintenanceView(indexes, host, this);
    if (auto store = exactModel<QueryStoreModel>(m_model)) return new QueryStoreView(store, host, this);
    if (auto compare = exactModel<DataCompareModel>(m_model)) return new DataCompareView(compare, host, this);
    if (auto generator = exactModel<DataGeneratorModel>(m_model))
        return new DataGeneratorView(generator, host, this);
    if (auto chat = exactModel<AIChatModel>(m_model)) {
        if (auto* chatHost = dynamic_cast<AIChatHost*>(&host))
            return new AIChatView(chat, AIChatRoutes::of(*chatHost), false, this);
        return new ToolEmptyState(u"This window can't show AI chats."_s, u"sparkles"_s, this);
    }
    return new ToolEmptyState(u"This tool has no view."_s, u"questionmark.square.dashed"_s, this);
}

} // namespace orvek
