#pragma once
// The Tools menu's group of database tools: "Index Maintenance…" and "Query Store…" on the selected
// tab's database. Neither is ever disabled: a missing tab or connection is told when chosen.

#include "StudioUI/DatabaseMaintenance/DatabaseTools.h"

#include <QPointer>

class QMenu;
class QWidget;

namespace orvek {

class DatabaseToolsCommands {
public:
    // `window`: the window whose menu bar holds the items; the alerts open over it.
    DatabaseToolsCommands(DatabaseToolsContext context, QWidget* window);

    // Adds the two items to `menu`, in order.
    void addTo(QMenu& menu) const;

private:
    DatabaseToolsContext m_context;
    QPointer<QWidget> m_window;
};

} // namespace orvek
