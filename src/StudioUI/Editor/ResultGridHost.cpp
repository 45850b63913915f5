#include "StudioUI/Editor/ResultGridHost.h"

#include "AppLogic/Query/QueryRunModel.h"
#include "StudioUI/Editor/ResultGridView.h"

#include <QPointer>
#include <QVBoxLayout>

namespace orvek {

ResultGridHost::ResultGridHost(EditorWindowModel*, EditorTabModel*, QueryRunModel* run, std::int64_t index,
                               bool dataBars, std::function<void(const GridSelection&)> onSelection,
                               QWidget* parent)
    : QWidget(parent)
    , m_grid(new ResultGridView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    QPointer<QueryRunModel> guard(run);
    m_grid->setSource([guard, index]() -> const ResultSetModel* {
        if (!guard || index < 0 || index >= std::int64_t(guard->results().size())) return nullptr;
        return &guard->results()[size_t(index)];
    });
    m_grid->onSelection = std::move(onSelection);
    m_grid->setDataBars(dataBars);
    m_grid->refresh(std::nullopt);
}

void ResultGridHost::setDataBars(bool on) {
    m_grid->setDataBars(on);
}

void ResultGridHost::refresh() {
    m_grid->refresh(std::nullopt);
}

} // namespace orvek
