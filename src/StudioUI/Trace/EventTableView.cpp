#include "StudioUI/Trace/EventTableView.h"

#include "AppLogic/Trace/HighlightRules.h"
#include "AppLogic/Trace/TraceViewModel.h"
#include "OrvekUI/Commands/RowsCopy.h"
#include "Persistence/UserDefaults.h"
#include "StudioUI/Trace/EventTableModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace orvek {

namespace {

std::vector<HighlightRule> eventTableStoredRules() {
    return HighlightRules::load(UserDefaults::standard());
}

// Rows are chosen whole: no cell of the selected row is drawn apart as the one with the focus.
class EventRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
    }
};

} // namespace

EventTableView::EventTableView(TraceViewModel& model, HighlightRulesNotifier& rules, QWidget* parent)
    : QTableView(parent)
    , m_model(model)
    , m_time(model.time()) {
    m_rows = new EventTableModel(model, this);
    // The small size for the headers; the cells a point larger, digits of one width.
    QFont small = font();
    small.setPointSizeF(std::max(7.0, font().pointSizeF() - 2));
    QFont cells = font();
    cells.setPointSizeF(small.pointSizeF() + 1);
    m_rows->setCellFont(cells);
    m_rows->setRules(eventTableStoredRules());
    setModel(m_rows);

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    RowsCopy::enable(*this);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false); // rows keep the store's order
    setAlternatingRowColors(true);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setCornerButtonEnabled(false);
    // By pixel, so a held place keeps its offset inside the top row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // Fixed rows: nothing is measured, whatever the number of events.
    QHeaderView* rowHeader = verticalHeader();
    rowHeader->hide();
    rowHeader->setSectionResizeMode(QHeaderView::Fixed);
    rowHeader->setMinimumSectionSize(rowHeight);
    rowHeader->setDefaultSectionSize(rowHeight);

    setItemDelegate(new EventRowDelegate(this));
    QHeaderView* header = horizontalHeader();
    header->setFont(small);
    header->setSectionsMovable(true);
    header->setSectionsClickable(false); // no sorting
    header->setHighlightSections(false);
    header->setStretchLastSection(false); // columns keep their widths; the scroller takes the rest
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(minimumColumnWidth);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = makeHeaderMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(horizontalHeader()->viewport()->mapToGlobal(pos));
    });
    connect(header, &QHeaderView::sectionMoved, this, [this] { columnMoved(); });
    connect(header, &QHeaderView::sectionResized, this,
            [this](int section, int, int width) { columnResized(section, width); });

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { rememberTop(); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionToModel(); });
    connect(&model, &TraceViewModel::revisionChanged, this, [this] { modelUpdated(); });
    connect(&model, &TraceViewModel::setupChanged, this, [this] { modelUpdated(); });
    connect(&rules, &HighlightRulesNotifier::changed, this, [this] { rulesChanged(); });

    modelUpdated();
}

EventTableView::~EventTableView() {
    if (m_cancelColumnSave) m_cancelColumnSave();
    if (m_cancelMoreRows) m_cancelMoreRows();
}

void EventTableView::modelUpdated() {
    syncColumns();
    reload();
}

void EventTableView::syncColumns() {
    const std::vector<Column>& wanted = m_model.setup().visibleColumns;
    if (wanted == m_setupColumns) return;
    m_setupColumns = wanted;
    // The order the user just dragged coming back from the setup: the header already shows it.
    if (wanted == m_shownColumns) return;
    m_shownColumns = wanted;
    m_rows->setColumns(wanted);
    m_lastRevision = -1;
}

bool EventTableView::isAtEnd() const {
    // On the scroll range as it stands, which follows the rows and the viewport together.
    const QScrollBar* bar = verticalScrollBar();
    return bar->value() >= bar->maximum() - followSlackRows * rowHeight;
}

void EventTableView::resizeEvent(QResizeEvent* event) {
    // A grid following the newest rows goes on following them at its new height (a window shown
    // with events already captured, a pane resized).
    const bool follow = isAtEnd();
    QTableView::resizeEvent(event);
    if (follow) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    rememberTop();
}

void EventTableView::reload() {
    if (m_lastRevision == m_model.revision()) return;
    m_lastRevision = m_model.revision();
    takeRows();
}

void EventTableView::takeRows() {
    // Where to be afterwards, decided on the rows as they stand: at the end (or within two rows of
    // it) the grid follows the newest rows; else the event at the top keeps its place on screen.
    QScrollBar* bar = verticalScrollBar();
    const bool follow = isAtEnd();
    // The top event as last shown: the store may already hold a rebuilt view.
    const std::optional<qint64> anchorID = follow ? std::nullopt : m_topID;
    const int anchorOffset = m_topOffset;

    // Dropped rows and resets take the selection with them; none of that is the user's.
    m_updatingSelection = true;
    if (m_rows->refresh() == EventTableModel::Change::reset) applyColumnLayout();
    selectFromModel();
    m_updatingSelection = false;

    updateGeometries(); // the scroll range of the new rows
    if (follow) {
        if (m_rows->rowCount() > 0) bar->setValue(bar->maximum());
    } else if (anchorID) {
        // An anchor that left the view leaves the place where the reload put it.
        if (const auto row = m_model.store().visibleIndex(*anchorID); row && *row < m_rows->rowCount())
            bar->setValue(verticalHeader()->sectionPosition(int(*row)) + anchorOffset);
    }
    rememberTop();

    // A view of millions of rows comes a slice a turn, so the window answers between them; the
    // grid follows the end or keeps its top event as the rows grow.
    if (m_rows->hasRowsToTake() && !m_cancelMoreRows) {
        QPointer<EventTableView> self(this);
        m_cancelMoreRows = later(0, [self] {
            if (!self) return;
            self->m_cancelMoreRows = nullptr;
            self->takeRows();
        });
    }
}

void EventTableView::rememberTop() {
    const int row = rowAt(0);
    const TraceEvent* event = m_rows->event(row);
    m_topID = event ? std::optional(event->id) : std::nullopt;
    m_topOffset = event ? verticalScrollBar()->value() - verticalHeader()->sectionPosition(row) : 0;
}

void EventTableView::applyColumnLayout() {
    // After a reset the header shows the shown columns in their order and at their widths, whatever
    // it kept of its sections (it keeps their moves and sizes by position).
    m_layingOutColumns = true;
    QHeaderView* header = horizontalHeader();
    const std::vector<Column>& inModel = m_rows->columns();
    for (int visual = 0; visual < int(m_shownColumns.size()); ++visual) {
        const auto at = std::find(inModel.begin(), inModel.end(), m_shownColumns[size_t(visual)]);
        if (at == inModel.end()) continue;
        const int logical = int(at - inModel.begin());
        if (header->visualIndex(logical) != visual) header->moveSection(header->visualIndex(logical), visual);
    }
    for (int section = 0; section < header->count(); ++section)
        if (const auto column = m_rows->column(section))
            header->resizeSection(section, columnWidthOf(*column));
    m_layingOutColumns = false;
}

int EventTableView::columnWidthOf(Column column) const {
    const auto it = m_widths.find(column);
    return it != m_widths.end() ? it->second : EventTableModel::defaultWidth(column);
}

void EventTableView::selectFromModel() {
    QItemSelectionModel* selection = selectionModel();
    if (const auto& id = m_model.selectedEventID()) {
        if (const auto row = m_model.store().visibleIndex(*id); row && *row < m_rows->rowCount()) {
            // Selected where it stands; the grid does not scroll to it.
            const bool scrolls = hasAutoScroll();
            setAutoScroll(false);
            selection->setCurrentIndex(m_rows->index(int(*row), 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            setAutoScroll(scrolls);
            return;
        }
    }
    // The model keeps its selected event: it is selected again when it comes back into view.
    selection->clear();
}

void EventTableView::selectionToModel() {
    if (m_updatingSelection) return;
    const QModelIndexList selected = selectionModel()->selectedRows();
    const TraceEvent* event = selected.isEmpty() ? nullptr : m_rows->event(selected.first().row());
    m_model.setSelectedEventID(event ? std::optional(event->id) : std::nullopt);
}

void EventTableView::columnResized(int section, int width) {
    if (m_layingOutColumns) return;
    if (const auto column = m_rows->column(section)) m_widths[*column] = width;
}

void EventTableView::columnMoved() {
    if (m_layingOutColumns) return;
    QHeaderView* header = horizontalHeader();
    std::vector<Column> order;
    for (int visual = 0; visual < header->count(); ++visual)
        if (const auto column = m_rows->column(header->logicalIndex(visual))) order.push_back(*column);
    m_shownColumns = order;
    m_rows->setColumnOrder(order);
    // One setup change for a whole drag, with the order it ended in.
    if (auto cancel = std::exchange(m_cancelColumnSave, nullptr)) cancel();
    QPointer<EventTableView> self(this);
    m_cancelColumnSave = later(columnOrderDelay, [self, order] {
        if (!self) return;
        self->m_cancelColumnSave = nullptr;
        self->m_model.updateVisibleColumns(order);
    });
}

QMenu* EventTableView::makeHeaderMenu() {
    auto* menu = new QMenu(this);
    for (Column column : Columns::allCases) {
        QAction* item = menu->addAction(Columns::displayName(column));
        item->setCheckable(true);
        item->setChecked(std::find(m_shownColumns.begin(), m_shownColumns.end(), column) !=
                         m_shownColumns.end());
        item->setData(Columns::rawValue(column));
        connect(item, &QAction::triggered, this, [this, column] { toggleColumn(column); });
    }
    return menu;
}

void EventTableView::toggleColumn(Column column) {
    // From the columns as the user sees them, so a drag not yet saved keeps its order.
    std::vector<Column> columns = m_shownColumns;
    if (const auto it = std::find(columns.begin(), columns.end(), column); it != columns.end())
        columns.erase(it);
    else
        columns.push_back(column);
    if (columns.empty()) return; // the last column stays
    if (auto cancel = std::exchange(m_cancelColumnSave, nullptr)) cancel();
    m_model.updateVisibleColumns(columns);
}

void EventTableView::rulesChanged() {
    m_rows->setRules(eventTableStoredRules());
}

std::function<void()> EventTableView::later(double seconds, std::function<void()> action) {
    return m_time->schedule(seconds, std::move(action), this);
}

} // namespace orvek
