// Whole-text edits of a 30 MB script in the composed window, each through its keys: the whole script
// selected with Ctrl+A and commented with Ctrl+/; a term replaced at every one of its hundreds of
// thousands of places with the find bar's Replace All; and (the undo- cases) each of them undone with
// Ctrl+Z and redone with Ctrl+Y. Then 30 MB pasted with Ctrl+V, undone and redone (redo-paste).
// Goal: every turn under 50 ms while each edit, undo and redo goes in.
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
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace orvek::bench {

namespace {

// The script's size in MB, as the memory figures count it.
constexpr double scriptMB = 30.0 * 1000 * 1000 / (1024 * 1024);

struct Editing {
    ComposedWindow app;
    SQLEditorController* editor = nullptr;
};

// The composed window with a 30 MB script in a tab, taken in whole and settled.
bool openScript(Editing& e, const QString& script) {
    EditorWindow& window = e.app.start();
    EditorTabModel* tab = e.app.model().newTab(std::nullopt, std::nullopt, script);
    EditorTabView* view = e.app.shownTab(tab);
    if (!view) return false;
    e.editor = &view->controller();
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);
    e.editor->view()->setFocus();
    if (!turnUntil(
            [&] {
                return !e.editor->isLoading() && !qobject_cast<SQLTextView*>(e.editor->view())->isReadOnly();
            },
            120))
        return false;
    settle(20);
    return true;
}

// One step through its keys, timed until the text is whole and editable again and then while the
// window turns for a second more; prints a line and returns the longest turn, negative when the
// text did not come out as `done` says.
double step(Editing& e, TurnWatch& watch, const char* what, const std::function<void()>& press,
            const std::function<bool()>& done) {
    const double before = PeakMemory::resetMB();
    QElapsedTimer took;
    took.start();
    watch.start();
    press();
    const bool whole =
        turnUntil([&] { return !qobject_cast<SQLTextView*>(e.editor->view())->isReadOnly() && done(); }, 120);
    const double ms = msSince(took);
    QElapsedTimer more;
    more.start();
    while (more.elapsed() < 1000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    const double longest = watch.stop();
    // What the step keeps (the editor's undo of it mostly) and its peak over that, against the script.
    const double kept = PeakMemory::residentMB() - before;
    const double over = PeakMemory::peakMB() - before - kept;
    std::printf("%s: %s in %.0f ms; longest turn ms: %.1f, peak MB above the moment before: %.0f (kept %.0f, "
                "%.2f times the script; peak over it %.0f, %.2f times the script)\n",
                what, whole ? "done" : "NOT done", ms, longest, PeakMemory::peakMB() - before, kept,
                kept / scriptMB, over, over / scriptMB);
    std::fflush(stdout);
    return whole ? longest : -1;
}

void keys(SQLEditorController& editor, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(editor.view(), key, modifiers);
}

// The whole script commented; with `undoing`, the edit made untimed and its undo and redo timed.
double commentAll(TurnWatch& watch, bool undoing) {
    Editing e;
    const QString script = insertScript(30 * 1000 * 1000);
    if (!openScript(e, script)) return -1;
    SQLEditorController& editor = *e.editor;
    keys(editor, Qt::Key_A, Qt::ControlModifier);
    settle(20);
    const qsizetype commented = script.size() + script.count(u'\n') * 3;
    const double comment = step(
        e, watch, "30 MB selected with Ctrl+A and commented with Ctrl+/",
        [&] { keys(editor, Qt::Key_Slash, Qt::ControlModifier); },
        [&] { return editor.text().size() == commented; });
    if (!undoing) return comment;
    if (comment < 0) return -1;
    const double undo = step(
        e, watch, "the comments undone with Ctrl+Z", [&] { keys(editor, Qt::Key_Z, Qt::ControlModifier); },
        [&] { return editor.text().size() == script.size(); });
    const double redo = step(
        e, watch, "and redone with Ctrl+Y", [&] { keys(editor, Qt::Key_Y, Qt::ControlModifier); },
        [&] { return editor.text().size() == commented; });
    if (undo < 0 || redo < 0) return -1;
    return std::max(undo, redo);
}

// Every hit replaced; with `undoing`, the edit made untimed and its undo and redo timed.
double replaceAll(TurnWatch& watch, bool undoing) {
    Editing e;
    const QString script = insertScript(30 * 1000 * 1000);
    if (!openScript(e, script)) return -1;
    SQLEditorController& editor = *e.editor;
    // Ctrl+H, the term and its replacement typed, the search let finish.
    keys(editor, Qt::Key_H, Qt::ControlModifier);
    settle(5);
    FindBar* bar = FindBar::around(QApplication::focusWidget());
    if (!bar) return -1;
    QTest::keyClicks(bar->field(), QStringLiteral("Sales"));
    bar->replaceField()->setText(QStringLiteral("Purchasing"));
    if (!turnUntil([&] { return !bar->isSearching(); }, 120)) return -1;
    const qsizetype hits = qsizetype(bar->hits().size());
    std::printf("\"Sales\" found %lld times\n", qlonglong(hits));
    QPushButton* button = nullptr;
    for (QPushButton* b : bar->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Replace All")) button = b;
    if (!button) return -1;
    const qsizetype replaced = script.size() + hits * 5;
    const double all = step(
        e, watch, "every hit replaced with Replace All", [&] { QTest::mouseClick(button, Qt::LeftButton); },
        [&] { return editor.text().size() == replaced; });
    if (!undoing) return all;
    if (all < 0) return -1;
    editor.view()->setFocus();
    const double undo = step(
        e, watch, "the replacements undone with Ctrl+Z",
        [&] { keys(editor, Qt::Key_Z, Qt::ControlModifier); },
        [&] { return editor.text().size() == script.size(); });
    const double redo = step(
        e, watch, "and redone with Ctrl+Y", [&] { keys(editor, Qt::Key_Y, Qt::ControlModifier); },
        [&] { return editor.text().size() == replaced; });
    if (undo < 0 || redo < 0) return -1;
    return std::max(undo, redo);
}

} // namespace

double composedCommentAll(TurnWatch& watch) {
    return commentAll(watch, false);
}

double composedUndoCommentAll(TurnWatch& watch) {
    return commentAll(watch, true);
}

double composedReplaceAll(TurnWatch& watch) {
    return replaceAll(watch, false);
}

double composedUndoReplaceAll(TurnWatch& watch) {
    return replaceAll(watch, true);
}

double composedRedoPaste(TurnWatch& watch) {
    Editing e;
    if (!openScript(e, QStringLiteral("-- pasted\n"))) return -1;
    SQLEditorController& editor = *e.editor;
    keys(editor, Qt::Key_End, Qt::ControlModifier);
    const QString pasted = insertScript(30 * 1000 * 1000);
    QGuiApplication::clipboard()->setText(pasted);
    const qsizetype before = editor.text().size();
    const qsizetype whole = before + pasted.size();
    settle(5);
    const double paste = step(
        e, watch, "30 MB pasted with Ctrl+V", [&] { keys(editor, Qt::Key_V, Qt::ControlModifier); },
        [&] { return editor.text().size() == whole; });
    const double undo = step(
        e, watch, "the paste undone with Ctrl+Z", [&] { keys(editor, Qt::Key_Z, Qt::ControlModifier); },
        [&] { return editor.text().size() == before; });
    const double redo = step(
        e, watch, "and redone with Ctrl+Y", [&] { keys(editor, Qt::Key_Y, Qt::ControlModifier); },
        [&] { return editor.text().size() == whole; });
    if (paste < 0 || undo < 0 || redo < 0) return -1;
    return std::max(undo, redo);
}

} // namespace orvek::bench
