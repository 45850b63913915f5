// The saved editor session and layout: written by one window, read back by the next from the same
// folder; damaged files set aside, never overwritten.

#include "AppLogic/Validation/ValidationSessionKey.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/SavedMark.h"
#include "AppLogic/Workspace/EditorWindowServices.h"
#include "TextKit/TimeSource.h"
#include "WorkspaceTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <sys/stat.h>

namespace orvek::testing {
namespace {

// A file that can't be opened reads the same as an empty one. A test that expects empty content
// therefore needs a second check that the file exists, such as a non-zero mode().
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fatal assertion needs a void function, and it leaves only this helper: the calling test runs
// on after a failed open. Truncating matters where a test writes shorter content over an earlier
// file.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The mask drops the file type bits, so a result compares directly with an octal mode such as
// 0600. A file that can't be examined gives 0, which never passes for an expected mode.
unsigned mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}

// Reads the file itself, not the window, so tests see which keys were written. A missing or
// malformed file gives an empty array; callers check the size before they index into it.
QJsonArray sessionArray(const Workspace& ws) {
    return QJsonDocument::fromJson(readAll(ws.file(QStringLiteral("editor-session.json")))).array();
}

// Builds one session entry by joining bytes, with nothing escaped: id, title and extra must
// already be valid inside JSON. extra starts with its own comma, so ",\"isDirty\":true" ends the
// entry as "cursor":3,"isDirty":true}. An extra without that comma would spoil the whole file, not
// just this entry.
QByteArray record(const char* id, const char* title, const char* extra = "") {
    return QByteArray("{\"id\":\"") + id + "\",\"title\":\"" + title +
           "\",\"text\":\"SELECT 1\",\"cursor\":3" + extra + "}";
}

// A missing file is a normal first start, not damage: there is no notice, and numbering begins at
// 1.
TEST(EditorSession, NoFileRestoresNothing) {
    Workspace ws;
    auto window = ws.window();
    window->restoreSession();
    EXPECT_TRUE(window->tabs().empty());
    EXPECT_EQ(window->sessionNotice(), std::nullopt);
    EXPECT_EQ(window->newTab({}, {}, {})->title(), QStringLiteral("Query 1"));
}

// Round trip through the folder: a first window fills and saves three query tabs, the JSON is
// checked for which keys are present, then a second window restores them. Tab a carries the
// connection state, f the file state, and b has only defaults.
TEST(EditorSession, TabsComeBackWithTextCaretFilesPinsAndConnections) {
    Workspace ws;
    const SavedConnection prod = ws.add(QStringLiteral("Prod"), QStringLiteral("Main"));
    const QString script = ws.file(QStringLiteral("report.sql"));
    writeAll(script, "SELECT 1");
    // Kept outside the block because the tabs, and the pointers to them, end with the first
    // window.
    QUuid ids[3];
    {
        // The inner scope destroys this window before the next one is made, so what the second
        // window shows can only have come from the files.
        auto window = ws.window();
        auto* a = window->newTab(prod.id, QStringLiteral("Sales"), QStringLiteral("SELECT a"));
        // The text given to newTab stays the baseline while setText moves the text on. The two now
        // differ, which is why this record gets a baselineText and the third one doesn't.
        a->setText(QStringLiteral("SELECT a, b"));
        a->setCursor(9);
        a->setPinned(true);
        a->setTransactionMode(TransactionMode::manual);
        a->setResultsHidden(true);
        auto* f = window->adopt(std::make_unique<EditorTabModel>(
            QUuid::createUuid(), EditorTabKind::query, QStringLiteral("report.sql"),
            QStringLiteral("SELECT 1"), std::nullopt, std::nullopt));
        f->setFileURL(script);
        // Saved text equal to the current text makes the tab clean, which the isDirty checks below
        // rely on.
        f->setSavedText(QStringLiteral("SELECT 1"));
        // Encoding and language are set to values other than their defaults, utf8 and sql. With
        // the defaults, a restore that lost these keys would still pass.
        f->setFileEncoding(TextFileEncoding::utf16LE);
        f->setDiskStamp(FileStamp::of(script));
        f->setLanguage(EditorLanguage::text);
        auto* b = window->newTab({}, {}, QStringLiteral("SELECT 2"));
        window->adopt(std::make_unique<EditorTabModel>(EditorTabKind::plan)); // not saved
        ids[0] = a->id();
        ids[1] = f->id();
        ids[2] = b->id();
        window->setSelectedTabID(f->id());
        ASSERT_TRUE(window->saveSession().has_value());
    }
    EXPECT_EQ(mode(ws.file(QStringLiteral("editor-session.json"))), 0600u);
    const QJsonArray saved = sessionArray(ws);
    // Four tabs were open; the plan tab has no record, so the array positions match ids[0] to
    // ids[2]. The assertion is fatal because the lines below index into the array.
    ASSERT_EQ(saved.size(), 3);
    const QJsonObject first = saved[0].toObject();
    EXPECT_EQ(first.value(QStringLiteral("transactionMode")).toString(), QStringLiteral("manual"));
    EXPECT_EQ(first.value(QStringLiteral("baselineText")).toString(), QStringLiteral("SELECT a"));
    EXPECT_TRUE(first.value(QStringLiteral("isPinned")).toBool());
    const QJsonObject third = saved[2].toObject();
    // Values at their default are left out instead of being written as false or empty. The
    // language is the exception checked below: it is written even when it is sql.
    for (const char* absent :
         {"transactionMode", "isPinned", "resultsHidden", "baselineText", "fileURL", "encoding"})
        EXPECT_FALSE(third.contains(QLatin1String(absent))) << absent;
    EXPECT_EQ(third.value(QStringLiteral("language")).toString(), QStringLiteral("sql"));
    // Compared with a JSON false rather than through toBool(), which would also give false for an
    // absent key. For a file tab the key must be there.
    EXPECT_EQ(saved[1].toObject().value(QStringLiteral("isDirty")), QJsonValue(false));

    auto window = ws.window();
    window->restoreSession();
    ASSERT_EQ(window->tabs().size(), 3u);
    auto* a = window->tabs()[0];
    EXPECT_EQ(a->id(), ids[0]);
    EXPECT_EQ(a->title(), QStringLiteral("Query 1"));
    EXPECT_EQ(a->text(), QStringLiteral("SELECT a, b"));
    EXPECT_EQ(a->queryBaseline(), QStringLiteral("SELECT a"));
    EXPECT_EQ(a->cursor(), 9);
    EXPECT_TRUE(a->isPinned());
    EXPECT_TRUE(a->resultsHidden());
    EXPECT_EQ(a->connectionID(), prod.id);
    EXPECT_EQ(a->database(), QStringLiteral("Sales"));
    // The transaction mode is read through the run model, so a null one has to stop the test here
    // rather than crash it on the next line.
    ASSERT_NE(a->runModel(), nullptr);
    EXPECT_EQ(a->runModel()->transactionMode(), TransactionMode::manual);
    auto* f = window->tabs()[1];
    EXPECT_EQ(f->fileURL(), script);
    EXPECT_EQ(f->fileEncoding(), TextFileEncoding::utf16LE);
    EXPECT_EQ(f->language(), EditorLanguage::text);
    EXPECT_FALSE(f->isDirty());
    // The stamp survives the file: the unchanged file is not seen as changed.
    EXPECT_EQ(f->diskStamp(), FileStamp::of(script));
    auto* b = window->tabs()[2];
    // No baseline was saved for this tab, so the restored text serves as its own baseline.
    EXPECT_EQ(b->queryBaseline(), b->text());
    EXPECT_EQ(b->connectionID(), std::nullopt);
    EXPECT_EQ(window->selectedTabID(), ids[1]);
    // The restored titles are "Query 1", "report.sql" and "Query 2". The highest number is 2, so
    // the next tab is 3; the file tab used up no number.
    EXPECT_EQ(window->newTab({}, {}, {})->title(), QStringLiteral("Query 3"));
}

// A tab opened from a link is held: it knows its connection but may not use it until released. The
// hold has to survive saving, or a restart would let the link's SQL reach the connection without
// the user having acted.
TEST(EditorSession, ALinksTabStaysHeldAcrossARestartUntilTheUserActs) {
    Workspace ws;
    const SavedConnection prod = ws.add(QStringLiteral("Prod"), QStringLiteral("Main"));
    QUuid heldID, releasedID;
    {
        auto window = ws.window();
        auto* held = window->openFromLink(QStringLiteral("DELETE FROM orders"), QStringLiteral("Prod"), {});
        auto* released = window->openFromLink(QStringLiteral("SELECT 1"), QStringLiteral("Prod"), {});
        window->release(*released); // the user acted on this one
        heldID = held->id();
        releasedID = released->id();
        ASSERT_TRUE(window->saveSession().has_value());
    }
    const QJsonArray saved = sessionArray(ws);
    ASSERT_EQ(saved.size(), 2);
    // Only the held state is written. A released tab has no isHeld key, so an absent key means not
    // held.
    EXPECT_EQ(saved[0].toObject().value(QStringLiteral("isHeld")), QJsonValue(true));
    EXPECT_FALSE(saved[1].toObject().contains(QStringLiteral("isHeld")));

    auto window = ws.window();
    // Connected before the restore, so the count of zero below covers loads asked for by the
    // restore as well as by the direct loadSchema call.
    QSignalSpy schemaLoads(window.get(), &EditorWindowModel::schemaLoadRequested);
    window->restoreSession();
    ASSERT_EQ(window->tabs().size(), 2u);
    EditorTabModel* held = window->tabs()[0];
    EditorTabModel* released = window->tabs()[1];
    ASSERT_EQ(held->id(), heldID);
    ASSERT_EQ(released->id(), releasedID);
    // The held tab names its connection but opens nothing: no check, no schema.
    EXPECT_TRUE(held->isHeld());
    EXPECT_EQ(held->connectionID(), prod.id);
    EXPECT_FALSE(window->validationKey(*held).has_value());
    EXPECT_FALSE(window->validationOpener(*held).has_value());
    window->loadSchema(*held, false);
    EXPECT_EQ(schemaLoads.count(), 0);
    EXPECT_FALSE(released->isHeld());
    // The released tab is the control: it names the same connection and does get a key. The empty
    // results for the held tab therefore come from the hold and not from a connection that wasn't
    // found.
    EXPECT_TRUE(window->validationKey(*released).has_value());

    // Saved again untouched, it is still held at the next start.
    ASSERT_TRUE(window->saveSession().has_value());
    EXPECT_EQ(sessionArray(ws)[0].toObject().value(QStringLiteral("isHeld")), QJsonValue(true));
}

// A file tab saved clean leaves its text to its file, so a session of large open files stays small;
// restored, it reads the file as it is now. Unsaved edits are kept in the session as before.
TEST(EditorSession, AFileTabSavedCleanIsReadBackFromItsFile) {
    Workspace ws;
    const QString clean = ws.file(QStringLiteral("clean.sql"));
    const QString edited = ws.file(QStringLiteral("edited.sql"));
    const QString gone = ws.file(QStringLiteral("gone.sql"));
    writeAll(clean, "SELECT 1 -- on disk\n");
    writeAll(edited, "SELECT 2\n");
    writeAll(gone, "SELECT 3\n");
    // Opens a tab on an existing file. Whether it is clean depends on the two strings: equal saved
    // and text make it clean, different ones make it dirty. The file must be written first, since
    // the stamp is taken from it here. The window owns the tab; the returned pointer is only
    // borrowed.
    const auto fileTab = [](EditorWindowModel& window, const QString& path, const QString& saved,
                            const QString& text) {
        auto* tab = window.adopt(std::make_unique<EditorTabModel>(QUuid::createUuid(), EditorTabKind::query,
                                                                  QFileInfo(path).fileName(), text,
                                                                  std::nullopt, std::nullopt));
        tab->setFileURL(path);
        tab->setSavedText(saved);
        tab->setDiskStamp(FileStamp::of(path));
        return tab;
    };
    {
        auto window = ws.window();
        fileTab(*window, clean, QStringLiteral("SELECT 1 -- on disk\n"),
                QStringLiteral("SELECT 1 -- on disk\n"));
        fileTab(*window, edited, QStringLiteral("SELECT 2\n"), QStringLiteral("SELECT 2 -- not saved\n"));
        fileTab(*window, gone, QStringLiteral("SELECT 3\n"), QStringLiteral("SELECT 3\n"));
        ASSERT_TRUE(window->saveSession().has_value());
    }
    const QJsonArray saved = sessionArray(ws);
    ASSERT_EQ(saved.size(), 3);
    // The two clean tabs have no text key at all, while the edited one keeps its text, because its
    // unsaved edits exist nowhere else.
    EXPECT_FALSE(saved[0].toObject().contains(QStringLiteral("text")));
    EXPECT_EQ(saved[1].toObject().value(QStringLiteral("text")).toString(),
              QStringLiteral("SELECT 2 -- not saved\n"));
    EXPECT_FALSE(saved[2].toObject().contains(QStringLiteral("text")));

    // Meanwhile the clean file changed on disk, and one file went.
    writeAll(clean, "SELECT 1 -- changed since\n");
    ASSERT_TRUE(QFile::remove(gone));
    auto window = ws.window();
    window->restoreSession();
    // The tab for gone.sql is dropped: its record has no text and its file no longer exists, so
    // there is nothing to show. The notice must name it, as checked at the end.
    ASSERT_EQ(window->tabs().size(), 2u);
    EditorTabModel* a = window->tabs()[0];
    EXPECT_EQ(a->fileURL(), clean);
    EXPECT_EQ(a->text(), QStringLiteral("SELECT 1 -- changed since\n"));
    EXPECT_FALSE(a->isDirty());
    // The stamp belongs to the file as just read, not to the one saved with the session. Keeping
    // the old stamp beside the new text would make the tab look changed on disk right after the
    // restore.
    EXPECT_EQ(a->diskStamp(), FileStamp::of(clean));
    EditorTabModel* b = window->tabs()[1];
    EXPECT_EQ(b->text(), QStringLiteral("SELECT 2 -- not saved\n"));
    // The edited tab still differs from its saved text after the restore, so it must still count
    // as unsaved.
    EXPECT_TRUE(b->isDirty());
    ASSERT_TRUE(window->sessionNotice().has_value());
    EXPECT_TRUE(window->sessionNotice()->contains(QStringLiteral("\u201Cgone.sql\u201D")))
        << window->sessionNotice()->toStdString();
}

// A new tab takes one more than the highest number among the restored titles, which keeps titles
// from repeating. The table fixes which titles count as numbered.
TEST(EditorSession, RestoredTitlesRaiseTheNumber) {
    struct Case {
        std::vector<const char*> titles;
        const char* next;
    };
    // Numbers compare by value: 3 and 10 give 11, though "10" sorts before "3" as text. A bare "7"
    // counts, and so does "+5". "Query 3 (copy)", "-2" and a number too large for 64 bits don't
    // count, so numbering starts at 1. The largest signed 64-bit value has no successor, so it is
    // repeated instead of overflowing.
    const Case cases[] = {
        {{"Query 3", "Query 10"}, "Query 11"},
        {{"Query 4", "Query 9"}, "Query 10"},
        {{"Report", "Query 3 (copy)"}, "Query 1"},
        {{"7"}, "Query 8"},
        {{"Query -2"}, "Query 1"},
        {{"Query +5"}, "Query 6"},
        {{"Query 99999999999999999999999"}, "Query 1"},
        {{"Query 9223372036854775807"}, "Query 9223372036854775807"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        Workspace ws;
        QByteArray file = "[";
        for (const char* title : c.titles) {
            // The buffer starts as "[", so a size above 1 means that an entry is already there and
            // needs a comma after it.
            if (file.size() > 1) file += ",";
            // The pointer comes from a temporary byte array, which lives until the end of this
            // statement and so outlasts the call to record.
            file += record(uuidText(QUuid::createUuid()).toLatin1().constData(), title);
        }
        writeAll(ws.file(QStringLiteral("editor-session.json")), file + "]");
        auto window = ws.window();
        // There is no call to restoreSession here: newTab restores first and only then picks its
        // number. The count below, the restored titles plus one, confirms it.
        EXPECT_EQ(window->newTab({}, {}, {})->title(), QString::fromUtf8(c.next));
        EXPECT_EQ(window->tabs().size(), c.titles.size() + 1);
    }
}

// Opening a tab sets off the pending restore before the tab is added, so the saved tabs keep the
// front places. The title shows the same order: the saved "Query 4" was already known when "Query
// 5" was chosen.
TEST(EditorSession, ATabOpenedBeforeTheRestoreComesAfterTheRestoredOnes) {
    Workspace ws;
    const QUuid saved = QUuid::createUuid();
    writeAll(ws.file(QStringLiteral("editor-session.json")),
             "[" + record(uuidText(saved).toLatin1().constData(), "Query 4") + "]");
    auto window = ws.window();
    auto* early = window->newTab({}, {}, QStringLiteral("SELECT 2")); // restores first
    ASSERT_EQ(window->tabs().size(), 2u);
    EXPECT_EQ(window->tabs()[0]->id(), saved);
    EXPECT_EQ(window->tabs()[1], early);
    // The tab just opened stays selected; the restore doesn't take the selection back to a saved
    // tab.
    EXPECT_EQ(window->selectedTabID(), early->id());
    EXPECT_EQ(early->title(), QStringLiteral("Query 5"));
}

// Three records with keys missing, null or unknown are still readable. A null counts as absent, an
// unknown key is ignored, and ids are accepted in either letter case.
TEST(EditorSession, RecordsWithAbsentOrNullKeysTakeTheDefaults) {
    Workspace ws;
    // x.sql is never written. These records carry their own text, so their tabs come back without
    // the file, and two of them may name the same one.
    const QString path = ws.file(QStringLiteral("x.sql"));
    const QByteArray url = QUrl::fromLocalFile(path).toString().toUtf8();
    writeAll(ws.file(QStringLiteral("editor-session.json")),
             "[" +
                 record("6F9619FF-8B86-D011-B42D-00CF4FC964FF", "A", ",\"language\":null,\"isPinned\":null") +
                 "," +
                 record("6f9619ff-8b86-d011-b42d-00cf4fc964fe", "B",
                        ",\"fileURL\":\"" + url + "\",\"isDirty\":true") +
                 "," +
                 record("6F9619FF-8B86-D011-B42D-00CF4FC964FD", "C",
                        ",\"fileURL\":\"" + url + "\",\"unknown\":1") +
                 "]");
    auto window = ws.window();
    window->restoreSession();
    ASSERT_EQ(window->tabs().size(), 3u);
    auto* a = window->tabs()[0];
    EXPECT_EQ(a->language(), EditorLanguage::sql);
    EXPECT_EQ(a->transactionMode(), TransactionMode::auto_);
    EXPECT_FALSE(a->isPinned());
    EXPECT_FALSE(a->isHeld()); // written before tabs were kept held
    auto* b = window->tabs()[1];
    EXPECT_EQ(b->fileEncoding(), TextFileEncoding::utf8);
    EXPECT_TRUE(b->isDirty()); // saved dirty: no saved text, although the text may equal the file
    EXPECT_EQ(b->savedMark(), std::nullopt);
    auto* c = window->tabs()[2];
    // With isDirty absent, a file tab counts as clean, so its saved mark is taken from the
    // restored text. Tab b above has isDirty true and gets no mark.
    EXPECT_FALSE(c->isDirty());
    EXPECT_EQ(c->savedMark(), SavedMark::of(c->text()));
    EXPECT_EQ(window->selectedTabID(), a->id()); // nothing was selected: the first tab
}

// When no record in the file can be used, the whole file is moved aside and the window starts
// empty, with saving still on.
TEST(EditorSession, ADamagedFileIsSetAsideOwnerOnlyAndANewSessionStarts) {
    // Each content leaves nothing to restore: no JSON, the wrong outer type, or a single entry
    // with a bad value. An unknown language or encoding and a wrongly typed isDirty are refused,
    // not replaced by a default.
    const QByteArray bad[] = {
        "",
        "{}",
        "[" + record("6F9619FF-8B86-D011-B42D-00CF4FC964FF", "A", ",\"language\":\"cobol\"") + "]",
        "[{\"id\":\"nope\",\"title\":\"B\",\"text\":\"\",\"cursor\":0}]",
        "[{\"id\":\"6F9619FF-8B86-D011-B42D-00CF4FC964FF\",\"title\":null,\"text\":\"\",\"cursor\":0}]",
        "[" + record("6F9619FF-8B86-D011-B42D-00CF4FC964FF", "A", ",\"isDirty\":\"yes\"") + "]",
        "[" + record("6F9619FF-8B86-D011-B42D-00CF4FC964FF", "A", ",\"encoding\":\"UTF8\"") + "]",
    };
    for (const QByteArray& content : bad) {
        SCOPED_TRACE(content.toStdString());
        Workspace ws;
        const QString session = ws.file(QStringLiteral("editor-session.json"));
        writeAll(session, content);
        ::chmod(QFile::encodeName(session).constData(), 0644);
        auto window = ws.window();
        QSignalSpy notice(window.get(), &EditorWindowModel::sessionNoticeChanged);
        window->restoreSession();
        EXPECT_TRUE(window->tabs().empty());
        // The time in the name is written out literally, so the workspace's windows have to run on
        // a fixed clock.
        const QString aside = ws.file(QStringLiteral("editor-session.corrupt-20260304-050607.json"));
        EXPECT_EQ(readAll(aside), content);
        // The file was made 0644 above, so 0600 shows that setting it aside also tightens its
        // mode. For the empty content this is also the check that the file exists, since readAll
        // gives the same for a missing one.
        EXPECT_EQ(mode(aside), 0600u);
        ASSERT_TRUE(window->sessionNotice().has_value());
        // The folder may appear in canonical form or as the workspace gave it. The two differ when
        // the temporary folder is reached through a symbolic link, so either is accepted.
        EXPECT_TRUE(window->sessionNotice()->startsWith(
                        QStringLiteral("The saved editor session couldn't be read, so it was moved to "
                                       "editor-session.corrupt-20260304-050607.json in ") +
                        QDir(ws.dir.path()).canonicalPath() +
                        QStringLiteral(" and a new session was started. (")) ||
                    window->sessionNotice()->startsWith(
                        QStringLiteral("The saved editor session couldn't be read, so it was moved to "
                                       "editor-session.corrupt-20260304-050607.json in ") +
                        ws.dir.path()))
            << window->sessionNotice()->toStdString();
        EXPECT_EQ(notice.count(), 1);
        window->newTab({}, {}, QStringLiteral("SELECT 1"));
        // Once the damaged file is out of the way its name is free again, so a normal save works
        // and holds just the new tab.
        ASSERT_TRUE(window->saveSession().has_value());
        EXPECT_EQ(sessionArray(ws).size(), 1);
    }
}

// One record that can't be read costs only its own tab: the others come back, the file as it was is
// kept aside with the bad record in it, and the user is told once.
TEST(EditorSession, ATabThatCannotBeReadIsLeftOutAndTheOthersComeBack) {
    // Every entry is valid JSON by itself, so the array still parses and only the one element is
    // refused. The last one, 42, isn't even an object.
    const QByteArray bad[] = {
        "{\"id\":\"nope\",\"title\":\"B\",\"text\":\"\",\"cursor\":0}",
        record("7A9619FF-8B86-D011-B42D-00CF4FC964FF", "B", ",\"language\":\"cobol\""),
        "{\"id\":\"7A9619FF-8B86-D011-B42D-00CF4FC964FF\",\"title\":null,\"text\":\"\",\"cursor\":0}",
        record("7A9619FF-8B86-D011-B42D-00CF4FC964FF", "B", ",\"isDirty\":\"yes\""),
        "42",
    };
    // The readable records stand on both sides of the bad one, so the test fails if reading stops
    // at the first error.
    const QByteArray first = record("6F9619FF-8B86-D011-B42D-00CF4FC964FF", "Query 4");
    const QByteArray last = record("8B9619FF-8B86-D011-B42D-00CF4FC964FF", "Report");
    for (const QByteArray& entry : bad) {
        SCOPED_TRACE(entry.toStdString());
        Workspace ws;
        const QString session = ws.file(QStringLiteral("editor-session.json"));
        const QByteArray content = "[" + first + "," + entry + "," + last + "]";
        writeAll(session, content);
        auto window = ws.window();
        QSignalSpy notice(window.get(), &EditorWindowModel::sessionNoticeChanged);
        window->restoreSession();
        ASSERT_EQ(window->tabs().size(), 2u);
        EXPECT_EQ(window->tabs()[0]->title(), QStringLiteral("Query 4"));
        EXPECT_EQ(window->tabs()[1]->title(), QStringLiteral("Report"));
        EXPECT_EQ(window->newTab({}, {}, {})->title(), QStringLiteral("Query 5"));

        const QString aside = ws.file(QStringLiteral("editor-session.corrupt-20260304-050607.json"));
        EXPECT_EQ(readAll(aside), content);
        EXPECT_EQ(mode(aside), 0600u);
        // The session file is rewritten by the restore itself, before any save, with only the
        // readable records. Comparing parsed documents keeps key order and spacing out of it.
        EXPECT_EQ(QJsonDocument::fromJson(readAll(session)),
                  QJsonDocument::fromJson("[" + first + "," + last + "]"));
        EXPECT_EQ(mode(session), 0600u);
        ASSERT_TRUE(window->sessionNotice().has_value());
        // Told in part: the tabs that came back did.
        EXPECT_EQ(window->sessionNoticeTitle(), QStringLiteral("1 of 3 tabs couldn\u2019t be restored"));
        // Entries are counted from one for the user: the bad record has array index 1 and is
        // reported as entry 2.
        EXPECT_TRUE(window->sessionNotice()->startsWith(
            QStringLiteral("The other 2 tabs came back.\n\n1 entry of \u201Ceditor-session.json\u201D could "
                           "not be read and was left out (entry 2: ")))
            << window->sessionNotice()->toStdString();
        EXPECT_TRUE(window->sessionNotice()->contains(
            QStringLiteral("editor-session.corrupt-20260304-050607.json\u201D in ")))
            << window->sessionNotice()->toStdString();
        EXPECT_EQ(notice.count(), 1);
        // Saving may go on because the complete original is already kept aside.
        EXPECT_FALSE(window->sessionSaveBlocked());
        ASSERT_TRUE(window->saveSession().has_value());
        // Two restored tabs plus the "Query 5" opened above make three.
        EXPECT_EQ(sessionArray(ws).size(), 3);
        EXPECT_EQ(readAll(aside), content);
    }
}

// Combines a partly readable file with a move that must fail. The readable tab still comes back,
// but the session file is then the only copy of the bad record, so saving has to stay off.
TEST(EditorSession, ATabThatCannotBeReadInAFileThatCannotBeMovedKeepsSavingOff) {
    // The session file's path fits, its set-aside name does not: the move fails, even for root.
    Workspace ws;
    // Cleaned first so that the length counted below has no trailing or doubled separators in it.
    QString deep = QDir::cleanPath(ws.dir.path());
    // The session name with its slash adds 20 characters, giving 4080, which fits in Linux's
    // 4096-byte limit. The set-aside name adds 44, giving 4104, which doesn't.
    const qsizetype length = 4060;
    while (deep.size() < length) {
        // One character is kept back for the slash, so the path ends at exactly 4060. From 4000,
        // left is 59 and the step adds 60. Names stop at 200 characters because a single name may
        // usually be no longer than 255 bytes.
        const qsizetype left = length - deep.size() - 1;
        deep += u'/' + QString(std::min<qsizetype>(left, 200), QLatin1Char('d'));
    }
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString session = deep + QStringLiteral("/editor-session.json");
    // The second entry is an empty array where an object is expected, so exactly one of the two
    // records is readable.
    const QByteArray content = "[" + record("6F9619FF-8B86-D011-B42D-00CF4FC964FF", "A") + ",[]]";
    writeAll(session, content);
    EditorWindowServices services = ws.services();
    // Only the session store is replaced, to point at the deep folder; the other services stay
    // those of the workspace.
    services.sessionStore = std::make_shared<EditorSessionStore>(deep);
    EditorWindowModel window(std::move(services));
    window.restoreSession();
    ASSERT_EQ(window.tabs().size(), 1u);
    EXPECT_EQ(window.tabs()[0]->title(), QStringLiteral("A"));
    ASSERT_TRUE(window.sessionNotice().has_value());
    EXPECT_TRUE(window.sessionNotice()->contains(QStringLiteral("will not be replaced until it is repaired")))
        << window.sessionNotice()->toStdString();
    EXPECT_TRUE(window.sessionSaveBlocked());
    window.newTab({}, {}, QStringLiteral("SELECT 1"));
    // A blocked save reports success and writes nothing. The unchanged bytes below are the real
    // check, since the result alone doesn't show whether anything was written.
    EXPECT_TRUE(window.saveSession().has_value());
    EXPECT_EQ(readAll(session), content);
}

// The time in a set-aside name goes only to the second, so two failures can ask for the same name.
// The later one gets "-2", and the earlier copy keeps its content.
TEST(EditorSession, ASecondFailureInTheSameSecondIsNumbered) {
    Workspace ws;
    const QString session = ws.file(QStringLiteral("editor-session.json"));
    for (const char* name : {"editor-session.corrupt-20260304-050607.json"}) {
        writeAll(ws.file(QString::fromUtf8(name)), "earlier");
    }
    writeAll(session, "garbage");
    auto window = ws.window();
    window->restoreSession();
    EXPECT_EQ(readAll(ws.file(QStringLiteral("editor-session.corrupt-20260304-050607.json"))), "earlier");
    EXPECT_EQ(readAll(ws.file(QStringLiteral("editor-session.corrupt-20260304-050607-2.json"))), "garbage");
}

// Renaming a file needs write permission on its folder, so a read-only folder makes the move fail.
// The damaged file must then stay as it is, and later saves must not replace it.
TEST(EditorSession, WhenTheDamagedFileCannotBeMovedSavingStaysOff) {
    // Permission bits don't stop root, so the move would succeed and the case under test would
    // never arise.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    Workspace ws;
    const QString session = ws.file(QStringLiteral("editor-session.json"));
    writeAll(session, "not json");
    ::chmod(QFile::encodeName(ws.dir.path()).constData(), 0500);
    auto window = ws.window();
    window->newTab({}, {}, QStringLiteral("SELECT 1")); // restores first
    ASSERT_TRUE(window->sessionNotice().has_value());
    EXPECT_TRUE(window->sessionNotice()->startsWith(QStringLiteral(
        "The saved editor session couldn't be read or moved aside, so open tabs won't be saved "
        "until editor-session.json is fixed or removed. (")));
    ::chmod(QFile::encodeName(ws.dir.path()).constData(), 0700);
    // The folder is writable again by now, so a save could reach the file. That it stays unchanged
    // shows the block is remembered by the window and isn't just another failed write.
    EXPECT_TRUE(window->sessionSaveBlocked());
    EXPECT_TRUE(window->saveSession().has_value()); // writes nothing, reports nothing
    EXPECT_EQ(readAll(session), "not json");
    // The layout is held back together with the session; written alone, it would describe tabs
    // that the session file doesn't hold.
    EXPECT_FALSE(QFile::exists(ws.file(QStringLiteral("editor-layout.json"))));
}

// The counterpart to the test with one readable record: here nothing can be restored, so the
// notice uses the wording for a whole damaged file. It is the same wording as for a read-only
// folder, whatever made the move fail.
TEST(EditorSession, ASetAsideNameTooLongForThePathBlocksSavingToo) {
    // The session file's path fits, its set-aside name does not: the move fails, even for root.
    Workspace ws;
    QString deep = QDir::cleanPath(ws.dir.path());
    const qsizetype length = 4060; // + "/editor-session.json" fits in PATH_MAX, the set-aside name doesn't
    while (deep.size() < length) {
        const qsizetype left = length - deep.size() - 1;
        deep += u'/' + QString(std::min<qsizetype>(left, 200), QLatin1Char('d'));
    }
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString session = deep + QStringLiteral("/editor-session.json");
    // Valid JSON, but the only entry is a number, so no tab comes back.
    writeAll(session, "[1]");
    EditorWindowServices services = ws.services();
    services.sessionStore = std::make_shared<EditorSessionStore>(deep);
    EditorWindowModel window(std::move(services));
    window.restoreSession();
    ASSERT_TRUE(window.sessionNotice().has_value());
    EXPECT_TRUE(window.sessionNotice()->startsWith(QStringLiteral(
        "The saved editor session couldn't be read or moved aside, so open tabs won't be saved "
        "until editor-session.json is fixed or removed. (")))
        << window.sessionNotice()->toStdString();
    EXPECT_TRUE(window.sessionSaveBlocked());
    window.newTab({}, {}, QStringLiteral("SELECT 1"));
    EXPECT_TRUE(window.saveSession().has_value());
    EXPECT_EQ(readAll(session), "[1]");
    // The layout's path would be 4079 characters and would fit, so the file is absent because of
    // the block and not because of its length.
    EXPECT_FALSE(QFile::exists(deep + QStringLiteral("/editor-layout.json")));
}

// Saving sets off the pending restore too. Without that, a window that had not yet read the
// session would write its empty tab list over the user's saved tabs.
TEST(EditorSession, SavingBeforeTheRestoreWritesTheRestoredTabsBack) {
    Workspace ws;
    writeAll(ws.file(QStringLiteral("editor-session.json")),
             "[" + record("6F9619FF-8B86-D011-B42D-00CF4FC964FF", "Query 2") + "]");
    auto window = ws.window();
    ASSERT_TRUE(window->saveSession().has_value());
    const QJsonArray saved = sessionArray(ws);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].toObject().value(QStringLiteral("title")).toString(), QStringLiteral("Query 2"));
    EXPECT_EQ(saved[0].toObject().value(QStringLiteral("cursor")).toInt(), 3);
}

// With no query tab open the file is still written, as an empty array. The next start then finds a
// valid empty session rather than an older one.
TEST(EditorSession, OnlyQueryTabsAreSaved) {
    Workspace ws;
    auto window = ws.window();
    window->adopt(std::make_unique<EditorTabModel>(EditorTabKind::plan));
    window->adopt(
        std::make_unique<EditorTabModel>(EditorTabKind::browser(QStringLiteral("dbo"), QStringLiteral("T"))));
    ASSERT_TRUE(window->saveSession().has_value());
    EXPECT_EQ(readAll(ws.file(QStringLiteral("editor-session.json"))), "[]");
}

// The layout on disk says "down", but with no restored tabs it isn't applied: the orientation
// stays right and the adopted plan tab stays selected.
TEST(EditorSession, EmptySessionLeavesTheWindowAlone) {
    Workspace ws;
    writeAll(ws.file(QStringLiteral("editor-session.json")), "[]");
    writeAll(ws.file(QStringLiteral("editor-layout.json")),
             "{\"orientation\":\"down\",\"groups\":[],\"focused\":0}");
    auto window = ws.window();
    auto* plan = window->adopt(std::make_unique<EditorTabModel>(EditorTabKind::plan));
    EXPECT_EQ(window->selectedTabID(), plan->id());
    EXPECT_EQ(window->splitOrientation(), SplitOrientation::right);
}

// No folder is stored as a JSON null, not by removing the file. A missing file, a null and a value
// of the wrong type, such as 42, all load as no folder.
TEST(EditorSession, FolderFile) {
    Workspace ws;
    EditorSessionStore store(ws.dir.path());
    EXPECT_EQ(store.loadFolder(), std::nullopt);
    ASSERT_TRUE(store.saveFolder(QStringLiteral("/srv/scripts")).has_value());
    EXPECT_EQ(store.loadFolder(), QStringLiteral("/srv/scripts"));
    ASSERT_TRUE(store.saveFolder(std::nullopt).has_value());
    EXPECT_EQ(readAll(ws.file(QStringLiteral("editor-folder.json"))), "null");
    EXPECT_EQ(store.loadFolder(), std::nullopt);
    writeAll(ws.file(QStringLiteral("editor-folder.json")), "42");
    EXPECT_EQ(store.loadFolder(), std::nullopt);
}

// --- Layout.

TEST(EditorLayout, SavedWithTheSessionAndLaidOverTheRestoredTabs) {
    Workspace ws;
    QUuid q1, q2, q3;
    {
        auto window = ws.window();
        q1 = window->newTab({}, {}, {})->id();
        q2 = window->newTab({}, {}, {})->id();
        q3 = window->newTab({}, {}, {})->id();
        window->split(*window->tab(q2), SplitOrientation::down); // {Q1, Q2, Q3} and {Q2}
        window->moveToOtherGroup(*window->tab(q3), 0);           // {Q1, Q2} and {Q2, Q3}
        // Each pane keeps its own selection, so both are set explicitly after the split and the
        // move. Pane 1 is focused last so that the restored focus differs from pane 0.
        window->select(q1, 0);
        window->focus(1);
        window->select(q2, 1);
        ASSERT_TRUE(window->saveSession().has_value());
    }
    auto window = ws.window();
    auto* plan = window->adopt(std::make_unique<EditorTabModel>(EditorTabKind::plan)); // restores first
    ASSERT_EQ(window->groupCount(), 2);
    EXPECT_EQ(window->splitOrientation(), SplitOrientation::down);
    EXPECT_EQ(window->focusedGroup(), 1);
    EXPECT_EQ(window->groups()[0], (EditorGroup{{q1, q2}, q1}));
    // The new tab joins the restored focused pane and is shown there.
    EXPECT_EQ(window->groups()[1], (EditorGroup{{q2, q3, plan->id()}, plan->id()}));
    EXPECT_TRUE(window->isInBothGroups(*window->tab(q2)));
}

// The adopted browser tab is the one shown, yet it has no place in the saved state because it
// won't be restored. The selection is therefore left empty, and the JSON omits the key, instead of
// naming an id that the next window couldn't find.
TEST(EditorLayout, StateNamesQueryTabsOnly) {
    EditorWindowModel window(EditorWindowServices{.env = {.time = TimeSource::live()}});
    auto* q1 = window.newTab({}, {}, {});
    auto* q2 = window.newTab({}, {}, {});
    auto* b = window.adopt(
        std::make_unique<EditorTabModel>(EditorTabKind::browser(QStringLiteral("dbo"), QStringLiteral("T"))));
    const EditorLayoutState state = window.layoutState();
    ASSERT_EQ(state.groups.size(), 1u);
    EXPECT_EQ(state.groups[0].tabIDs, (std::vector<QUuid>{q1->id(), q2->id()}));
    EXPECT_EQ(state.groups[0].selected, std::nullopt);
    EXPECT_FALSE(state.toJson()[QStringLiteral("groups")].toArray()[0].toObject().contains(
        QStringLiteral("selected")));
    (void)b;
}

// Applies layouts that don't match the open tabs. Afterwards every open tab is in some pane, no
// pane is empty or lists a tab twice, there are at most two panes, and the focus names an existing
// one.
TEST(EditorLayout, ApplyingKeepsTheInvariants) {
    EditorWindowModel window(EditorWindowServices{.env = {.time = TimeSource::live()}});
    auto* a = window.newTab({}, {}, {});
    auto* b = window.newTab({}, {}, {});
    auto* plan = window.adopt(std::make_unique<EditorTabModel>(EditorTabKind::plan));
    const QUuid gone = QUuid::createUuid();
    using G = EditorLayoutState::Group;
    struct Case {
        const char* name;
        EditorLayoutState layout;
        std::vector<EditorGroup> groups;
        int focused;
    };
    // The third case shows most rules at once: the third pane is dropped and its plan tab goes to
    // the first, the doubled b is kept once, and focus 5 becomes 1. Missing selections fall to the
    // first member. In the second case the unnamed a comes back ahead of b, so it is then the one
    // selected. In the last case b stays selected in a pane that doesn't list it, because b is
    // still open.
    const Case cases[] = {
        {"second group all gone: unsplit",
         {SplitOrientation::right, {G{{a->id(), b->id()}, b->id()}, G{{gone}, gone}}, 1},
         {EditorGroup{{a->id(), b->id(), plan->id()}, b->id()}},
         0},
        {"selection gone: first member",
         {SplitOrientation::right, {G{{gone, b->id()}, gone}}, 0},
         {EditorGroup{{a->id(), b->id(), plan->id()}, a->id()}},
         0},
        {"three groups: two kept, focus clamped",
         {SplitOrientation::down, {G{{a->id()}, {}}, G{{b->id(), b->id()}, {}}, G{{plan->id()}, {}}}, 5},
         {EditorGroup{{a->id(), plan->id()}, a->id()}, EditorGroup{{b->id()}, b->id()}},
         1},
        {"negative focus",
         {SplitOrientation::down, {G{{a->id()}, {}}, G{{b->id()}, {}}}, -3},
         {EditorGroup{{a->id(), plan->id()}, a->id()}, EditorGroup{{b->id()}, b->id()}},
         0},
        {"selection outside its own group stays",
         {SplitOrientation::right, {G{{a->id()}, b->id()}, G{{b->id()}, {}}}, 0},
         {EditorGroup{{a->id(), plan->id()}, b->id()}, EditorGroup{{b->id()}, b->id()}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Returns to a single pane, so that no case starts from the split left by the one before.
        window.unsplit();
        window.applyLayout(c.layout);
        EXPECT_EQ(window.groups(), c.groups);
        EXPECT_EQ(window.focusedGroup(), c.focused);
    }
    const auto before = window.groups();
    // A layout that names no open tab is ignored as a whole; applying it would leave nothing to
    // show in its only pane.
    window.applyLayout({SplitOrientation::down, {G{{gone}, gone}}, 0}); // nothing open: nothing changes
    EXPECT_EQ(window.groups(), before);
}

// A layout is accepted whole or not at all: an unknown orientation, a missing focused or tabIDs,
// or one bad id is enough to refuse it. Nothing is repaired in part, unlike session records, which
// are dropped one by one.
TEST(EditorLayout, UnreadableFilesAreNoLayout) {
    Workspace ws;
    EditorSessionStore store(ws.dir.path());
    const QByteArray bad[] = {
        "{\"orientation\":\"left\",\"groups\":[],\"focused\":0}",
        "{\"orientation\":\"right\",\"groups\":[]}",
        "{\"orientation\":\"right\",\"groups\":[{\"tabIDs\":[\"x\"]}],\"focused\":0}",
        "{\"orientation\":\"right\",\"groups\":[{}],\"focused\":0}",
        "[]",
        "",
    };
    for (const QByteArray& content : bad) {
        writeAll(ws.file(QStringLiteral("editor-layout.json")), content);
        EXPECT_EQ(store.loadLayout(), std::nullopt) << content.toStdString();
    }
    // An unknown key is ignored, and a null selection means none. The focus of 2 is loaded as it
    // stands although there is just one group; bringing it into range is left to applyLayout.
    writeAll(ws.file(QStringLiteral("editor-layout.json")),
             "{\"orientation\":\"down\",\"extra\":1,\"groups\":[{\"tabIDs\":[],\"selected\":null}],"
             "\"focused\":2}");
    const auto ok = store.loadLayout();
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(*ok, (EditorLayoutState{SplitOrientation::down, {EditorLayoutState::Group{}}, 2}));
}

} // namespace
} // namespace orvek::testing
