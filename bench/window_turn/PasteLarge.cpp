// The composed window's editor takes 30 MB of SQL from the clipboard through the Edit menu's Paste
// chord, and the window turns on for two seconds while the editor takes the text in (its colours,
// checks and hints); then all of it is selected with Ctrl+A, and a term is looked for with the find
// bar. Goal: every turn under 50 ms, and the paste's memory within twice the text.
#include "Cases.h"
#include "ComposedWindow.h"
#include "InsertScript.h"
#include "TurnWatch.h"

#include "OrvekUI/Editor/FindBar.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace orvek::bench {

namespace {

void turnPasteFor(qint64 ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

double composedPasteLarge(TurnWatch& watch) {
    ComposedWindow app;
    EditorTabView* view = app.focusedNewTab(QStringLiteral("-- pasted\n"));
    if (!view) return -1;
    SQLEditorController& editor = view->controller();

    const QString pasted = insertScript(30 * 1000 * 1000);
    QGuiApplication::clipboard()->setText(pasted);
    const qsizetype whole = editor.text().size() + pasted.size();
    settle(5);
    // The clipboard's text is the input, held before the count starts.
    const double before = PeakMemory::resetMB();
    QElapsedTimer took;
    took.start();
    watch.start();
    QTest::keyClick(editor.view(), Qt::Key_V, Qt::ControlModifier);
    const bool done = turnUntil(
        [&] {
            return editor.text().size() == whole && !qobject_cast<SQLTextView*>(editor.view())->isReadOnly();
        },
        120);
    const double pasteMs = msSince(took);
    turnPasteFor(2000);
    const double longest = watch.stop();
    const double peak = PeakMemory::peakMB() - before;
    const double after = PeakMemory::resetMB() - before;
    std::printf("30 MB pasted through Ctrl+V into the composed window: %s in %.0f ms, %lld lines; resident "
                "after %.0f MB above the moment before; longest turn ms: %.1f, peak MB above input: %.0f\n",
                done ? "whole" : "NOT whole", pasteMs, qlonglong(editor.lineCount()), after, longest, peak);

    // All of it selected, as before copying or replacing it: the work that follows the selection
    // (quick fixes, marks) while the window turns for two seconds.
    const double selectBefore = PeakMemory::resetMB();
    watch.start();
    QTest::keyClick(editor.view(), Qt::Key_A, Qt::ControlModifier);
    turnPasteFor(2000);
    const double selecting = watch.stop();
    const bool all = editor.selection() == TextRange{0, whole};
    std::printf("the pasted script selected with Ctrl+A: %s; longest turn ms: %.1f, peak MB above the moment "
                "before: %.0f\n",
                all ? "all of it" : "NOT all of it", selecting, PeakMemory::peakMB() - selectBefore);

    // Found in: Ctrl+F, then a term typed a key a turn, while the search goes on over the script.
    QTest::keyClick(editor.view(), Qt::Key_Right);
    settle(5);
    watch.start();
    took.restart();
    QTest::keyClick(editor.view(), Qt::Key_F, Qt::ControlModifier);
    settle(2);
    FindBar* bar = FindBar::around(QApplication::focusWidget());
    if (bar)
        for (const QChar key : QStringLiteral("Sales")) {
            QTest::keyClicks(bar->field(), QString(key));
            settle(2);
        }
    const bool found = bar && turnUntil([&] { return !bar->isSearching(); }, 60);
    const double findMs = msSince(took);
    const double finding = watch.stop();
    std::printf(
        "Ctrl+F and \"Sales\" typed over the pasted script: %lld hits in %.0f ms; longest turn ms: %.1f\n",
        found ? qlonglong(bar->hits().size()) : -1LL, findMs, finding);
    return done && all && found ? std::max({longest, selecting, finding}) : -1;
}

} // namespace orvek::bench
