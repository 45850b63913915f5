#include "ToolsUI/Results/ColumnMenuItems.h"

#include <QAction>
#include <QMenu>

namespace orvek::ColumnMenuItems {

void fill(QMenu& menu, const std::vector<ResultColumn>& columns, std::function<void(std::int64_t)> onPick) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Names are data: "&" in a column name must not turn into a mnemonic.
        QString name = columns[i].name;
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item = menu.addAction(name);
        item->setData(qlonglong(i));
        QObject::connect(item, &QAction::triggered, &menu, [onPick, i] {
            if (onPick) onPick(std::int64_t(i));
        });
    }
}

} // namespace orvek::ColumnMenuItems
