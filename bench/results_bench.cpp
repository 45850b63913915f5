// The results pane at scale, offscreen: a 100,000 × 10 result set shown in the read-only grid, all
// of it selected and copied as tab-separated text, and 100,000 message lines shown.
// Goals: first paint of the grid < 100 ms; select all and copy < 1 s; messages shown < 200 ms.

#include "AppLogic/Query/ResultSetModel.h"
#include "StudioUI/Results/MessagesList.h"
#include "StudioUI/Results/ResultGridView.h"
#include "StudioUI/Results/ResultTableView.h"
#include "throwaway_home.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

ResultSetModel bigResult() {
    ResultSetModel r;
    for (int c = 0; c < 10; ++c)
        r.columns.push_back({u"column_"_s + QString::number(c), c % 2 ? u"nvarchar"_s : u"int"_s});
    r.rows.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        ResultRow row;
        row.reserve(10);
        for (int c = 0; c < 10; ++c)
            row.push_back(c % 2 ? SQLValue::fromString(u"customer "_s + QString::number(i * 7 + c))
                                : SQLValue::fromInt(std::int64_t(i) * 31 + c));
        r.rows.push_back(std::move(row));
    }
    r.totalRows = 100000;
    return r;
}

} // namespace

int main(int argc, char** argv) {
    // First, before anything reads them: the program never sees the user's own folders.
    const orvek::bench::ThrowawayHome ownHome;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const ResultSetModel result = bigResult();

    std::vector<double> paints;
    std::vector<double> copies;
    for (int round = 0; round < 5; ++round) {
        ResultGridView grid;
        grid.resize(1100, 700);
        grid.setSource([&] { return &result; });
        grid.show();
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        grid.refresh(std::nullopt);
        QCoreApplication::processEvents(); // the view's delayed layout of the new rows
        grid.table()->viewport()->repaint();
        paints.push_back(ms(t));

        t.restart();
        grid.selector().selectAll();
        grid.copyRows(CopyFormat::tsv);
        copies.push_back(ms(t));
        if (QApplication::clipboard()->text().size() < 1000000) std::printf("copy too short\n");
    }

    RunMessages messages;
    for (int i = 0; i < 100000; ++i)
        messages.push_back({i, i % 50 == 49 ? RunMessage::Kind::error : RunMessage::Kind::rowsAffected,
                            i % 50 == 49
                                ? u"Msg 2627, Level 14, Line 3: Violation of PRIMARY KEY constraint."_s
                                : u"(1 row affected)"_s,
                            i % 50 == 49 ? std::optional<int>(i) : std::nullopt});
    std::vector<double> shows;
    for (int round = 0; round < 5; ++round) {
        MessagesList list;
        list.resize(1100, 400);
        list.show();
        QCoreApplication::processEvents();
        RunMessages copy = messages;
        QElapsedTimer t;
        t.start();
        list.setMessages(std::move(copy));
        QCoreApplication::processEvents(); // the list's delayed layout of the new lines
        list.viewport()->repaint();
        shows.push_back(ms(t));
    }

    std::printf("100,000 x 10 result: first paint of the grid: median %.1f ms (goal < 100)\n",
                median(paints));
    std::printf("select all and copy as TSV: median %.1f ms (goal < 1000)\n", median(copies));
    std::printf("100,000 message lines shown: median %.1f ms (goal < 200)\n", median(shows));
    std::printf("grid copy 100k ms: %.1f\n", median(copies));
    return 0;
}
