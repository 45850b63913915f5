#pragma once
// The "Ask AI" submenu of the menu bar's Query menu: one item per assistant action, acting on the
// window's selected query tab. It is there only while the assistant is ready, and follows the
// settings as they change. Main thread only.

class QMenu;

namespace orvek {

class EditorHub;

namespace AIMenuItems {

// Appends the submenu to `menu`; returns it. Without the hub's assistant it stays hidden.
QMenu* add(QMenu* menu, EditorHub& hub);

} // namespace AIMenuItems
} // namespace orvek
