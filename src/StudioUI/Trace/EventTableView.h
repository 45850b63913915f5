#pragma once
// The grid of captured events: one row per event of the trace model's current view, read in place
// from the store, one column per visible column of the setup. Tints rows by kind and by the
// highlight rules, keeps its selection in step with the model's selected event, lets the user
// resize, move, show and hide columns, and follows the newest rows while the user stays at the
// bottom.

#include "AppLogic/Trace/TraceViewModel.h"
#include "TextKit/TimeSource.h"

#include <QTableView>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace orvek {

class EventTableModel;
class HighlightRulesNotifier;
class TraceViewModel;

class EventTableView : public QTableView {
    Q_OBJECT
public:
    static constexpr int rowHeight = 20;
    static constexpr int minimumColumnWidth = 40;
    // The wait after the last column move before the order goes to the setup.
    static constexpr double columnOrderDelay = 0.4;
    // Within this many rows of the end the grid keeps showing the newest rows.
    static constexpr int followSlackRows = 2;

    // `rules` tells when the highlight rules were saved; it outlives the view. The column-order save
    // after the last drag and the next slice of a large view's rows wait by the model's time source.
    EventTableView(TraceViewModel& model, HighlightRulesNotifier& rules, QWidget* parent = nullptr);
    ~EventTableView() override;

    EventTableModel* rows() const { return m_rows; }
    // The columns as the header shows them, left to right.
    const std::vector<Column>& shownColumns() const { return m_shownColumns; }
    // The header's menu, built afresh: every column, the shown ones checked. The caller owns it.
    QMenu* makeHeaderMenu();
    // Hides a shown column or shows a hidden one at the end; the last shown column stays.
    void toggleColumn(Column column);
    // The width of a column as the user left it, else its default.
    int columnWidthOf(Column column) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool isAtEnd() const;
    void modelUpdated();
    void syncColumns();
    void reload();
    void takeRows();
    void applyColumnLayout();
    void rememberTop();
    void selectFromModel();
    void selectionToModel();
    void columnMoved();
    void columnResized(int section, int width);
    void rulesChanged();
    std::function<void()> later(double seconds, std::function<void()> action);

    TraceViewModel& m_model;
    std::shared_ptr<TimeSource> m_time;
    EventTableModel* m_rows = nullptr;
    std::vector<Column> m_shownColumns;
    std::vector<Column> m_setupColumns; // the setup's list the grid last followed
    std::map<Column, int> m_widths;     // the columns the user resized
    std::function<void()> m_cancelColumnSave;
    std::function<void()> m_cancelMoreRows; // while the next slice of rows waits
    qint64 m_lastRevision = -1;
    // The event at the top edge as last shown, and how far into its row the edge is.
    std::optional<qint64> m_topID;
    int m_topOffset = 0;
    bool m_updatingSelection = false;
    bool m_layingOutColumns = false;
};

} // namespace orvek
