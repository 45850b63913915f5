// The composed window's editor, word wrap on, takes 3 MB of long lines (a few thousand characters
// each, every one wrapping over many rows) from the clipboard through the Edit menu's Paste chord;
// the window turns on while the lines are wrapped, then Ctrl+Home and Ctrl+End go to either end of
// the text, and the paste is undone and redone by their keys. Then the window is made narrower
// (every line wraps again) and wider again by dragging its edge (a resize a turn), wrap is turned
// off and on, and the same text is opened in a tab of its own with wrap on, which must wrap line for
// line as when wrapped afresh; last, the lines are dropped with the mouse into the first editor.
// Goal: every turn under 50 ms, and the paste's memory within twice the text.
#include "Cases.h"
#include "ComposedWindow.h"
#include "TurnWatch.h"

#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace orvek::bench {

namespace {

// About `bytes` of SQL in lines of about `lineLength` characters: long VALUES lists.
QString wrappingLines(qsizetype bytes, qsizetype lineLength) {
    QString text;
    text.reserve(bytes + lineLength + 256);
    qint64 row = 1;
    while (text.size() < bytes) {
        const qsizetype lineStart = text.size();
        text += QStringLiteral(
            "INSERT INTO Sales.OrderLines (OrderID, StockItemID, Quantity, UnitPrice) VALUES ");
        while (text.size() - lineStart < lineLength) {
            text += QStringLiteral("(%1, %2, %3, %4.50), ")
                        .arg(row)
                        .arg(row % 227)
                        .arg(row % 13 + 1)
                        .arg(row % 90);
            ++row;
        }
        text += QStringLiteral("(0, 0, 0, 0);\n");
    }
    return text;
}

// Turns the event loop for `ms`, returning the longest turn since the watch started.
double turnWrappedFor(TurnWatch& watch, qint64 ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return watch.stop();
}

} // namespace

double composedPasteWrapping(TurnWatch& watch) {
    ComposedWindow app;
    EditorWindow& window = app.start();
    EditorTabModel* tab = app.model().newTab(std::nullopt, std::nullopt, QStringLiteral("-- pasted\n"));
    EditorTabView* view = app.shownTab(tab);
    if (!view) return -1;
    window.hub().controllers().setWordWrap(true);
    SQLEditorController& editor = view->controller();
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
    SQLTextView* text = qobject_cast<SQLTextView*>(editor.view());
    text->setFocus();
    editor.setSelection({editor.text().size(), editor.text().size()});
    settle(20);

    const QString pasted = wrappingLines(3 * 1000 * 1000, 4000);
    QGuiApplication::clipboard()->setText(pasted);
    const qsizetype whole = editor.text().size() + pasted.size();
    settle(5);
    const double before = PeakMemory::resetMB();
    QElapsedTimer took;
    took.start();
    watch.start();
    QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
    const bool done = turnUntil([&] { return editor.text().size() == whole && !text->isReadOnly(); }, 120);
    const double pasteMs = msSince(took);
    const double pasting = watch.stop();
    // While the lines out of view are wrapped.
    watch.start();
    const double wrapping = turnWrappedFor(watch, 3000);
    const double peak = PeakMemory::peakMB() - before;

    watch.start();
    QTest::keyClick(text, Qt::Key_Home, Qt::ControlModifier);
    const double home = turnWrappedFor(watch, 300);
    watch.start();
    QTest::keyClick(text, Qt::Key_End, Qt::ControlModifier);
    const double end = turnWrappedFor(watch, 300);
    const bool atEnd = editor.selection() == TextRange{editor.text().size(), editor.text().size()};

    // Undo of the paste, and redo: the redo puts all of it back at once, as Scintilla keeps it.
    const QString wholeText = editor.text();
    watch.start();
    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    const double undone = turnWrappedFor(watch, 300);
    const bool undoneRight = editor.text().size() == whole - pasted.size();
    watch.start();
    took.restart();
    QTest::keyClick(text, Qt::Key_Y, Qt::ControlModifier);
    const bool redoneWhole =
        turnUntil([&] { return editor.text() == wholeText && !text->isReadOnly(); }, 120);
    const double redoMs = msSince(took);
    const double redone = std::max(watch.stop(), [&] {
        watch.start();
        return turnWrappedFor(watch, 3000);
    }());

    // Narrower by a tenth: every line wraps again at the new width.
    watch.start();
    window.resize(window.width() * 9 / 10, window.height());
    const double resized = turnWrappedFor(watch, 3000);
    // Wider again as an edge is dragged: a resize a turn, ten of them, each a new width to wrap to.
    watch.start();
    const int narrowed = window.width();
    for (int step = 1; step <= 10; ++step) {
        window.resize(narrowed + narrowed * step / 90, window.height());
        QApplication::processEvents();
    }
    const double dragged = turnWrappedFor(watch, 3000);
    // Wrap off, and on again.
    watch.start();
    window.hub().controllers().setWordWrap(false);
    const double unwrapped = turnWrappedFor(watch, 300);
    watch.start();
    window.hub().controllers().setWordWrap(true);
    const double rewrapped = turnWrappedFor(watch, 3000);
    // The same text opened in a tab of its own, wrap on, until it is whole and wrapped.
    const QString opened = editor.text();
    watch.start();
    took.restart();
    EditorTabModel* openedTab = app.model().newTab(std::nullopt, std::nullopt, opened);
    const double tabMade = msSince(took);
    EditorTabView* openedView = app.shownTab(openedTab);
    const auto openedDone = [&] {
        const SQLEditorController& c = openedView->controller();
        return c.text().size() == opened.size() && !c.isLoading();
    };
    const bool openedWhole = openedView && turnUntil(openedDone, 120);
    const double openMs = msSince(took);
    const double opening = std::max(watch.stop(), [&] {
        watch.start();
        return turnWrappedFor(watch, 3000);
    }());

    // Whether the opened text wraps line for line as Scintilla wraps it afresh (wrap off and on).
    qsizetype rowsApart = -1;
    if (openedWhole) {
        QsciScintillaBase* v = qobject_cast<SQLTextView*>(openedView->controller().view());
        const auto rowsOf = [v](long line) {
            return v->SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, line + 1) -
                   v->SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, line);
        };
        const long lines = v->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
        std::vector<long> paced;
        for (long line = 0; line + 1 < lines; ++line)
            paced.push_back(rowsOf(line));
        v->SendScintilla(QsciScintillaBase::SCI_SETWRAPMODE, QsciScintillaBase::SC_WRAP_NONE);
        v->SendScintilla(QsciScintillaBase::SCI_SETWRAPMODE, QsciScintillaBase::SC_WRAP_WORD);
        // Scintilla wraps from the first line down while idle: the last long line is wrapped last.
        if (turnUntil([&] { return rowsOf(lines - 2) > 1; }, 60)) {
            rowsApart = 0;
            for (long line = 0; line + 1 < lines; ++line)
                if (rowsOf(line) != paced[std::size_t(line)]) ++rowsApart;
        }
    }

    // The same lines dropped with the mouse into the first editor, where its top line shows.
    QMimeData drag;
    drag.setText(pasted);
    const qsizetype droppedSize = editor.text().size() + pasted.size();
    const QPoint at(text->viewport()->width() / 2, 5);
    const Qt::DropActions copy = Qt::CopyAction;
    watch.start();
    took.restart();
    QDragEnterEvent enter(at, copy, &drag, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(text->viewport(), &enter);
    QDragMoveEvent hover(at, copy, &drag, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(text->viewport(), &hover);
    QDropEvent drop(QPointF(at), copy, &drag, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(text->viewport(), &drop);
    const bool droppedWhole =
        turnUntil([&] { return editor.text().size() == droppedSize && !text->isReadOnly(); }, 120);
    const double dropMs = msSince(took);
    const double dropping = std::max(watch.stop(), [&] {
        watch.start();
        return turnWrappedFor(watch, 3000);
    }());

    const double longest = std::max({pasting, wrapping, home, end, undone, redone, resized, dragged,
                                     unwrapped, rewrapped, opening, dropping});
    std::printf(
        "3 MB of 4,000-character lines pasted, wrapped: %s in %.0f ms; longest turn pasting %.1f ms, "
        "wrapping %.1f ms, Ctrl+Home %.1f ms, Ctrl+End %.1f ms%s; undone%s, longest turn %.1f ms; "
        "redone %s in %.0f ms, longest turn %.1f ms; resized %.1f ms, dragged %.1f ms, wrap off %.1f ms, "
        "wrap on %.1f ms; opened %s in %.0f ms (the tab made in %.0f ms), longest turn %.1f ms, "
        "%lld lines wrapped otherwise than afresh; dropped %s in %.0f ms, longest turn %.1f ms; longest "
        "turn ms: %.1f, peak MB above input: %.0f\n",
        done ? "whole" : "NOT whole", pasteMs, pasting, wrapping, home, end,
        atEnd ? "" : " (caret NOT at the end)", undoneRight ? "" : " (NOT to the text before)", undone,
        redoneWhole ? "whole" : "NOT whole", redoMs, redone, resized, dragged, unwrapped, rewrapped,
        openedWhole ? "whole" : "NOT whole", openMs, tabMade, opening, static_cast<long long>(rowsApart),
        droppedWhole ? "whole" : "NOT whole", dropMs, dropping, longest, peak);
    return done && openedWhole && redoneWhole && droppedWhole ? longest : -1;
}

} // namespace orvek::bench
