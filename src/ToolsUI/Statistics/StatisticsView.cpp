/*
 * Turns one run's statistics into a column of widgets, all built once in the constructor. The
 * header comes first, then either a notice for an empty report or the table, the time grid and the
 * statement list. The view keeps no report: its figures become label and item texts, and the text
 * for Copy is made up front. The functions that return texts read them back from the widgets, so
 * they depend on the layouts and object names the builders set.
 */
#include "ToolsUI/Statistics/StatisticsView.h"

#include "ToolsUI/Results/DataBarField.h"
#include "ToolsUI/Statistics/StatisticsTableRow.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The "Logical reads" cell: the figure at the right over a bar of the table's share, growing from
// the left, drawn with the grid's own bar painter.
class StatisticsShareDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The bar goes down first and the base delegate then draws the figure over it; the other way
    // round, the tint would lie on the digits.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const double share = DataBarField::clamped(index.data(StatisticsView::shareRole).toDouble());
        // A bar 10 high, centred, inside a little margin at both ends.
        QRect lane = option.rect.adjusted(3, 0, -3, 0);
        // In a row spanning 0 to 29 the centre is 14, so the lane covers 9 to 20 and the bar, less
        // one pixel at each end, 10 to 19.
        lane.setTop(option.rect.center().y() - 5);
        lane.setHeight(12); // the painter takes 1 off the top and the bottom
        QColor tint = option.palette.color(QPalette::Highlight);
        tint.setAlphaF(0.35f);
        DataBarField::paintBar(*painter, lane, DataBarScale::Bar{0.0, share}, tint);
        QStyledItemDelegate::paint(painter, option, index);
    }
};

QFont calloutFont(const QFont& base) {
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() * 0.95);
    return f;
}

// A step smaller than the callout: from a base of 10 points this gives 8.5, the callout 9.5.
QFont captionFont(const QFont& base) {
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() * 0.85);
    return f;
}

// Plain text is forced because QLabel by default guesses the format, and a table name that looks
// like HTML would be rendered as markup.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString ms(std::int64_t value) {
    return StatisticsReport::grouped(value) + u" ms"_s;
}

} // namespace

StatisticsView::StatisticsView(const StatisticsReport& report, bool showStatements, QWidget* parent)
    : QWidget(parent)
    , m_summary(plainLabel(report.summary(), this))
    , m_copy(new QPushButton(u"Copy"_s, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    m_summary->setObjectName(u"statistics.summary"_s);
    m_summary->setFont(calloutFont(font()));
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    header->addWidget(m_summary);
    header->addStretch(1);
    m_copy->setToolTip(u"Copy the table as tab-separated text"_s);
    // The report is copied in: the run may start again while this view still shows the last one.
    connect(m_copy, &QPushButton::clicked, this,
            [text = StatisticsTableRow::text(report)] { QGuiApplication::clipboard()->setText(text); });
    header->addWidget(m_copy);
    column->addLayout(header);

    // The parts built below stay null after this return, which is what timeTexts() and
    // statementTexts() test for. Copy is already connected and works here too.
    if (report.isEmpty()) {
        m_notice = plainLabel(
            u"No STATISTICS IO or TIME messages. The run may have been cancelled before any statement finished."_s,
            this);
        m_notice->setForegroundRole(QPalette::PlaceholderText);
        m_notice->setWordWrap(true);
        column->addWidget(m_notice);
        column->addStretch(1);
        return;
    }
    buildTable(report);
    // A click anywhere else in the view (its figures, its headings) gives the table the focus too.
    setFocusPolicy(Qt::ClickFocus);
    // Set after the policy: with a proxy in place, setFocusPolicy would pass ClickFocus on to the
    // table and replace its StrongFocus. The table must exist by now, so buildTable() runs first.
    setFocusProxy(m_tables);
    column->addWidget(m_tables, 3);
    buildTimes(report);
    column->addWidget(m_times);
    buildStatements(report, showStatements);
    column->addWidget(m_statementsToggle);
    column->addWidget(m_statements, 2);
    column->addStretch(0);
}

// Column 2 is the logical reads in three places: the cell that stores the share, the delegate that
// draws it and the one column the user can resize. Moving it means changing all three, along with
// the headings and the order of the values.
void StatisticsView::buildTable(const StatisticsReport& report) {
    m_tables = new QTableView(this);
    // Owned by the table through its parent, since setModel takes no ownership.
    m_rows = new QStandardItemModel(0, 6, m_tables);
    m_rows->setHorizontalHeaderLabels(
        {u"Table"_s, u"Scans"_s, u"Logical reads"_s, u"Physical"_s, u"Read-ahead"_s, u"LOB logical"_s});
    for (const StatisticsTableRow& row : StatisticsTableRow::rows(report)) {
        QList<QStandardItem*> cells{new QStandardItem(row.table)};
        for (std::int64_t value : {row.scans, row.logical, row.physical, row.readAhead, row.lobLogical}) {
            auto* cell = new QStandardItem(StatisticsReport::grouped(value));
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            cells.append(cell);
        }
        cells[2]->setData(row.share, shareRole);
        for (QStandardItem* cell : cells)
            cell->setEditable(false);
        m_rows->appendRow(cells);
    }
    m_tables->setModel(m_rows);
    m_tables->setItemDelegateForColumn(2, new StatisticsShareDelegate(m_tables));
    // A selected cell's fill would be drawn after the bar and could hide it.
    m_tables->setSelectionMode(QAbstractItemView::NoSelection);
    // A click in the table gives it the focus, so Copy and the other Edit commands act here.
    m_tables->setFocusPolicy(Qt::StrongFocus);
    // The rows keep the order rows() gave them. Sorting here would compare the items' text, where
    // "9" comes after "10".
    m_tables->setSortingEnabled(false);
    m_tables->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tables->verticalHeader()->hide();
    m_tables->setMinimumHeight(120);
    QHeaderView* h = m_tables->horizontalHeader();
    h->setSectionsClickable(false);
    h->setSectionResizeMode(0, QHeaderView::Stretch);
    const int widths[] = {0, 60, 110, 70, 80, 80};
    for (int c = 1; c < 6; ++c) {
        h->setSectionResizeMode(c, c == 2 ? QHeaderView::Interactive : QHeaderView::Fixed);
        h->resizeSection(c, widths[c]);
    }
    h->setMinimumSectionSize(60);
}

// Fills every cell of a grid of four rows by three columns, the blank corner included, so
// timeTexts() gets three texts from each row.
void StatisticsView::buildTimes(const StatisticsReport& report) {
    m_times = new QWidget(this);
    auto* grid = new QGridLayout(m_times);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(2);
    const QFont callout = calloutFont(font());
    QFont bold = callout;
    bold.setBold(true);
    // Not a plain +, because overflow of a signed 64-bit sum is undefined behaviour.
    const std::int64_t totalCPU = Saturating::add(report.compileCPU(), report.executionCPU());
    const std::int64_t totalElapsed = Saturating::add(report.compileElapsed(), report.executionElapsed());
    struct Line {
        QString first;
        QString cpu;
        QString elapsed;
        bool headerLike;
    };
    const Line lines[] = {
        {QString(), u"CPU"_s, u"Elapsed"_s, true},
        {u"Parse and compile"_s, ms(report.compileCPU()), ms(report.compileElapsed()), false},
        {u"Execution"_s, ms(report.executionCPU()), ms(report.executionElapsed()), false},
        {u"Total"_s, ms(totalCPU), ms(totalElapsed), false},
    };
    for (int r = 0; r < 4; ++r) {
        const Line& line = lines[r];
        const QString texts[] = {line.first, line.cpu, line.elapsed};
        for (int c = 0; c < 3; ++c) {
            QLabel* cell = plainLabel(texts[c], m_times);
            // Bold falls on the CPU and Elapsed headings and on the word Total; the total's
            // figures keep the regular weight.
            const bool strong = (r == 0 && c > 0) || (r == 3 && c == 0);
            cell->setFont(strong ? bold : callout);
            cell->setAlignment((c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
            grid->addWidget(cell, r, c);
        }
    }
    // Column 3 holds nothing: it takes the spare width, so the figures stay close to their labels.
    grid->setColumnStretch(3, 1);
}

void StatisticsView::buildStatements(const StatisticsReport& report, bool expanded) {
    m_statementsToggle = new QToolButton(this);
    m_statementsToggle->setText(u"Each statement ("_s + QString::number(report.statements.size()) + u")"_s);
    m_statementsToggle->setCheckable(true);
    m_statementsToggle->setChecked(expanded);
    m_statementsToggle->setAutoRaise(true);
    m_statementsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_statementsToggle->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);

    m_statements = new QWidget(this);
    auto* list = new QVBoxLayout(m_statements);
    list->setContentsMargins(16, 0, 0, 0);
    list->setSpacing(6);
    const QFont caption = captionFont(font());
    QFont bold = caption;
    bold.setBold(true);
    int position = 0;
    for (const StatisticsStatement& statement : report.statements) {
        auto* block = new QWidget(m_statements);
        // statementTexts() finds the blocks by this name, so the two must change together.
        block->setObjectName(u"statistics.statement"_s);
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(1);
        // Numbering starts at 1 and counts every statement, even one with neither I/O nor times,
        // which shows its heading alone. The last number so equals the count on the toggle.
        QLabel* heading = plainLabel(u"Statement "_s + QString::number(++position), block);
        heading->setFont(bold);
        lines->addWidget(heading);
        for (const StatisticsIO& io : statement.io) {
            QLabel* line = plainLabel(io.table + u": "_s + StatisticsReport::grouped(io.logicalReads()) +
                                          u" logical, "_s + StatisticsReport::grouped(io.physicalReads()) +
                                          u" physical, "_s + QString::number(io.scanCount()) + u" scans"_s,
                                      block);
            line->setFont(caption);
            lines->addWidget(line);
        }
        if (statement.execution) {
            QLabel* time = plainLabel(u"CPU "_s + QString::number(statement.execution->cpuMs) +
                                          u" ms \u00B7 elapsed "_s +
                                          QString::number(statement.execution->elapsedMs) + u" ms"_s,
                                      block);
            time->setFont(caption);
            time->setForegroundRole(QPalette::PlaceholderText);
            lines->addWidget(time);
        }
        list->addWidget(block);
    }
    list->addStretch(1);
    m_statements->setVisible(expanded);
    // Connected only once both widgets exist and have their starting state. Connected before
    // setChecked(true), the handler would run while m_statements is still null. The first arrow
    // and visibility are therefore set by hand above.
    connect(m_statementsToggle, &QToolButton::toggled, this, [this](bool on) {
        m_statementsToggle->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        m_statements->setVisible(on);
    });
}

QString StatisticsView::summary() const {
    return m_summary->text();
}

// Goes through the button, so both routes put the same text on the clipboard. False tells the
// caller that the command was not handled here.
bool StatisticsView::performEdit(EditCommand command) {
    if (command != EditCommand::copy) return false;
    m_copy->click();
    return true;
}

// The casts are unchecked: they hold because buildTimes() uses a grid layout and puts nothing but
// QLabels in it.
QList<QStringList> StatisticsView::timeTexts() const {
    QList<QStringList> out;
    if (!m_times) return out;
    auto* grid = static_cast<QGridLayout*>(m_times->layout());
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < 3; ++c)
            if (QLayoutItem* item = grid->itemAtPosition(r, c))
                row.append(static_cast<QLabel*>(item->widget())->text());
        out.append(row);
    }
    return out;
}

// The blocks sit directly under the list and the labels directly under their block, so direct
// children are enough. They come back in the order they were created, which is the report's order.
QList<QStringList> StatisticsView::statementTexts() const {
    QList<QStringList> out;
    if (!m_statements) return out;
    for (QWidget* block :
         m_statements->findChildren<QWidget*>(u"statistics.statement"_s, Qt::FindDirectChildrenOnly)) {
        QStringList lines;
        for (QLabel* label : block->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            lines.append(label->text());
        out.append(lines);
    }
    return out;
}

} // namespace orvek
