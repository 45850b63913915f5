// The tool windows, offscreen: a schema compare tab of 5,000 objects (one in ten different, identical
// ones listed too) taking filter keystrokes, each measured until the list has the new rows and the
// tab has repainted; then a SQL search showing 5,000 hits, and the preview of a 20,000-line
// definition holding 2,000 matches. The search reads a client-side catalog: no server is involved.
// Last line "compare filter keystroke ms: X" (the slowest keystroke; goal <= 50; preview goal < 100).
#include "AppLogic/Tools/SQLSearchModel.h"
#include "AppLogic/Tools/SchemaCompareModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/CompareEditors.h"
#include "SQLKit/Search/SQLSearch.h"
#include "StudioUI/Tools/HighlightedTextView.h"
#include "StudioUI/Tools/SQLSearchView.h"
#include "StudioUI/Tools/SchemaCompareTabView.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

void drain() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::vector<CompareObject> compareSide(int count, bool changed) {
    std::vector<CompareObject> out;
    out.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const QString name = u"Object%1"_s.arg(i, 5, 10, QChar(u'0'));
        const bool differs = changed && i % 10 == 0;
        const QString body = u"CREATE VIEW [dbo].["_s + name + u"] AS SELECT "_s +
                             QString::number(differs ? i + 1 : i) + u" AS n, 'text' AS label"_s;
        out.push_back(CompareObject::make(i % 2 ? CompareObjectType::view : CompareObjectType::procedure,
                                          u"dbo"_s, name, body));
    }
    return out;
}

double compareKeystrokes(int count) {
    EditorWindowModel editor;
    const auto source = compareSide(count, false);
    const auto target = compareSide(count, true);
    SchemaCompareModel::Reader reader = [&](SchemaCompareEndpoint endpoint, SchemaCompareModel::Progress,
                                            std::stop_token) -> QCoro::Task<SchemaCompareModel::ReadResult> {
        co_return endpoint.database == u"A" ? source : target;
    };
    SchemaCompareModel compare(SchemaCompareEndpoint{QUuid::createUuid(), u"alpha"_s, u"A"_s},
                               SchemaCompareEndpoint{QUuid::createUuid(), u"beta"_s, u"B"_s}, reader);
    CompareEditorsController editors;
    QCoro::waitFor(compare.start());
    SchemaCompareTabView view(editor, compare, editors);
    view.resize(1280, 800);
    view.show();
    view.showSame()->setChecked(true);
    drain();
    view.repaint();
    std::fprintf(stdout, "compare: %d objects, %d different, listed %d kinds\n", count,
                 compare.comparison() ? compare.comparison()->changedCount() : 0,
                 int(compare.groups().size()));

    double slowest = 0;
    auto stroke = [&](auto press) {
        QElapsedTimer timer;
        timer.start();
        press();
        drain();
        view.repaint();
        slowest = std::max(slowest, msSince(timer));
    };
    for (const QChar c : u"object0"_s)
        stroke([&] { QTest::keyClick(view.filterField(), c.toLatin1()); });
    for (int i = 0; i < 7; ++i)
        stroke([&] { QTest::keyClick(view.filterField(), Qt::Key_Backspace); });
    return slowest;
}

// A catalog of one database: `tables` tables named after orders and one procedure whose text has
// `lines` lines, every tenth naming an order.
SQLSearchModel::Query searchCatalog(int tables, int lines) {
    QString definition;
    definition.reserve(lines * 40);
    definition += u"CREATE PROCEDURE dbo.usp_Big\nAS\n"_s;
    for (int i = 0; i < lines; ++i)
        definition += i % 10 == 0 ? u"SELECT * FROM dbo.Orders WHERE id = %1;\n"_s.arg(i)
                                  : u"-- line %1 of the nightly procedure\n"_s.arg(i);
    return [tables, definition](QString sql) -> QCoro::Task<RowsResult> {
        std::vector<SQLRow> rows;
        auto one = [](QStringList columns, std::vector<SQLValue> values) { return SQLRow(columns, values); };
        if (sql == SQLSearch::databasesQuery()) {
            rows.push_back(one({u"name"_s}, {SQLValue::fromString(u"Sales"_s)}));
        } else if (sql == SQLSearch::jobsStampQuery() || sql.startsWith(u"SELECT CAST(COUNT_BIG"_s)) {
            rows.push_back(one({u"stamp"_s}, {SQLValue::fromString(u"1|2026-12-01T10:00:00"_s)}));
        } else if (sql == SQLSearch::jobsIndexQuery()) {
        } else {
            const QStringList columns{u"k"_s, u"s"_s, u"n"_s, u"t"_s, u"c"_s, u"ct"_s, u"d"_s};
            auto text = [](const QString& s) { return SQLValue::fromString(s); };
            for (int i = 0; i < tables; ++i)
                rows.push_back(one(
                    columns,
                    {text(u"o"_s), text(u"dbo"_s), text(u"Orders%1"_s.arg(i)), text(u"U"_s), {}, {}, {}}));
            rows.push_back(
                one(columns, {text(u"o"_s), text(u"dbo"_s), text(u"usp_Big"_s), text(u"P"_s), {}, {}, {}}));
            rows.push_back(one(
                columns,
                {text(u"m"_s), text(u"dbo"_s), text(u"usp_Big"_s), text(u"P"_s), {}, {}, text(definition)}));
        }
        co_return rows;
    };
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int objects = argc > 1 ? std::max(10, QString::fromLocal8Bit(argv[1]).toInt()) : 5'000;

    // --- SQL search: 5,000 hits, then the big definition's preview.
    SQLSearchModel search(u"alpha"_s, searchCatalog(objects - 1, 20'000));
    SQLSearchView view(search, QUuid::createUuid(), {}, {}, {}, std::chrono::milliseconds(250));
    view.resize(980, 680);
    view.show();
    drain();
    search.setTerm(u"Orders"_s);
    QElapsedTimer shown;
    bool timing = false;
    double hitsMs = 0;
    QObject::connect(&search, &SQLSearchModel::hitsChanged, [&] {
        shown.start();
        timing = true;
    });
    QCoro::waitFor(search.start());
    drain();
    view.repaint();
    if (timing) hitsMs = msSince(shown);
    std::fprintf(stdout, "search: %zu hits shown in %.1f ms (%s)\n", search.hits().size(), hitsMs,
                 qPrintable(search.status()));

    int big = -1;
    for (std::size_t i = 0; i < search.hits().size(); ++i)
        if (search.hits()[i].name == u"usp_Big" && search.hits()[i].matchDescription() == u"Definition")
            big = int(i);
    double previewMs = -1;
    if (big >= 0) {
        QElapsedTimer timer;
        timer.start();
        view.table()->setCurrentIndex(view.table()->model()->index(big, 0));
        drain();
        view.repaint();
        previewMs = msSince(timer);
        std::fprintf(stdout, "preview: %zu marks over %d lines in %.1f ms (goal < 100)\n",
                     view.previewText()->marks().size(), view.previewText()->blockCount(), previewMs);
    } else {
        std::fprintf(stdout, "preview: the definition hit is missing\n");
    }

    // --- Schema compare.
    const double keystroke = compareKeystrokes(objects);
    std::fprintf(stdout, "compare filter keystroke ms: %.1f\n", keystroke);
    return 0;
}
