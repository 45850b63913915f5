#include "StudioUI/DatabaseMaintenance/DatabaseToolsCommands.h"

#include "StudioUI/Panes/ActionMenuItem.h"

#include <QMenu>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

DatabaseToolsCommands::DatabaseToolsCommands(DatabaseToolsContext context, QWidget* window)
    : m_context(std::move(context))
    , m_window(window) {}

void DatabaseToolsCommands::addTo(QMenu& menu) const {
    for (const DatabaseTools::Tool& tool : ToolCatalog::databaseTools()) {
        // Resolving the tab's server may wait for a connection; the window stays usable.
        menu.addAction(new ActionMenuItem(
            tool.title() + u"\u2026"_s,
            [context = m_context, window = m_window, tool] {
                DatabaseTools::openForCurrentTab(context, tool, window);
            },
            &menu));
    }
}

} // namespace orvek
