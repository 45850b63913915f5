/*
 * Connects a GridEditModel, which holds the values and pending edits, with the table that shows
 * them. Commands from keys, menu and mouse turn a table row into a row id, pass the change to the
 * editor and report the outcome through messageChanged. The editor's versionChanged then leads
 * back to update(), which rebuilds m_order, tells the table model, resizes the selection and
 * repeats the find, in that order, because each step relies on the one before. Table rows are
 * positions that sorting changes, so whatever outlives a call must keep a GridRowID instead.
 */
#include "StudioUI/Results/EditableGridView.h"

#include "AppLogic/DataTools/CellEditorModel.h"
#include "AppLogic/Results/GridEditModel.h"
#include "AppLogic/Results/ResultSort.h"
#include "OrvekUI/Modal/Modal.h"
#include "StudioUI/Results/EditableGridDelegate.h"
#include "StudioUI/Results/EditableGridModel.h"
#include "StudioUI/Results/EditableGridTable.h"
#include "StudioUI/Results/EditableRowHeader.h"
#include "StudioUI/Results/GridCellText.h"
#include "StudioUI/Results/GridColumnWidth.h"
#include "StudioUI/Results/ResultGridView.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// A column without edit information belongs to no family, so the answer is false for it.
bool isFamily(const std::optional<EditColumn>& edit, EditTypeFamily::Kind kind) {
    return edit && edit->family().kind == kind;
}

void putOnClipboard(const QString& text) {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace

EditableGridView::EditableGridView(QWidget* parent)
    : QWidget(parent) {
    m_model = new EditableGridModel(this);
    m_table = new EditableGridTable(this, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);

    // The row header and the selector keep these callbacks, so they hold the view weakly and do
    // nothing, or give no mark, once it is gone.
    QPointer<EditableGridView> weak(this);
    m_table->showAsGrid(
        m_selector,
        new EditableRowHeader(
            m_selector, [weak](int row) { return weak ? weak->rowMark(row) : QString(); }, m_table),
        m_model, new EditableGridDelegate(this));
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_selector.onChange = [weak] {
        if (weak) weak->selectionChanged();
    };
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, &EditableGridView::sortBy);
    buildMenu();
}

EditableGridView::~EditableGridView() {
    // Cleared before the table is deleted, so that a selection change on the way down can't call
    // into a view that is being destroyed.
    m_selector.onChange = nullptr;
    // The row numbers read the selector, which goes before the children would.
    delete m_table;
}

void EditableGridView::setEditor(GridEditModel* editor) {
    if (editor == m_editor) {
        update();
        return;
    }
    // Without this the former editor would go on triggering updates of a view that now shows
    // another one.
    if (m_editor) disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    m_sortDirty = true;
    if (editor) {
        connect(editor, &GridEditModel::versionChanged, this, &EditableGridView::update);
        // This only marks the order as stale. The sorting itself waits for the next update(), so
        // several changes to the rows cost one sort.
        connect(editor, &GridEditModel::rowsChanged, this, [this] { m_sortDirty = true; });
        connect(editor, &QObject::destroyed, this, [this] { update(); });
    }
    update();
}

// Brings the shown rows in line with the editor. It is not a repaint: it hides QWidget::update(),
// which is why the viewports are repainted explicitly. There are three cases: no editor empties
// the grid, the same editor and columns take over a new version in place, and anything else
// rebuilds the columns.
void EditableGridView::update() {
    if (!m_editor) {
        // Emptied once only: with nothing shown, further calls without an editor send no resets.
        if (m_shownEditor || !m_shownColumns.empty() || !m_order.empty()) {
            m_shownEditor = nullptr;
            m_shownColumns.clear();
            m_order.clear();
            m_shownVersion = -1;
            m_model->resetColumns(0, 0);
            m_selector.reset(0, 0);
            applySearch(false);
        }
        return;
    }
    std::vector<QString> columns;
    // The type is part of the key, so a column that keeps its name but changes its type counts as
    // new. The line break keeps the two parts apart: "ab" with "c" differs from "a" with "bc".
    for (const ResultColumn& c : m_editor->columns())
        columns.push_back(c.name + u'\n' + c.typeName);
    if (m_editor == m_shownEditor && columns == m_shownColumns) {
        // The same version has already been shown, which makes repeated calls cheap.
        if (m_editor->version() == m_shownVersion) return;
        m_shownVersion = m_editor->version();
        // Taken before rebuildOrder() replaces m_order, as announce() needs both the old and the
        // new row count.
        const int before = int(m_order.size());
        rebuildOrder();
        m_model->announce(before, int(m_order.size()));
        m_selector.resize(std::int64_t(m_order.size()), std::int64_t(m_shownColumns.size()));
    } else {
        m_shownEditor = m_editor;
        m_shownColumns = std::move(columns);
        rebuildColumns();
    }
    // Edits change what the cells hold, and so what the find matches.
    applySearch(false);
    m_table->viewport()->update();
    m_table->verticalHeader()->viewport()->update();
    // The failed row is looked up by its id, since its place depends on the sort. This runs only
    // for a version not shown before, so the user can scroll away from the row afterwards.
    if (const auto& failed = m_editor->errorRow())
        for (size_t r = 0; r < m_order.size(); ++r)
            if (m_editor->rowID(m_order[r]) == *failed) {
                scrollToRow(int(r));
                break;
            }
}

void EditableGridView::rebuildColumns() {
    // A column number of the old result may name another column now, so the grid's own sort is
    // dropped. When the host sorts, the column is its choice and is kept.
    if (!m_hostSorts) m_sortColumn.reset();
    m_sortDirty = true;
    m_editing.reset();
    m_focusedColumn = 0;
    const int count = int(m_editor->columns().size());
    // Commands that need a column start at the first one that can be edited, or at column 0 if
    // there is none.
    for (int c = 0; c < count; ++c)
        if (const auto edit = m_editor->editColumn(c); edit && !edit->readOnlyReason()) {
            m_focusedColumn = c;
            break;
        }
    m_shownVersion = m_editor->version();
    // The order comes first, because the model's and the selector's row counts are taken from it.
    rebuildOrder();
    m_model->resetColumns(count, int(m_order.size()));
    QHeaderView* header = m_table->horizontalHeader();
    header->setSortIndicatorShown(false);
    // As the read-only grid does: wide enough for the header and the first rows' text.
    const GridRows& rows = m_editor->rows();
    // Only the first rows are measured, so the cost does not grow with the result. A row with
    // fewer values than there are columns adds nothing for the missing ones.
    const size_t sampled = std::min(rows.size(), size_t(GridColumnWidth::sampleRows));
    std::vector<QString> texts;
    for (int c = 0; c < count; ++c) {
        texts.clear();
        for (size_t r = 0; r < sampled; ++r)
            if (size_t(c) < rows[r].size()) texts.push_back(GridCellText::text(rows[r][size_t(c)]));
        header->resizeSection(c,
                              GridColumnWidth::fit(header->fontMetrics(), m_editor->columns()[size_t(c)].name,
                                                   m_table->fontMetrics(), texts));
    }
    m_selector.reset(std::int64_t(m_order.size()), count);
}

// Fills m_order, which maps each table row to the editor's display index. Indexes below the loaded
// count are loaded rows, those from there up to displayCount() are pending new rows. With 3 loaded
// rows sorted as 2, 0, 1 and 2 new ones, the result is 2, 0, 1, 3, 4.
void EditableGridView::rebuildOrder() {
    m_order.clear();
    if (!m_editor) return;
    const int loaded = int(m_editor->rows().size());
    const int count = m_editor->displayCount();
    m_order.reserve(size_t(count));
    if (m_sortColumn && !m_hostSorts && *m_sortColumn < int(m_editor->columns().size())) {
        // The kept sort can be patched only while it covers the same loaded rows; a differing
        // count forces a full sort even if nothing marked it stale.
        if (m_sortDirty || int(m_sortValues.size()) != loaded)
            fullSort();
        else
            replaceChanged();
        m_order = m_sorted;
    } else {
        // Dropped because they are not kept up to date while the grid's own sort is off.
        m_sorted.clear();
        m_sortValues.clear();
        for (int r = 0; r < loaded; ++r)
            m_order.push_back(r);
    }
    // Pending new rows are never sorted: they stay last in the order they were added.
    for (int d = loaded; d < count; ++d)
        m_order.push_back(d);
}

namespace {
// Ties keep the loaded order in both directions.
bool before(const SQLValue& a, int ai, const SQLValue& b, int bi, bool ascending) {
    const ResultSort::Order o = ResultSort::compare(a, b);
    // Falling back to the loaded index gives each row exactly one place. Rows 2 and 5 with equal
    // values stand as 2, 5 whether ascending or descending, and lower_bound in replaceChanged()
    // finds the same place that the full sort would give.
    if (o == ResultSort::Order::same) return ai < bi;
    return ascending ? o == ResultSort::Order::ascending : o == ResultSort::Order::descending;
}
} // namespace

// Sorts the loaded rows by their current values, pending edits included. m_sortColumn must be set.
// It leaves m_sorted, m_sortValues and m_sortEdited agreeing with each other, which is what
// replaceChanged() builds on.
void EditableGridView::fullSort() {
    const int loaded = int(m_editor->rows().size());
    const int column = *m_sortColumn;
    m_sortValues.clear();
    m_sortValues.reserve(size_t(loaded));
    for (int r = 0; r < loaded; ++r)
        m_sortValues.push_back(m_editor->value(GridRowID::existing(r), column));
    // The shared sort makes one collation key per distinct text: a comparison per pair would build
    // a collator each time (a million rows took minutes).
    ResultRows values;
    values.reserve(size_t(loaded));
    for (const SQLValue& v : m_sortValues)
        values.push_back({v});
    // Each row built above holds nothing but the sort value, so the column to sort by is 0 here,
    // whatever the grid's column is.
    const std::vector<std::int64_t> sorted = ResultSort::order(values, 0, m_ascending);
    m_sorted.assign(sorted.begin(), sorted.end());
    // The rows with a pending value in the sort column are remembered, so that the next version
    // can tell which of these edits have gone.
    m_sortEdited.clear();
    for (const auto& [row, cells] : m_editor->pending().cells())
        if (cells.contains(column)) m_sortEdited.insert(row);
    m_sortDirty = false;
    // -1 stands for a full sort; replaceChanged() stores the number of rows it moved.
    m_lastSortMoves = -1;
}

void EditableGridView::replaceChanged() {
    // Only a row whose pending value in the sort column came or went can have moved.
    const int column = *m_sortColumn;
    // Starts from the rows that were edited last time. If row 4 was edited and the edit is then
    // undone, it is missing from pending() and would keep its wrong place if only the present
    // edits were looked at.
    std::set<int> candidates = m_sortEdited;
    std::set<int> edited;
    for (const auto& [row, cells] : m_editor->pending().cells())
        if (cells.contains(column)) {
            candidates.insert(row);
            edited.insert(row);
        }
    m_sortEdited = std::move(edited);
    int moves = 0;
    const bool ascending = m_ascending;
    for (int r : candidates) {
        // A pending row outside the loaded ones has no sort value and no place in m_sorted.
        if (r < 0 || r >= int(m_sortValues.size())) continue;
        SQLValue now = m_editor->value(GridRowID::existing(r), column);
        if (now == m_sortValues[size_t(r)]) continue;
        // The row must leave m_sorted before its value changes, since lower_bound needs the
        // remaining rows in order. With values 10, 20, 30 in rows 0, 1, 2 and row 0 changed to 25,
        // the order 0, 1, 2 shrinks to 1, 2 and row 0 goes in before row 2, giving 1, 0, 2.
        m_sorted.erase(std::find(m_sorted.begin(), m_sorted.end(), r));
        m_sortValues[size_t(r)] = std::move(now);
        const auto at =
            std::lower_bound(m_sorted.begin(), m_sorted.end(), r, [this, ascending](int a, int b) {
                return before(m_sortValues[size_t(a)], a, m_sortValues[size_t(b)], b, ascending);
            });
        m_sorted.insert(at, r);
        ++moves;
    }
    m_lastSortMoves = moves;
}

// Gives nothing for a row outside the table, and also for one whose display index the editor no
// longer has: m_order can lag behind the editor until the next update().
std::optional<GridRowID> EditableGridView::id(int tableRow) const {
    if (!m_editor || tableRow < 0 || tableRow >= int(m_order.size())) return std::nullopt;
    const int display = m_order[size_t(tableRow)];
    if (display >= m_editor->displayCount()) return std::nullopt;
    return m_editor->rowID(display);
}

std::vector<GridRowID> EditableGridView::selectedIDs() const {
    std::vector<GridRowID> ids;
    for (std::int64_t row : m_selector.cells().rows())
        if (const auto i = id(int(row))) ids.push_back(*i);
    return ids;
}

// The cursor's row comes first, then the first selected row; -1 means that there is neither.
int EditableGridView::currentRow() const {
    if (const auto& cursor = m_selector.cells().cursor()) return int(cursor->row);
    const auto rows = m_selector.cells().rows();
    return rows.empty() ? -1 : int(rows.front());
}

bool EditableGridView::selected(int tableRow, int modelColumn) const {
    if (m_selector.cells().isEmpty()) return false;
    // The selection stores data positions instead of model columns, so the column is translated
    // first. One without a position is never selected.
    const auto position = m_selector.dataPosition(modelColumn);
    return position && m_selector.cells().contains({tableRow, *position});
}

QString EditableGridView::busyText() {
    return u"The changes are being applied: edit again when that has finished."_s;
}

// Kept apart from refuseBusy() because an open dialog asks for the reason without the beep and the
// message.
std::optional<QString> EditableGridView::busyReason() const {
    if (m_editor && m_editor->isApplying()) return busyText();
    return std::nullopt;
}

bool EditableGridView::refuseBusy() {
    // Edits made while applying would be dropped when the applied rows replace the pending ones.
    if (const auto why = busyReason()) {
        Modal::beep();
        report(why);
        return true;
    }
    return false;
}

// An empty message is sent as well, so a change that succeeds replaces the message of an earlier
// failure.
void EditableGridView::report(const std::optional<QString>& message) {
    Q_EMIT messageChanged(message);
}

void EditableGridView::reportFailure(const DataEditValueError& error) {
    Modal::beep();
    report(error.message);
}

void EditableGridView::scrollToRow(int tableRow) {
    if (tableRow < 0 || tableRow >= m_model->rowCount()) return;
    // Scrolls to the column displayed first, which need not be column 0 if the header's sections
    // were moved. Without any section logicalIndex() returns -1, which is raised to 0.
    const int column = std::max(0, m_table->horizontalHeader()->logicalIndex(0));
    m_table->scrollTo(m_model->index(tableRow, column));
}

void EditableGridView::openDialog(std::unique_ptr<CellEditorModel> model, CellEditorWindow::Done done) {
    CellEditorWindow::Hooks hooks;
    hooks.done = std::move(done);
    if (m_offersOpenInTab)
        hooks.openInTab = [self = QPointer<EditableGridView>(this)](
                              const QString& text, EditorLanguage language, const QString& title) {
            // The editor may outlive the grid: the value then has nowhere to go.
            if (self) Q_EMIT self->openInTabRequested(text, language, title);
        };
    // A viewer has nothing to store, so only an editable dialog needs to ask whether the grid is
    // busy. If the grid has gone, nothing is refused.
    if (model->isEditable()) {
        QPointer<EditableGridView> weak(this);
        hooks.refuse = [weak]() -> std::optional<QString> {
            return weak ? weak->busyReason() : std::nullopt;
        };
    }
    CellEditorWindow::show(std::move(model), std::move(hooks), this);
}

// Chooses how a cell is edited. After the busy check a read-only cell is shown in a viewer or
// refused, a bit is toggled at once, a value that prefers a dialog gets one, and the rest is
// edited in place. The bit test comes after the read-only test, so a locked bit is never toggled.
void EditableGridView::edit(int tableRow, int column) {
    if (!m_editor || !m_table) return;
    const auto row = id(tableRow);
    if (!row) return;
    if (refuseBusy()) return;
    const auto edit = m_editor->editColumn(column);
    if (const auto reason = m_editor->readOnlyReason(*row, column)) {
        // A column the grid can't edit for its type opens as a viewer; the others only beep.
        if (edit && edit->readOnlyReason() && !edit->isIdentity && !edit->isComputed &&
            !edit->isRowversion()) {
            const QString text = ResultCopy::pretty(ResultCopy::text(m_editor->value(*row, column)));
            // No done callback is passed, as a viewer brings no result back.
            openDialog(std::make_unique<CellEditorModel>(edit->name, text, false, false, false), {});
        } else {
            Modal::beep();
        }
        report(reason);
        return;
    }
    if (isFamily(edit, EditTypeFamily::Kind::bit)) {
        toggle(*row, column);
        return;
    }
    const QString text = m_editor->editingText(*row, column);
    if (edit && CellEditorModel::prefersDialog(text, QStringView(edit->type))) {
        const QString title = edit->name + u" \u2014 row "_s + QString::number(tableRow + 1);
        QPointer<EditableGridView> weak(this);
        // The dialog keeps the row's id and not its table row, because sorting or new rows may
        // move the row while the dialog is open.
        const GridRowID target = *row;
        openDialog(std::make_unique<CellEditorModel>(
                       title, text, true, isFamily(edit, EditTypeFamily::Kind::xml), edit->isNullable),
                   [weak, target, column](std::optional<CellEditorResult> result) {
                       if (weak) weak->finishDialogEdit(std::move(result), target, column);
                   });
        return;
    }
    // In place.
    if (!m_selector.dataPosition(column) || !selected(tableRow, column)) {
        if (const auto position = m_selector.dataPosition(column))
            m_selector.clickQuietly({tableRow, *position});
        else
            m_selector.selectRowQuietly(tableRow);
        m_selector.changed();
    }
    // Must be set before the table opens the field: the delegate takes the field's text from it
    // and uses it to leave out the cell's highlight.
    m_editing = Editing{*row, column, text};
    const QModelIndex index = m_model->index(tableRow, column);
    m_table->scrollTo(index);
    m_table->edit(index);
}

// Stores the text of the in-place field; the delegate calls this when the table commits.
void EditableGridView::commitEdit(const QString& text) {
    if (!m_editor || !m_editing) return;
    const Editing editing = *m_editing;
    // Cleared before anything is stored, so a second commit of the same edit finds nothing to do.
    // The copy above keeps the target.
    m_editing.reset();
    // Opening a cell and leaving it unchanged creates no pending edit.
    if (text == editing.initial) return;
    if (refuseBusy()) return;
    const auto edit = m_editor->editColumn(editing.column);
    std::expected<void, DataEditValueError> done;
    // An emptied field means different things by column. A string column stores the empty text,
    // another column that allows NULL is set to NULL, and one that does not passes the empty text
    // to setText(), whose refusal, if any, is reported.
    if (!text.isEmpty() || !edit || isFamily(edit, EditTypeFamily::Kind::string))
        done = m_editor->setText(text, editing.row, editing.column);
    else if (edit->isNullable)
        done = m_editor->setNull(editing.row, editing.column);
    else
        done = m_editor->setText(text, editing.row, editing.column);
    if (!done)
        reportFailure(done.error());
    else
        report(std::nullopt);
}

void EditableGridView::endEdit() {
    // Escape: nothing stored; after a commit `editing` is already gone.
    m_editing.reset();
    // The cell was painted without its highlight while it was edited, so it has to be painted
    // again.
    m_table->viewport()->update();
}

void EditableGridView::finishDialogEdit(std::optional<CellEditorResult> result, const GridRowID& row,
                                        int column) {
    // A dialog that ends without a result changes nothing.
    if (!m_editor || !result) return;
    // Asked again here, since applying may have begun while the dialog was open.
    if (refuseBusy()) return;
    // The dialog states NULL explicitly, so empty text from it is passed on as text, unlike an
    // emptied field in place.
    const auto done = result->kind == CellEditorResult::Kind::setNull
                          ? m_editor->setNull(row, column)
                          : m_editor->setText(result->text, row, column);
    if (!done)
        reportFailure(done.error());
    else
        report(std::nullopt);
    m_table->viewport()->update();
}

void EditableGridView::toggle(const GridRowID& row, int column) {
    if (!m_editor || refuseBusy()) return;
    // The new value is the opposite of what is shown as checked: 1 turns off and 0 turns on.
    const bool on = m_editor->value(row, column).intValue() != 1;
    if (const auto done = m_editor->setBit(on, row, column); !done)
        reportFailure(done.error());
    else
        report(std::nullopt);
}

void EditableGridView::toggleBit(int tableRow, int column) {
    const auto row = id(tableRow);
    if (!row || column < 0) return;
    // The clicked column also becomes the one that later commands such as paste or Set to NULL
    // work on.
    m_focusedColumn = column;
    toggle(*row, column);
}

void EditableGridView::doubleClicked(int tableRow, int column) {
    // The menu's Edit Cell comes through here too, with the cell remembered from the right click,
    // so the column is checked against the present columns.
    if (tableRow < 0 || column < 0 || !m_editor || column >= int(m_editor->columns().size())) return;
    m_focusedColumn = column;
    edit(tableRow, column);
}

void EditableGridView::setNullOnSelection() {
    if (!m_editor || refuseBusy()) return;
    std::optional<QString> failure;
    // One refused row does not stop the others: if the second of three fails, the first and third
    // are still set to NULL. Of several failures only the last message is reported.
    for (const GridRowID& row : selectedIDs())
        if (const auto done = m_editor->setNull(row, m_focusedColumn); !done) failure = done.error().message;
    if (failure) Modal::beep();
    report(failure);
}

void EditableGridView::apply() {
    if (!m_editor) return;
    QPointer<GridEditModel> editor(m_editor);
    // The editor is a parameter and not a capture because parameters are copied into the
    // coroutine's frame, while captures live in the lambda object, which is gone once this
    // statement ends. The guarded pointer lets the coroutine stop if there is no editor. Nothing
    // waits for the result here.
    [](QPointer<GridEditModel> e) -> QCoro::Task<> {
        if (!e) co_return;
        QCoro::Task<bool> applying = e->apply();
        co_await std::move(applying);
    }(editor);
}

void EditableGridView::undo() {
    if (m_editor && !refuseBusy()) m_editor->undo();
}

void EditableGridView::redo() {
    if (m_editor && !refuseBusy()) m_editor->redo();
}

void EditableGridView::sortBy(int column) {
    if (!m_editor || column < 0 || column >= int(m_editor->columns().size())) return;
    // Read before m_sortColumn is overwritten below. A first click on a column sorts ascending and
    // a further click on it flips the direction: column 2 ascending, column 2 descending, then
    // column 3 ascending again.
    const bool ascending = m_sortColumn == column ? !m_ascending : true;
    QHeaderView* header = m_table->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_sortColumn = column;
    m_ascending = ascending;
    // With a sorting host only the arrow and the request are handled here; m_order stays as it is.
    if (m_hostSorts) {
        Q_EMIT sortRequested(column, ascending);
        return;
    }
    // The kept order belongs to the former column or direction, and replaceChanged() could not
    // repair it.
    m_sortDirty = true;
    const int before = int(m_order.size());
    rebuildOrder();
    m_model->announce(before, int(m_order.size()));
    // The selection is held by table row, and after sorting those rows show other data, so it
    // starts afresh.
    m_selector.reset(std::int64_t(m_order.size()), std::int64_t(m_editor->columns().size()));
    applySearch(false);
    m_table->viewport()->update();
}

void EditableGridView::setSearch(std::optional<FindInResults> search) {
    // Setting an equal search again ends here, so a host that does so in answer to searchCounted
    // starts no endless round.
    if (search == m_search) return;
    m_search = std::move(search);
    // Only a changed search moves to the current match. Updates after an edit or a sort pass
    // false, so the grid does not jump while the user works in it.
    applySearch(true);
    m_table->viewport()->update();
}

// Finds all matches anew, hides rows if asked to and tells the host the counts. The table model
// must already know the new rows, since its row count sets how far the search goes.
void EditableGridView::applySearch(bool goToCurrent) {
    // Noted before the list is cleared, because it decides below whether a count of zero is news.
    const bool hadMatches = !m_matchList.empty();
    m_matchList.clear();
    m_matched.clear();
    m_currentMatch.reset();
    const int rows = m_model->rowCount();
    const bool searching = m_editor && m_search && !m_search->isBlank();
    std::int64_t matchingRows = 0;
    std::vector<bool> matching;
    if (searching) {
        const ResultSearch::Needle needle(m_search->term, m_search->matchCase);
        const int columns = int(m_editor->columns().size());
        matching.assign(size_t(rows), false);
        // Row-major in the order the table shows, as the read-only grid counts.
        for (int r = 0; r < rows; ++r) {
            const auto row = id(r);
            if (!row) continue;
            for (int c = 0; c < columns; ++c)
                if (needle.matches(m_editor->value(*row, c))) m_matchList.push_back({r, c});
            // Matches are appended row by row, so the last one belongs to row r exactly when this
            // row had a match.
            if (!m_matchList.empty() && m_matchList.back().row == r) {
                matching[size_t(r)] = true;
                ++matchingRows;
            }
        }
        m_matched = QSet<ResultCellMatch>(m_matchList.begin(), m_matchList.end());
        // The current match is a zero-based index into the list. With matches at (0, 2), (1, 0)
        // and (1, 3), index 1 is row 1, column 0, and the counts are 3 cells in 2 rows. An index
        // past the end, for example after an edit removed matches, leaves no current match.
        if (m_search->current && *m_search->current >= 0 &&
            *m_search->current < std::int64_t(m_matchList.size()))
            m_currentMatch = m_matchList[size_t(*m_search->current)];
    }
    // "Only matching rows" hides the others; the rows keep their places, so edits and the
    // selection still name the same rows.
    const bool hide = searching && m_search->onlyMatchingRows;
    // The rows are gone through while hiding is on and once more after it goes off, to show them
    // all again. When hide is false, the test below never reads `matching`, which is empty without
    // a search.
    if (hide || m_rowsHidden) {
        for (int r = 0; r < rows; ++r)
            m_table->setRowHidden(r, hide && !matching[size_t(r)]);
        m_rowsHidden = hide;
    }
    if (goToCurrent && m_currentMatch) {
        const ResultCellMatch match = *m_currentMatch;
        if (const auto position = m_selector.dataPosition(match.column))
            m_selector.clickQuietly({match.row, *position});
        else
            m_selector.selectRowQuietly(match.row);
        m_selector.changed();
        m_table->scrollTo(m_model->index(int(match.row), int(match.column)));
    }
    if (!searching) {
        // Zero is sent when matches have just gone or a search is set that can't run, such as a
        // blank one. Plain updates without a search send nothing.
        if (hadMatches || m_search) Q_EMIT searchCounted(0, 0);
        return;
    }
    // Told after this update, so the host does not change its state in the middle of it.
    const std::int64_t cells = std::int64_t(m_matchList.size());
    QPointer<EditableGridView> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, cells, matchingRows] {
            if (self) Q_EMIT self->searchCounted(cells, matchingRows);
        },
        Qt::QueuedConnection);
}

EditableGridView::Hit EditableGridView::hit(int tableRow, int modelColumn) const {
    // Asked for each painted cell, so the common case without a search returns at once and the
    // rest is a set lookup instead of a walk through the list.
    if (m_matched.isEmpty()) return Hit::none;
    const ResultCellMatch cell{tableRow, modelColumn};
    if (!m_matched.contains(cell)) return Hit::none;
    return m_currentMatch == cell ? Hit::current : Hit::match;
}

void EditableGridView::selectionChanged() {
    // Without a cursor, or with one on a column that can't be mapped, the focused column stays as
    // it was, so commands keep working on the last column used. It is updated before the signals,
    // whose receivers may read it.
    if (const auto& cursor = m_selector.cells().cursor())
        if (const auto model = m_selector.modelColumn(cursor->column)) m_focusedColumn = int(*model);
    Q_EMIT currentRowChanged(id(currentRow()));
    Q_EMIT selectedRowsChanged(selectedIDs());
}

QString EditableGridView::copyText(bool header) const {
    if (!m_editor) return {};
    // Rows are built when the selection first asks for them and then kept. A map is used because
    // its elements stay where they are when others are added, so the pointers handed out remain
    // valid; a growing vector would move them.
    std::map<std::int64_t, ResultRow> rows;
    const auto row = [this, &rows](std::int64_t tableRow) -> const ResultRow* {
        auto it = rows.find(tableRow);
        if (it == rows.end()) {
            ResultRow values;
            const auto i = id(int(tableRow));
            for (int c = 0; c < int(m_editor->columns().size()); ++c)
                values.push_back(i ? m_editor->value(*i, c) : SQLValue::null());
            it = rows.emplace(tableRow, std::move(values)).first;
        }
        return &it->second;
    };
    const ResultBlock block = m_selector.block(m_editor->columns(), std::int64_t(m_order.size()), row);
    return ResultCopy::tsv(block.columns, block.rows, header);
}

void EditableGridView::copyRows(bool header) {
    if (m_editor) putOnClipboard(copyText(header));
}

void EditableGridView::copyCell() {
    const Target target = clickedTarget();
    // Works on one cell: if the click was inside a larger selection, the value comes from the
    // first selected row in the clicked column.
    if (!m_editor || !target.column || target.rows.empty()) return;
    putOnClipboard(ResultCopy::text(m_editor->value(target.rows.front(), *target.column)));
}

void EditableGridView::paste() {
    if (!m_editor || !m_table) return;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return;
    const QString text = data->text();
    int start = currentRow();
    // Without a current row the paste starts at the first one; a grid without rows has nothing to
    // paste into.
    if (start < 0) {
        if (m_order.empty()) return;
        start = 0;
    }
    if (start >= int(m_order.size()) || m_order[size_t(start)] >= m_editor->displayCount()) return;
    if (refuseBusy()) return;
    // The lines go to the rows shown below the start, in the order shown (also under the own sort).
    std::vector<int> targets(m_order.begin() + start, m_order.end());
    // With the order 2, 0, 1, 3 and a start at table row 1, the targets are 0, 1, 3. The last
    // argument is the start row's number as the row header shows it.
    if (const auto done = m_editor->paste(text, targets, m_focusedColumn, start + 1); !done)
        reportFailure(done.error());
    else
        report(std::nullopt);
}

void EditableGridView::addRow() {
    if (!m_editor || !m_table || refuseBusy()) return;
    const GridRowID added = m_editor->addRow();
    // The new row must be in m_order before it can be looked for. If versionChanged has already
    // brought the grid up to date, this call returns early.
    update();
    for (size_t r = 0; r < m_order.size(); ++r)
        if (m_editor->rowID(m_order[r]) == added) {
            if (const auto position = m_selector.dataPosition(m_focusedColumn))
                m_selector.clickQuietly({std::int64_t(r), *position});
            else
                m_selector.selectRowQuietly(std::int64_t(r));
            m_selector.changed();
            scrollToRow(int(r));
            break;
        }
}

void EditableGridView::deleteRows(const std::vector<GridRowID>& rows) {
    // An empty list is dropped before the busy check, so it causes neither a beep nor a message.
    // The same holds for restoreRows().
    if (m_editor && !rows.empty() && !refuseBusy()) m_editor->deleteRows(rows);
}

void EditableGridView::restoreRows(const std::vector<GridRowID>& rows) {
    if (m_editor && !rows.empty() && !refuseBusy()) m_editor->restoreRows(rows);
}

void EditableGridView::setNullOnClicked() {
    if (!m_editor || refuseBusy()) return;
    const Target target = clickedTarget();
    // A right click outside the cells gives no column, and the focused one is used instead.
    const int column = target.column.value_or(m_focusedColumn);
    m_focusedColumn = column;
    for (const GridRowID& row : target.rows)
        if (const auto done = m_editor->setNull(row, column); !done) {
            // Stops at the first failure, unlike setNullOnSelection(); rows handled before it keep
            // their NULL.
            reportFailure(done.error());
            return;
        }
    report(std::nullopt);
}

void EditableGridView::setClicked(int tableRow, int viewColumn) {
    m_clickedRow = tableRow;
    // Cleared first, so a click beside the columns does not leave the column of an earlier click
    // in force.
    m_clickedColumn.reset();
    if (viewColumn >= 0 && m_editor && viewColumn < int(m_editor->columns().size()))
        m_clickedColumn = viewColumn;
}

// Decides what the menu works on. A click inside the selection, or on no row, means all selected
// rows; a click outside means that row alone. With rows 2 and 3 selected, a click on 3 gives both
// and a click on 5 gives only 5.
EditableGridView::Target EditableGridView::clickedTarget() const {
    Target target;
    target.column = m_clickedColumn;
    const auto rows = m_selector.cells().rows();
    const bool inSelection = std::find(rows.begin(), rows.end(), std::int64_t(m_clickedRow)) != rows.end();
    if (m_clickedRow >= 0 && !inSelection) {
        if (const auto i = id(m_clickedRow)) target.rows.push_back(*i);
    } else {
        target.rows = selectedIDs();
    }
    return target;
}

// Actions are found by their title, so the titles in updateMenu() must be the same as in
// buildMenu(). A title that differs finds nothing, and its action is then left as it was without
// any error.
QAction* EditableGridView::menuAction(const QString& title) const {
    for (QAction* action : m_menu->actions())
        if (action->text() == title) return action;
    return nullptr;
}

void EditableGridView::buildMenu() {
    m_menu = new QMenu(this);
    const auto add = [this](const QString& title, QKeySequence keys, auto slot) {
        QAction* action = m_menu->addAction(title);
        action->setShortcut(keys);
        // Shown in the menu only: the keys reach the grid through its table.
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(u"Edit Cell"_s, {}, [this] {
        const Target t = clickedTarget();
        if (m_clickedRow >= 0 && t.column) doubleClicked(m_clickedRow, *t.column);
    });
    add(u"Set to NULL"_s, QKeySequence(Qt::CTRL | Qt::Key_0), [this] { setNullOnClicked(); });
    m_menu->addSeparator();
    add(u"Add Row"_s, {}, [this] { addRow(); });
    add(u"Delete Row(s)"_s, QKeySequence(Qt::CTRL | Qt::Key_Backspace),
        [this] { deleteRows(clickedTarget().rows); });
    add(u"Restore Row(s)"_s, {}, [this] { restoreRows(clickedTarget().rows); });
    m_menu->addSeparator();
    add(u"Copy"_s, QKeySequence(Qt::CTRL | Qt::Key_C), [this] { copyRows(false); });
    add(u"Copy with Headers"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), [this] { copyRows(true); });
    add(u"Copy Cell"_s, {}, [this] { copyCell(); });
    add(u"Paste"_s, QKeySequence(Qt::CTRL | Qt::Key_V), [this] { paste(); });
    m_menu->addSeparator();
    add(u"Undo"_s, QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { undo(); });
    add(u"Redo"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { redo(); });
}

// Enables the actions for the cell passed to setClicked(), which must therefore be called first;
// the table does both just before it shows the menu.
void EditableGridView::updateMenu() {
    const Target t = clickedTarget();
    const auto enable = [this](const QString& title, bool on) {
        if (QAction* a = menuAction(title)) a->setEnabled(on);
    };
    const bool any = m_editor != nullptr;
    const bool cell = any && t.column && !t.rows.empty();
    bool nullable = false;
    bool anyLive = false;
    bool anyDeleted = false;
    if (any) {
        const int column = t.column.value_or(m_focusedColumn);
        // Set to NULL is offered if at least one target row can be edited in this column, even
        // when the first of them can't.
        const auto first = std::find_if(t.rows.begin(), t.rows.end(), [&](const GridRowID& r) {
            return !m_editor->readOnlyReason(r, column);
        });
        const auto edit = m_editor->editColumn(column);
        nullable = first != t.rows.end() && edit && edit->isNullable;
        // Each row sets one of the two flags, so a mixture of deleted and other rows offers both
        // Delete and Restore.
        for (const GridRowID& r : t.rows)
            (m_editor->state(r) == GridRowState::deleted ? anyDeleted : anyLive) = true;
    }
    enable(u"Edit Cell"_s, cell);
    enable(u"Copy Cell"_s, cell);
    enable(u"Set to NULL"_s, nullable);
    enable(u"Delete Row(s)"_s, anyLive);
    enable(u"Restore Row(s)"_s, anyDeleted);
    enable(u"Undo"_s, any && m_editor->canUndo());
    enable(u"Redo"_s, any && m_editor->canRedo());
    const QMimeData* data = QApplication::clipboard()->mimeData();
    enable(u"Paste"_s, any && data && data->hasText());
    for (const QString& title : {u"Add Row"_s, u"Copy"_s, u"Copy with Headers"_s})
        enable(title, any);
}

QString EditableGridView::rowMark(int tableRow) const {
    const auto row = id(tableRow);
    if (!row || !m_editor) return {};
    // The failed row's mark comes before its state, in the same order as the row tints, so a new
    // row that failed shows "!" and not "+".
    if (m_editor->errorRow() == *row) return u"!"_s;
    switch (m_editor->state(*row)) {
    case GridRowState::inserted:
        return u"+"_s;
    case GridRowState::deleted:
        return u"\u2212"_s;
    default:
        return {};
    }
}

} // namespace orvek
