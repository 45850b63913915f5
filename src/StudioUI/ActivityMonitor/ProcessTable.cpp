#include "StudioUI/ActivityMonitor/ProcessTable.h"

#include "OrvekUI/Commands/RowsCopy.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "StudioUI/ActivityMonitor/ProcessRows.h"
#include "StudioUI/ActivityMonitor/ProcessTableModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

using ProcessColumn = ProcessRows::Column;

constexpr int processMarkSize = 12;
constexpr int processMarkGap = 3;

// The id cell draws its marks; the blocker columns take their hues (the number and the star say
// the same without colour).
class ProcessCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QString ownText() { return u"(this)"_s; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const ProcessColumn column = ProcessColumn(index.column());
        if (column != ProcessColumn::sessionID) {
            QStyleOptionViewItem o = option;
            initStyleOption(&o, index);
            const bool selected = o.state & QStyle::State_Selected;
            if (!selected && (column == ProcessColumn::blockedBy || column == ProcessColumn::headBlocker)) {
                const QColor c =
                    ExplorerColors::hue(column == ProcessColumn::blockedBy ? ExplorerColors::Hue::red
                                                                           : ExplorerColors::Hue::orange,
                                        o.palette);
                o.palette.setColor(QPalette::Text, c);
                o.palette.setColor(QPalette::HighlightedText, c);
            }
            const QWidget* w = option.widget;
            (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &o, painter, w);
            return;
        }
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        const QString id = base.text;
        base.text.clear();
        const QWidget* w = option.widget;
        (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &base, painter, w);

        const QPalette& palette = option.palette;
        const bool selected = option.state & QStyle::State_Selected;
        const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        painter->save();
        QRectF r = QRectF(option.rect).adjusted(4, 0, -4, 0);
        const double mid = r.center().y();
        if (index.data(ProcessTableModel::headBlockerRole).toBool()) {
            const QColor orange = selected ? text : ExplorerColors::hue(ExplorerColors::Hue::orange, palette);
            ExplorerIcons::paint(
                *painter, QRectF(r.left(), mid - processMarkSize / 2.0, processMarkSize, processMarkSize),
                u"star.fill"_s, orange);
            r.setLeft(r.left() + processMarkSize + processMarkGap);
        }
        const QFontMetricsF metrics(option.font);
        painter->setFont(option.font);
        painter->setPen(text);
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(id, Qt::ElideRight, r.width()));
        r.setLeft(r.left() + metrics.horizontalAdvance(id) + processMarkGap);
        if (index.data(ProcessTableModel::ownSessionRole).toBool() && r.width() > 0) {
            painter->setPen(selected ? text : ExplorerColors::secondary(palette));
            painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(ownText(), Qt::ElideRight, r.width()));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.column() != int(ProcessColumn::sessionID)) return size;
        const QFontMetrics metrics(option.font);
        int width = 8 + metrics.horizontalAdvance(index.data().toString());
        if (index.data(ProcessTableModel::headBlockerRole).toBool())
            width += processMarkSize + processMarkGap;
        if (index.data(ProcessTableModel::ownSessionRole).toBool())
            width += processMarkGap + metrics.horizontalAdvance(ownText());
        size.setWidth(std::max(size.width(), width));
        return size;
    }
};

} // namespace

ProcessTable::ProcessTable(QWidget* parent)
    : QTableView(parent) {
    m_rows = new ProcessTableModel(this);
    setModel(m_rows);
    setItemDelegate(new ProcessCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    RowsCopy::enable(*this);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::CustomContextMenu);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(40);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Ideal widths: the id with its star and "(this)", short numbers, wider texts.
    const int widths[ProcessRows::columnCount] = {80, 90, 90, 120, 90, 80, 90, 100,
                                                  70, 80, 90, 70,  70, 70, 90, 70};
    for (int c = 0; c < ProcessRows::columnCount; ++c)
        setColumnWidth(
            c, std::max(widths[c],
                        header->fontMetrics().horizontalAdvance(ProcessRows::title(ProcessColumn(c))) + 24));
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= 0 && section < ProcessRows::columnCount)
            Q_EMIT sortClicked(ProcessRows::sortField(ProcessColumn(section)));
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_syncing) return;
        const QModelIndexList picked = selectionModel()->selectedRows();
        if (picked.isEmpty()) {
            Q_EMIT userSelected(std::nullopt);
            return;
        }
        Q_EMIT userSelected(picked.first().data(ProcessTableModel::sessionIDRole).toInt());
    });
}

void ProcessTable::setRows(std::vector<MonitorProcess> rows, std::optional<int> monitorSessionID) {
    // Rows the update removes drop the selection with them: none of that is the user's doing.
    m_syncing = true;
    m_rows->setRows(std::move(rows), monitorSessionID);
    m_syncing = false;
}

void ProcessTable::showSort(const MonitorSortOrder& order) {
    QHeaderView* header = horizontalHeader();
    const auto column = order.isEmpty() ? std::nullopt : ProcessRows::columnForField(order.front().field);
    if (!column) {
        header->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    header->setSortIndicator(int(*column),
                             order.front().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void ProcessTable::showSelection(std::optional<int> sessionID, bool reveal) {
    const int row = sessionID ? m_rows->rowOf(*sessionID) : -1;
    const QModelIndexList picked = selectionModel()->selectedRows();
    const bool already = row >= 0 ? (picked.size() == 1 && picked.first().row() == row) : picked.isEmpty();
    m_syncing = true;
    if (!already) {
        if (row >= 0) {
            selectionModel()->setCurrentIndex(m_rows->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                         QItemSelectionModel::Rows);
        } else {
            selectionModel()->clearSelection();
        }
    }
    m_syncing = false;
    if (reveal && row >= 0) scrollTo(m_rows->index(row, 0));
}

void ProcessTable::mousePressEvent(QMouseEvent* event) {
    // A right click opens the clicked row's menu and leaves the selection (and its statement) be.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

std::optional<int> ProcessTable::sessionAt(const QPoint& viewportPoint) const {
    const QModelIndex index = indexAt(viewportPoint);
    if (!index.isValid()) return std::nullopt;
    return index.data(ProcessTableModel::sessionIDRole).toInt();
}

QPoint ProcessTable::cellCentre(int sessionID, int column) const {
    const int row = m_rows->rowOf(sessionID);
    if (row < 0) return {-1, -1};
    return visualRect(m_rows->index(row, column)).center();
}

} // namespace orvek
