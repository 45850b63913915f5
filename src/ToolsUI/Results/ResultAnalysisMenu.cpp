#include "ToolsUI/Results/ResultAnalysisMenu.h"

#include "AppLogic/Query/PersistedToggle.h"

#include <QMenu>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

ResultAnalysisMenu::ResultAnalysisMenu(QueryRunModel*, std::int64_t, PersistedToggle* dataBars,
                                       std::function<void(std::int64_t)>, QWidget* parent)
    : QToolButton(parent) {
    setText(u"Analyze"_s);
    setToolTip(u"Analyze the results"_s);
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    auto* menu = new QMenu(this);
    m_dataBars = menu->addAction(u"Data Bars"_s);
    m_dataBars->setCheckable(true);
    m_dataBars->setChecked(dataBars && dataBars->isOn());
    QPointer<PersistedToggle> toggle(dataBars);
    connect(m_dataBars, &QAction::toggled, this, [toggle](bool on) {
        if (toggle) toggle->setIsOn(on);
    });
    if (dataBars)
        connect(dataBars, &PersistedToggle::isOnChanged, this,
                [this, toggle] { m_dataBars->setChecked(toggle && toggle->isOn()); });
    setMenu(menu);
}

} // namespace orvek
