#include "StudioUI/Trace/TraceColumnsTab.h"

#include "StudioUI/Trace/TracePropertiesStyle.h"

#include <QDropEvent>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

constexpr int traceColumnRole = Qt::UserRole + 1;

// The shown list: its rows are dragged within it, and a drop hands the dragged offsets and the gap
// they land in to the model instead of moving the rows itself; the list is then redrawn from the
// model.
class TraceShownColumnList : public QListWidget {
public:
    std::function<void(const QSet<int>&, int)> onMove;

    explicit TraceShownColumnList(QWidget* parent)
        : QListWidget(parent) {
        setDragDropMode(QAbstractItemView::InternalMove);
        setDefaultDropAction(Qt::MoveAction);
    }

    // The gap a drop at `at` (viewport coordinates) lands in: before the row under it when on its
    // upper half, after it on the lower half, after the last row below them all.
    int destinationAt(const QPoint& at) const {
        const QModelIndex over = indexAt(at);
        if (!over.isValid()) return count();
        return at.y() < visualRect(over).center().y() ? over.row() : over.row() + 1;
    }

protected:
    void dropEvent(QDropEvent* event) override {
        // What the item view's own drop does first: the drag is over.
        stopAutoScroll();
        setState(NoState);
        viewport()->update();
        // Only this list's own rows move here.
        if (event->source() != this || !event->mimeData() ||
            !event->mimeData()->hasFormat(mimeTypes().value(0))) {
            event->ignore();
            return;
        }
        QSet<int> offsets;
        for (const QModelIndex& index : selectionModel()->selectedIndexes())
            offsets.insert(index.row());
        const int destination = destinationAt(event->position().toPoint());
        // Taken, but as no action: a move would have the list delete the dragged rows once the
        // drag ends, and a copy may be turned into a move where only moves are offered.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (offsets.isEmpty() || !onMove) return;
        // The list is redrawn from the model after the drag has let go of its rows.
        QTimer::singleShot(0, this, [this, offsets, destination] { onMove(offsets, destination); });
    }
};

void fillTraceColumnList(QListWidget* list, const std::vector<Column>& columns,
                         const std::optional<Column>& selection) {
    const QSignalBlocker quiet(list);
    list->clear();
    for (const Column column : columns) {
        auto* item = new QListWidgetItem(Columns::displayName(column), list);
        item->setData(traceColumnRole, int(column));
        if (selection == column) item->setSelected(true);
        if (selection == column) list->setCurrentItem(item, QItemSelectionModel::NoUpdate);
    }
}

Column traceColumnOf(const QListWidgetItem* item) {
    return Column(item->data(traceColumnRole).toInt());
}

QVBoxLayout* traceColumnStack(const QString& heading, QListWidget* list, QWidget* parent) {
    auto* stack = new QVBoxLayout;
    stack->setSpacing(6);
    auto* label = new QLabel(heading, parent);
    label->setFont(TracePropertiesStyle::headline(label->font()));
    stack->addWidget(label);
    stack->addWidget(list, 1);
    return stack;
}

} // namespace

TraceColumnsTab::TraceColumnsTab(TracePropertiesModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(&model) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);

    m_available = new QListWidget(this);
    m_available->setSelectionMode(QAbstractItemView::SingleSelection);
    m_available->setAccessibleName(u"Available"_s);
    m_available->setItemDelegate(new TracePropertiesStyle::RowDelegate(false, m_available));
    row->addLayout(traceColumnStack(u"Available"_s, m_available, this), 1);

    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    m_showButton = new QToolButton(this);
    m_showButton->setToolTip(u"Show column"_s);
    m_showButton->setAccessibleName(u"Show column"_s);
    m_hideButton = new QToolButton(this);
    m_hideButton->setToolTip(u"Hide column"_s);
    m_hideButton->setAccessibleName(u"Hide column"_s);
    buttons->addWidget(m_showButton);
    buttons->addWidget(m_hideButton);
    buttons->addStretch(1);
    row->addLayout(buttons);

    auto* shown = new TraceShownColumnList(this);
    shown->onMove = [this](const QSet<int>& offsets, int destination) { moveShown(offsets, destination); };
    m_shown = shown;
    m_shown->setSelectionMode(QAbstractItemView::SingleSelection);
    m_shown->setAccessibleName(u"Shown"_s);
    m_shown->setItemDelegate(new TracePropertiesStyle::RowDelegate(false, m_shown));
    row->addLayout(traceColumnStack(u"Shown (drag to reorder)"_s, m_shown, this), 1);

    connect(m_available, &QListWidget::itemSelectionChanged, this,
            [this] { takeSelection(m_available, m_availableSelection); });
    connect(m_shown, &QListWidget::itemSelectionChanged, this,
            [this] { takeSelection(m_shown, m_shownSelection); });
    connect(m_available, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (m_model) m_model->showColumn(traceColumnOf(item));
    });
    connect(m_shown, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (m_model) m_model->hideColumn(traceColumnOf(item));
    });
    connect(m_showButton, &QToolButton::clicked, this, &TraceColumnsTab::showSelected);
    connect(m_hideButton, &QToolButton::clicked, this, &TraceColumnsTab::hideSelected);
    connect(&model, &TracePropertiesModel::setupChanged, this, &TraceColumnsTab::refresh);
    restyle();
    refresh();
}

void TraceColumnsTab::takeSelection(QListWidget* list, std::optional<Column>& selection) {
    const QList<QListWidgetItem*> items = list->selectedItems();
    selection = items.isEmpty() ? std::nullopt : std::optional<Column>(traceColumnOf(items.front()));
    m_showButton->setEnabled(m_availableSelection.has_value());
    m_hideButton->setEnabled(m_shownSelection.has_value());
}

void TraceColumnsTab::showSelected() {
    if (!m_availableSelection) return;
    const Column column = *m_availableSelection;
    m_availableSelection.reset();
    if (m_model) m_model->showColumn(column);
    refresh(); // the selection went even when the column was shown already
}

void TraceColumnsTab::hideSelected() {
    if (!m_shownSelection) return;
    const Column column = *m_shownSelection;
    m_shownSelection.reset();
    if (m_model) m_model->hideColumn(column);
    refresh();
}

int TraceColumnsTab::shownDropDestination(const QPoint& at) const {
    return static_cast<const TraceShownColumnList*>(m_shown)->destinationAt(at);
}

void TraceColumnsTab::moveShown(const QSet<int>& offsets, int destination) {
    if (m_model) m_model->moveColumns(offsets, destination);
}

void TraceColumnsTab::refresh() {
    if (!m_model) return;
    fillTraceColumnList(m_available, m_model->hiddenColumns(), m_availableSelection);
    fillTraceColumnList(m_shown, m_model->setup().visibleColumns, m_shownSelection);
    m_showButton->setEnabled(m_availableSelection.has_value());
    m_hideButton->setEnabled(m_shownSelection.has_value());
}

void TraceColumnsTab::restyle() {
    const QColor ink = palette().color(QPalette::ButtonText);
    const QColor off = palette().color(QPalette::Disabled, QPalette::ButtonText);
    m_showButton->setIcon(TracePropertiesStyle::symbol(u"chevron.right"_s, ink, false, 16, off));
    m_hideButton->setIcon(TracePropertiesStyle::symbol(u"chevron.right"_s, ink, true, 16, off));
}

void TraceColumnsTab::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

} // namespace orvek
