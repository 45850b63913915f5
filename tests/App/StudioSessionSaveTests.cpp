// The editor session as the composed window saves it: its tick writes only what changed, off the
// main thread; a large untitled text goes to a file of its own and comes back whole at the next
// launch; the quit writes the last key typed before it ends the process.

#include "AppLogic/Workspace/EditorSessionStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorTabState.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "StudioTestHarness.h"
#include "StudioUI/Studio/QuitFlow.h"
#include "StudioUI/Support/TextViewOf.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace orvek::apptest {
namespace {

EditorTabView* sessionTabView(EditorWindow& window) {
    return qobject_cast<EditorTabView*>(window.groupsArea()->groupView(0)->content());
}

// The inode and modification time of a file: every atomic replace changes them.
std::pair<quint64, qint64> replacedAs(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {0, 0};
    return {quint64(st.st_ino), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

QJsonArray sessionRecords(const StudioHarness& app) {
    QFile file(app.folder() + u"/editor-session.json"_s);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).array() : QJsonArray();
}

TEST(StudioSessionSave, TheTickWritesOnlyChangesAndTheQuitWritesTheLastKey) {
    StudioHarness app;
    EditorWindow& window = app.start();
    ASSERT_TRUE(test::waitUntil([&] { return sessionTabView(window) != nullptr; }));
    SQLTextView* editor = textViewOf(sessionTabView(window)->controller());
    editor->setFocus();
    QTest::keyClicks(editor, u"SELECT 1"_s);
    window.tick();
    app.model().sessionStore()->flush();
    ASSERT_EQ(sessionRecords(app).size(), 1);
    EXPECT_EQ(sessionRecords(app)[0].toObject().value(u"text"_s), u"SELECT 1"_s);
    const QString session = app.folder() + u"/editor-session.json"_s;
    const auto written = replacedAs(session);

    window.tick(); // nothing changed
    app.model().sessionStore()->flush();
    EXPECT_EQ(replacedAs(session), written);

    QTest::keyClicks(editor, u" -- last"_s);
    EXPECT_EQ(app.studio->delegate().requestQuit(), TerminateReply::now);
    EXPECT_EQ(app.ended, 1);
    // Read at once: the quit wrote it before the process would end.
    EXPECT_EQ(sessionRecords(app)[0].toObject().value(u"text"_s), u"SELECT 1 -- last"_s);
}

TEST(StudioSessionSave, ALargeUntitledTextIsKeptApartAndComesBackWhole) {
    QString text;
    while (text.size() <= EditorSessionStore::largeText)
        text += u"SELECT name, object_id FROM sys.objects WHERE name = N'\u00E9t\u00E9';\n"_s;
    StudioHarness app;
    EditorWindow& window = app.start();
    EditorTabModel* tab = app.model().newTab(std::nullopt, std::nullopt, text);
    ASSERT_TRUE(
        test::waitUntil([&] { return sessionTabView(window) && sessionTabView(window)->tab() == tab; }));
    SQLTextView* editor = textViewOf(sessionTabView(window)->controller());
    editor->setFocus();
    QTest::keyClicks(editor, u"GO"_s);
    const QString typed = tab->text();
    ASSERT_TRUE(typed.contains(u"GO"_s) && typed.size() == text.size() + 2);
    window.tick();
    app.model().sessionStore()->flush();
    const QString textFile = app.folder() + u"/editor-session-texts/"_s + uuidText(tab->id()) + u".txt"_s;
    QFile kept(textFile);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(kept.readAll()), typed);
    const QUuid id = tab->id();

    app.stop();
    app.start();
    EditorTabModel* back = app.model().tab(id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(), typed);
    EXPECT_EQ(back->queryBaseline(), text);
}

} // namespace
} // namespace orvek::apptest
