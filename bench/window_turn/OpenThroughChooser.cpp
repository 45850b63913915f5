// File > Open through the file chooser itself, as a user takes it: the chooser comes up, the path is
// typed into its name field, Return, and keys typed at once, which the window system hands to the
// chooser that still had the focus. Measured from Return: the chooser going, the settings it leaves,
// the file read and its tab shown with the keys in it. Done twice: the second time the chooser comes
// up again. Goal: every turn under 50 ms, every key in the opened file.
#include "Cases.h"
#include "ComposedWindow.h"
#include "TurnWatch.h"

#include "AppLogic/Workspace/EditorTabModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>

namespace orvek::bench {

namespace {

bool writeScript(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

QAction* fileOpenItem(QWidget& window) {
    auto* bar = window.findChild<QMenuBar*>();
    if (!bar) return nullptr;
    for (QAction* top : bar->actions()) {
        if (!top->menu() || top->text().remove(u'&') != QStringLiteral("File")) continue;
        Q_EMIT top->menu()->aboutToShow();
        for (QAction* item : top->menu()->actions())
            if (item->text() == QStringLiteral("Open\u2026")) return item;
    }
    return nullptr;
}

// Once the chooser is up: the path typed into it, Return, and `typed` on its way to it at once.
void answerWhenUp(const QString& path, const QString& typed, TurnWatch& watch, bool& answered) {
    QTimer::singleShot(20, [path, typed, &watch, &answered] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name = chooser ? chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name) {
            answerWhenUp(path, typed, watch, answered); // not up yet
            return;
        }
        // The whole path in the name field, as typed or pasted (typed a key at a time, the chooser
        // follows the folders in it as they come).
        if (name->text() != path) {
            name->setFocus();
            name->setText(path);
        }
        // Open is offered once the chooser's listing of the folder has the file.
        auto* buttons = chooser->findChild<QDialogButtonBox*>();
        QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        if (!open || !open->isEnabled()) {
            answerWhenUp(path, typed, watch, answered);
            return;
        }
        answered = true;
        watch.start();
        QWindow* to = chooser->windowHandle();
        QTest::keyClick(name, Qt::Key_Return);
        for (const QChar c : typed) {
            const auto key = Qt::Key(QTest::asciiToKey(char(c.unicode())));
            QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c)));
            QCoreApplication::postEvent(to,
                                        new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(c)));
        }
    });
}

} // namespace

double composedOpenThroughChooser(TurnWatch& watch) {
    ComposedWindow app;
    EditorWindow& window = app.start();
    QTemporaryDir dir;
    const QString front = dir.filePath(QStringLiteral("front.sql"));
    if (!writeScript(front, QStringLiteral("SELECT 1;\n"))) return -1;
    auto first = QCoro::waitFor(app.model().openFile(front));
    EditorTabModel* frontTab = first ? first->tab : nullptr;
    EditorTabView* view = frontTab ? app.shownTab(frontTab) : nullptr;
    if (!view) return -1;
    view->controller().view()->setFocus();
    settle(20);
    QAction* open = fileOpenItem(window);
    if (!open) return -1;

    double longest = 0;
    bool allLanded = true;
    const QString typed = QStringLiteral("-- typed at once ");
    for (int round = 0; round < 2; ++round) {
        const QString opened = dir.filePath(QStringLiteral("opened%1.sql").arg(round));
        QString script;
        for (int i = 0; i < 2000; ++i)
            script += QStringLiteral("SELECT name FROM sys.objects WHERE object_id = %1;\n").arg(i);
        if (!writeScript(opened, script)) return -1;
        bool answered = false;
        answerWhenUp(opened, typed, watch, answered);
        QElapsedTimer whole;
        open->trigger(); // returns once the chooser has closed
        whole.start();
        if (!answered) return -1;
        EditorTabModel* tab = nullptr;
        const bool landed = turnUntil(
            [&] {
                tab = app.model().selectedTab();
                return tab && tab->title() == QFileInfo(opened).fileName() && tab->text() == typed + script;
            },
            30);
        settle(20);
        const double turn = watch.stop();
        longest = std::max(longest, turn);
        allLanded = allLanded && landed;
        std::printf(
            "through the chooser, time %d: the tab came %s after %.0f ms; longest turn from Return ms: "
            "%.1f\n",
            round + 1, landed ? "with every key" : "WITHOUT ALL THE KEYS", msSince(whole), turn);
    }
    std::printf("longest turn ms: %.1f\n", longest);
    return allLanded ? longest : -1;
}

} // namespace orvek::bench
