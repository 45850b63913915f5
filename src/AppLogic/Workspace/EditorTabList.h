#pragma once
// The editor window's tabs as their readers see them: the tabs in strip order, the selected one,
// and the two notifications. Views that only read the tabs or move the selection take this, so
// that a change to the window model's other parts does not rebuild them. The window model is the
// one implementation. Main thread only.

#include <QObject>
#include <QUuid>

#include <optional>
#include <vector>

namespace orvek {

class EditorTabModel;

class EditorTabList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~EditorTabList() override;

    // Tabs, in strip order.
    virtual std::vector<EditorTabModel*> tabs() const = 0;
    // None when no open tab has this identifier.
    virtual EditorTabModel* tab(const QUuid& id) const = 0;

    // The focused pane's selection; setting one another pane shows focuses that pane.
    virtual std::optional<QUuid> selectedTabID() const = 0;
    virtual void setSelectedTabID(std::optional<QUuid> id) = 0;
    virtual EditorTabModel* selectedTab() const = 0;

Q_SIGNALS:
    void tabsChanged();
    void selectedTabIDChanged();
};

} // namespace orvek
