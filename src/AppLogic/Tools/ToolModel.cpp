#include "AppLogic/Tools/ToolModel.h"

namespace orvek {

void ToolModel::setPhase(ToolPhase phase) {
    // ToolPhase's == passes over the text of idle and loaded; a changed text is a change too.
    if (phase == m_phase && phase.text == m_phase.text) return;
    m_phase = std::move(phase);
    Q_EMIT phaseChanged();
}

} // namespace orvek
