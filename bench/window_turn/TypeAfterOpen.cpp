// A file tab of the composed window has the focus; another file of 1.5 MB (more than the editor takes
// in one slice, so it goes in over a few turns) is opened as File > Open does once the chooser
// answers, and the user types at once, while it is still being read. The window ticks until the
// opened file's tab shows with the typed text in it. Where the keys landed is printed beside the
// longest turn. Goal: every turn under 50 ms, every key in the opened file.
#include "Cases.h"
#include "ComposedWindow.h"
#include "TurnWatch.h"

#include "AppLogic/Workspace/EditorTabModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "StudioUI/Tabs/EditorFileActions.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <cstdio>

namespace orvek::bench {

namespace {

bool writeOpenedScript(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

} // namespace

double composedTypeAfterOpen(TurnWatch& watch) {
    ComposedWindow app;
    EditorWindow& window = app.start();
    QTemporaryDir dir;
    const QString front = dir.filePath(QStringLiteral("front.sql"));
    const QString opened = dir.filePath(QStringLiteral("opened.sql"));
    QString large;
    for (int i = 0; large.size() < 1500 * 1000; ++i)
        large += QStringLiteral("SELECT name, object_id FROM sys.objects WHERE object_id = %1;\n").arg(i);
    if (!writeOpenedScript(front, QStringLiteral("SELECT 1;\n")) || !writeOpenedScript(opened, large))
        return -1;
    auto first = QCoro::waitFor(app.model().openFile(front));
    EditorTabModel* frontTab = first ? first->tab : nullptr;
    EditorTabView* view = frontTab ? app.shownTab(frontTab) : nullptr;
    if (!view) return -1;
    view->controller().view()->setFocus();
    settle(20);

    const QString typed = QStringLiteral("-- typed at once ");
    QElapsedTimer whole;
    whole.start();
    watch.start();
    EditorFileActions::open(window.hub(), {opened});
    QWidget* focused = window.focusWidget();
    if (!focused) return -1;
    QTest::keyClicks(focused, typed);
    EditorTabModel* openedTab = nullptr;
    const bool shown = turnUntil(
        [&] {
            openedTab = app.model().selectedTab();
            return openedTab && openedTab != frontTab && openedTab->title() == QFileInfo(opened).fileName() &&
                   openedTab->text().startsWith(typed);
        },
        60);
    settle(20);
    const double longest = watch.stop();
    const bool frontUntouched = frontTab->text() == QStringLiteral("SELECT 1;\n") && !frontTab->isDirty();
    std::printf("typing right after opening a 1.5 MB file: its tab came with the keys after %.0f ms%s; the "
                "tab in front %s\nlongest turn ms: %.1f\n",
                msSince(whole), shown ? "" : " (not all keys in it)",
                frontUntouched ? "untouched" : "TYPED INTO", longest);
    return shown && frontUntouched ? longest : -1;
}

} // namespace orvek::bench
