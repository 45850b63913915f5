#pragma once
// The settings window: eight tabs, the one shown kept in SettingsNavigation both ways (choosing a
// tab writes it; writing it anywhere switches the tab, also while the window is open). Each tab's
// content sits at the top of an 860 × 600 area, which gives the window its size. No pane has a
// Save or Apply button: settings take effect as they change.
//
// Escape and Ctrl+W close it. The wheel scrolls the page under the pointer: a picker, number field
// or slider turns with the wheel only once it has the focus, so scrolling past one never changes
// a setting.

#include "StudioUI/Settings/SettingsServices.h"
#include "StudioUI/Shell/SettingsNavigation.h"

#include <QWidget>

class QTabWidget;

namespace orvek {

class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    SettingsWindow(SettingsServices services, SettingsNavigation& navigation, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    // The content of a tab (inside its fixed area).
    QWidget* pane(SettingsPane pane) const;

    static QString title(SettingsPane pane);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    SettingsServices m_services;
    QTabWidget* m_tabs = nullptr;
};

} // namespace orvek
