#pragma once
// The editable grid: the rows of one result set or table page with the user's pending edits, over a
// GridEditModel that keeps every value, state and undo step. The grid shows the loaded rows (sorted
// on its own by a header click unless the host sorts) followed by the pending new rows, tints rows
// by their state, selects cells through GridCellSelector, edits cells in place, in the large-value
// editor or by toggling a check box, sets NULL, copies and pastes tab-separated text, adds, deletes
// and restores rows, and applies, undoes and redoes. It follows the model's version: a new version
// updates cells and adds or removes rows at the end, so an open in-place editor survives; new
// columns rebuild the grid. It applies the pane's find state to the values it shows, pending edits
// included, as the read-only grid does. Failures beep and are told through `messageChanged`. Main
// thread only.

#include "AppLogic/Results/GridEditModel.h"
#include "AppLogic/Results/GridRowID.h"
#include "AppLogic/Results/ResultSearch.h"
#include "SQLClient/SQLValue.h"
#include "SQLKit/Language/EditorLanguage.h"
#include "StudioUI/Results/CellEditorWindow.h"
#include "StudioUI/Results/FindInResults.h"
#include "StudioUI/Results/GridCellSelector.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>
#include <set>
#include <vector>

class QMenu;
class QAction;

namespace orvek {

class EditableGridModel;
class EditableGridTable;
class GridEditModel;
struct DataEditValueError;

class EditableGridView : public QWidget {
    Q_OBJECT
public:
    enum class Hit { none, match, current };

    struct Editing {
        GridRowID row;
        int column = 0;
        QString initial;
    };

    explicit EditableGridView(QWidget* parent = nullptr);
    ~EditableGridView() override;

    // On: header clicks are handed to the host (`sortRequested`), which sorts and delivers new rows;
    // off (the default), the grid sorts the loaded rows itself.
    void setHostSorts(bool on) { m_hostSorts = on; }
    bool hostSorts() const { return m_hostSorts; }
    // On: the large-value editor has "Open in Tab" (`openInTabRequested`); off (the default), it
    // offers none.
    void setOffersOpenInTab(bool on) { m_offersOpenInTab = on; }
    bool offersOpenInTab() const { return m_offersOpenInTab; }
    // On: Ctrl+F in the grid asks the host for its find bar (`findRequested`); off (the default),
    // the key is not the grid's.
    void setOffersFind(bool on) { m_offersFind = on; }
    bool offersFind() const { return m_offersFind; }
    // The find state while the host's find bar is open, none otherwise. A new state finds afresh
    // and puts the cursor on its current match; a new version of the model only counts again.
    void setSearch(std::optional<FindInResults> search);
    const std::optional<FindInResults>& search() const { return m_search; }
    // The matches in table order (table row, model column).
    const std::vector<ResultCellMatch>& matches() const { return m_matchList; }
    Hit hit(int tableRow, int modelColumn) const;

    // The model shown (held weakly); the grid follows its version from then on.
    void setEditor(GridEditModel* editor);
    GridEditModel* editor() const { return m_editor; }
    // Brings the grid up to the model's version (called on every version change).
    void update();

    EditableGridTable* table() const { return m_table; }
    EditableGridModel* model() const { return m_model; }
    GridCellSelector& selector() { return m_selector; }
    const GridCellSelector& selector() const { return m_selector; }
    QMenu* menu() const { return m_menu; }
    QAction* menuAction(const QString& title) const;

    const std::vector<int>& order() const { return m_order; }
    std::optional<int> sortColumn() const { return m_sortColumn; }
    bool ascending() const { return m_ascending; }
    int focusedColumn() const { return m_focusedColumn; }
    const std::optional<Editing>& editing() const { return m_editing; }

    // Lookups.
    std::optional<GridRowID> id(int tableRow) const;
    std::vector<GridRowID> selectedIDs() const;
    // The cursor's row, else the first selected row, else -1.
    int currentRow() const;
    bool selected(int tableRow, int modelColumn) const;

    // Editing.
    void edit(int tableRow, int column);
    void toggle(const GridRowID& row, int column);
    // A click on the check box of a table row and model column: the column takes the focus.
    void toggleBit(int tableRow, int column);
    void finishDialogEdit(std::optional<CellEditorResult> result, const GridRowID& row, int column);
    // The in-place editor ended: with a text to store, or cancelled (Escape).
    void commitEdit(const QString& text);
    void endEdit();
    void setNullOnSelection();
    void apply();
    void undo();
    void redo();
    void sortBy(int column);
    void doubleClicked(int tableRow, int column);

    // Clipboard and rows.
    void copyRows(bool header);
    QString copyText(bool header) const;
    void copyCell();
    void paste();
    void addRow();
    void deleteRows(const std::vector<GridRowID>& rows);
    void restoreRows(const std::vector<GridRowID>& rows);
    void setNullOnClicked();

    // The context menu's target, set by a right press (table row, model column).
    void setClicked(int tableRow, int modelColumn);
    struct Target {
        std::vector<GridRowID> rows;
        std::optional<int> column;
    };
    Target clickedTarget() const;
    void updateMenu();

    // What the row numbers show beside the number: "+" new, "−" deleted, "!" failed to apply.
    QString rowMark(int tableRow) const;
    // Why the model takes no edit now ("Applying…"), or none.
    std::optional<QString> busyReason() const;
    static QString busyText();

    // Re-placing under the grid's own sort: how many rows the last new version moved; -1 for a full sort.
    int lastSortMoves() const { return m_lastSortMoves; }

Q_SIGNALS:
    // The grid's notice or last failure; none clears it.
    void messageChanged(const std::optional<QString>& message);
    // A header click while the host sorts.
    void sortRequested(int column, bool ascending);
    // The cursor's row (none: no row), then the selected rows, after every change of the selection.
    void currentRowChanged(const std::optional<orvek::GridRowID>& row);
    void selectedRowsChanged(const std::vector<orvek::GridRowID>& rows);
    // "Open in Tab" of the large-value editor: a new editor tab with the text, its language and title.
    void openInTabRequested(const QString& text, orvek::EditorLanguage language, const QString& title);
    void findRequested();
    // What the find state matched: told after the update that found it.
    void searchCounted(std::int64_t cells, std::int64_t rows);

private:
    // Finds the search's matches over the table's rows; `goToCurrent` moves the cursor to the
    // current one.
    void applySearch(bool goToCurrent);
    void rebuildColumns();
    void rebuildOrder();
    void fullSort();
    void replaceChanged();
    void report(const std::optional<QString>& message);
    bool refuseBusy();
    void selectionChanged();
    void buildMenu();
    void openDialog(std::unique_ptr<class CellEditorModel> model, CellEditorWindow::Done done);
    void scrollToRow(int tableRow);
    void reportFailure(const DataEditValueError& error);

    QPointer<GridEditModel> m_editor;
    QPointer<GridEditModel> m_shownEditor;
    EditableGridModel* m_model = nullptr;
    EditableGridTable* m_table = nullptr;
    GridCellSelector m_selector;
    QMenu* m_menu = nullptr;

    qint64 m_shownVersion = -1;
    std::vector<QString> m_shownColumns; // names and type names, in order
    std::vector<int> m_order;
    std::optional<int> m_sortColumn;
    bool m_ascending = true;
    int m_focusedColumn = 0;
    std::optional<Editing> m_editing;
    int m_clickedRow = -1;
    std::optional<int> m_clickedColumn;

    // The grid's own sort: the loaded rows in sorted order, the sort values they were placed by and
    // the rows that had a pending value in the sort column then.
    std::vector<int> m_sorted;
    std::vector<SQLValue> m_sortValues;
    std::set<int> m_sortEdited;
    bool m_sortDirty = true;
    int m_lastSortMoves = -1;
    bool m_hostSorts = false;
    bool m_offersOpenInTab = false;
    bool m_offersFind = false;
    std::optional<FindInResults> m_search;
    std::vector<ResultCellMatch> m_matchList;
    QSet<ResultCellMatch> m_matched;
    std::optional<ResultCellMatch> m_currentMatch;
    // Rows "Only matching rows" hid.
    bool m_rowsHidden = false;
};

} // namespace orvek
