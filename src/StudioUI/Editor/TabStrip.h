#pragma once
// The row of tab chips at the top of one editor group: select, close, the menu of all tabs and a
// new query tab. Ordering, selection and closing are the window model's; the strip shows them.

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QToolButton;

namespace orvek {

class EditorHub;
class EditorTabModel;

class TabStrip : public QWidget {
    Q_OBJECT
public:
    TabStrip(EditorHub& hub, int group, QWidget* parent = nullptr);

    int group() const { return m_group; }
    // The chip of a tab, none when the group doesn't list it.
    QToolButton* chip(const QUuid& id) const;
    QToolButton* closeButton(const QUuid& id) const;
    QToolButton* allTabs() const { return m_allTabs; }
    QToolButton* newTab() const { return m_newTab; }

private:
    void rebuild();

    EditorHub& m_hub;
    int m_group = 0;
    QHBoxLayout* m_chips = nullptr;
    QWidget* m_chipArea = nullptr;
    QToolButton* m_allTabs = nullptr;
    QToolButton* m_newTab = nullptr;
};

} // namespace orvek
