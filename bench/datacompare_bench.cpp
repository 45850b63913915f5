// Data compare of two sides of 1,000,000 rows x 8 columns, beside a baseline that only hashes the
// source keys and probes them with the target keys. Prints milliseconds and peak resident memory.

#include "SQLKit/DataCompare/DataCompare.h"
#include "SQLKit/ER/ERDiagramSVG.h"

#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>
#include <unordered_set>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int rowCount = 1000000;

long peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

CellRow makeRow(std::int64_t key, int variant) {
    const QString day =
        u"2026-%1-%2"_s.arg(1 + key % 12, 2, 10, QChar(u'0')).arg(1 + key % 28, 2, 10, QChar(u'0'));
    return {CellValue::ofInt(key),
            CellValue::ofText(u"Customer "_s + QString::number(key)),
            CellValue::ofDouble(double(key) * 0.25 + variant),
            CellValue::ofText(day),
            key % 3 == 0 ? CellValue::null() : CellValue::ofInt(key % 1000),
            CellValue::ofText(u"note"_s),
            key % 5 == 0 ? CellValue::null() : CellValue::ofDouble(1.5),
            CellValue::null()};
}

} // namespace

// 1,500 tables of 6 to 20 columns and 2,500 foreign keys, fixed by a simple generator.
std::vector<TableDetail> erTables() {
    std::vector<TableDetail> tables(1500);
    std::uint64_t state = 7;
    auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 33;
    };
    for (int i = 0; i < 1500; ++i) {
        TableDetail& t = tables[size_t(i)];
        t.schema = u"dbo"_s;
        t.name = u"Table"_s + QString::number(i);
        const int columns = 6 + int(next() % 15);
        KeyDetail pk;
        for (int c = 0; c < columns; ++c) {
            ColumnDetail col;
            col.name = u"Column"_s + QString::number(c);
            col.type = c % 3 ? u"nvarchar(50)"_s : u"int"_s;
            col.isNullable = c > 1;
            t.columns.push_back(col);
        }
        pk.columns = {KeyColumn{u"Column0"_s, false}};
        t.primaryKey = pk;
    }
    for (int k = 0; k < 2500; ++k) {
        const int child = 1 + int(next() % 1499);
        const int parent = int(next() % std::uint64_t(child)); // parents come earlier: a mostly layered graph
        ForeignKeyDetail fk;
        fk.name = u"FK_"_s + QString::number(k);
        fk.columns = {u"Column1"_s};
        fk.refSchema = u"dbo"_s;
        fk.refTable = u"Table"_s + QString::number(parent);
        fk.refColumns = {u"Column0"_s};
        tables[size_t(child)].foreignKeys.push_back(fk);
    }
    return tables;
}

int main() {
    DataCompareLayout layout;
    layout.columns = {{u"Id"_s, u"int"_s},     {u"Name"_s, u"nvarchar(60)"_s}, {u"Amount"_s, u"float"_s},
                      {u"Day"_s, u"date"_s},   {u"Code"_s, u"int"_s},          {u"Note"_s, u"nvarchar(10)"_s},
                      {u"Rate"_s, u"float"_s}, {u"Gone"_s, u"int"_s}};
    layout.key = {u"Id"_s};

    // Keys 0..N-1; every 200th row is only in the source, every 200th (offset 100) only in the target,
    // every 100th (offset 50) differs.
    std::vector<CellRow> source, target;
    source.reserve(rowCount);
    target.reserve(rowCount);
    for (std::int64_t k = 0; k < rowCount; ++k) {
        if (k % 200 != 100) source.push_back(makeRow(k, 0));
        if (k % 200 != 0) target.push_back(makeRow(k, k % 100 == 50 ? 1 : 0));
    }
    std::printf("rows: source %zu, target %zu; peak after building: %ld MiB\n", source.size(), target.size(),
                peakMiB());

    QElapsedTimer timer;
    timer.start();
    std::unordered_set<std::int64_t> keys;
    keys.reserve(source.size());
    for (const CellRow& r : source)
        keys.insert(*r[0].asInt());
    std::size_t found = 0;
    for (const CellRow& r : target)
        found += keys.contains(*r[0].asInt());
    const double baseline = double(timer.nsecsElapsed()) / 1e6;
    std::printf("baseline hash and probe ms: %.1f (%zu found)\n", baseline, found);

    timer.restart();
    const DataComparison result = DataCompare::compare(layout, source, target);
    const double compared = double(timer.nsecsElapsed()) / 1e6;
    std::printf("%s\n", result.summary().toUtf8().constData());
    std::printf("peak resident memory: %ld MiB\n", peakMiB());
    std::printf("ratio to baseline: %.2f\n", compared / baseline);

    const std::vector<TableDetail> details = erTables();
    timer.restart();
    const ERModel model(details);
    const double modelMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    const auto frames = ERLayout::layout(model, {}, ERMetrics{}, {});
    const double layoutMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    std::size_t points = 0;
    for (const ERRelationship& r : model.relationships)
        points += ERLayout::route(r, model, frames, {}, ERMetrics{}).size();
    const double routeMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    const QString svg = ERDiagramSVG::render(model, frames, {}, ERMetrics{});
    const double svgMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("ER model of %zu tables and %zu relationships ms: %.1f\n", model.tables.size(),
                model.relationships.size(), modelMs);
    std::printf("ER layout of %lld frames ms: %.1f\n", static_cast<long long>(frames.size()), layoutMs);
    std::printf("ER routing of %zu lines (%zu points) ms: %.1f\n", model.relationships.size(), points,
                routeMs);
    std::printf("ER SVG export of %lld characters ms: %.1f\n", static_cast<long long>(svg.size()), svgMs);
    std::printf("ER layout, route and export ms: %.1f\n", layoutMs + routeMs + svgMs);
    std::printf("peak resident memory: %ld MiB\n", peakMiB());
    std::printf("compare 1M rows ms: %.1f\n", compared);
    return 0;
}
