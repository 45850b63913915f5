#pragma once
// The scroll areas of the window's ER diagram tabs, one per tab, so a tab's zoom, scroll position
// and canvas survive every rebuild of its view (switching tabs, moving to the other group). The
// registry owns them: a view borrows its tab's area by re-parenting it and hands it back before it
// dies. The areas of closed tabs go at the next look-up. Main thread only.

#include <QPointer>
#include <QUuid>

#include <map>

namespace orvek {

class EditorTabList;
class EditorTabModel;
class ERDiagramController;

class ERDiagramControllers {
public:
    ERDiagramControllers() = default;
    ERDiagramControllers(const ERDiagramControllers&) = delete;
    ERDiagramControllers& operator=(const ERDiagramControllers&) = delete;
    ~ERDiagramControllers();

    // The tab's area, made on first use; first lets go of the areas of tabs the window no longer has.
    ERDiagramController* controller(const EditorTabModel& tab, const EditorTabList& window);
    // The tab's area when it has one; never makes one.
    ERDiagramController* existing(const QUuid& tab) const;
    std::size_t size() const { return m_byTab.size(); }

    // Takes an area back from a view: out of the view, hidden, owned here again.
    static void handBack(ERDiagramController* controller);

private:
    std::map<QUuid, QPointer<ERDiagramController>> m_byTab;
};

} // namespace orvek
