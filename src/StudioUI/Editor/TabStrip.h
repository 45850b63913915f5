#pragma once
// The row of tab chips at the top of one editor group: select, close, the menu of all tabs and a
// new query tab. Ordering, selection and closing are the window model's; the strip shows them.

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>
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

    TabStrip(EditorHub& hub, int group, QWidget* parent = nullptr);

    // A mark of a chip ("env", "pin", "dirty", "disk", "spinner"), none when the tab has none.
    QWidget* mark(const QUuid& id, const QString& kind) const;
    bool dropTargeted() const { return m_dropTargeted; }
    // Takes a dragged tab's data into this group; false for data this strip doesn't take.
    bool takeDrop(const QByteArray& data);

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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    // A selection within the same tabs only moves the check between chips; other changes rebuild.
    void follow();
    void markSelected();
    void scrollToSelected();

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
};

} // namespace orvek
