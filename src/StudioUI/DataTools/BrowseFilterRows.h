#pragma once
// The filter editor at the top of a data browser tab: one row per filter (on/off, column, operator
// and, where the operator takes one, a value; minus removes and applies, plus inserts a filter
// after it) and a command line (Add Filter, Clear, "Not applied yet", the table's name, Apply). The
// filters live in the DataBrowserModel and take effect only when applied; rows are updated in place
// by the filter's id, so the focus stays where the user types. Apply, Clear and minus reload the
// rows, each through the tab's gate, which settles pending grid edits first.

#include "SQLKit/DataEdit/BrowseQuery.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace orvek {

class DataBrowserModel;

class BrowseFilterRows : public QWidget {
    Q_OBJECT
public:
    // Runs an action that reloads the rows once pending edits are settled (not at all on Cancel).
    using Gate = std::function<void(std::function<QCoro::Task<>()>)>;

    struct Row {
        QWidget* widget = nullptr;
        QCheckBox* enabled = nullptr;
        QComboBox* column = nullptr;
        QComboBox* op = nullptr;
        QLineEdit* value = nullptr;
        QToolButton* remove = nullptr;
        QToolButton* insert = nullptr;
    };

    BrowseFilterRows(DataBrowserModel* browser, Gate gate, QWidget* parent = nullptr);

    // A new filter: enabled, the table's first column, "=", no value.
    static BrowseFilter newFilter(const DataBrowserModel& browser);
    // Inserts a new filter after a position (held within the list; -1 inserts at the front).
    void add(int after);
    // Brings the rows in line with the browser's filters.
    void refresh();

    const Row* row(const QUuid& id) const;
    std::vector<QUuid> rowOrder() const;
    QPushButton* addButton() const { return m_add; }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* applyButton() const { return m_apply; }
    QLabel* notApplied() const { return m_notApplied; }
    QLabel* tableName() const { return m_table; }

private:
    Row makeRow(const QUuid& id);
    void write(const QUuid& id, const std::function<void(BrowseFilter&)>& change);
    void applyGated();

    QPointer<DataBrowserModel> m_browser;
    Gate m_gate;
    QVBoxLayout* m_rows = nullptr;
    std::map<QUuid, Row> m_rowByID;
    std::vector<QUuid> m_order;
    QPushButton* m_add = nullptr;
    QPushButton* m_clear = nullptr;
    QLabel* m_notApplied = nullptr;
    QLabel* m_table = nullptr;
    QPushButton* m_apply = nullptr;
};

} // namespace orvek
