#pragma once
// Shows the schema compare picker over the editor window whenever a compare is pending, and clears
// the request when the picker closes, whichever way. A request made while the window is hidden waits
// until it is shown. "Compare" opens a schema compare tab that reads both sides over the explorer's
// catalog sessions. Main thread only.

#include "StudioUI/Tools/SchemaComparePicker.h"

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QWidget>

namespace orvek {

class ObjectExplorerModel;
class StudioTools;
class ToolTabs;

class StudioToolsPresenter : public QObject {
    Q_OBJECT
public:
    StudioToolsPresenter(StudioTools& tools, ObjectExplorerModel& explorer, ToolTabs& editor,
                         QObject* parent = nullptr);

    // The window the picker is a sheet of; it is presented at once when shown, or when next shown.
    void attach(QWidget* window);
    SchemaComparePicker* picker() const { return m_picker; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void present();

    QPointer<StudioTools> m_tools;
    QPointer<ObjectExplorerModel> m_explorer;
    QPointer<ToolTabs> m_editor;
    QPointer<QWidget> m_window;
    QPointer<SchemaComparePicker> m_picker;
    QUuid m_shown; // the id of the request the picker stands for
};

} // namespace orvek
