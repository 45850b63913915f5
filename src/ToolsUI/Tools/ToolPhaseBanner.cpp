#include "ToolsUI/Tools/ToolPhaseBanner.h"

#include "ToolsUI/Tools/ToolLabel.h"

#include <QHBoxLayout>
#include <QProgressBar>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

ToolPhaseBanner::ToolPhaseBanner(QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_loadingRow = new QWidget(this);
    auto* row = new QHBoxLayout(m_loadingRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_spinner = new QProgressBar(m_loadingRow);
    m_spinner->setRange(0, 0); // indeterminate
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(48, 8);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_loading = new ToolLabel(QString(), ToolLabel::Tone::secondary, m_loadingRow);
    m_loading->setTextFormat(Qt::PlainText);
    row->addWidget(m_loading, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addWidget(m_loadingRow);

    m_failure = new ToolLabel(QString(), ToolLabel::Tone::failure, this, u"exclamationmark.triangle.fill"_s);
    m_failure->setWordWrap(true);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(m_failure);

    setPhase(ToolPhase::idle());
}

void ToolPhaseBanner::setPhase(const ToolPhase& phase) {
    m_phase = phase;
    const bool loading = phase.kind == ToolPhase::Case::loading;
    const bool failed = phase.kind == ToolPhase::Case::failed;
    m_loading->setText(loading ? phase.text : QString());
    m_failure->setText(failed ? phase.text : QString());
    m_loadingRow->setVisible(loading);
    m_failure->setVisible(failed);
    // Idle and loaded take no room at all.
    setVisible(loading || failed);
}

} // namespace orvek
