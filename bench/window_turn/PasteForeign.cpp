// The composed window's editor takes 30 MB of SQL through the Edit menu's Paste chord from a
// clipboard another process owns (xclip), as a script copied in another program is pasted: the text
// crosses the display server in pieces before it goes in, and a key typed right after the chord goes
// in after the text. Goal: every turn under 50 ms from the chord until the text is whole and for two
// seconds more. Needs a display (the runner starts Xvfb) and xclip.
#include "Cases.h"
#include "ComposedWindow.h"
#include "TurnWatch.h"

#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace orvek::bench {

double composedPasteForeign(TurnWatch& watch) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb") ||
        QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) {
        std::printf("a paste from another process's clipboard needs a display and xclip\n");
        return -1;
    }
    ComposedWindow app;
    EditorTabView* view = app.focusedNewTab(QStringLiteral("-- pasted\n"));
    if (!view) return -1;
    SQLEditorController& editor = view->controller();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copied.sql"));
    qsizetype pastedSize = 0;
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return -1;
        QByteArray text;
        for (qint64 i = 1; text.size() < 30 * 1000 * 1000; ++i)
            text += "INSERT INTO Sales.OrderLines (OrderID, StockItemID, Description, Quantity, UnitPrice) "
                    "VALUES (" +
                    QByteArray::number(i) + ", 17, N'USB food flash drive - sushi roll', 3, 32.00);\n";
        pastedSize = text.size();
        if (file.write(text) != text.size()) return -1;
    }
    // xclip in the foreground owns the clipboard until it is ended here.
    QProcess owner;
    owner.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                          QStringLiteral("clipboard"), QStringLiteral("-i"), path});
    if (!owner.waitForStarted()) return -1;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!turnUntil([&] { return !clipboard->ownsClipboard() && clipboard->mimeData()->hasText(); }, 30)) {
        std::printf("xclip never owned the clipboard\n");
        return -1;
    }
    settle(20);
    const qsizetype whole = editor.text().size() + pastedSize + 1;
    const qsizetype typedAt = editor.selection().start + pastedSize;
    QElapsedTimer took;
    took.start();
    watch.start();
    QTest::keyClick(editor.view(), Qt::Key_V, Qt::ControlModifier);
    // The chord's turn starts the transfer from the other process; the text comes on a worker, and
    // goes in by slices on the turns after it.
    const double chordMs = msSince(took);
    const double chordTurn = watch.stop();
    watch.start();
    QTest::keyClick(editor.view(), Qt::Key_X);
    const bool done =
        turnUntil([&] { return editor.text().size() == whole && !editor.isTakingTextIn(); }, 120);
    const bool typedAfter = done && editor.text().at(typedAt) == u'x';
    const double pasteMs = msSince(took);
    QElapsedTimer more;
    more.start();
    while (more.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    const double slices = watch.stop();
    const double longest = std::max(chordTurn, slices);
    owner.kill();
    owner.waitForFinished();
    std::printf(
        "30 MB pasted through Ctrl+V from another process's clipboard: %s in %.0f ms, the key typed "
        "after the chord %s, the chord's own turn %.1f ms, the longest after it %.1f ms; longest turn "
        "ms: %.1f\n",
        done ? "whole" : "NOT whole", pasteMs, typedAfter ? "after the text" : "NOT after the text", chordMs,
        slices, longest);
    return done && typedAfter ? longest : -1;
}

} // namespace orvek::bench
