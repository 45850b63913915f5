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
class EditorTabList;
class EditorTabModel;
class UserDefaults;

class CompareEditorsCache {
public:
    // `tabs`, which tell the tabs still open, and `defaults`, which hold the line-number setting,
    // outlive the cache.
    CompareEditorsCache(EditorTabList& tabs, UserDefaults& defaults);
    ~CompareEditorsCache();

    // The tab's controller; on a miss, first drops those of tabs gone from the window, then makes
    // one with the line-number setting.
    CompareEditorsController& controller(const EditorTabModel& tab);
    CompareEditorsController* existing(const QUuid& id) const;
    std::size_t count() const { return m_byTab.size(); }
    // The editor's "Show Line Numbers" reaches every compare pane at once.
    void setShowLineNumbers(bool on);

private:
    EditorTabList& m_tabs;
    UserDefaults& m_defaults;
    std::map<QUuid, std::unique_ptr<CompareEditorsController>> m_byTab;
};

} // namespace orvek
