/*
 * Loads the stored pane once at construction, then writes and signals only real changes.
 */
#include "StudioUI/Hubs/EditorSidebarPane.h"

#include "Persistence/UserDefaults.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

EditorSidebarPane::EditorSidebarPane(UserDefaults* defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_value(u"explorer"_s) {
    if (m_defaults)
        if (const auto stored = m_defaults->text(QString::fromUtf16(key))) m_value = *stored;
}

void EditorSidebarPane::setValue(const QString& pane) {
    // Setting the current pane again neither writes nor signals, so a listener that sets the value
    // back cannot loop.
    if (pane == m_value) return;
    m_value = pane;
    if (m_defaults) m_defaults->setText(QString::fromUtf16(key), pane);
    Q_EMIT valueChanged();
}

} // namespace orvek
