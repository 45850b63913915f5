// The composed window while the local history's queue is busy, as a record of a long line keeps it:
// File > Open, the window's tick, typing and the Local History sheet go on, and what they asked the
// history comes when the queue answers. And an untitled tab given a file by Save As: its sheet lists
// each version the history keeps once.
#include "AppLogic/LocalHistory/LocalHistoryStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Modal/Modal.h"
#include "StudioTestHarness.h"
#include "StudioUI/Support/TextViewOf.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "StudioUI/Tabs/LocalHistoryPanel.h"
#include "support/BusyHistoryQueue.h"

#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace orvek::apptest {
namespace {

EditorTabView* shownTabView(EditorWindow& window) {
    return qobject_cast<EditorTabView*>(window.groupsArea()->groupView(0)->content());
}

bool writeScript(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// File > Open with the path the file dialog answers; the tab opened, once shown.
EditorTabModel* openThroughMenu(StudioHarness& app, EditorWindow& window, const QString& path) {
    Modal::setChosenPaths({path});
    Modal::queueAnswer(ModalAnswer::ok);
    app.menuItem(u"File"_s, u"Open\u2026"_s)->trigger();
    EditorTabModel* tab = nullptr;
    const bool shown = test::waitUntil([&] {
        tab = app.model().selectedTab();
        EditorTabView* view = shownTabView(window);
        return tab && tab->title() == QFileInfo(path).fileName() && view && view->tab() == tab;
    });
    Modal::setChosenPaths({});
    return shown ? tab : nullptr;
}

TEST(StudioHistoryRoads, OpeningTickingTypingAndTheSheetGoOnWhileTheHistoryIsBusy) {
    StudioHarness app;
    EditorWindow& window = app.start();
    QTemporaryDir dir;
    const QString first = dir.filePath(u"first.sql"_s), second = dir.filePath(u"second.sql"_s);
    ASSERT_TRUE(writeScript(first, u"SELECT 1;\n"_s));
    ASSERT_TRUE(writeScript(second, u"SELECT 2;\n"_s));
    EditorTabModel* one = openThroughMenu(app, window, first);
    ASSERT_NE(one, nullptr);

    // A save's record waits behind the busy queue.
    test::BusyHistoryQueue busy;
    ASSERT_TRUE(busy.hold());
    one->setText(u"SELECT 10;\n"_s);
    ASSERT_TRUE(QCoro::waitFor(app.model().save(*one)));

    EditorTabModel* two = openThroughMenu(app, window, second);
    ASSERT_NE(two, nullptr);
    window.tick(); // asks the history for the new tab's baseline, and goes on
    EXPECT_TRUE(app.model().marksPending());
    EXPECT_FALSE(app.model().historyMarks.contains(two->id()));

    // Keys typed now go to the tab they were typed in.
    QWidget* editor = shownTabView(window)->controller().view();
    editor->setFocus();
    QTest::keyClicks(editor, u"-- next"_s);
    ASSERT_TRUE(test::waitUntil([&] { return two->text().contains(u"-- next"_s); }));
    EXPECT_EQ(one->text(), u"SELECT 10;\n"_s);

    // The sheet opens, empty for now.
    window.localHistory();
    LocalHistoryPanel* sheet = window.findChild<LocalHistoryPanel*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->isLoading());
    EXPECT_EQ(sheet->list()->count(), 0);

    busy.release();
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->isLoading() && !sheet->isComparing(); }));
    ASSERT_TRUE(test::waitUntil([&] { return !app.model().marksPending(); }));
    // The second file has no version: its baseline is its text as it was when asked.
    ASSERT_TRUE(app.model().historyMarks.contains(two->id()));
    EXPECT_EQ(app.model().historyMarks[two->id()].hash, LocalHistoryStore::sha256("SELECT 2;\n"));
    EXPECT_TRUE(app.model().historyMarks[two->id()].editedSince);
    EXPECT_EQ(sheet->list()->count(), 0);
    sheet->reject();

    // The first file's versions: as it was opened, and as saved.
    const auto versions = QCoro::waitFor(app.model().localVersions(*one));
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(QCoro::waitFor(app.model().localHistory()->readText(versions[0])), u"SELECT 10;\n"_s);
}

// Typed into an untitled tab, kept by the history as the user stops typing, then saved to a file
// through File > Save As: the sheet lists the versions once each, the file's and the tab's, newest
// first, and the same text saved under the file's name is not listed again as the tab's.
TEST(StudioHistoryRoads, AnUntitledTabSavedAsListsEachVersionOnce) {
    StudioHarness app;
    EditorWindow& window = app.start();
    EditorTabModel* tab = app.model().newTab(std::nullopt, std::nullopt, QString());
    ASSERT_TRUE(test::waitUntil([&] { return shownTabView(window) && shownTabView(window)->tab() == tab; }));
    SQLTextView* editor = textViewOf(shownTabView(window)->controller());
    editor->setFocus();
    LocalHistoryStore& history = *app.model().localHistory();
    const QString tabKey = EditorWindowModel::historyKey(*tab);
    // Typed at the end of the text, a line break as the Return key.
    const auto type = [&](const QString& typed) {
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        const QStringList lines = typed.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) QTest::keyClick(editor, Qt::Key_Return);
            QTest::keyClicks(editor, lines[i]);
        }
    };
    // Typing, then the window's tick as time passes, until the history keeps the text.
    const auto typeAndPause = [&](const QString& typed, size_t versions) {
        // The tab's first ticks mark what it holds as the history's baseline.
        if (!test::waitUntil([&] {
                window.tick();
                return app.model().historyMarks.contains(tab->id()) && !app.model().marksPending();
            }))
            return false;
        type(typed);
        return test::waitUntil([&] {
            app.clock = app.clock.addSecs(301);
            window.tick();
            return history.versions(tabKey).size() >= versions;
        });
    };
    ASSERT_TRUE(typeAndPause(u"SELECT 1;"_s, 1));
    ASSERT_TRUE(typeAndPause(u"\nSELECT 2;"_s, 2));
    const QString typed = tab->text();

    QTemporaryDir dir;
    const QString path = dir.filePath(u"totals.sql"_s);
    Modal::setChosenPaths({path});
    Modal::queueAnswer(ModalAnswer::ok);
    app.menuItem(u"File"_s, u"Save As\u2026"_s)->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return tab->title() == u"totals.sql"_s && !tab->isDirty(); }));
    Modal::setChosenPaths({});
    // And once more under the file's name.
    type(u"\nSELECT 3;"_s);
    app.press(editor, QKeyCombination(Qt::ControlModifier, Qt::Key_S));
    ASSERT_TRUE(test::waitUntil([&] { return !tab->isDirty(); }));

    app.menuItem(u"File"_s, u"Local History\u2026"_s)->trigger();
    LocalHistoryPanel* sheet = window.findChild<LocalHistoryPanel*>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->isLoading(); }));
    QStringList texts;
    QSet<QUuid> ids;
    for (const LocalHistoryVersion& v : sheet->versions()) {
        ids.insert(v.id);
        texts << QCoro::waitFor(history.readText(v)).value_or(u"(unreadable)"_s);
    }
    EXPECT_EQ(sheet->list()->count(), qsizetype(sheet->versions().size()));
    EXPECT_EQ(ids.size(), qsizetype(sheet->versions().size())) << "a version listed twice";
    EXPECT_EQ(texts, (QStringList{typed + u"\nSELECT 3;"_s, typed, u"SELECT 1;"_s}))
        << texts.join(u"\n--\n").toStdString();
    sheet->reject();
}

} // namespace
} // namespace orvek::apptest
