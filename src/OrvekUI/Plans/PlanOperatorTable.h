#pragma once
// The "Top Operators" mode of the plan pane: every operator of every statement in one table, sorted
// by a list of keys (a header click moves its column first, or flips it when already first; later
// keys break ties; the sort is stable), selecting in step with the rest of the pane.

#include "OrvekUI/Plans/PlanView.h"
#include "SQLKit/Plans/PlanOperators.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <vector>

namespace orvek {

class PlanOperatorTable : public QTableView {
    Q_OBJECT
public:
    struct Entry {
        qint64 document = 0;
        qint64 statement = 0;
        PlanOperatorRow row;
        // "7-0-12"
        QString id() const;
        double step() const { return double(statement) * 100000 + double(row.step); }
        double actualRows() const { return row.actualRows ? double(*row.actualRows) : -1; }
        double elapsed() const { return row.elapsedMs ? double(*row.elapsedMs) : -1; }
    };
    using Column = PlanView::Column;
    using SortKey = PlanView::SortKey;

    static constexpr int columnCount = 10;
    static QString title(Column column);
    static bool sortable(Column column);
    // Documents in order, statements in order, each statement's rows as the plan model ranks them.
    static std::vector<Entry> entries(const std::vector<PlanDocument>& documents);
    static void sort(std::vector<Entry>& entries, const std::vector<SortKey>& keys);
    // The sort after a click on a column's header.
    static std::vector<SortKey> clicked(std::vector<SortKey> keys, Column column);
    // Three significant digits, trailing zeros kept, in the locale's decimal point: 1.00, 0.000158.
    static QString significant(double value);

    PlanOperatorTable(PlanView& pane, QWidget* parent = nullptr);

    void rebuild();
    // Marks the pane's selected operator's row, or none.
    void showSelection();
    const std::vector<Entry>& shownEntries() const;
    QString cellText(int row, Column column) const;

private:
    class Model;
    void fitColumns();
    PlanView& m_pane;
    Model* m_model = nullptr;
    bool m_syncing = false;
};

} // namespace orvek
