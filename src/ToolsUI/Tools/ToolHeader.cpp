#include "ToolsUI/Tools/ToolHeader.h"

#include "ToolsUI/Tools/ToolLabel.h"
#include "ToolsUI/Tools/ToolPhaseBanner.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvek {

ToolHeader::ToolHeader(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 6);
    column->setSpacing(6);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_title = new ToolLabel(title, ToolLabel::Tone::primary, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(ToolFonts::title(font()));
    row->addWidget(m_title, 0, Qt::AlignBaseline);
    m_subtitle = new ToolLabel(subtitle, ToolLabel::Tone::secondary, this);
    m_subtitle->setTextFormat(Qt::PlainText);
    // One line: a long subtitle gives way to the buttons rather than pushing them out.
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_subtitle->setMinimumWidth(40);
    row->addWidget(m_subtitle, 1, Qt::AlignBaseline);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(6);
    row->addLayout(m_actions);
    column->addLayout(row);

    m_banner = new ToolPhaseBanner(this);
    column->addWidget(m_banner);
}

void ToolHeader::setTitle(const QString& title) {
    m_title->setText(title);
}

void ToolHeader::setSubtitle(const QString& subtitle) {
    m_subtitle->setText(subtitle);
    m_subtitle->setToolTip(subtitle);
}

void ToolHeader::setPhase(const ToolPhase& phase) {
    m_banner->setPhase(phase);
}

void ToolHeader::addAction(QWidget* action) {
    m_actions->addWidget(action, 0, Qt::AlignVCenter);
}

} // namespace orvek
