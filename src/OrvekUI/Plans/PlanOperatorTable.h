#pragma once
// The "Top Operators" mode of the plan pane: every operator of every statement in one table, sorted
// by a list of keys (a header click moves its column first, or flips it when already first; later
// keys break ties; the sort is stable), selecting in step with the rest of the pane. A long plan's
// rows are gathered and sorted on the pool: the table is empty until they come.

#include "OrvekUI/Plans/PlanView.h"
#include "SQLKit/Plans/PlanDocument.h"
#include "SQLKit/Plans/PlanNode.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <vector>

namespace orvek {

class PlanOperatorTable : public QTableView {
    Q_OBJECT
public:
    // A row names its operator in a tree the table holds, and the few numbers the sort cannot read
    // from the operator: the cells are written from the operator when they are drawn. A plan of
    // 50,000 operators keeps 24 bytes a row instead of a copy of every name and figure.
    struct Entry {
        qint64 document = 0;
        const PlanNode* node = nullptr;
        qint32 statement = 0;
        qint32 stepNumber = 0; // in its statement, 0 for none

        qint64 nodeID() const { return node->id; }
        // "7-0-12"
        QString id() const;
        double step() const { return double(statement) * 100000 + double(stepNumber); }
        double actualRows() const { return node->actualRows ? double(*node->actualRows) : -1; }
        double elapsed() const {
            return node->extras().actualElapsedMs ? double(*node->extras().actualElapsedMs) : -1;
        }
    };
    using Column = PlanView::Column;
    using SortKey = PlanView::SortKey;

    static constexpr int columnCount = 10;
    static QString title(Column column);
    static bool sortable(Column column);
    // Documents in order, statements in order, each statement's rows as the plan model ranks them.
    // The rows point into the documents' trees: they are valid while a copy of the documents lives.
    static std::vector<Entry> entries(const std::vector<PlanDocument>& documents);
    static void sort(std::vector<Entry>& entries, const std::vector<SortKey>& keys);
    // The sort after a click on a column's header.
    static std::vector<SortKey> clicked(std::vector<SortKey> keys, Column column);
    // Three significant digits, trailing zeros kept, in the locale's decimal point: 1.00, 0.000158.
    static QString significant(double value);

    // The texts that may be widest in each fitted column: those with the most characters (a few, as
    // the font may draw a shorter text wider). Worked out with the rows, measured when shown.
    static constexpr size_t widestKept = 8;
    struct Prepared {
        std::vector<PlanDocument> documents; // holds the trees the entries point into
        std::vector<Entry> entries;
        std::vector<std::vector<QString>> widest; // per column
    };
    static Prepared prepare(std::vector<PlanDocument> documents, const std::vector<SortKey>& keys,
                            bool manyStatements);

    PlanOperatorTable(PlanView& pane, QWidget* parent = nullptr);

    void rebuild();
    // The rows are being gathered on the pool.
    bool preparing() const { return m_preparing; }
    // Marks the pane's selected operator's row, or none.
    void showSelection();
    const std::vector<Entry>& shownEntries() const;
    QString cellText(int row, Column column) const;

Q_SIGNALS:
    // The rows of the last rebuild are shown.
    void rebuilt();

private:
    class Model;
    void show(Prepared prepared, bool manyStatements);
    void fitColumns(const std::vector<std::vector<QString>>& widest);
    PlanView& m_pane;
    Model* m_model = nullptr;
    bool m_syncing = false;
    bool m_preparing = false;
    quint64 m_generation = 0; // of rebuilds: rows gathered for an older one are dropped
};

} // namespace orvek
