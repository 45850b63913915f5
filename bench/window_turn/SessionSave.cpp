// The composed window holds an untitled query tab of 30 MB of SQL while its real two-second tick
// saves the session: first idle, then after one typed key. The session's large text goes to a file
// of its own off the main thread, and only when it changed; the same tick's check of the text against
// its last local-history version hashes it off the main thread too.
#include "Cases.h"
#include "ComposedWindow.h"
#include "TurnWatch.h"

#include "AppLogic/Workspace/EditorTabModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace orvek::bench {

namespace {

// About `bytes` of SQL, one statement a line.
QString sqlLines(qsizetype bytes) {
    QString text;
    text.reserve(bytes + 256);
    for (qint64 i = 1; text.size() < bytes; ++i) {
        text += QStringLiteral(
            "SELECT o.OrderID, o.CustomerID, o.OrderDate, SUM(l.Quantity * l.UnitPrice) AS Total "
            "FROM Sales.Orders AS o JOIN Sales.OrderLines AS l ON l.OrderID = o.OrderID "
            "WHERE o.OrderID = ");
        text += QString::number(i);
        text += QStringLiteral(" GROUP BY o.OrderID, o.CustomerID, o.OrderDate;\n");
    }
    return text;
}

// Turns the event loop for `ms` milliseconds, the window's own timers firing as they come.
void turnFor(qint64 ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

qint64 modifiedMs(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
}

// An untitled tab of 30 MB of SQL, shown and loaded; null when it did not come. The editor takes a
// text this long into a new document on a worker: the counts start once it has all of it.
EditorTabView* largeUntitledTab(ComposedWindow& app) {
    EditorTabModel* tab = app.model().newTab(std::nullopt, std::nullopt, sqlLines(30 * 1000 * 1000));
    EditorTabView* view = app.shownTab(tab, 120);
    if (!view || !turnUntil([&] { return !view->controller().isLoading(); }, 60)) return nullptr;
    settle(20);
    return view;
}

} // namespace

double composedSessionSave(TurnWatch& watch) {
    ComposedWindow app; // the real tick
    app.start();
    const QString session = app.folder() + QStringLiteral("/editor-session.json");
    EditorTabView* view = largeUntitledTab(app);
    if (!view) return -1;
    EditorTabModel* tab = view->tab();
    // The input is loaded in the window before the count starts: the peak is what the saves (and the
    // one key) add.
    const double before = PeakMemory::resetMB();
    const QString textFile = app.model().sessionStore()->textsDirectory() + u'/' +
                             tab->id().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".txt");

    watch.start();
    turnFor(10'000);
    const double idle = watch.stop();
    const qint64 writtenIdle = modifiedMs(textFile);

    SQLTextView* editor = qobject_cast<SQLTextView*>(view->controller().view());
    editor->setFocus();
    watch.start();
    QTest::keyClick(editor, Qt::Key_X);
    turnFor(10'000);
    const double edited = watch.stop();
    const qint64 writtenEdit = modifiedMs(textFile);
    const double peak = PeakMemory::peakMB() - before;

    std::printf("session of a 30 MB untitled tab, real 2 s tick: longest turn idle %.1f ms, after one key "
                "%.1f ms; text file %s after the key; session file %lld bytes; longest turn ms: %.1f, "
                "peak MB above input: %.0f\n",
                idle, edited, writtenEdit > writtenIdle && writtenIdle > 0 ? "rewritten" : "NOT rewritten",
                qlonglong(QFileInfo(session).size()), std::max(idle, edited), peak);
    return std::max(idle, edited);
}

// The same tab under a steady typist: ten keys a second for six seconds, over three of the saves.
// Each save and the text's check against its last version read the text off the main thread; a key
// that lands while one of them still holds it must not cost the window a copy of the whole text.
double composedSessionTyping(TurnWatch& watch) {
    ComposedWindow app; // the real tick
    app.start();
    EditorTabView* view = largeUntitledTab(app);
    if (!view) return -1;
    const double before = PeakMemory::resetMB();
    SQLTextView* editor = qobject_cast<SQLTextView*>(view->controller().view());
    editor->setFocus();
    const qsizetype sizeBefore = view->controller().text().size();
    watch.start();
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(editor, Qt::Key_Y);
        turnFor(100);
    }
    turnFor(2'500);
    const double typing = watch.stop();
    const qsizetype keysIn = view->controller().text().size() - sizeBefore;
    std::printf(
        "typing 60 keys over 6 s in a 30 MB untitled tab, real 2 s tick: keys in %lld; longest turn ms: "
        "%.1f, peak MB above input: %.0f\n",
        qlonglong(keysIn), typing, PeakMemory::peakMB() - before);
    return keysIn == 60 ? typing : -1;
}

} // namespace orvek::bench
