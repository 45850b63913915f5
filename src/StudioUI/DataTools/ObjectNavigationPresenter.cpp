/*
 * Keeps one dependency sheet in step with the navigator's pending panel and opens the sidebar when
 * a node is to be revealed. Requests arrive through the navigator's signals, and closing the sheet
 * writes back to the navigator, so ids are compared to tell a current request from a replaced one.
 */
#include "StudioUI/DataTools/ObjectNavigationPresenter.h"

#include "StudioUI/DataTools/DependencyView.h"
#include "StudioUI/Hubs/StudioNavigator.h"

#include <QWidget>

namespace orvek {

ObjectNavigationPresenter::ObjectNavigationPresenter(QWidget* window, StudioNavigator& navigator,
                                                     DependencyActions::Context context,
                                                     std::function<void()> showSidebar)
    : QObject(window)
    , m_window(window)
    , m_navigator(&navigator)
    , m_context(std::move(context))
    , m_showSidebar(std::move(showSidebar)) {
    connect(&navigator, &StudioNavigator::panelChanged, this, &ObjectNavigationPresenter::presentPanel);
    connect(&navigator, &StudioNavigator::revealIDChanged, this, &ObjectNavigationPresenter::revealChanged);
    // Requests made before the window existed are still pending.
    presentPanel();
    revealChanged();
}

void ObjectNavigationPresenter::presentPanel() {
    if (!m_navigator) return;
    const auto& panel = m_navigator->panel();
    if (!panel) {
        m_shownID = {};
        if (m_sheet) m_sheet->close();
        return;
    }
    // A repeated signal for the panel already on screen changes nothing. If its sheet is gone, the
    // same panel is shown again.
    if (panel->id == m_shownID && m_sheet) return;
    // A new panel replaces the sheet's content: the old sheet goes without emptying the request.
    m_shownID = panel->id;
    if (DependencyView* old = m_sheet) {
        m_sheet = nullptr;
        // Disconnecting has to come before closing, or the old sheet's finished handler would
        // still run.
        old->disconnect(this);
        old->close();
    }
    m_sheet = DependencyActions::show(m_context, panel->object, panel->direction, panel->serverID, m_window);
    const QUuid id = panel->id;
    connect(m_sheet, &QDialog::finished, this, [this, id] {
        // The sheet clears only its own request: if panel B has replaced A, A's id no longer
        // matches and B stays.
        if (m_navigator && m_navigator->panel() && m_navigator->panel()->id == id) {
            m_shownID = {};
            m_navigator->setPanel(std::nullopt);
        }
    });
}

void ObjectNavigationPresenter::revealChanged() {
    if (m_navigator && m_navigator->revealID() && m_showSidebar) m_showSidebar();
}

} // namespace orvek
