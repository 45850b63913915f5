/*
 * Shows the model's query groups, one row per shape, in a read-only table that gives way to a
 * placeholder when there are none. Model signals lead to reload() while the widget is visible;
 * while it is hidden they only set m_stale, and showEvent() catches up. reload() passes the groups
 * to the table model, which updates in place or resets, and after a reset it finds the selection
 * again by group key. Menu and double-click actions go from a row to keys to one group, then on to
 * the trace model, the clipboard or a signal.
 */
#include "StudioUI/Trace/QueryGroupsTable.h"

#include "AppLogic/Trace/TraceViewModel.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "SQLKit/Lexing/ExecutableSQLRewriter.h"
#include "ToolsUI/Tools/ToolLabel.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFontDatabase>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// With the fixed widths below, which add up to 580, the table needs a viewport of 840 before the
// shape column can stretch; see fitQueryColumn().
constexpr int queryGroupsMinimumShapeWidth = 260;
// The fixed widths of the other columns, in order.
constexpr int queryGroupsFixedWidths[] = {80, 80, 70, 70, 70, 80, 50, 80};

QString queryGroupsWholeNumber(qint64 value) {
    return QLocale().toString(qlonglong(value));
}

// The locale's long time form without its time zone: hours, minutes, seconds and the AM/PM marker
// where the locale writes one.
QString queryGroupsTimeFormat() {
    // "h:mm:ss AP t" becomes "h:mm:ss AP": the zone letter goes and trimmed() removes the space it
    // leaves. Text between single quotes is literal in a Qt format, so a "t" in there is kept.
    const QString full = QLocale().timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (QChar c : full) {
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u't') continue;
        out += c;
    }
    return out.trimmed();
}

// The shape text on at most two lines, the second cut at its end when the text goes on.
class QueryShapeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // With the text cleared the style draws only the cell's background, selection and the
        // like; the lines are then drawn on top by hand.
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const QRect area = opt.rect.adjusted(4, 2, -4, -2);
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                             : QPalette::Text));
        const QFontMetrics metrics(opt.font);
        const QStringList lines = twoLines(text, opt.font, area.width());
        // Centres the block of lines. In an area 36 high with lines of 16, one line starts 10 down
        // and two lines start 2 down. qMax keeps the first line from starting above the area when
        // the row is too low.
        int y = area.top() + qMax(0, (area.height() - int(lines.size()) * metrics.lineSpacing()) / 2);
        for (const QString& line : lines) {
            painter->drawText(QRect(area.left(), y, area.width(), metrics.lineSpacing()),
                              Qt::AlignLeft | Qt::AlignVCenter, line);
            y += metrics.lineSpacing();
        }
        painter->restore();
    }

    // The text wrapped at the width, kept to two lines; the second ends in "…" when text is left over.
    static QStringList twoLines(const QString& text, const QFont& font, int width) {
        // Line breaks and tabs become spaces, so that only the width decides where a line ends.
        // Each is replaced one for one, which keeps the positions in flat and in the layout the
        // same.
        QString flat = text;
        for (QChar& c : flat)
            if (c == u'\n' || c == u'\r' || c == u'\t') c = u' ';
        QTextLayout layout(flat, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList lines;
        while (lines.size() < 2) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            // The width has to be set before textLength() is read, since it decides how much text
            // the line holds.
            line.setLineWidth(width);
            if (lines.size() == 1) { // the last line shown takes the rest, cut to fit
                // Takes everything from the start of the second line, not just what wrapped onto
                // it: elidedText() adds the "…" only if that rest is wider than the column.
                lines << QFontMetrics(font).elidedText(flat.mid(line.textStart()), Qt::ElideRight, width);
                break;
            }
            lines << flat.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return lines;
    }
};

// The content-unavailable panel of an empty Queries view.
class QueryGroupsEmptyPanel : public QWidget {
public:
    explicit QueryGroupsEmptyPanel(QWidget* parent)
        : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(8);
        column->addStretch(1);
        m_symbol = new QWidget(this);
        m_symbol->setFixedSize(40, 40);
        // The symbol is a plain widget without a class of its own; eventFilter() does its
        // painting.
        m_symbol->installEventFilter(this);
        column->addWidget(m_symbol, 0, Qt::AlignHCenter);
        auto* title = new QLabel(u"No queries yet"_s, this);
        title->setTextFormat(Qt::PlainText);
        QFont bold = title->font();
        bold.setPointSizeF(bold.pointSizeF() + 3);
        bold.setBold(true);
        title->setFont(bold);
        title->setObjectName(u"title"_s);
        column->addWidget(title, 0, Qt::AlignHCenter);
        auto* description = new ToolLabel(
            u"Statements and procedure calls appear here grouped by shape as they're captured."_s,
            ToolLabel::Tone::secondary, this);
        description->setTextFormat(Qt::PlainText);
        description->setWordWrap(true);
        description->setAlignment(Qt::AlignHCenter);
        description->setObjectName(u"description"_s);
        column->addWidget(description); // the full width, so the wrapped lines get their height
        column->addStretch(1);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_symbol && event->type() == QEvent::Paint) {
            QPainter painter(m_symbol);
            ExplorerIcons::paint(painter, QRectF(m_symbol->rect()), u"list.bullet.rectangle"_s,
                                 ExplorerColors::tertiary(palette()));
            // Returning true ends the handling of the paint event here. The colour is read from
            // the palette at each paint, so it follows a palette change.
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QWidget* m_symbol = nullptr;
};

} // namespace

class QueryGroupsTableModel : public QAbstractTableModel {
public:
    explicit QueryGroupsTableModel(QWidget* view)
        : QAbstractTableModel(view)
        , m_view(view) {}

    const std::vector<QueryGroup>& groups() const { return m_groups; }

    // Same keys in the same order: the cells change in place and the selection stays. Otherwise
    // the rows are replaced.
    bool setGroups(std::vector<QueryGroup> groups) {
        // From keys A, B to A, B with new counts the rows are the same; to B, A or A, B, C they
        // are not. The result is true only after a reset, which tells reload() that the view has
        // lost its selection.
        const bool sameRows =
            groups.size() == m_groups.size() &&
            std::equal(groups.begin(), groups.end(), m_groups.begin(),
                       [](const QueryGroup& a, const QueryGroup& b) { return a.key == b.key; });
        if (sameRows) {
            // Equal content sends no signal, so the view isn't repainted for nothing.
            if (groups == m_groups) return false;
            m_groups = std::move(groups);
            if (!m_groups.empty())
                Q_EMIT dataChanged(index(0, 0),
                                   index(int(m_groups.size()) - 1, QueryGroupsTable::columnCount - 1));
            return false;
        }
        beginResetModel();
        m_groups = std::move(groups);
        endResetModel();
        return true;
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_groups.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : QueryGroupsTable::columnCount;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal) return {};
        if (role == Qt::DisplayRole) return QueryGroupsTable::header(section);
        if (role == Qt::TextAlignmentRole) return alignment(section);
        return {};
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(m_groups.size())) return {};
        const QueryGroup& g = m_groups[size_t(index.row())];
        const int column = index.column();
        switch (role) {
        case Qt::DisplayRole:
            return text(g, column);
        case Qt::ToolTipRole:
            // The cell shows two lines at most, so the tooltip carries the whole shape.
            return column == QueryGroupsTable::query ? QVariant(g.fingerprint) : QVariant();
        case Qt::FontRole:
            if (column == QueryGroupsTable::query) {
                QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
                // The fixed-width font takes the view's point size. The constructor of
                // QueryGroupsTable computes the row height from a font built the same way, so a
                // change to one has to be made in both.
                if (m_view) mono.setPointSizeF(m_view->font().pointSizeF());
                return mono;
            }
            return {};
        case Qt::TextAlignmentRole:
            return alignment(column);
        case Qt::ForegroundRole:
            if (column == QueryGroupsTable::errors && g.errors != 0 && m_view)
                return QBrush(ExplorerColors::errorText(m_view->palette()));
            return {};
        default:
            return {};
        }
    }

    // The shape leads; numbers and times line up at the right, so an error count never runs into
    // the time beside it.
    static int alignment(int column) {
        return column == QueryGroupsTable::query ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                                 : int(Qt::AlignRight | Qt::AlignVCenter);
    }

    static QString text(const QueryGroup& g, int column) {
        switch (column) {
        case QueryGroupsTable::query:
            return g.fingerprint;
        case QueryGroupsTable::executions:
            return queryGroupsWholeNumber(g.count);
        case QueryGroupsTable::totalMs:
            return QueryGroupsTable::ms(g.totalDurationMicros);
        case QueryGroupsTable::avgMs:
            // The average is taken over the executions that have a duration, not over count. The
            // division is whole: 10,000 µs over 3 timed executions gives 3,333 µs, shown as 3.3.
            // With none timed it shows 0.0 instead of dividing by zero.
            return QueryGroupsTable::ms(g.timedCount == 0 ? 0 : g.totalDurationMicros / g.timedCount);
        case QueryGroupsTable::maxMs:
            return QueryGroupsTable::ms(g.maxDurationMicros);
        case QueryGroupsTable::cpuMs:
            return QueryGroupsTable::ms(g.totalCPUMicros);
        case QueryGroupsTable::reads:
            return queryGroupsWholeNumber(g.totalReads);
        case QueryGroupsTable::errors:
            // Zero errors leave the cell blank, so the rows that do have errors stand out.
            return g.errors == 0 ? QString() : queryGroupsWholeNumber(g.errors);
        case QueryGroupsTable::lastSeen:
            return QueryGroupsTable::timeOfDay(g.lastSeen);
        default:
            return {};
        }
    }

private:
    QPointer<QWidget> m_view;
    std::vector<QueryGroup> m_groups;
};

QueryGroupsTable::QueryGroupsTable(TraceViewModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(&model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack);

    m_table = new QTableView(m_stack);
    m_rows = new QueryGroupsTableModel(m_table);
    m_table->setModel(m_rows);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSortingEnabled(false); // the trace bar's sort orders the rows
    m_table->setWordWrap(false);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setItemDelegateForColumn(query, new QueryShapeDelegate(m_table));
    m_table->verticalHeader()->hide();
    {
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(font().pointSizeF());
        // The delegate insets the text by 2 at top and bottom, so 4 of the 6 extra pixels go
        // there. With a line spacing of 16 the row is 38 high and leaves 34 for two lines of 16.
        const int twoLines = 2 * QFontMetrics(mono).lineSpacing() + 6;
        m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_table->verticalHeader()->setDefaultSectionSize(twoLines);
    }
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionsClickable(false);
    header->setMinimumSectionSize(40);
    header->setStretchLastSection(false);
    // The header has sections only since setModel() above, so this loop has to come after it. The
    // widths leave out the shape column, hence c - 1: executions takes the first entry.
    for (int c = executions; c < columnCount; ++c) {
        header->setSectionResizeMode(c, QHeaderView::Fixed);
        header->resizeSection(c, queryGroupsFixedWidths[c - 1]);
    }
    // The starting mode only; fitQueryColumn() switches it when the viewport gets too narrow.
    header->setSectionResizeMode(query, QHeaderView::Stretch);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QTableView::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = menuAt(pos);
        if (!menu) return;
        // popup() returns at once, so the menu can't be deleted here; it deletes itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_table->viewport()->mapToGlobal(pos));
    });
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!index.isValid()) return;
        // Goes through the same lookup as the context menu, so both act on the same group for a
        // given row and selection.
        if (auto group = target(idsForRow(index.row()))) showExecutions(*group);
    });
    m_stack->addWidget(m_table);

    m_empty = new QueryGroupsEmptyPanel(m_stack);
    m_stack->addWidget(m_empty);

    // The rows follow the model while the table is on screen; a hidden table reads them when shown.
    const auto changed = [this] {
        if (isVisible())
            reload();
        else
            m_stale = true;
    };
    connect(&model, &TraceViewModel::revisionChanged, this, changed);
    connect(&model, &TraceViewModel::storeChanged, this, changed);
    connect(&model, &TraceViewModel::querySortChanged, this, changed);
    connect(&model, &TraceViewModel::viewModeChanged, this, [this] {
        // Leaving the Queries view drops the selection: the next one starts with none.
        if (m_model && m_model->viewMode() != TraceViewModel::ViewMode::queries)
            m_table->selectionModel()->clearSelection();
    });
    // Grouping reads every visible event: a table made hidden (the window opens on the events)
    // reads them when first shown.
    m_stale = true;
}

QueryGroupsTable::~QueryGroupsTable() = default;

// 1,500 µs gives "1.5" and 1,234,567 µs gives 1,235 with the locale's separators. 99,960 µs is
// still below the limit, so it goes through the second form and reads "100.0", not "100".
QString QueryGroupsTable::ms(qint64 micros) {
    const double millis = double(micros) / 1000.0;
    // The form is chosen on the exact value: 99.96 ms is below 100 and keeps its fraction digit.
    if (millis >= 100) return queryGroupsWholeNumber(qint64(std::llround(millis)));
    return QLocale().toString(millis, 'f', 1);
}

QString QueryGroupsTable::timeOfDay(double secondsSince1970) {
    // floor() drops the part below a millisecond, so a time is never rounded up into the next
    // second. The QDateTime is in local time, so the user sees their own clock.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(secondsSince1970 * 1000)));
    return QLocale().toString(when.time(), queryGroupsTimeFormat());
}

QString QueryGroupsTable::header(int column) {
    switch (column) {
    case query:
        return u"Query"_s;
    case executions:
        return u"Executions"_s;
    case totalMs:
        return u"Total ms"_s;
    case avgMs:
        return u"Avg ms"_s;
    case maxMs:
        return u"Max ms"_s;
    case cpuMs:
        return u"CPU ms"_s;
    case reads:
        return u"Reads"_s;
    case errors:
        return u"Errors"_s;
    case lastSeen:
        return u"Last seen"_s;
    default:
        return {};
    }
}

const std::vector<QueryGroup>& QueryGroupsTable::rows() const {
    return m_rows->groups();
}

bool QueryGroupsTable::isShowingEmptyPanel() const {
    // Tells which page the last reload() chose. Before the first one the table is the current
    // page, as it was added to the stack first, so this is false even without rows.
    return m_stack->currentWidget() == m_empty;
}

std::optional<QueryGroup> QueryGroupsTable::target(const QSet<QString>& ids) const {
    // Several ids still give one group: the first in row order, whatever the order of the set.
    // Keys that no longer have a row are passed over, and an empty set gives nullopt.
    for (const QueryGroup& group : m_rows->groups())
        if (ids.contains(group.key)) return group;
    return std::nullopt;
}

QSet<QString> QueryGroupsTable::selectedIDs() const {
    // Keys are collected rather than row numbers, because a reset can move a shape to another row.
    QSet<QString> ids;
    const auto& groups = m_rows->groups();
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        if (index.row() < int(groups.size())) ids.insert(groups[size_t(index.row())].key);
    return ids;
}

QSet<QString> QueryGroupsTable::idsForRow(int row) const {
    const auto& groups = m_rows->groups();
    if (row < 0 || row >= int(groups.size())) return {};
    const QSet<QString> selected = selectedIDs();
    const QString& clicked = groups[size_t(row)].key;
    // A click inside the selection stands for the whole selection, a click outside it for that row
    // alone. With B and C selected, C gives {B, C} and A gives {A}; target() then picks B in the
    // first case if B is the higher row.
    return selected.contains(clicked) ? selected : QSet<QString>{clicked};
}

// Takes viewport coordinates, which is what indexAt() expects. The caller shows the menu and sees
// to its deletion; otherwise it lives as long as this widget, its parent.
QMenu* QueryGroupsTable::menuAt(const QPoint& viewportPos) {
    const QModelIndex index = m_table->indexAt(viewportPos);
    if (!index.isValid()) return nullptr; // the empty area offers no menu
    const std::optional<QueryGroup> group = target(idsForRow(index.row()));
    if (!group) return nullptr;
    auto* menu = new QMenu(this);
    // The actions capture a copy: events can arrive while the menu is open and replace the rows,
    // and a reference into them would then dangle.
    const QueryGroup g = *group;
    connect(menu->addAction(u"Show Executions"_s), &QAction::triggered, this,
            [this, g] { showExecutions(g); });
    connect(menu->addAction(u"Open in Editor"_s), &QAction::triggered, this, [this, g] { openInEditor(g); });
    connect(menu->addAction(u"Copy Query Shape"_s), &QAction::triggered, this,
            [this, g] { copyQueryShape(g); });
    return menu;
}

void QueryGroupsTable::showExecutions(const QueryGroup& group) {
    if (m_model) m_model->focus(group);
}

void QueryGroupsTable::openInEditor(const QueryGroup& group) {
    // back() on an empty list is undefined, so a group without events has to leave here.
    if (!m_model || group.eventIDs.empty()) return;
    // The newest execution stands for the shape; once it has left the store there is nothing to open.
    const TraceEvent* newest = m_model->store().event(group.eventIDs.back());
    if (!newest) return;
    // An event without text falls back to the group's shape. The connection id also stays empty
    // when the model has no connection, and the receiver of the signal has to cope with that.
    const QString statement = newest->text ? *newest->text : group.fingerprint;
    std::optional<QUuid> connectionID;
    if (m_model->connection()) connectionID = m_model->connection()->id;
    Q_EMIT openStatementRequested(connectionID, newest->databaseName,
                                  ExecutableSQLRewriter::readable(statement));
}

void QueryGroupsTable::copyQueryShape(const QueryGroup& group) {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(group.fingerprint);
}

void QueryGroupsTable::reload() {
    m_stale = false;
    if (!m_model) return;
    // Selection and current row are read before setGroups(), because a model reset clears both in
    // the view.
    const QSet<QString> selected = selectedIDs();
    std::optional<QString> currentKey;
    const QModelIndex current = m_table->currentIndex();
    if (current.isValid() && current.row() < int(m_rows->groups().size()))
        currentKey = m_rows->groups()[size_t(current.row())].key;

    // setGroups() has to stay on the left of the &&: it does the update itself, and behind the
    // selection test it would be skipped whenever nothing is selected. A false result means the
    // rows kept their places, so the view's selection still holds.
    if (m_rows->setGroups(m_model->queryGroups()) && (!selected.isEmpty() || currentKey)) {
        // New rows: the same shapes stay selected where they still are.
        QItemSelection selection;
        const auto& groups = m_rows->groups();
        for (int row = 0; row < int(groups.size()); ++row) {
            if (selected.contains(groups[size_t(row)].key))
                selection.select(m_rows->index(row, 0), m_rows->index(row, columnCount - 1));
            // NoUpdate moves the current cell without touching the selection, which is set in one
            // step after the loop. A shape that is gone simply loses its place as current row.
            if (currentKey && groups[size_t(row)].key == *currentKey)
                m_table->selectionModel()->setCurrentIndex(m_rows->index(row, 0),
                                                           QItemSelectionModel::NoUpdate);
        }
        m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    // Runs after each update, so the first group to arrive brings back the table and the loss of
    // the last one brings up the placeholder.
    m_stack->setCurrentWidget(m_rows->groups().empty() ? m_empty : static_cast<QWidget*>(m_table));
}

void QueryGroupsTable::fitQueryColumn() {
    // The shape column takes the room left, but never less than its minimum: below that the table
    // scrolls sideways instead.
    int fixed = 0;
    // The sum is 580. A viewport of 900 leaves 320 and the column stretches; one of 800 leaves
    // 220, so the column is held at 260 and the table scrolls by 40.
    for (int width : queryGroupsFixedWidths)
        fixed += width;
    QHeaderView* header = m_table->horizontalHeader();
    const int room = m_table->viewport()->width() - fixed;
    if (room >= queryGroupsMinimumShapeWidth) {
        if (header->sectionResizeMode(query) != QHeaderView::Stretch)
            header->setSectionResizeMode(query, QHeaderView::Stretch);
    } else if (header->sectionResizeMode(query) != QHeaderView::Interactive) {
        // Stretch would squeeze the column to the room left, so the mode has to change before a
        // width can hold. Later calls in a narrow viewport skip this branch, and a width the user
        // has dragged stays until there is room to stretch again.
        header->setSectionResizeMode(query, QHeaderView::Interactive);
        header->resizeSection(query, queryGroupsMinimumShapeWidth);
    }
}

void QueryGroupsTable::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Catches up on changes that came while the table was hidden, and does the first load. Without
    // m_stale set there is nothing new, and the costly grouping is skipped.
    if (m_stale) reload();
    fitQueryColumn();
}

void QueryGroupsTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The room for the shape column depends on the width, so the choice between stretching and
    // scrolling is made again at each resize.
    fitQueryColumn();
}

} // namespace orvek
