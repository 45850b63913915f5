// A file tab of the composed window, opened as File > Open does, typed into and saved from the File
// menu three times over: a script of 30 MB of ordinary lines, and a file whose one line holds 8.8
// million characters (edited in the tab, as its line shows in a cover that takes no keys). Each save writes
// the file and hands the text to the local history, whose version and the tab's mark come once the history
// has it. Goal: every turn under 50 ms.
#include "Cases.h"
#include "ComposedWindow.h"
#include "TurnWatch.h"

#include "AppLogic/LocalHistory/LocalHistoryStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>

namespace orvek::bench {

namespace {

bool writeSavedScript(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// The File menu's item of this title, its enablement brought up to date as opening the menu does.
QAction* fileMenuItem(EditorWindow& window, const QString& title) {
    for (QAction* top : window.menuBar()->actions()) {
        if (!top->menu() || top->text().remove(u'&') != QStringLiteral("File")) continue;
        Q_EMIT top->menu()->aboutToShow();
        for (QAction* a : top->menu()->actions())
            if (a->text() == title) return a;
    }
    return nullptr;
}

QString ordinaryLines(qsizetype units) {
    QString text;
    text.reserve(units + 256);
    for (qint64 i = 1; text.size() < units; ++i) {
        text += QStringLiteral(
            "SELECT c.CustomerID, c.Name, c.City FROM Sales.Customers AS c WHERE c.CustomerID = ");
        text += QString::number(i);
        text += QStringLiteral(" ORDER BY c.Name;\n");
    }
    return text;
}

QString oneLongLine(qsizetype units) {
    QString text = QStringLiteral("SELECT N'");
    text.reserve(units + 16);
    for (qint64 i = 0; text.size() < units; ++i)
        text += i % 2 ? QStringLiteral("lorem ") : QStringLiteral("ipsum ");
    text += QStringLiteral("';\n");
    return text;
}

double saveThrice(TurnWatch& watch, const char* what, const QString& text, bool typeInto) {
    ComposedWindow app;
    EditorWindow& window = app.start();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.sql"));
    if (!writeSavedScript(path, text)) return -1;
    auto opened = QCoro::waitFor(app.model().openFile(path));
    EditorTabModel* tab = opened ? opened->tab : nullptr;
    EditorTabView* view = tab ? app.shownTab(tab, 120) : nullptr;
    if (!view || !turnUntil([&] { return !view->controller().isLoading(); }, 60)) return -1;
    settle(20);
    QAction* save = fileMenuItem(window, QStringLiteral("Save"));
    if (!save) return -1;
    SQLTextView* editor = qobject_cast<SQLTextView*>(view->controller().view());
    double longest = 0;
    bool recorded = true;
    QElapsedTimer whole;
    for (int round = 0; round < 3; ++round) {
        if (typeInto) {
            editor->setFocus();
            QTest::keyClick(editor, Qt::Key_Z);
        } else {
            // The long line shows in a cover of its own: the edit is made in the tab, as a paste does.
            QString edited = tab->text();
            edited[edited.size() / 2 + round] = QChar(u'x');
            tab->setText(edited);
        }
        if (!turnUntil([&] { return tab->isDirty(); }, 30)) return -1;
        settle(20);
        whole.start();
        watch.start();
        save->trigger();
        // Until the file holds the text and the history's mark names it.
        const bool done = turnUntil(
            [&] {
                if (tab->isDirty()) return false;
                const auto mark = app.model().historyMarks.constFind(tab->id());
                return mark != app.model().historyMarks.cend() && !mark->editedSince && whole.elapsed() > 500;
            },
            120);
        longest = std::max(longest, watch.stop());
        recorded = recorded && done;
        std::printf("%s, save %d: done in %.0f ms%s\n", what, round + 1, msSince(whole),
                    done ? "" : " (not done)");
    }
    std::printf("%s edited and saved three times: longest turn ms: %.1f\n", what, longest);
    return recorded ? longest : -1;
}

} // namespace

double composedSaveLargeScript(TurnWatch& watch) {
    return saveThrice(watch, "30 MB script of ordinary lines", ordinaryLines(30 * 1000 * 1000), true);
}

double composedSaveLongLine(TurnWatch& watch) {
    return saveThrice(watch, "file of one 8.8-million-character line", oneLongLine(8'800'000), false);
}

} // namespace orvek::bench
