#pragma once
// The row of tab chips at the top of one editor group: select, close, the menu of all tabs and a
// new query tab. Ordering, selection and closing are the window model's; the strip shows them.

#include "StudioUI/Tabs/EditorGroupActions.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

class QHBoxLayout;
class QScrollArea;
class QToolButton;

namespace orvek {

class EditorHub;
class EditorTabModel;

class TabStrip : public QWidget {
    Q_OBJECT
public:
    // The data of a dragged tab: "<source group>|<tab UUID>", readable in this process only.
    static constexpr auto tabMimeType = "application/x-org.orvek.rivadovero.editor-tab";
    static_assert(std::string_view(tabMimeType) == std::string_view(EditorGroupActions::tabMimeType));

    TabStrip(EditorHub& hub, int group, QWidget* parent = nullptr);

    // A mark of a chip ("env", "pin", "dirty", "disk", "spinner"), none when the tab has none.
    QWidget* mark(const QUuid& id, const QString& kind) const;
    bool dropTargeted() const { return m_dropTargeted; }
    // Takes a dragged tab's data into this group; false when the data names no tab of the window
    // (the drop itself is taken all the same: it carried the tab type).
    bool takeDrop(const QByteArray& data);
    // The tab's context menu as the chip opens it; the strip keeps the last one until the next.
    QMenu* openContextMenu(const QUuid& id);
    QMenu* contextMenu() const { return m_menu; }
    // The in-place rename field of the tab whose title is being edited, none otherwise.
    QLineEdit* renameField() const { return m_renameField; }

    int group() const { return m_group; }
    // The chip of a tab, none when the group doesn't list it.
    QToolButton* chip(const QUuid& id) const;
    QToolButton* closeButton(const QUuid& id) const;
    QToolButton* allTabs() const { return m_allTabs; }
    QToolButton* newTab() const { return m_newTab; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    // A selection within the same tabs only moves the check between chips; other changes rebuild.
    void follow();
    void markSelected();
    void scrollToSelected();
    // Scrolls the row so the selected tab's chip is in view.
    void revealSelected();
    QWidget* makeRenameField(EditorTabModel& tab, const QString& draft, bool hadFocus);

    EditorHub& m_hub;
    int m_group = 0;
    QHBoxLayout* m_chips = nullptr;
    QWidget* m_chipArea = nullptr;
    QToolButton* m_allTabs = nullptr;
    QToolButton* m_newTab = nullptr;
    QScrollArea* m_scroll = nullptr;
    bool m_dropTargeted = false;
    QPoint m_pressAt;
    std::optional<QUuid> m_lastSelected;
    std::vector<QUuid> m_builtTabs;
    // The chips of the last rebuild in their order, with their tabs: moving the check runs on every
    // switch, and reading each chip's tab back from its properties cost the switch most of its time
    // in the strip.
    std::vector<std::pair<QUuid, QPointer<QToolButton>>> m_builtChips;
    QPointer<QMenu> m_menu;
    QPointer<QLineEdit> m_renameField;
    bool m_rebuilding = false;
};

} // namespace orvek
