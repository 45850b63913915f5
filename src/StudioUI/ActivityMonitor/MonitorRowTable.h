#pragma once
// One table of the activity monitor: a fixed height, a header whose clicks name sort keys (the section
// keeps the order), an optional text drawn over it while it has nothing to list, and a row menu the
// section fills for the row under the pointer. A selection the table restores after a refresh is never
// reported as the user's.

#include "StudioUI/ActivityMonitor/MonitorRowTableModel.h"
#include "StudioUI/ActivityMonitor/MonitorViewState.h"

#include <QMenu>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <optional>

class QMenu;

namespace orvek {

class MonitorRowTable : public QTableView {
    Q_OBJECT
public:
    // Adds the items for the row with the id; adding none shows no menu.
    using MenuBuilder = std::function<void(QMenu& menu, const QString& id)>;

    MonitorRowTable(std::vector<MonitorRowColumn> columns, int height, bool selectable,
                    QWidget* parent = nullptr);

    MonitorRowTableModel& rows() const { return *m_rows; }
    // Applies the rows by id, then shows `selected` as the selection without reporting it.
    void publish(std::vector<MonitorRowEntry> rows, const std::optional<QString>& selected = std::nullopt);
    // The arrow on the column of the first key.
    void showSortOrder(const MonitorSortOrder& order);
    void setEmptyText(const QString& text) { m_emptyText = text; }
    void setEmptyTextShown(bool shown);
    bool emptyTextShown() const { return m_emptyShown; }
    const QString& emptyText() const { return m_emptyText; }
    void setMenuBuilder(MenuBuilder builder) { m_menuBuilder = std::move(builder); }
    // The menu the last right click opened; none when it had no items.
    QMenu* contextMenu() const { return m_menu; }
    std::optional<QString> selectedID() const;
    // The column whose header sorts by the field; -1 when none does.
    int columnOf(const QString& sortField) const;

Q_SIGNALS:
    void sortClicked(const QString& field);
    // The user's selection: a row id, or none.
    void userSelected(const std::optional<QString>& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitColumns();

    MonitorRowTableModel* m_rows = nullptr;
    MonitorSortOrder m_shownOrder;
    QString m_emptyText;
    bool m_emptyShown = false;
    bool m_restoring = false;
    bool m_fitted = false;
    bool m_fitting = false;
    // The user has dragged a column's edge: the widths are theirs from then on.
    bool m_userSized = false;
    MenuBuilder m_menuBuilder;
    QPointer<QMenu> m_menu;
};

} // namespace orvek
