/*
 * Checks opening, saving and saving under a new name, down to the bytes on disk. A typical test
 * writes a file, opens it as a tab, edits the text, saves it and compares the file's content with
 * the tab's saved mark, stamp, encoding and dirty state. Opens and saves are coroutines: the
 * helpers run them to their end at once, while the tests about overlap hold the task and act on
 * the tab before waiting. Refused saves matter as much as successful ones, since they have to
 * leave both the file and the tab's saved state alone.
 */
#include "AppLogic/FileOperations/TextFileCodec.h"
#include "AppLogic/LocalHistory/LocalHistoryStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/MovableKey.h"
#include "AppLogic/Workspace/SavedMark.h"
#include "WorkspaceTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QStringList>

#include <algorithm>
#include <functional>

#include <qcoro/qcorotask.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::fileContents;
using testing::Workspace;
using testing::writeOutside;

struct FileTabs : ::testing::Test {
    // Declared before the window that is made from it, so it also outlives the window when the
    // fixture is destroyed.
    Workspace ws;
    std::unique_ptr<EditorWindowModel> window = ws.window();
    QString path(const QString& name) const { return ws.file(name); }
    EditorTabModel* open(const QString& file) {
        auto opened = QCoro::waitFor(window->openFile(file));
        // The error may be read only when there is no value, so the message picks an empty string
        // for an open that succeeded.
        EXPECT_TRUE(opened.has_value()) << (opened ? QString() : opened.error().text).toStdString();
        return opened ? opened->tab : nullptr;
    }
    // Waits until the save has finished. Tests that need something to happen during a save call
    // window->save themselves and keep the task.
    FileTabResult save(EditorTabModel& tab) { return QCoro::waitFor(window->save(tab)); }
    std::vector<LocalHistoryReason> recorded;
    void SetUp() override {
        QObject::connect(window.get(), &EditorWindowModel::localHistoryRecorded,
                         [this](const QUuid&, const PackedText&, LocalHistoryReason reason) {
                             recorded.push_back(reason);
                         });
    }
    // Counts one reason and ignores the rest, so a test can require exactly one saved entry
    // without fixing what else was recorded around it.
    int historyCount(LocalHistoryReason reason) const {
        return int(std::count(recorded.begin(), recorded.end(), reason));
    }
};

TEST_F(FileTabs, OpeningReadsOnceAndSelectsTheTabOfAnOpenFile) {
    // The length is given because the UTF-16 text holds zero bytes, at which a plain C string
    // would end: 2 bytes of mark and 3 units of 2 bytes make 8.
    writeOutside(path("a.sql"), QByteArray("\xFF\xFE"
                                           "S\0E\0L\0",
                                           8));
    EditorTabModel* tab = open(path("a.sql"));
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->title(), QStringLiteral("a.sql"));
    EXPECT_EQ(tab->text(), QStringLiteral("SEL"));
    EXPECT_EQ(tab->baselineText(), std::nullopt); // a file tab's baseline is its file
    EXPECT_EQ(tab->savedMark(), SavedMark::of(QStringLiteral("SEL")));
    EXPECT_EQ(tab->fileEncoding(), TextFileEncoding::utf16LE);
    EXPECT_TRUE(tab->diskStamp().has_value());
    EXPECT_FALSE(tab->isDirty());
    // Takes the selection away from the file's tab, so that opening the file again has to bring it
    // back.
    window->newTab(std::nullopt, std::nullopt, {});
    QFile::remove(path("a.sql")); // not read again
    EXPECT_EQ(open(path("a.sql")), tab);
    EXPECT_EQ(window->selectedTab(), tab);
    EXPECT_EQ(window->tabs().size(), 2u);
}

TEST_F(FileTabs, LinksAndDotsMatchTheSameFileLetterCaseDoesNot) {
    QDir(ws.dir.path()).mkpath(QStringLiteral("sub"));
    writeOutside(path("sub/a.sql"), "x");
    // A second file whose name differs only in case, which needs a file system that tells the two
    // apart.
    writeOutside(path("sub/A.sql"), "y");
    ASSERT_TRUE(QFile::link(path("sub/a.sql"), path("link.sql")));
    EditorTabModel* tab = open(path("sub/a.sql"));
    EXPECT_EQ(open(path("link.sql")), tab);
    // The dots resolve to sub/a.sql, so together with the link three spellings lead to one tab.
    // Only A.sql adds another, which gives the count of two below.
    EXPECT_EQ(open(path("sub/../sub/./a.sql")), tab);
    EXPECT_EQ(window->tabForFile(path("link.sql")), tab);
    EXPECT_NE(open(path("sub/A.sql")), tab);
    EXPECT_EQ(window->tabs().size(), 2u);
}

TEST_F(FileTabs, CanonicallyEqualNamesAreOneFile) {
    const QString composed = path(QStringLiteral("caf\u00e9.sql"));
    writeOutside(composed, "x");
    EditorTabModel* tab = open(composed);
    // The first name has é as one character, U+00E9, this one as e followed by the accent U+0301.
    // The units differ, so the lookup has to compare the names in a normalized form.
    EXPECT_EQ(window->tabForFile(path(QStringLiteral("cafe\u0301.sql"))), tab);
}

TEST_F(FileTabs, TwoOverlappingOpensGiveOneTab) {
    writeOutside(path("a.sql"), "select 1");
    auto first = window->openFile(path("a.sql"));
    // Started before the first open is waited for, so it may find no tab yet. Whichever finishes
    // later has to use the other's tab instead of adding its own.
    auto second = window->openFile(path("a.sql"));
    auto a = QCoro::waitFor(std::move(first));
    auto b = QCoro::waitFor(std::move(second));
    // Both results have to hold a value before their tabs are compared through the arrow.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->tab, b->tab);
    EXPECT_EQ(window->tabs().size(), 1u);
}

TEST_F(FileTabs, AnUnreadableFileAddsNoTab) {
    auto missing = QCoro::waitFor(window->openFile(path("none.sql")));
    ASSERT_FALSE(missing);
    // A missing file fails without one of the editor's own file errors, unlike the undecodable
    // file below, which reports the kind unreadable.
    EXPECT_FALSE(missing.error().fileError);
    // A UTF-16 mark followed by a single byte, half a unit, can't be decoded. The literal is split
    // because "a" is a hex digit and would otherwise be read as part of the escape before it.
    writeOutside(path("odd.sql"), QByteArray("\xFF\xFE"
                                             "a",
                                             3));
    auto odd = QCoro::waitFor(window->openFile(path("odd.sql")));
    ASSERT_FALSE(odd);
    EXPECT_TRUE(odd.error().is(EditorFileError::Kind::unreadable));
    EXPECT_TRUE(window->tabs().empty());
}

TEST_F(FileTabs, AnSQLFileTakesTheSelectedTabsConnectionElseTheFirstSaved) {
    // The capital ending checks that the language is found whatever the case of the suffix.
    writeOutside(path("a.SQL"), "1");
    writeOutside(path("b.sql"), "2");
    writeOutside(path("c.json"), "{}");
    writeOutside(path("d.xml"), "<a/>");
    EditorTabModel* none = open(path("a.SQL")); // no saved connections
    EXPECT_EQ(none->language(), EditorLanguage::sql);
    EXPECT_FALSE(none->connectionID());
    const SavedConnection first = ws.add(QStringLiteral("First"), QStringLiteral("master"));
    const SavedConnection second = ws.add(QStringLiteral("Second"));
    // Becomes the selected tab, so the SQL file opened next takes both its connection and its
    // database, "Sales", rather than the first saved connection.
    EditorTabModel* source = window->newTab(second.id, QStringLiteral("Sales"), {});
    EditorTabModel* b = open(path("b.sql"));
    EXPECT_EQ(b->connectionID(), second.id);
    EXPECT_EQ(b->database(), QStringLiteral("Sales"));
    window->setSelectedTabID(none->id());
    window->close(none->id());
    // Carries out the deferred deletion at once, since the test does not return to an event loop
    // that would do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Now the selected tab has no connection, so e.sql has to fall back to the first saved one.
    window->newTab(std::nullopt, std::nullopt, {});
    writeOutside(path("e.sql"), "3");
    EditorTabModel* e = open(path("e.sql"));
    EXPECT_EQ(e->connectionID(), first.id);
    EXPECT_EQ(e->database(), QStringLiteral("master")); // the saved connection's own default
    // Opening a file selects its tab, so the source is selected again before each of the next two
    // opens. JSON and XML files then stay unconnected although the selected tab offers a
    // connection.
    window->setSelectedTabID(source->id());
    EXPECT_FALSE(open(path("c.json"))->connectionID());
    window->setSelectedTabID(source->id());
    EXPECT_FALSE(open(path("d.xml"))->connectionID());
}

TEST_F(FileTabs, SavingWithoutAFileOrWhileFlaggedWritesNothing) {
    EditorTabModel* untitled = window->newTab(std::nullopt, std::nullopt, QStringLiteral("x"));
    // A tab without a file has nowhere to write, and the error tells the caller to ask for a name.
    EXPECT_TRUE(save(*untitled).error().is(EditorFileError::Kind::needsSaveAs));
    writeOutside(path("a.sql"), "old");
    EditorTabModel* tab = open(path("a.sql"));
    tab->setText(QStringLiteral("mine"));
    // Flagged by hand while the file is still as it was opened, so the refusal below can rest on
    // the flag alone.
    tab->setDiskChanged(true);
    ::chmod(QFile::encodeName(path("a.sql")).constData(), 0); // a read would fail differently
    const auto result = save(*tab);
    ::chmod(QFile::encodeName(path("a.sql")).constData(), 0644);
    // The mode is restored before this check can end the test, and the comparison of the file's
    // content further down needs it readable.
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().is(EditorFileError::Kind::changedOnDisk));
    EXPECT_EQ(result.error().description(),
              QStringLiteral(
                  "The file changed on disk since it was opened. Reload it or keep your version first."));
    EXPECT_EQ(fileContents(path("a.sql")), QByteArray("old"));
}

TEST_F(FileTabs, SavingAcceptsForeignWritesOfTheSameTextOnly) {
    struct Case {
        const char* name;
        std::optional<QByteArray> outside; // none: deleted
        // Whether a save of "mine" over a file opened as "old" is to succeed. It may when the file
        // is gone, still holds the opened text or already holds the editor's text.
        bool saves;
    };
    const Case cases[] = {
        {"deleted", std::nullopt, true},
        {"touched", QByteArray("old"), true},
        {"same as the editor", QByteArray("mine"), true},
        {"changed", QByteArray("theirs"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a file of its own, and so a fresh tab, not one that carries the flag or
        // the mark of an earlier case.
        const QString file = path(QString::fromLatin1(c.name) + QStringLiteral(".sql"));
        writeOutside(file, "old");
        EditorTabModel* tab = open(file);
        tab->setText(QStringLiteral("mine"));
        if (c.outside)
            writeOutside(file, *c.outside);
        else
            QFile::remove(file);
        // Drops whatever earlier cases recorded, so the counts below belong to this save.
        recorded.clear();
        const auto result = save(*tab);
        EXPECT_EQ(result.has_value(), c.saves);
        if (c.saves) {
            EXPECT_EQ(fileContents(file), QByteArray("mine"));
            EXPECT_EQ(tab->savedMark(), SavedMark::of(QStringLiteral("mine")));
            EXPECT_EQ(tab->diskStamp(), FileStamp::of(file));
            EXPECT_FALSE(tab->isDirty());
            EXPECT_EQ(historyCount(LocalHistoryReason::saved), 1);
        } else {
            EXPECT_TRUE(result.error().is(EditorFileError::Kind::changedOnDisk));
            EXPECT_EQ(fileContents(file), *c.outside);
            EXPECT_TRUE(tab->diskChanged());
            // The refused save keeps "old" as the saved text and raises the flag. Taking "theirs"
            // here would let the next save overwrite it unnoticed.
            EXPECT_EQ(tab->savedMark(), SavedMark::of(QStringLiteral("old")));
            EXPECT_TRUE(recorded.empty());
        }
    }
}

TEST_F(FileTabs, TypingDuringASaveLeavesTheTabDirty) {
    writeOutside(path("a.sql"), "old");
    EditorTabModel* tab = open(path("a.sql"));
    tab->setText(QStringLiteral("written"));
    auto saving = window->save(*tab);
    // The save has taken "written" by the time it hands control back, so this edit reaches the tab
    // but not the file.
    tab->setText(QStringLiteral("typed later"));
    ASSERT_TRUE(QCoro::waitFor(std::move(saving)));
    EXPECT_EQ(fileContents(path("a.sql")), QByteArray("written"));
    EXPECT_EQ(tab->savedMark(), SavedMark::of(QStringLiteral("written")));
    // The saved mark has to come from the text that was written. Marking the tab's present text
    // would make "typed later" look saved.
    EXPECT_TRUE(tab->isDirty());
    // The tab lets go of its save task once nothing is running or queued.
    EXPECT_FALSE(tab->saveTask);
}

// What a save leaves as the saved text is a copy of the save's own, not a share of the tab's text:
// the editor edits its text in place only while nobody else holds it, so a share kept as the saved
// text made the first key after every save copy the whole text (half a second for 300 MB).
TEST_F(FileTabs, ASavedTextHoldsNoShareOfTheTabsText) {
    writeOutside(path("a.sql"), "old");
    const auto ownText = [](const char* text) {
        QString own = QString::fromLatin1(text);
        // Makes this string the sole holder of its data. It then reaches the tab as a temporary,
        // so the test itself keeps no share that would spoil the check.
        own.detach();
        return own;
    };
    struct Case {
        const char* name;
        std::function<bool(EditorTabModel&)> save;
    };
    const Case cases[] = {
        {"Save", [this](EditorTabModel& tab) { return bool(save(tab)); }},
        {"Save As",
         [this](EditorTabModel& tab) { return bool(QCoro::waitFor(window->saveAs(tab, path("b.sql")))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorTabModel* tab = open(path("a.sql"));
        ASSERT_NE(tab, nullptr);
        // The case's name doubles as the text. The second round reopens the same tab, and "Save
        // As" differs from the "Save" written before, so there is something to save again.
        tab->setText(ownText(c.name));
        // If the text were already shared before the save, the same check after it would say
        // nothing about the save.
        ASSERT_TRUE(tab->text().isDetached());
        ASSERT_TRUE(c.save(*tab));
        EXPECT_EQ(tab->savedMark(), SavedMark::of(QString::fromLatin1(c.name)));
        EXPECT_FALSE(tab->isDirty());
        EXPECT_TRUE(tab->text().isDetached());
    }
}

// A long file's saved text is kept as its mark alone, and everything that asked the text still gets
// the same answers: whether the tab is dirty, the text put back by discarding edits (read from the
// file again), the version before a save kept in the local history (read from the file the save
// replaced), a file touched on disk but unchanged.
TEST_F(FileTabs, ALongSavedTextIsKeptAsItsMarkAndAnswersAsTheTextItself) {
    QString original;
    // Goes 1000 units beyond the limit for long texts. The edits below swap single units, so the
    // text stays on the long side throughout.
    for (int line = 0; original.size() < EditorTabModel::longTextFrom + 1000; ++line) {
        original += u"SELECT name, type_desc FROM sys.objects WHERE object_id = "_s + QString::number(line);
        // The é and the Cyrillic letter each take one UTF-16 unit but two bytes in UTF-8, so from
        // such a line on, offsets in the text and in the file no longer agree.
        original += line == 700    ? u" -- caf\u00e9\r\n"_s
                    : line == 9000 ? u" AND name = N'\u0416'\r\n"_s
                                   : u"\r\n"_s;
    }
    const QString file = path(u"long.sql"_s);
    writeOutside(file, original.toUtf8());
    EditorTabModel* tab = open(file);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->savedMark(), SavedMark::of(original));
    EXPECT_FALSE(tab->isDirty());

    QString edited = original;
    // One unit is swapped and the length stays the same, so a comparison of lengths alone could
    // not find the tab dirty.
    edited[edited.size() / 2] = u'#';
    tab->setText(edited);
    EXPECT_TRUE(tab->isDirty());
    // Putting the old text back makes the tab clean again: being dirty is a comparison with the
    // mark, not a note that something was typed.
    tab->setText(original);
    EXPECT_FALSE(tab->isDirty());
    tab->setText(edited);
    // Has to come before the save below, while the file still holds the original that is read
    // back.
    window->discardEdits(*tab);
    EXPECT_EQ(tab->text(), original);

    // A second listener beside the fixture's, which keeps only reasons: this one unpacks the text
    // of each auto_ entry.
    QStringList before;
    QObject::connect(window.get(), &EditorWindowModel::localHistoryRecorded,
                     [&](const QUuid&, const PackedText& text, LocalHistoryReason reason) {
                         if (reason == LocalHistoryReason::auto_) before.append(text.toString());
                     });
    tab->setText(edited);
    ASSERT_TRUE(save(*tab));
    EXPECT_EQ(fileContents(file), edited.toUtf8());
    ASSERT_EQ(before.size(), 1);
    // Kept in the history as the file was opened, then as saved.
    const auto versions = QCoro::waitFor(window->localVersions(*tab));
    ASSERT_EQ(versions.size(), 2u);
    // The newest version comes first, so the original sits at index 1 and the saved edit at index
    // 0.
    EXPECT_EQ(versions[1].hash, LocalHistoryStore::textSha256(original));
    EXPECT_EQ(versions[0].hash, LocalHistoryStore::textSha256(edited));
    // Read back as they were kept, the version from the packed text included, each counting the
    // line it changed.
    EXPECT_EQ(window->localHistory()->text(versions[1]), original);
    EXPECT_EQ(window->localHistory()->text(versions[0]), edited);
    EXPECT_EQ(versions[0].linesChanged, 1);
    EXPECT_EQ(tab->savedMark(), SavedMark::of(edited));
    EXPECT_FALSE(tab->isDirty());

    // Written again by another program, the same text: the tab takes it as its saved text, clean.
    writeOutside(file, edited.toUtf8());
    QCoro::waitFor(window->checkDisk(*tab));
    EXPECT_FALSE(tab->diskChanged());
    EXPECT_EQ(tab->diskStamp(), FileStamp::of(file));
    EXPECT_FALSE(tab->isDirty());
    // Then with one unit changed near its end: the tab, clean, takes the file's text.
    QString theirs = edited;
    theirs[theirs.size() - 5] = u'#';
    writeOutside(file, theirs.toUtf8());
    // The length is the same again, so the change shows only in the content. As the tab is clean,
    // it takes the new text instead of being flagged.
    QCoro::waitFor(window->checkDisk(*tab));
    EXPECT_FALSE(tab->diskChanged());
    EXPECT_EQ(tab->text(), theirs);
    EXPECT_EQ(tab->savedMark(), SavedMark::of(theirs));
    EXPECT_FALSE(tab->isDirty());
}

TEST_F(FileTabs, SavesOfATabRunInOrderAndAFailureDoesNotStopTheNext) {
    writeOutside(path("a.sql"), "old");
    EditorTabModel* tab = open(path("a.sql"));
    tab->setText(QStringLiteral("one"));
    auto first = window->save(*tab);
    tab->setText(QStringLiteral("two"));
    auto second = window->save(*tab); // writes the text of its own turn
    tab->setText(QStringLiteral("three"));
    // Waiting for the second save before the first shows that the order of waiting does not
    // matter. The first save writes "one", then the second, on its turn, writes the "three" the
    // tab holds by then.
    EXPECT_TRUE(QCoro::waitFor(std::move(second)));
    EXPECT_TRUE(QCoro::waitFor(std::move(first)));
    EXPECT_EQ(fileContents(path("a.sql")), QByteArray("three"));
    EXPECT_FALSE(tab->isDirty());

    writeOutside(path("a.sql"), "theirs");
    tab->setText(QStringLiteral("four"));
    auto failing = window->save(*tab);
    // Queued behind a save that will be refused. It still gets its turn and its own answer, the
    // same conflict, so whoever waits for it is not left without a result.
    auto queued = window->save(*tab);
    EXPECT_TRUE(QCoro::waitFor(std::move(failing)).error().is(EditorFileError::Kind::changedOnDisk));
    EXPECT_TRUE(QCoro::waitFor(std::move(queued)).error().is(EditorFileError::Kind::changedOnDisk));
    EXPECT_EQ(fileContents(path("a.sql")), QByteArray("theirs"));
}

// Closing a tab cancels none of its saves: one still queued behind another writes what the tab held
// when it closed, and never answers success without writing.
TEST_F(FileTabs, AQueuedSaveOfAClosedTabWritesItsLastText) {
    writeOutside(path("a.sql"), "old");
    EditorTabModel* tab = open(path("a.sql"));
    tab->setText(QStringLiteral("one"));
    auto first = window->save(*tab);
    tab->setText(QStringLiteral("two"));
    auto queued = window->save(*tab);
    tab->setText(QStringLiteral("as it closed"));
    // Becomes null when the tab is destroyed, which the plain pointer can't show. From the close
    // on, the test looks only at the results and the file.
    QPointer<EditorTabModel> closing(tab);
    window->close(tab->id());
    // Destroys the tab while the second save is still waiting, so that save has to work from a
    // text and a path kept apart from the tab.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(closing); // gone before the queued save's turn
    const FileTabResult written = QCoro::waitFor(std::move(queued));
    EXPECT_TRUE(written.has_value()) << written.error().text.toStdString();
    // The first save succeeds too, though the file no longer shows it: "as it closed" was written
    // over "one".
    EXPECT_TRUE(QCoro::waitFor(std::move(first)));
    EXPECT_EQ(fileContents(path("a.sql")), QByteArray("as it closed"));
}

TEST_F(FileTabs, SaveAsKeepsTheEncodingOfAFileTabAndTheModeOfTheTarget) {
    // A tab that never had a file has no encoding to keep, so é is written as the UTF-8 bytes C3
    // A9, without a mark.
    EditorTabModel* untitled = window->newTab(std::nullopt, std::nullopt, QStringLiteral("caf\u00e9"));
    ASSERT_TRUE(QCoro::waitFor(window->saveAs(*untitled, path("u.txt"))));
    EXPECT_EQ(fileContents(path("u.txt")), QByteArray("caf\xC3\xA9"));
    // The language follows the new name's ending, as do the title and the file path.
    EXPECT_EQ(untitled->language(), EditorLanguage::text);
    EXPECT_EQ(untitled->title(), QStringLiteral("u.txt"));
    EXPECT_EQ(untitled->fileURL(), path("u.txt"));
    EXPECT_FALSE(untitled->isDirty());

    // The letter a in UTF-16 LE behind its mark, 4 bytes in all. The literal is split so that the
    // a is not read as part of the hex escape.
    writeOutside(path("w.sql"), QByteArray("\xFF\xFE"
                                           "a\0",
                                           4));
    EditorTabModel* wide = open(path("w.sql"));
    // This flag would refuse a save in place. Save As writes to another file, so it goes through
    // and leaves the flag cleared.
    wide->setDiskChanged(true);
    writeOutside(path("target.sql"), "existing");
    ::chmod(QFile::encodeName(path("target.sql")).constData(), 0640);
    ASSERT_TRUE(QCoro::waitFor(window->saveAs(*wide, path("target.sql"))));
    // The encoding comes from the tab and not from the file being replaced, which held plain
    // ASCII.
    EXPECT_EQ(fileContents(path("target.sql")), QByteArray("\xFF\xFE"
                                                           "a\0",
                                                           4));
    // Mode 0640. Qt reports the owner's bits a second time as the current user's, since the test
    // owns the file.
    EXPECT_EQ(QFileInfo(path("target.sql")).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
    EXPECT_FALSE(wide->diskChanged());
    EXPECT_EQ(wide->fileURL(), path("target.sql"));
}

// A tab read in the code page writes it back; a character the code page lacks fails the save with
// the encoding's refusal, the file and the tab's saved state untouched, in place and to a new name.
TEST_F(FileTabs, ACodePageFileIsWrittenInItsCodePageOrNotAtAll) {
    // A lone E9 byte at the end is not valid UTF-8, so the file is read as Windows-1252, where it
    // stands for é.
    writeOutside(path("cp.sql"), "caf\xE9");
    EditorTabModel* tab = open(path("cp.sql"));
    ASSERT_TRUE(tab);
    ASSERT_EQ(tab->fileEncoding(), TextFileEncoding::windows1252);
    // The euro sign is U+20AC in the text but the single byte 80 in Windows-1252, so the expected
    // bytes show a real conversion.
    tab->setText(QStringLiteral("caf\u00e9 \u20ac"));
    ASSERT_TRUE(save(*tab));
    EXPECT_EQ(fileContents(path("cp.sql")), QByteArray("caf\xE9 \x80"));
    const auto stamp = tab->diskStamp();

    // Windows-1252 has no byte for U+0142, so this text can't be written without losing a
    // character.
    tab->setText(QStringLiteral("caf\u00e9 \u0142"));
    const auto refused = save(*tab);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().is(EditorFileError::Kind::notInEncoding));
    EXPECT_EQ(fileContents(path("cp.sql")), QByteArray("caf\xE9 \x80"));
    EXPECT_EQ(tab->savedMark(), SavedMark::of(QStringLiteral("caf\u00e9 \u20ac")));
    EXPECT_EQ(tab->diskStamp(), stamp);
    // A refusal over the encoding is no conflict with the disk: the flag stays down, and the stamp
    // and mark still describe the last good save.
    EXPECT_FALSE(tab->diskChanged());
    EXPECT_EQ(tab->fileEncoding(), TextFileEncoding::windows1252);
    // A new name does not switch the encoding either. The save is refused before other.sql comes
    // into being, and the tab stays with cp.sql.
    const auto elsewhere = QCoro::waitFor(window->saveAs(*tab, path("other.sql")));
    ASSERT_FALSE(elsewhere);
    EXPECT_TRUE(elsewhere.error().is(EditorFileError::Kind::notInEncoding));
    EXPECT_FALSE(QFileInfo::exists(path("other.sql")));
    EXPECT_EQ(tab->fileURL(), path("cp.sql"));
}

// A long text is written a slice at a time, in every encoding byte for byte as written whole: the
// mark once, a pair at a slice's end kept whole. A character the code page lacks, far into the
// text, still refuses the save and leaves the file and its folder as they were.
TEST_F(FileTabs, ALongTextIsWrittenInItsEncodingAsItWouldBeWhole) {
    const auto longText = [](const QString& atCut) {
        QString text;
        for (int line = 0; text.size() < (qsizetype(1) << 20) - 40; ++line)
            text +=
                u"UPDATE dbo.Totals SET Total = Total + "_s + QString::number(line) + u"; -- caf\u00e9\r\n"_s;
        // Cuts or pads to exactly 1048575 units, one short of 2 to the 20th. The two units added
        // next then fall on either side of the slice's end, the first as the last unit of slice
        // one.
        text.resize((qsizetype(1) << 20) - 1, u' ');
        text += atCut; // straddles the end of the first slice
        // Goes on to at least 2621440 units, two and a half slices, so there is a full slice in
        // the middle and a partial one at the end.
        while (text.size() < (qsizetype(5) << 19))
            text += u"SELECT N'\u0416\u65e5' AS wide;\n"_s;
        return text;
    };
    // The emoji is a surrogate pair, two units that must not be encoded apart. The code page has
    // no such character, so its case puts two separate characters at the cut.
    const struct {
        const char* name;
        TextFileEncoding encoding;
        QString atCut;
    } cases[] = {
        {"UTF-8", TextFileEncoding::utf8, u"\U0001F600"_s},
        {"UTF-8 with its mark", TextFileEncoding::utf8BOM, u"\U0001F600"_s},
        {"UTF-16 LE", TextFileEncoding::utf16LE, u"\U0001F600"_s},
        {"UTF-16 BE", TextFileEncoding::utf16BE, u"\U0001F600"_s},
        {"UTF-32 LE", TextFileEncoding::utf32LE, u"\U0001F600"_s},
        {"UTF-32 BE", TextFileEncoding::utf32BE, u"\U0001F600"_s},
        {"Windows-1252", TextFileEncoding::windows1252, u"\u20ac\u00e9"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString original = longText(c.atCut);
        // The Cyrillic and the Japanese letter are missing from the code page, so each is swapped
        // for a single letter it has. The text keeps its length, and the cut stays where it was.
        if (c.encoding == TextFileEncoding::windows1252) original.replace(u'\u0416', u'\u00c6');
        if (c.encoding == TextFileEncoding::windows1252) original.replace(u'\u65e5', u'\u00d8');
        const QString file = path(QString::fromLatin1(c.name) + u".sql"_s);
        writeOutside(file, *TextFileCodec::encode(original, c.encoding));
        EditorTabModel* tab = open(file);
        ASSERT_NE(tab, nullptr);
        // Makes sure the encoding was recognized on opening. Otherwise the save could write
        // consistently in a different one.
        ASSERT_EQ(tab->fileEncoding(), c.encoding);
        QString edited = original;
        // The text ends in "wide;" and a line feed, so this changes the e, far into the last
        // slice.
        edited[edited.size() - 3] = u'#';
        tab->setText(edited);
        ASSERT_TRUE(save(*tab));
        // The expected bytes come from encoding the whole text in one go, so a mark repeated per
        // slice or a pair split at the cut would show as a difference.
        EXPECT_EQ(fileContents(file), *TextFileCodec::encode(edited, c.encoding));
        EXPECT_EQ(tab->savedMark(), SavedMark::of(edited));
        EXPECT_FALSE(tab->isDirty());
        // The local history read both versions from the files, each in its encoding: as the file
        // was opened, and as saved.
        const auto versions = QCoro::waitFor(window->localVersions(*tab));
        ASSERT_EQ(versions.size(), 2u);
        EXPECT_EQ(window->localHistory()->text(versions[1]), original);
        EXPECT_EQ(window->localHistory()->text(versions[0]), edited);
        // Named by the text's own hash, whatever the file's encoding or mark.
        EXPECT_EQ(versions[1].hash, LocalHistoryStore::textSha256(original));
        EXPECT_EQ(versions[0].hash, LocalHistoryStore::textSha256(edited));
    }

    const QString file = path(u"Windows-1252.sql"_s);
    // The file of the last case, still open in its tab, so the open below returns that tab with
    // its edited text.
    const QByteArray before = fileContents(file);
    // Hidden files are listed too, so a temporary file left behind by the refused save would be
    // found.
    const QStringList folder = QDir(ws.file(QString())).entryList(QDir::Files | QDir::Hidden);
    EditorTabModel* tab = open(file);
    ASSERT_NE(tab, nullptr);
    QString refusedText = tab->text();
    // Ten units before the end, in the third slice: the first two can be encoded in full, so the
    // refusal has to hold even when it comes late.
    refusedText[refusedText.size() - 10] = u'\u0142';
    tab->setText(refusedText);
    const auto refused = save(*tab);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().is(EditorFileError::Kind::notInEncoding));
    EXPECT_EQ(fileContents(file), before);
    EXPECT_EQ(QDir(ws.file(QString())).entryList(QDir::Files | QDir::Hidden), folder);
    EXPECT_TRUE(tab->isDirty());
}

TEST_F(FileTabs, SavingThroughALinkReplacesItsTargetAndKeepsTheLink) {
    writeOutside(path("real.sql"), "old");
    ASSERT_TRUE(QFile::link(path("real.sql"), path("link.sql")));
    EditorTabModel* tab = open(path("link.sql"));
    EXPECT_EQ(tab->title(), QStringLiteral("link.sql"));
    // The tab keeps the path it was opened by. The link is followed only when the file is matched
    // or written.
    EXPECT_EQ(tab->fileURL(), path("link.sql"));
    tab->setText(QStringLiteral("new"));
    ASSERT_TRUE(save(*tab));
    // Putting a new file in place of the link's own path would leave a plain file there and
    // real.sql with its old text.
    EXPECT_TRUE(QFileInfo(path("link.sql")).isSymLink());
    EXPECT_EQ(fileContents(path("real.sql")), QByteArray("new"));
}

TEST_F(FileTabs, OnlyFileTabsAreDirtyAndEveryOpenTextIsANewTab) {
    // Edited away from its starting text but without a file behind it, so it must not be listed
    // among the dirty tabs.
    window->newTab(std::nullopt, std::nullopt, QStringLiteral("edited"))->setText(QStringLiteral("more"));
    EXPECT_TRUE(window->dirtyTabs().empty());
    EditorTabModel* a =
        window->openText(QStringLiteral("<a/>"), EditorLanguage::xml, QStringLiteral("Value"));
    // Text, language and title are all the same as before, yet a second tab is made: only files
    // are matched to tabs already open.
    EditorTabModel* b =
        window->openText(QStringLiteral("<a/>"), EditorLanguage::xml, QStringLiteral("Value"));
    EXPECT_NE(a, b);
    EXPECT_EQ(b->language(), EditorLanguage::xml);
    EXPECT_EQ(b->queryBaseline(), QStringLiteral("<a/>"));
    EXPECT_EQ(window->selectedTab(), b);
    writeOutside(path("a.sql"), "x");
    EditorTabModel* file = open(path("a.sql"));
    file->setText(QStringLiteral("y"));
    // The list is compared whole, so the untitled tab and both text tabs are shown to be absent
    // from it.
    EXPECT_EQ(window->dirtyTabs(), std::vector<EditorTabModel*>{file});
}

} // namespace
} // namespace orvek
