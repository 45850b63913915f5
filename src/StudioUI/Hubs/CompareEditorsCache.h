#pragma once
// One compare editors controller per compare tab, made the first time the tab's content is built
// and kept across view rebuilds, tab switches and moves between groups, so its panes, their text
// layout and scroll positions survive. Controllers of closed tabs are dropped only when a new one
// has to be made. Main thread only.

#include <QUuid>

#include <map>
#include <memory>

namespace orvek {

class CompareEditorsController;
class EditorHub;
class EditorTabModel;

class CompareEditorsCache {
public:
    explicit CompareEditorsCache(EditorHub& hub);
    ~CompareEditorsCache();

    // The tab's controller; on a miss, first drops those of tabs gone from the window, then makes
    // one with the line-number setting.
    CompareEditorsController& controller(const EditorTabModel& tab);
    CompareEditorsController* existing(const QUuid& id) const;
    std::size_t count() const { return m_byTab.size(); }
    // The editor's "Show Line Numbers" reaches every compare pane at once.
    void setShowLineNumbers(bool on);

private:
    EditorHub& m_hub;
    std::map<QUuid, std::unique_ptr<CompareEditorsController>> m_byTab;
};

} // namespace orvek
