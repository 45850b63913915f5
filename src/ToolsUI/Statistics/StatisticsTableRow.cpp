#include "ToolsUI/Statistics/StatisticsTableRow.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <charconv>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {
// "%.1f" in every locale: the copied text is read by spreadsheets and scripts, not people.
QString oneDecimal(double value) {
    std::array<char, 64> buffer{};
    const auto end =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 1);
    return QString::fromLatin1(buffer.data(), int(end.ptr - buffer.data()));
}
} // namespace

std::vector<StatisticsTableRow> StatisticsTableRow::rows(const StatisticsReport& report) {
    std::vector<StatisticsTableRow> out;
    for (const StatisticsIO& io : report.tableTotals())
        out.push_back({io.table, io.scanCount(), io.logicalReads(), io.physicalReads(), io.readAheadReads(),
                       io.lobLogicalReads(), report.share(io)});
    std::stable_sort(out.begin(), out.end(), [](const StatisticsTableRow& a, const StatisticsTableRow& b) {
        if (a.logical != b.logical) return a.logical > b.logical;
        return QString::compare(a.table, b.table, Qt::CaseSensitive) < 0;
    });
    return out;
}

QString StatisticsTableRow::text(const StatisticsReport& report) {
    QStringList lines{u"Table\tScans\tLogical reads\tPhysical reads\tRead-ahead reads\tLOB logical reads\t"
                      u"% of logical reads"_s};
    for (const StatisticsTableRow& row : rows(report))
        lines.append(QStringList{row.table, QString::number(row.scans), QString::number(row.logical),
                                 QString::number(row.physical), QString::number(row.readAhead),
                                 QString::number(row.lobLogical), oneDecimal(row.share * 100)}
                         .join(u'\t'));
    lines.append(QString());
    lines.append(u"Compile\tCPU "_s + QString::number(report.compileCPU()) + u" ms\telapsed "_s +
                 QString::number(report.compileElapsed()) + u" ms"_s);
    lines.append(u"Execution\tCPU "_s + QString::number(report.executionCPU()) + u" ms\telapsed "_s +
                 QString::number(report.executionElapsed()) + u" ms"_s);
    return lines.join(u'\n');
}

} // namespace orvek
