// A script written on one line of nearly nine million characters (an INSERT of many rows, as an
// export tool writes it) in a tab of the composed window: shown read-only with its note, then
// "Edit Anyway" clicked, and the window turned while the rows become editable and for two seconds
// more; then keys typed into the line where the window's focus is: a letter, Backspace, undo and
// redo, Return (which parts the line in two long ones) and its undo, each key's turn on its own.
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
#include <QWidget>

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
    std::printf("a line of %lld characters made editable with Edit Anyway: %s in %.0f ms; longest turn "
                "ms: %.1f (showing it %.1f, the two seconds after %.1f)\n",
                qlonglong(line.size()), shown ? "done" : "NOT done", ms, editing, showing, idling);
    if (!shown) return -1;
    // Typed where the caret stands, at the line's start, into what has the focus: each key changes
    // the line.
    SQLEditorControllerPrivate& pane = SQLEditorControllerPrivate::of(editor);
    auto* text = qobject_cast<SQLTextView*>(editor.view());
    if (!text) return -1;
    text->setFocus();
    settle(20);
    QWidget* typedInto = QApplication::focusWidget();
    if (!typedInto) return -1;
    double typing = 0;
    QString each;
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_X, Qt::NoModifier},
        {Qt::Key_Backspace, Qt::NoModifier},
        {Qt::Key_Z, Qt::ControlModifier},
        {Qt::Key_Z, Qt::ControlModifier},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_Z, Qt::ControlModifier},
        {Qt::Key_Return, Qt::NoModifier},
        {Qt::Key_Z, Qt::ControlModifier},
    };
    for (const auto& [key, modifiers] : keys) {
        watch.start();
        QTest::keyClick(typedInto, key, modifiers);
        // The view holds a key while a background task still shares the text: taken once it lets go.
        (void)turnUntil(
            [&] { return !text->heldInput().holding() && !pane.isEditingAside() && !pane.isPasting(); }, 60);
        settle(20);
        const double turn = watch.stop();
        typing = std::max(typing, turn);
        each += (each.isEmpty() ? QString() : QStringLiteral(", ")) + QString::number(turn, 'f', 1);
    }
    const bool kept = editor.text() == line;
    std::printf("keys typed into the line, undone and redone: turns %s ms, the text as before: %s\n",
                qPrintable(each), kept ? "yes" : "NO");
    return std::max(editing, typing);
}

} // namespace orvek::bench
