/*
 * Appends two checkable items from a small local table; exactly one starts checked, according to
 * `pinned`.
 */
#include "StudioUI/Panes/PinMenuItems.h"

#include "StudioUI/Panes/PaneIcons.h"

#include <QMenu>

namespace orvek {

void PinMenuItems::add(QMenu* menu, bool pinned, std::function<void(bool)> setPinned) {
    const struct {
        const char16_t* title;
        const char16_t* image;
        bool checked;
    } items[] = {{pinnedTitle, u"pin", pinned}, {autoHideTitle, u"pin.slash", !pinned}};
    for (const auto& item : items) {
        QAction* action = menu->addAction(PaneIcons::icon(QString::fromUtf16(item.image), menu->palette()),
                                          QString::fromUtf16(item.title));
        action->setCheckable(true);
        action->setChecked(item.checked);
        // `pinned` is the value from when the items were made: if true, both items send false. The
        // menu must therefore be filled again after the state changes.
        QObject::connect(action, &QAction::triggered, menu, [setPinned, pinned] {
            if (setPinned) setPinned(!pinned);
        });
    }
}

} // namespace orvek
