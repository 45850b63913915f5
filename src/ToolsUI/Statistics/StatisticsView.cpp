#include "ToolsUI/Statistics/StatisticsView.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {
QString grouped(std::int64_t n) {
    return QLocale().toString(qlonglong(n));
}
} // namespace

StatisticsView::StatisticsView(const StatisticsReport& report, bool, QWidget* parent)
    : QWidget(parent)
    , m_summary(new QLabel(this))
    , m_tables(new QTableWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setText(u"Logical reads "_s + grouped(report.totalLogicalReads()) + u" · Physical reads "_s +
                       grouped(report.totalPhysicalReads()) + u" · CPU "_s + grouped(report.totalCPU()) +
                       u" ms · Elapsed "_s + grouped(report.executionElapsed()) + u" ms"_s);
    layout->addWidget(m_summary);

    const auto totals = report.tableTotals();
    m_tables->setColumnCount(4);
    m_tables->setHorizontalHeaderLabels(
        {u"Table"_s, u"Scan count"_s, u"Logical reads"_s, u"Physical reads"_s});
    m_tables->setRowCount(int(totals.size()));
    m_tables->verticalHeader()->hide();
    m_tables->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int i = 0; i < int(totals.size()); ++i) {
        const StatisticsIO& io = totals[size_t(i)];
        m_tables->setItem(i, 0, new QTableWidgetItem(io.table));
        const std::int64_t values[] = {io.scanCount(), io.logicalReads(), io.physicalReads()};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(grouped(values[c]));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_tables->setItem(i, c + 1, item);
        }
    }
    m_tables->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(m_tables, 1);
}

QString StatisticsView::summary() const {
    return m_summary->text();
}

} // namespace orvek
