#pragma once
// The History pane of the editor window's sidebar: the favourite queries and every recorded run,
// searched as the user types, to open in a new tab, insert at the cursor, copy, save as a named
// favourite, or (favourites) delete. The history is read only; favourites are written through
// their store, and a favourites file that can't be read is set aside (and the user told) before a
// new list replaces it. Runs recorded anywhere show within one poll of the history's counter. Copy
// (Ctrl+C) in the list copies the SQL of the row the keyboard is on, as its menu's "Copy" does.

#include "AppLogic/Query/QueryHistoryEntry.h"
#include "AppLogic/Workspace/FavoritesStore.h"
#include "OrvekUI/Commands/EditCommand.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QMenu;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace orvek {

class TimeSource;
class WindowStores;

class HistorySidebar : public QWidget, public EditCommandTarget {
    Q_OBJECT
public:
    static constexpr int limit = 300;

    // `onOpen` inserts a text at the cursor of the current tab. `poll` is how often the history's
    // counter is read while shown.
    HistorySidebar(WindowStores& model, std::function<void(const QString&)> onOpen,
                   std::chrono::milliseconds poll = std::chrono::seconds(3), QWidget* parent = nullptr);

    void reload();
    // One tick of the poll: reloads when the history changed since the last reload.
    void poll();
    void openInNewTab(const QString& sql);
    void saveFavorite(const QString& sql);
    void deleteFavorite(const QUuid& id);

    const std::vector<QueryHistoryEntry>& entries() const { return m_entries; }
    const std::vector<Favorite>& favorites() const { return m_favorites; }
    QLineEdit* searchField() const { return m_search; }
    QTreeWidget* list() const { return m_list; }
    QTreeWidgetItem* favoritesSection() const { return m_favoritesSection; }
    QTreeWidgetItem* historySection() const { return m_historySection; }
    // The context menu of a row, as it would open there (the caller owns it).
    QMenu* contextMenu(QTreeWidgetItem* item);
    // The meta line shown under a history row.
    static QString metaText(const QueryHistoryEntry& entry);
    // The name proposed for a favourite: the first non-empty line, at most 40 characters.
    static QString proposedName(const QString& sql);
    // The SQL of a favourite's or history entry's row; none for headers and the hint.
    std::optional<QString> sqlOf(const QTreeWidgetItem* item) const;
    // Copy of the list: the SQL of its current row. The search field takes its own commands.
    bool performEdit(EditCommand command) override;

private:
    void rebuild();
    // The stored list to change, after setting an unreadable file aside; none: don't write.
    std::optional<std::vector<Favorite>> writableFavorites();

    QPointer<WindowStores> m_model;
    // The window's clock, which the rows' "how long ago" counts from.
    std::shared_ptr<TimeSource> m_time;
    std::function<void(const QString&)> m_onOpen;
    QLineEdit* m_search = nullptr;
    QTreeWidget* m_list = nullptr;
    QTreeWidgetItem* m_favoritesSection = nullptr;
    QTreeWidgetItem* m_historySection = nullptr;
    QTimer* m_timer = nullptr;
    std::vector<QueryHistoryEntry> m_entries;
    std::vector<Favorite> m_favorites;
    int m_seenVersion = -1;
};

} // namespace orvek
