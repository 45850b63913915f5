#include "ToolsUI/Assistant/AssistantPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

AssistantPanel::AssistantPanel(bool pinned, std::function<void(bool)> setPinned, std::function<void()> onHide,
                               QWidget* parent)
    : QWidget(parent) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(10, 6, 6, 6);
    auto* title = new QLabel(u"AI Assistant"_s, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title);
    header->addStretch(1);
    m_pin = new QToolButton(this);
    m_pin->setAutoRaise(true);
    m_pin->setCheckable(true);
    m_pin->setText(u"Pin"_s);
    m_pin->setToolTip(u"Keep the panel open beside the editor"_s);
    m_pin->setChecked(pinned);
    connect(m_pin, &QToolButton::toggled, this, [setPinned](bool on) {
        if (setPinned) setPinned(on);
    });
    header->addWidget(m_pin);
    m_hide = new QToolButton(this);
    m_hide->setAutoRaise(true);
    m_hide->setText(u"\u2715"_s);
    m_hide->setToolTip(u"Hide the AI assistant"_s);
    connect(m_hide, &QToolButton::clicked, this, [onHide] {
        if (onHide) onHide();
    });
    header->addWidget(m_hide);
    column->addLayout(header);
    auto* empty = new QWidget(this);
    column->addWidget(empty, 1);
}

void AssistantPanel::setPinned(bool pinned) {
    const QSignalBlocker block(m_pin);
    m_pin->setChecked(pinned);
}

} // namespace orvek
