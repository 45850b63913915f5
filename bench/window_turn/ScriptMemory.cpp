// The memory a large script costs in the composed window, road by road: a generated INSERT script of
// 300 MB opened as File > Open does, edited at its end and saved with Ctrl+S, the local history
// through the versions that save gave it, then edited at its top and saved again with its history.
// Each road prints what the window keeps once it is through (above the moment before the file was
// opened) and its peak over what it keeps, each against the file's size. Goal: what is kept is the
// editor's own (its UTF-8 bytes, styles and undo) and at most one more copy of the text (its UTF-16,
// twice the file for a script of plain text), and no road's peak passes what it keeps by more than
// the file's size. ORVEK_BENCH_MEMORY_MB sets another size.
#include "Cases.h"
#include "ComposedWindow.h"
#include "TurnWatch.h"

#include "AppLogic/LocalHistory/LocalHistoryQueue.h"
#include "OrvekUI/Editor/Qsci.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

namespace orvek::bench {

namespace {

// About `bytes` of INSERT statements, one a line, written in pieces.
bool writeInsertScript(const QString& path, qint64 bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray chunk;
    qint64 written = 0;
    for (qint64 i = 1; written < bytes; ++i) {
        chunk += "INSERT INTO Sales.OrderLines (OrderID, StockItemID, Description, Quantity, UnitPrice) "
                 "VALUES (";
        chunk += QByteArray::number(i);
        chunk += ", 17, N'USB food flash drive - sushi roll', 3, 32.00);\n";
        if (chunk.size() > (1 << 20) || written + chunk.size() >= bytes) {
            if (file.write(chunk) != chunk.size()) return false;
            written += chunk.size();
            chunk.clear();
        }
    }
    return true;
}

// What is kept once the window let go of what it no longer needs (workers give it back a moment
// later): read until it stops falling.
double keptMB(double base) {
    double kept = PeakMemory::residentMB() - base;
    for (int look = 0; look < 10; ++look) {
        settle(300);
        const double now = PeakMemory::residentMB() - base;
        if (now > kept - 5) return std::min(kept, now);
        kept = now;
    }
    return kept;
}

// Until the local history has recorded everything queued so far.
void historyThrough() {
    auto through = std::make_shared<std::atomic<bool>>(false);
    LocalHistoryQueue::shared().async([through] { *through = true; });
    while (!*through)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct MemoryRoad {
    double mb = 0;   // the file's size
    double base = 0; // resident before the file was opened
    double worst = 0;

    // Prints the road's line; the peak counted from the last reset.
    void report(const char* what, double kept, double peak) {
        const double over = std::max(0.0, peak - kept);
        std::printf(
            "%s: kept %.0f MB above the moment before (%.2f times the file), peak over what it keeps %.0f MB "
            "(%.2f times the file)%s\n",
            what, kept, kept / mb, over, over / mb, over > mb ? " OVER the file's size" : "");
        std::fflush(stdout);
        worst = std::max(worst, peak);
    }
};

} // namespace

double composedScriptMemory(TurnWatch& watch) {
    ComposedWindow app;
    app.start();
    settle(20);
    QTemporaryDir dir;
    const qint64 mb = qEnvironmentVariableIsSet("ORVEK_BENCH_MEMORY_MB")
                          ? qEnvironmentVariableIntValue("ORVEK_BENCH_MEMORY_MB")
                          : 300;
    const QString path = dir.filePath(QStringLiteral("inserts.sql"));
    if (!writeInsertScript(path, mb * 1000 * 1000)) return -1;
    MemoryRoad road{double(mb) * 1000 * 1000 / (1024 * 1024), PeakMemory::resetMB(), 0};

    watch.start();
    auto opened = QCoro::waitFor(app.model().openFile(path));
    EditorTabModel* tab = opened ? opened->tab : nullptr;
    EditorTabView* view = nullptr;
    if (!tab || !(view = app.shownTab(tab, 300)) ||
        !turnUntil([&] { return !view->controller().isLoading(); }, 300))
        return -1;
    settle(200);
    double kept = keptMB(road.base);
    road.report("opened", kept, PeakMemory::peakMB() - road.base);
    auto* text = qobject_cast<SQLTextView*>(view->controller().view());
    const qint64 bytes = text->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    std::printf("the editor's own text %.0f MB (UTF-8)%s; the one copy beside it %.0f MB (UTF-16)\n",
                double(bytes) / (1024 * 1024), view->controller().colouringOff() ? ", kept unstyled" : "",
                double(view->controller().text().size()) * 2 / (1024 * 1024));

    // A key at the end, saved with Ctrl+S: until the file holds it.
    text->setFocus();
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_Semicolon);
    settle(20);
    (void)PeakMemory::resetMB();
    QTest::keyClick(text, Qt::Key_S, Qt::ControlModifier);
    if (!turnUntil([&] { return !tab->isDirty() && !tab->saveTask; }, 120)) return -1;
    kept = keptMB(road.base);
    road.report("saved with Ctrl+S", kept, PeakMemory::peakMB() - road.base);
    // The local history records the file as it was before the save, then as saved.
    (void)PeakMemory::resetMB();
    historyThrough();
    kept = keptMB(road.base);
    road.report("the local history through the save's two versions", kept, PeakMemory::peakMB() - road.base);

    // A key at the top, saved again, with the history's version of it.
    QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_Minus);
    settle(20);
    (void)PeakMemory::resetMB();
    QTest::keyClick(text, Qt::Key_S, Qt::ControlModifier);
    if (!turnUntil([&] { return !tab->isDirty() && !tab->saveTask; }, 120)) return -1;
    historyThrough();
    kept = keptMB(road.base);
    road.report("edited at the top and saved again, with its history", kept,
                PeakMemory::peakMB() - road.base);

    // Undone back to the first save's text: the tab is unsaved, as the file holds the second.
    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    settle(20);
    const bool unsavedAfterUndo = tab->isDirty();
    QTest::keyClick(text, Qt::Key_Y, Qt::ControlModifier);
    settle(20);
    const bool savedAfterRedo = !tab->isDirty();
    std::printf("undone with Ctrl+Z: %s; redone with Ctrl+Y: %s\n",
                unsavedAfterUndo ? "unsaved" : "NOT unsaved", savedAfterRedo ? "as saved" : "NOT as saved");
    const double longest = watch.stop();
    std::printf("longest turn ms: %.1f, peak MB above input: %.0f\n", longest, road.worst);
    return unsavedAfterUndo && savedAfterRedo ? longest : -1;
}

} // namespace orvek::bench
