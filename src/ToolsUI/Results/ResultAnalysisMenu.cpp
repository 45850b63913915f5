#include "ToolsUI/Results/ResultAnalysisMenu.h"

#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "ToolsUI/Results/ColumnMenuItems.h"

#include <QMenu>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

ResultAnalysisMenu::ResultAnalysisMenu(QueryRunModel* run, std::int64_t index, PersistedToggle* dataBars,
                                       std::function<GridSelection()> selection,
                                       std::function<void(std::int64_t)> onOpen, QWidget* parent)
    : QToolButton(parent)
    , m_run(run)
    , m_index(index)
    , m_selection(std::move(selection))
    , m_onOpen(std::move(onOpen)) {
    setText(u"Analyze"_s);
    setToolTip(u"Data bars, transpose and group by for this result"_s);
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    auto* menu = new QMenu(this);
    m_dataBars = menu->addAction(u"Data Bars"_s);
    m_dataBars->setCheckable(true);
    m_dataBars->setChecked(dataBars && dataBars->isOn());
    QPointer<PersistedToggle> toggle(dataBars);
    connect(m_dataBars, &QAction::toggled, this, [toggle](bool on) {
        if (toggle && toggle->isOn() != on) toggle->setIsOn(on);
    });
    if (dataBars)
        connect(dataBars, &PersistedToggle::isOnChanged, this,
                [this, toggle] { m_dataBars->setChecked(toggle && toggle->isOn()); });
    menu->addSeparator();
    m_transpose = menu->addAction(transposeTitle(0));
    connect(m_transpose, &QAction::triggered, this, &ResultAnalysisMenu::transpose);
    m_groupBy = menu->addMenu(u"Group By"_s);
    m_closeSeparator = menu->addSeparator();
    m_close = menu->addAction(u"Close This Result"_s);
    connect(m_close, &QAction::triggered, this, &ResultAnalysisMenu::close);
    connect(menu, &QMenu::aboutToShow, this, &ResultAnalysisMenu::refreshItems);
    setMenu(menu);
    if (m_run) {
        connect(m_run, &QueryRunModel::isRunningChanged, this, &ResultAnalysisMenu::updateEnabled);
        connect(m_run, &QueryRunModel::resultsChanged, this, &ResultAnalysisMenu::updateEnabled);
    }
    refreshItems();
    updateEnabled();
}

QString ResultAnalysisMenu::transposeTitle(std::size_t selectedRows) {
    if (selectedRows == 0) return u"Transpose First Rows"_s;
    if (selectedRows == 1) return u"Transpose Selected Row"_s;
    return u"Transpose "_s + QString::number(selectedRows) + u" Selected Rows"_s;
}

QString ResultAnalysisMenu::transposeTitle() const {
    return transposeTitle(m_selection ? m_selection().rows.size() : 0);
}

bool ResultAnalysisMenu::indexValid() const {
    return m_run && m_index >= 0 && m_index < std::int64_t(m_run->results().size());
}

void ResultAnalysisMenu::updateEnabled() {
    setEnabled(indexValid() && !m_run->isRunning());
}

void ResultAnalysisMenu::refreshItems() {
    m_transpose->setText(transposeTitle());
    m_groupBy->clear();
    const bool valid = indexValid();
    if (valid)
        ColumnMenuItems::fill(*m_groupBy, m_run->results()[std::size_t(m_index)].columns,
                              [this](std::int64_t column) { group(column); });
    const bool derived = valid && m_run->results()[std::size_t(m_index)].isDerived();
    m_closeSeparator->setVisible(derived);
    m_close->setVisible(derived);
}

void ResultAnalysisMenu::transpose() {
    if (!m_run) return;
    const GridSelection selection = m_selection ? m_selection() : GridSelection{};
    if (const auto added = m_run->addTransposed(m_index, selection.rows); added && m_onOpen) m_onOpen(*added);
}

void ResultAnalysisMenu::group(std::int64_t column) {
    if (!m_run) return;
    if (const auto added = m_run->addGrouped(m_index, column); added && m_onOpen) m_onOpen(*added);
}

void ResultAnalysisMenu::close() {
    if (!indexValid()) return;
    const std::int64_t source = m_run->results()[std::size_t(m_index)].derivedFrom.value_or(0);
    m_run->removeDerived(m_index);
    const std::int64_t last = std::int64_t(m_run->results().size()) - 1;
    if (m_onOpen) m_onOpen(std::max<std::int64_t>(0, std::min(source, last)));
}

} // namespace orvek
