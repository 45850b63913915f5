#pragma once
// The ER diagram models of one editor window's open tabs, by tab id. The window's owner keeps one;
// the model of a closed tab is let go the next time a diagram opens. Main thread only.

#include "AppLogic/DataTools/ERDiagramModel.h"

#include <QHash>
#include <QUuid>

#include <memory>

namespace orvek {

class EditorTabModel;
class TabOpener;

class ERDiagramTabs {
public:
    // A new ER tab titled after the model, appended to the window and selected.
    EditorTabModel* open(TabOpener& window, std::shared_ptr<ERDiagramModel> model);
    // The model of the tab, or null.
    ERDiagramModel* erDiagram(const EditorTabModel& tab) const;
    qsizetype size() const { return m_byTab.size(); }

private:
    QHash<QUuid, std::shared_ptr<ERDiagramModel>> m_byTab;
};

} // namespace orvek
