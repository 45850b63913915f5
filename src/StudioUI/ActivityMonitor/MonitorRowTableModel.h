#pragma once
// The rows of one of the activity monitor's tables as the table shows them: texts already formatted,
// in the order the section chose. A new list is applied by row id, so the table's selection, current
// row and scroll position stay with their rows across refreshes.

#include <QAbstractTableModel>
#include <QFont>
#include <QPalette>
#include <QString>

#include <optional>
#include <vector>

namespace orvek {

struct MonitorRowCell {
    QString text{};
    QString toolTip{}; // empty: none
    // Drawn in the error hue; the column's title says what the value means.
    bool warning = false;
    bool operator==(const MonitorRowCell&) const = default;
};

struct MonitorRowEntry {
    QString id;
    std::vector<MonitorRowCell> cells;
    bool operator==(const MonitorRowEntry&) const = default;
};

struct MonitorRowColumn {
    enum class Kind {
        text,      // left-aligned
        number,    // right-aligned figures
        statement, // left-aligned, in the monospaced callout font
    };
    QString title;
    Kind kind = Kind::text;
    // The sort key a header click on it names; empty: the header doesn't sort.
    QString sortField{};
    int minimumWidth = 0;
    int idealWidth = 0; // 0: fitted to the contents
};

class MonitorRowTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    MonitorRowTableModel(std::vector<MonitorRowColumn> columns, QObject* parent = nullptr);

    const std::vector<MonitorRowColumn>& columns() const { return m_columns; }
    const std::vector<MonitorRowEntry>& rows() const { return m_rows; }
    // Removes the rows whose ids are gone, adds the new ones, then moves every row to its place.
    void publish(std::vector<MonitorRowEntry> rows);
    std::optional<int> rowOf(const QString& id) const;
    QString idAt(int row) const;
    QString cellText(int row, int column) const;
    void setPalette(const QPalette& palette);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<MonitorRowColumn> m_columns;
    std::vector<MonitorRowEntry> m_rows;
    QPalette m_palette;
    QFont m_statementFont;
};

} // namespace orvek
