#pragma once
// The editor window's pane settings among the user settings.

#include <QString>

namespace orvek {

class UserDefaults;

namespace AppSettings {

inline QString explorerPinnedKey() {
    return QStringLiteral("editorExplorerPinned");
}
inline QString aiPanelPinnedKey() {
    return QStringLiteral("editorAIPanelPinned");
}
inline QString aiPanelVisibleKey() {
    return QStringLiteral("editorAIPanelVisible");
}
inline QString resultsPinnedKey() {
    return QStringLiteral("editorResultsPinned");
}
inline QString resultsHeightKey() {
    return QStringLiteral("editorResultsHeight");
}

// The stored Boolean, true when there is none.
bool explorerPinned(const UserDefaults& defaults);
bool resultsPinned(const UserDefaults& defaults);

} // namespace AppSettings
} // namespace orvek
