/*
 * Runs the snippet pane against files in the fixture's temporary folder and checks the list, the
 * edit fields and the bytes on disk together. A pane is given a folder and then reload() is
 * called, which fills the list from the built-in snippets and the user's file. Edits are made
 * through the pane's own widgets and are saved as they happen, with no separate save step. A
 * second pane or another reload() on the same folder shows what really reached the disk.
 */
#include "SettingsTestSupport.h"

#include "StudioUI/Settings/SnippetSettingsPane.h"
#include "StudioUI/Shell/SnippetSheetState.h"
#include "TextKit/ManualTimeSource.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace orvek;
using namespace orvek::testing;

namespace {

// Adds readers for the snippet file and the pane's list, where column 0 holds the id and column 1
// the badge. An id that isn't listed gives an empty badge, and a file that can't be opened gives
// empty bytes.
class SnippetSettingsPaneTests : public SettingsFixture {
protected:
    // The clock a damaged file set aside is named by.
    std::shared_ptr<ManualTimeSource> time = ManualTimeSource::make();
    QString file() const { return path(u"snippets.json"_s); }
    QByteArray fileBytes() const {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString badge(SnippetSettingsPane& pane, const QString& id) {
        for (int i = 0; i < pane.list()->topLevelItemCount(); ++i)
            if (pane.list()->topLevelItem(i)->text(0) == id) return pane.list()->topLevelItem(i)->text(1);
        return {};
    }
    // Adds 1 for each matching row, so a user's snippet listed beside the built-in it replaces
    // would give 2, which badge() alone would not reveal.
    static int rows(SnippetSettingsPane& pane, const QString& id) {
        int n = 0;
        for (int i = 0; i < pane.list()->topLevelItemCount(); ++i)
            n += pane.list()->topLevelItem(i)->text(0) == id;
        return n;
    }
};

} // namespace

TEST_F(SnippetSettingsPaneTests, WithoutAFileTheBuiltInsAreListedReadOnly) {
    SnippetSettingsPane pane(dir.path(), time);
    pane.reload();
    ASSERT_EQ(pane.snippets().size(), Snippets::builtIn().size());
    EXPECT_EQ(badge(pane, u"ssf"_s), u"built-in"_s);
    pane.select(u"ssf"_s);
    EXPECT_FALSE(pane.deleteButton()->isEnabled());
    EXPECT_FALSE(pane.triggerField()->isEnabled());
    EXPECT_FALSE(QFile::exists(file())); // loading never writes
    // An id that isn't in the list leaves nothing to delete.
    pane.select(u"nothing"_s);
    EXPECT_FALSE(pane.deleteButton()->isEnabled());
}

TEST_F(SnippetSettingsPaneTests, AddTakesTheFirstFreeMyNumber) {
    SnippetSettingsPane pane(dir.path(), time);
    pane.reload();
    pane.addButton()->click();
    ASSERT_EQ(pane.selection(), u"my1"_s);
    EXPECT_EQ(badge(pane, u"my1"_s), u"yours"_s);
    EXPECT_EQ(pane.bodyEditor()->toPlainText(), u"SELECT $CURSOR$"_s);
    EXPECT_EQ(pane.descriptionField()->text(), u"My snippet"_s);
    pane.addButton()->click();
    EXPECT_EQ(pane.selection(), u"my2"_s);

    pane.select(u"my1"_s);
    // Without the selection the key would be added to the old trigger, giving "my1x". A single
    // letter also means a single rename.
    pane.triggerField()->selectAll();
    QTest::keyClicks(pane.triggerField(), u"x"_s); // renaming keeps the row selected and saves
    EXPECT_EQ(pane.selection(), u"x"_s);
    // The quotes make this match a whole JSON string and not just any x in the file.
    EXPECT_TRUE(fileBytes().contains("\"x\""));
    // Renaming "my1" to "x" freed the number 1 while "my2" is still there, so the next one is
    // "my1" again and not "my3".
    pane.addButton()->click();
    EXPECT_EQ(pane.selection(), u"my1"_s);
}

TEST_F(SnippetSettingsPaneTests, EditingABuiltInsBodyMakesItTheUsersAndDeletingBringsTheBuiltInBack) {
    {
        SnippetSettingsPane pane(dir.path(), time);
        pane.reload();
        pane.select(u"ssf"_s);
        // Typed text goes in at the cursor, and the check further down expects it at the end of
        // the body.
        pane.bodyEditor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(pane.bodyEditor(), u" -- mine"_s);
        EXPECT_EQ(badge(pane, u"ssf"_s), u"yours"_s);
        EXPECT_TRUE(pane.deleteButton()->isEnabled());
    }
    // The first pane is gone by now, so what this one lists can only come from the file.
    SnippetSettingsPane again(dir.path(), time);
    again.reload();
    EXPECT_EQ(rows(again, u"ssf"_s), 1);
    EXPECT_EQ(badge(again, u"ssf"_s), u"yours"_s);
    again.select(u"ssf"_s);
    EXPECT_TRUE(again.bodyEditor()->toPlainText().endsWith(u" -- mine"_s));
    again.deleteButton()->click();
    // Deleting removes the user's row and leaves no row at all for the id; the built-in returns
    // only with the next reload().
    EXPECT_EQ(rows(again, u"ssf"_s), 0);
    again.reload();
    EXPECT_EQ(badge(again, u"ssf"_s), u"built-in"_s);
}

TEST_F(SnippetSettingsPaneTests, AnUnreadableFileOrEntryIsSetAsideWhenReadNeverWrittenOver) {
    // Nothing in the file can be read, or one entry of two can't: what can be read is listed, the
    // file as it was is kept under a name with the time, and the error line says where it went.
    struct Case {
        QByteArray original;
        QStringList yours;
    };
    // The first text breaks off in the middle of an entry, so nothing is recovered. The second is
    // well-formed, but "lost" lacks the description and isBuiltIn that "kept" has, so one entry is
    // recovered. The list should therefore hold the built-ins plus 0 and plus 1.
    const Case cases[] = {
        {"[{\"id\": \"mine\", \"body\": \"SELECT 1\"", {}},
        {R"([{"id":"kept","body":"SELECT 1","description":"d","isBuiltIn":false},{"id":"lost","body":"SELECT 2"}])",
         {u"kept"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.original.toStdString());
        // The cases share one folder. A file set aside by the first would otherwise be counted in
        // the second, where exactly one is expected.
        for (const QString& old : QDir(dir.path()).entryList({u"snippets*"_s}, QDir::Files))
            QFile::remove(dir.filePath(old));
        QFile damaged(file());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(c.original);
        // Closing flushes the bytes, so the pane reads the whole text.
        damaged.close();

        SnippetSettingsPane pane(dir.path(), time);
        pane.reload();
        EXPECT_EQ(pane.snippets().size(), Snippets::builtIn().size() + size_t(c.yours.size()));
        for (const QString& id : c.yours)
            EXPECT_EQ(badge(pane, id), u"yours"_s);
        const QStringList aside = QDir(dir.path()).entryList({u"snippets.corrupt-*"_s}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        QFile kept(dir.filePath(aside.front()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.original);
        ASSERT_TRUE(pane.error().has_value());
        EXPECT_TRUE(pane.error()->contains(aside.front())); // the error line says where it went
        EXPECT_TRUE(pane.errorLabel()->isVisibleTo(&pane));

        pane.addButton()->click(); // the user's first change
        // The add writes a new snippets.json, which has to hold the recovered entries as well as
        // the new one, or they would survive only in the file set aside.
        EXPECT_TRUE(fileBytes().contains("my1"));
        for (const QString& id : c.yours)
            EXPECT_TRUE(fileBytes().contains(id.toUtf8()));
        pane.addButton()->click(); // later saves write as usual, nothing more is set aside
        EXPECT_EQ(QDir(dir.path()).entryList({u"snippets.corrupt-*"_s}, QDir::Files).size(), 1);
    }
}

TEST_F(SnippetSettingsPaneTests, AFailedSaveShowsItsTextAndKeepsTheChange) {
    // The support "folder" is a file: nothing can be written under it, whoever runs the test.
    const QString notAFolder = path(u"locked"_s);
    QFile blocker(notAFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SnippetSettingsPane pane(notAFolder, time);
    pane.reload();
    pane.addButton()->click();
    EXPECT_TRUE(pane.error().has_value());
    EXPECT_FALSE(pane.errorLabel()->text().isEmpty());
    // The new snippet stays selected and last in the list although it was never stored, so the
    // user's work isn't lost with the failed save.
    EXPECT_EQ(pane.selection(), u"my1"_s);
    EXPECT_EQ(pane.snippets().back().id, u"my1"_s);
}

TEST_F(SnippetSettingsPaneTests, ASnippetSavedFromTheSheetIsListedAtOnce) {
    // Declared before the pane that is given its address, so it is destroyed after it.
    SnippetSheetState sheetSaves;
    SnippetSettingsPane pane(dir.path(), time, &sheetSaves);
    pane.reload();
    Snippet snippet;
    snippet.id = u"topn"_s;
    snippet.body = u"SELECT TOP (10) * FROM $CURSOR$"_s;
    // Goes straight to the file through a separate store, so the pane knows nothing of it until
    // noteSaved(). The row is there as soon as that call returns, with no events processed in
    // between.
    ASSERT_TRUE(SnippetStore(dir.path(), orvek::testing::ManualTimeSource::make()).add(snippet).has_value());
    EXPECT_EQ(rows(pane, u"topn"_s), 0);
    sheetSaves.noteSaved();
    EXPECT_EQ(rows(pane, u"topn"_s), 1);
    EXPECT_EQ(badge(pane, u"topn"_s), u"yours"_s);
}
