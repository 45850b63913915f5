#pragma once
// The views of the window's query tabs, one per editor controller, kept while the tab keeps that
// editor: selecting a tab again raises the view it had (its results, their selected tab, its splits)
// instead of building a new one. A view lives in the stack of the group showing it and moves with
// its tab to the other group. Main thread only.

#include <QPointer>

#include <map>
#include <memory>

class QWidget;

namespace orvek {

class SQLEditorController;
class EditorHub;
class EditorTabModel;
class EditorTabView;

class EditorTabViews {
public:
    explicit EditorTabViews(EditorHub& hub);

    // The view of the tab over the controller: the one it had, else a new one made in `parent`.
    EditorTabView* view(EditorTabModel& tab, const std::shared_ptr<SQLEditorController>& controller,
                        QWidget* parent);
    // The view over the controller, if one was made; never makes one.
    EditorTabView* existing(const SQLEditorController& controller) const;
    // Takes out of their stacks, and deletes once the event being handled is done, the views of
    // tabs gone from the model and of editors their tab no longer uses (a mirror dropped once the
    // tab is back in one group, a controller replaced).
    void prune();
    std::size_t count() const;

private:
    bool current(const EditorTabView& view) const;

    EditorHub& m_hub;
    std::map<const SQLEditorController*, QPointer<EditorTabView>> m_byController;
};

} // namespace orvek
