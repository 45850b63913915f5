/*
 * Fills a tool tab with one view, made once from the catalog entry of the tab's model, or with a
 * message panel when the catalog has no entry.
 */
#include "ToolsUI/ToolTabs/ToolTabView.h"

#include "ToolsUI/ToolTabs/ToolCatalog.h"
#include "ToolsUI/Tools/ToolEmptyState.h"

#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

ToolTabView::ToolTabView(const ToolTabContent& content, ToolHost& host, QWidget* parent)
    : QWidget(parent)
    , m_model(content.model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // makeView() reads m_model, which the initialiser list has already set.
    m_view = makeView(host);
    column->addWidget(m_view);
}

QWidget* ToolTabView::makeView(ToolHost& host) {
    if (const ToolCatalog::Entry* tool = ToolCatalog::find(m_model))
        return tool->makeView(m_model, host, this);
    return new ToolEmptyState(u"This tool has no view."_s, u"questionmark.square.dashed"_s, this);
}

} // namespace orvek
