#pragma once
// The toolbar's history of one query tab: the query history searched as the user types, the runs
// on the tab's own connection first, each to insert into the tab or to run again. No favourites,
// no timer: a run that ends while it is open shows at the next keystroke or opening.

#include "AppLogic/Query/QueryHistoryEntry.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orvek {

class EditorTabModel;
class WindowStores;

class TabHistoryPopover : public QWidget {
    Q_OBJECT
public:
    static constexpr int limit = 300;

    // `onPick` gets the SQL and whether to run it (false: insert).
    TabHistoryPopover(WindowStores& model, EditorTabModel& tab,
                      std::function<void(const QString& sql, bool run)> onPick, QWidget* parent = nullptr);

    void reload();
    const std::vector<QueryHistoryEntry>& entries() const { return m_entries; }
    QLineEdit* searchField() const { return m_search; }
    QListWidget* list() const { return m_list; }
    QLabel* emptyNote() const { return m_empty; }
    // The buttons of a row, none out of range.
    QPushButton* insertButton(int row) const;
    QPushButton* runButton(int row) const;
    // The meta line of a row as shown.
    QString metaText(int row) const;

    // The entries of the tab's connection name (exact characters) first, each part in given order.
    static std::vector<QueryHistoryEntry> ordered(std::vector<QueryHistoryEntry> entries,
                                                  const std::optional<QString>& connectionName);

private:
    QPointer<WindowStores> m_model;
    QPointer<EditorTabModel> m_tab;
    std::function<void(const QString&, bool)> m_onPick;
    std::vector<QueryHistoryEntry> m_entries;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_empty = nullptr;
};

} // namespace orvek
