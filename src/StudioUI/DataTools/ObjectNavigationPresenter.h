#pragma once
// What the editor window does with the navigator's requests: the pending dependency panel shows as a
// sheet over the window (a new panel replaces the one shown; dismissing the sheet empties the
// request), and a node to reveal brings the sidebar into view, so the explorer tree can select it.
// Lives as the window's child. Main thread.

#include "StudioUI/DataTools/DependencyActions.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>

class QWidget;

namespace orvek {

class DependencyView;
class StudioNavigator;

class ObjectNavigationPresenter : public QObject {
    Q_OBJECT
public:
    // `showSidebar` shows the window's sidebar (as an overlay when it auto-hides).
    ObjectNavigationPresenter(QWidget* window, StudioNavigator& navigator, DependencyActions::Context context,
                              std::function<void()> showSidebar);

    // The sheet of the pending panel while it shows.
    DependencyView* sheet() const { return m_sheet; }

private:
    void presentPanel();
    void revealChanged();

    QWidget* m_window;
    QPointer<StudioNavigator> m_navigator;
    DependencyActions::Context m_context;
    std::function<void()> m_showSidebar;
    QPointer<DependencyView> m_sheet;
    QUuid m_shownID;
};

} // namespace orvek
