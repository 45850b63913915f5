#pragma once
// The two checkmark items that dock a pane or let it hide itself. Either item flips the state:
// choosing the checked one switches to the other state too.

#include <functional>

class QMenu;

namespace orvek::PinMenuItems {
inline constexpr char16_t pinnedTitle[] = u"Pinned (Docked)";
inline constexpr char16_t autoHideTitle[] = u"Auto-Hide";
void add(QMenu* menu, bool pinned, std::function<void(bool)> setPinned);
} // namespace orvek::PinMenuItems
