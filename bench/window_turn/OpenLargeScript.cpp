// A 300 MB script opened in the composed window, as File > Open does once the dialog answers: the
// window turns on until the editor holds all of it and for two seconds more. Goal: every turn under
// 50 ms, and the memory the opening takes on its way (over what it keeps) within twice the file. Then
// the first keys are typed where the caret stands, at the top, and taken back; the last character is
// typed over a few times, the file saved, a key typed after the save, and the last line commented
// and uncommented, everything selected up to the top and copied, saved again with a key typed at
// once, and keys typed at the top and taken back; then the local history's peak while it records
// the saved versions, and what the window keeps once it is through. ORVEK_BENCH_OPEN_MB sets another
// size.
#include "Cases.h"
#include "ComposedWindow.h"
#include "TurnWatch.h"

#include "AppLogic/LocalHistory/LocalHistoryQueue.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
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

// Writes about `bytes` of SQL, one statement a line, in pieces.
bool writeLargeScript(const QString& path, qint64 bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray chunk;
    qint64 written = 0;
    for (qint64 i = 1; written < bytes; ++i) {
        chunk += "UPDATE Sales.Orders SET Comments = N'checked by the nightly job', LastEditedWhen = "
                 "SYSDATETIME() WHERE OrderID = ";
        chunk += QByteArray::number(i);
        chunk += ";\n";
        if (chunk.size() > (1 << 20) || written + chunk.size() >= bytes) {
            if (file.write(chunk) != chunk.size()) return false;
            written += chunk.size();
            chunk.clear();
        }
    }
    return true;
}

double residentNowMB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    return 0;
}

// The turns of a step taken a few times: each one as printed, and the longest.
struct Turns {
    QString each;
    double longest = 0;
    void add(double turn) {
        each += (each.isEmpty() ? QString() : QStringLiteral(", ")) + QString::number(turn, 'f', 1);
        longest = std::max(longest, turn);
    }
};

// Turns the event loop until the keys typed so far are taken: the view holds them while a worker
// still shares the text (a save's, a copy's), polling a few milliseconds apart, and a whole-text
// edit goes to a worker and in by slices. A few bare turns pass before any of that is through, and
// the keys after them would wait behind the ones still held.
bool keysTaken(SQLTextView& text, SQLEditorControllerPrivate& editor) {
    const bool taken = turnUntil(
        [&] { return !text.heldInput().holding() && !editor.isEditingAside() && !editor.isPasting(); }, 60);
    settle(20);
    return taken;
}

} // namespace

double composedOpenLargeScript(TurnWatch& watch) {
    ComposedWindow app;
    app.start();
    settle(20);
    QTemporaryDir dir;
    const qint64 mb = qEnvironmentVariableIsSet("ORVEK_BENCH_OPEN_MB")
                          ? qEnvironmentVariableIntValue("ORVEK_BENCH_OPEN_MB")
                          : 300;
    const QString path = dir.filePath(QStringLiteral("large.sql"));
    if (!writeLargeScript(path, mb * 1000 * 1000)) return -1;

    const double before = PeakMemory::resetMB();
    QElapsedTimer took;
    took.start();
    watch.start();
    // Waited for as the window waits: its event loop turns meanwhile, and the count goes on.
    auto opened = QCoro::waitFor(app.model().openFile(path));
    EditorTabModel* tab = opened ? opened->tab : nullptr;
    EditorTabView* view = nullptr;
    const bool shown = tab && (view = app.shownTab(tab, 300)) &&
                       turnUntil([&] { return !view->controller().isLoading(); }, 300);
    const double openMs = msSince(took);
    QElapsedTimer more;
    more.start();
    while (more.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    const double longest = watch.stop();
    const double peak = PeakMemory::peakMB() - before;
    const double kept = residentNowMB() - before;
    const bool plain = view && view->controller().colouringOff();
    std::printf("%lld MB script opened in the composed window: %s in %.0f ms%s; resident after %.0f MB above "
                "the moment before (%.2f times the file), peak over what it keeps %.0f MB; longest turn ms: "
                "%.1f, peak MB above input: %.0f\n",
                qlonglong(mb), shown ? "whole" : "NOT shown", openMs, plain ? ", uncoloured" : "", kept,
                kept / double(mb), peak - kept, longest, peak);
    if (!shown) return -1;
    // Then edits at the end of it that keep its length, as a fix of a typo does: each key's turn
    // (the tab's unsaved mark and the session ask whether the text is as saved).
    SQLTextView* text = qobject_cast<SQLTextView*>(view->controller().view());
    SQLEditorControllerPrivate& editor = SQLEditorControllerPrivate::of(view->controller());
    const auto taken = [&] { return keysTaken(*text, editor); };
    text->setFocus();
    // The first keys typed where the caret stands once the script is open, at its top, and taken
    // back with Backspace.
    Turns first;
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_Backspace, Qt::Key_Backspace}) {
        watch.start();
        QTest::keyClick(text, key);
        taken();
        first.add(watch.stop());
    }
    std::printf("the first keys typed at the top and taken back: turns %s ms\n", qPrintable(first.each));
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    settle(200);
    Turns typedOver;
    for (int key = 0; key < 3; ++key) {
        watch.start();
        QTest::keyClick(text, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(text, key % 2 ? Qt::Key_Y : Qt::Key_X);
        taken();
        settle(300);
        typedOver.add(watch.stop());
    }
    std::printf("the last character typed over three times: turns %s ms, unsaved: %s\n",
                qPrintable(typedOver.each), tab->isDirty() ? "yes" : "no");
    // Saved with Ctrl+S, then a key once the save is done: the save's turn, and the key's.
    watch.start();
    QTest::keyClick(text, Qt::Key_S, Qt::ControlModifier);
    const bool saved = turnUntil([&] { return !tab->isDirty(); }, 60);
    const double saving = watch.stop();
    watch.start();
    QTest::keyClick(text, Qt::Key_Z);
    const bool zTaken = taken();
    const double after = watch.stop();
    std::printf("saved with Ctrl+S: %s, longest turn %.1f ms; the next key's turn %.1f ms, the key in: %s\n",
                saved ? "yes" : "NOT saved", saving, after, zTaken ? "yes" : "NO");
    // The last line commented with Ctrl+/ and back again: each press edits that line alone.
    // A copy of the line alone: a share of the whole text kept here would hold the keys that follow.
    const QString last = [&] {
        const QString& now = view->controller().text();
        return now.sliced(now.lastIndexOf(u'\n') + 1);
    }();
    const bool typedAfterSave = zTaken && last.endsWith(u'z');
    Turns commenting;
    bool commented = false;
    for (int press = 0; press < 2; ++press) {
        watch.start();
        QTest::keyClick(text, Qt::Key_Slash, Qt::ControlModifier);
        const bool in = taken();
        commenting.add(watch.stop());
        if (press == 0) commented = in && view->controller().text().endsWith(QStringLiteral("\n-- ") + last);
    }
    const bool commentedBack = commented && view->controller().text().endsWith(u'\n' + last);
    std::printf("the last line commented and back with Ctrl+/: turns %s ms, commented: %s, as before: %s\n",
                qPrintable(commenting.each), commented ? "yes" : "NO", commentedBack ? "yes" : "NO");
    // Everything up to the top selected with Ctrl+Shift+Home, then copied with Ctrl+C.
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    taken();
    watch.start();
    QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    taken();
    const double selecting = watch.stop();
    watch.start();
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    taken();
    const double copying = watch.stop();
    const bool copied = QApplication::clipboard()->text().size() == view->controller().text().size();
    // And a key typed at the end once copied.
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    taken();
    watch.start();
    QTest::keyClick(text, Qt::Key_Semicolon);
    taken();
    const double typedAfterCopy = watch.stop();
    std::printf(
        "selected to the top with Ctrl+Shift+Home: turn %.1f ms; copied with Ctrl+C: %s, turn %.1f ms; "
        "a key typed after: %.1f ms\n",
        selecting, copied ? "all of it" : "NOT all", copying, typedAfterCopy);
    // Saved again and typed on at once, as a user who saves out of habit goes on typing.
    watch.start();
    QTest::keyClick(text, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_Q);
    // The save and the key may both wait behind a copy under way: taken first, then the save is done.
    const bool savedAgain = taken() && turnUntil([&] { return !tab->saveTask; }, 60) && taken();
    const double typedOnSaving = watch.stop();
    const bool typedIn = view->controller().text().endsWith(u'q');
    std::printf(
        "saved with Ctrl+S and a key typed at once: %s, longest turn %.1f ms, the key in: %s, unsaved "
        "after: %s\n",
        savedAgain ? "saved" : "NOT saved", typedOnSaving, typedIn ? "yes" : "NO",
        tab->isDirty() ? "yes" : "NO");
    // Keys typed at the top, as a fix of the first line is, and taken back with Backspace.
    QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
    taken();
    Turns atTop;
    const QString top = view->controller().text().left(80);
    for (const Qt::Key key :
         {Qt::Key_A, Qt::Key_B, Qt::Key_C, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace}) {
        watch.start();
        QTest::keyClick(text, key);
        taken();
        atTop.add(watch.stop());
    }
    const bool topBack = view->controller().text().startsWith(top);
    std::printf("three keys typed at the top and taken back with Backspace: turns %s ms, as before: %s\n",
                qPrintable(atTop.each), topBack ? "yes" : "NO");
    // The local history records the versions of the two saves meanwhile, a few seconds each: its
    // peak is read from here until it is through (the clipboard holds the copied script all along).
    (void)PeakMemory::resetMB();
    auto through = std::make_shared<std::atomic<bool>>(false);
    LocalHistoryQueue::shared().async([through] { *through = true; });
    QElapsedTimer recording;
    recording.start();
    while (!*through)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    std::printf(
        "the local history through its versions %.1f s later, peak meanwhile %.0f MB above the moment "
        "before (%.2f times the file)\n",
        double(recording.elapsed()) / 1000, PeakMemory::peakMB() - before,
        (PeakMemory::peakMB() - before) / double(mb));
    // What the edited, saved script keeps once the window has let go of what it no longer needs,
    // which workers give back: read until it stops falling.
    double keptAtEnd = residentNowMB() - before;
    for (int look = 0; look < 10; ++look) {
        settle(500);
        const double now = residentNowMB() - before;
        if (now > keptAtEnd - 5) {
            keptAtEnd = std::min(keptAtEnd, now);
            break;
        }
        keptAtEnd = now;
    }
    std::printf("kept at the end, edited and saved: %.0f MB above the moment before (%.2f times the file)\n",
                keptAtEnd, keptAtEnd / double(mb));
    return saved && typedAfterSave && commentedBack && copied && savedAgain && typedIn && tab->isDirty() &&
                   topBack
               ? std::max({longest, typedOver.longest, saving, after, commenting.longest, selecting, copying,
                           typedAfterCopy, typedOnSaving, atTop.longest})
               : -1;
}

} // namespace orvek::bench
