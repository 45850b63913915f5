// A script written on one line of nearly nine million characters (an INSERT of many rows, as an
// export tool writes it) in a tab of the composed window: shown read-only with its note, then
// "Edit Anyway" clicked, and the window turned while the editor shows the line and for two seconds
// more; then a key typed into the line and taken back with Backspace, each key's turn on its own.
// Goal: every turn under 50 ms.
#include "Cases.h"
#include "ComposedWindow.h"
#include "TurnWatch.h"

#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace orvek::bench {

double composedEditLongLine(TurnWatch& watch) {
    ComposedWindow app;
    EditorWindow& window = app.start();
    QString line =
        QStringLiteral("INSERT INTO Sales.Customers (CustomerID, CustomerName, CreditLimit) VALUES ");
    line.reserve(8'900'000);
    for (qint64 i = 1; line.size() < 8'800'000; ++i)
        line += QStringLiteral("(%1, N'Tailspin Toys (Head Office) %1', 2000.00), ").arg(i);
    line += QStringLiteral("(0, N'last', 0);\n");
    EditorTabModel* tab = app.model().newTab(std::nullopt, std::nullopt, line);
    EditorTabView* view = app.shownTab(tab);
    if (!view) return -1;
    SQLEditorController& editor = view->controller();
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
    // The note's button, as the user finds it over the text.
    const auto editAnyway = [&]() -> QPushButton* {
        for (QPushButton* b : view->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Edit Anyway") && b->isVisible()) return b;
        return nullptr;
    };
    if (!turnUntil([&] { return !editor.isLoading() && editAnyway(); }, 120)) return -1;
    settle(20);
    QPushButton* button = editAnyway();

    QElapsedTimer took;
    took.start();
    watch.start();
    QTest::mouseClick(button, Qt::LeftButton);
    const bool shown = turnUntil([&] { return !editAnyway() && !editor.isTakingTextIn(); }, 120);
    const double ms = msSince(took);
    const double showing = watch.stop();
    // Then the window idles over the line (the caret blinks on it, the editor's own passes run).
    watch.start();
    QElapsedTimer more;
    more.start();
    while (more.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    const double idling = watch.stop();
    const double editing = std::max(showing, idling);
    std::printf("a line of %lld characters shown for editing with Edit Anyway: %s in %.0f ms; longest turn "
                "ms: %.1f (showing it %.1f, the two seconds after %.1f)\n",
                qlonglong(line.size()), shown ? "done" : "NOT done", ms, editing, showing, idling);
    if (!shown) return -1;
    // Typed where the caret stands, at the line's start: each key changes the line, which the editor
    // lays out again before it paints it.
    auto* text = qobject_cast<SQLTextView*>(editor.view());
    if (!text) return -1;
    SQLEditorControllerPrivate& pane = SQLEditorControllerPrivate::of(editor);
    text->setFocus();
    settle(20);
    double typing = 0;
    QString each;
    for (const Qt::Key key : {Qt::Key_X, Qt::Key_Backspace}) {
        watch.start();
        QTest::keyClick(text, key);
        // The view holds a key while a background task still shares the text: taken once it lets go.
        (void)turnUntil(
            [&] { return !text->heldInput().holding() && !pane.isEditingAside() && !pane.isPasting(); }, 60);
        settle(20);
        const double turn = watch.stop();
        typing = std::max(typing, turn);
        each += (each.isEmpty() ? QString() : QStringLiteral(", ")) + QString::number(turn, 'f', 1);
    }
    const bool kept = editor.text().size() == line.size();
    std::printf("a key typed into the line and taken back: turns %s ms, the text as before: %s\n",
                qPrintable(each), kept ? "yes" : "NO");
    return std::max(editing, typing);
}

} // namespace orvek::bench
