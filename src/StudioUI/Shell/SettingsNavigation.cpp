#include "StudioUI/Shell/SettingsNavigation.h"

namespace orvek {

SettingsNavigation& SettingsNavigation::shared() {
    static SettingsNavigation instance; // the process's one selection, by design
    return instance;
}

void SettingsNavigation::setPane(SettingsPane pane) {
    if (pane == m_pane) return;
    m_pane = pane;
    Q_EMIT paneChanged(pane);
}

} // namespace orvek
