/*
 * Runs the connection and setup stores against real files, mostly in a fresh QTemporaryDir, and
 * compares what load and save return with the raw bytes and the listing of the folder. The rule
 * behind most of the tests is that data the store can't read is never lost: load and save move
 * such a file to a "connections.corrupt-" name before writing in its place, and refuse to save
 * when it can't be moved. Some tests change process limits or folder permissions. They restore
 * them before checking the results, because a failed ASSERT returns from the test at once.
 */
#include "Persistence/ConnectionStore.h"
#include "Persistence/SetupStore.h"

#include "TestFiles.h"
#include "TextKit/TimeSource.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace orvek;
using namespace orvek::testing;

namespace {

// The ids are new on every call, so a test that compares must keep one list and reuse it. The
// first entry fills the optional parts and has a slash in its name, which JSON output escapes; the
// second has no database and no setup. "Zeta" stands before "Alpha" so that sorting by name
// anywhere would break the comparisons.
std::vector<SavedConnection> sampleConnections() {
    TraceSetup setup;
    setup.events = {EventKind::rpc_completed, EventKind::xml_deadlock_report};
    setup.errorMinSeverity = 16;
    return {
        SavedConnection(QUuid::createUuid(), QStringLiteral("Zeta / prod"),
                        QStringLiteral("prod.example.com"), 1433, QStringLiteral("sa"),
                        QStringLiteral("master"), true, false, setup, ConnectionColorTag::production),
        SavedConnection(QUuid::createUuid(), QStringLiteral("Alpha"), QStringLiteral("localhost"), 14330,
                        QStringLiteral("dev"), std::nullopt, false, true),
    };
}

} // namespace

TEST(ConnectionStore, MissingFileIsEmptyAndSavingEmptyWritesArray) {
    QTemporaryDir temp;
    // Neither "not" nor "yet" exists, so load meets a missing folder as well as a missing file and
    // must answer with an empty list rather than an error.
    const ConnectionStore store(temp.path() + QStringLiteral("/not/yet"), TimeSource::live());
    EXPECT_EQ(store.load(), std::vector<SavedConnection>());
    EXPECT_FALSE(QFileInfo::exists(temp.path() + QStringLiteral("/not"))); // nothing created
    // Unlike load, save has to create both missing folders. An empty list is written as the two
    // characters "[]", without a line end.
    ASSERT_TRUE(store.save({}).has_value());
    EXPECT_EQ(readBytes(store.file().path), QByteArray("[]"));
}

TEST(ConnectionStore, SaveThenLoadKeepsOrderAndHouseFormat) {
    QTemporaryDir temp;
    const ConnectionStore store(temp.path(), TimeSource::live());
    // Held in a variable because a second call would give other ids and never compare equal.
    const auto list = sampleConnections();
    ASSERT_TRUE(store.save(list).has_value());
    EXPECT_EQ(store.load(), list);

    const QByteArray bytes = readBytes(temp.path() + QStringLiteral("/connections.json"));
    // The start of the file pins the layout: two spaces per level, a space on both sides of the
    // colon, and keys in alphabetical order, so "colorTag" comes first.
    EXPECT_TRUE(
        bytes.startsWith("[\n  {\n    \"colorTag\" : \"production\",\n    \"database\" : \"master\",\n"));
    // In the file the slash is written as \/, so "Zeta / prod" appears as "Zeta \/ prod".
    EXPECT_TRUE(bytes.contains("\"name\" : \"Zeta \\/ prod\""));
    // QUuid::toString gives lower case while the file holds upper case, hence the conversion
    // before the search.
    EXPECT_TRUE(bytes.contains(list[0].id.toString(QUuid::WithoutBraces).toUpper().toLatin1()));
    EXPECT_EQ(entries(temp.path()), QStringList{QStringLiteral("connections.json")}); // no temporary left
}

TEST(SetupStore, SaveThenLoad) {
    QTemporaryDir temp;
    const SetupStore store(temp.path(), TimeSource::live());
    TraceSetup setup;
    // A filter with a condition takes the nested types through the file too, while the second
    // setup keeps its defaults. The names run "b", "a" so that a sort would be noticed.
    setup.filters = {ColumnFilter{
        FilterColumn::databaseName, {TextCondition{TextOp::like, QStringLiteral("db%")}}, false}};
    const std::vector<NamedSetup> list{NamedSetup(QUuid::createUuid(), QStringLiteral("b"), setup),
                                       NamedSetup(QUuid::createUuid(), QStringLiteral("a"), TraceSetup{})};
    ASSERT_TRUE(store.save(list).has_value());
    EXPECT_EQ(store.load(), list);
    EXPECT_TRUE(QFileInfo::exists(temp.path() + QStringLiteral("/setups.json")));
}

// Every unreadable file fails to load, is kept aside under a name with the time, and is never
// written over by the next save.
TEST(ConnectionStore, UnreadableFilesAreSetAsideNotOverwritten) {
    // The brackets balance, so only the depth of 5000 sets this apart from a plain nested array.
    // It must end in an ordinary decode error like the other cases.
    const QByteArray deep = QByteArray(5000, '[') + QByteArray(5000, ']');
    // No case holds a single readable connection, which is why load fails as a whole here. The
    // same "Production" entry among readable ones only costs that entry, as a later test shows.
    // The cases go from empty and cut-off text through valid JSON of the wrong shape to port
    // numbers too large to hold. The last one gives its length, 5, because the zero byte would
    // otherwise end it after three bytes.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("[{\"id\":"),
        QByteArray("{}"),
        QByteArray("\"text\""),
        QByteArray("[1]"),
        QByteArray("[{\"id\":\"6F1C2B3A-0D4E-4F50-8A6B-7C8D9E0F1A2B\",\"name\":\"n\",\"host\":\"h\","
                   "\"username\":\"u\",\"colorTag\":\"Production\"}]"),
        QByteArray("[{\"id\":\"6F1C2B3A-0D4E-4F50-8A6B-7C8D9E0F1A2B\",\"name\":\"n\",\"host\":\"h\","
                   "\"username\":\"u\",\"port\":1e999999}]"),
        QByteArray("[{\"id\":\"6F1C2B3A-0D4E-4F50-8A6B-7C8D9E0F1A2B\",\"name\":\"n\",\"host\":\"h\","
                   "\"username\":\"u\",\"port\":123456789012345678901234567890}]"),
        QByteArray("[{\"1\":2, 3:4}]"),
        deep,
        QByteArray("\xff\xfe[\x00]", 5),
    };
    // Each case has a folder of its own, so the file counts below start from the one planted file.
    for (const QByteArray& content : cases) {
        QTemporaryDir temp;
        const ConnectionStore store(temp.path(), TimeSource::live());
        const QString path = temp.path() + QStringLiteral("/connections.json");
        writeBytes(path, content);

        const auto loaded = store.load();
        // The error may only be read when there is no value, so this must stop the test. The
        // message is cut to 60 bytes to keep the deeply nested case from printing 10000.
        ASSERT_FALSE(loaded.has_value()) << content.left(60).toStdString();
        EXPECT_EQ(loaded.error().kind, StoreError::Kind::decode);
        EXPECT_TRUE(loaded.error().text.contains(QStringLiteral("connections.json")));
        const QStringList files = entries(temp.path());
        // One entry means the file was renamed, not copied: connections.json itself is gone. The
        // check also guards files[0] below.
        ASSERT_EQ(files.size(), 1) << content.left(60).toStdString();
        EXPECT_TRUE(files[0].startsWith(QStringLiteral("connections.corrupt-"))) << files[0].toStdString();
        EXPECT_TRUE(files[0].endsWith(QStringLiteral(".json")));
        EXPECT_TRUE(loaded.error().text.contains(files[0]));
        // The field carries the full path, while the text checked above needs only the bare file
        // name.
        EXPECT_EQ(loaded.error().setAsideAs, temp.path() + QLatin1Char('/') + files[0]);
        EXPECT_EQ(readBytes(temp.path() + QLatin1Char('/') + files[0]), content);

        // A save after that starts a new file and leaves the set-aside one alone.
        ASSERT_TRUE(store.save(sampleConnections()).has_value());
        EXPECT_EQ(entries(temp.path()).size(), 2);
        EXPECT_EQ(readBytes(temp.path() + QLatin1Char('/') + files[0]), content);
    }
}

TEST(ConnectionStore, SaveSetsAsideAFileSpoiledSinceLoading) {
    QTemporaryDir temp;
    const ConnectionStore store(temp.path(), TimeSource::live());
    const QString path = temp.path() + QStringLiteral("/connections.json");
    writeBytes(path, "[{\"truncated\":");
    const auto list = sampleConnections();
    // No load comes first, so save itself has to look at the file already there and move it away
    // before writing.
    ASSERT_TRUE(store.save(list).has_value());
    EXPECT_EQ(store.load(), list);
    const QStringList files = entries(temp.path());
    ASSERT_EQ(files.size(), 2); // the set-aside name sorts first
    EXPECT_EQ(readBytes(temp.path() + QLatin1Char('/') + files[0]), QByteArray("[{\"truncated\":"));
}

TEST(ConnectionStore, UnreadableFileThatCannotBeMovedIsNeverReplaced) {
    QTemporaryDir temp;
    const ConnectionStore store(temp.path(), TimeSource::live());
    // A folder in the file's place can be neither read as a list nor replaced by a rename.
    const QString path = temp.path() + QStringLiteral("/connections.json");
    // One call creates connections.json as a folder and "inside" within it. The inner folder lets
    // the last check show that the contents survived as well.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
    const auto loaded = store.load();
    ASSERT_FALSE(loaded.has_value());
    EXPECT_TRUE(loaded.error().setAsideAs.isEmpty()); // it is still where it was
    // Nothing was moved aside, so the place is still taken and save must report failure instead of
    // clearing it.
    const auto saved = store.save(sampleConnections());
    ASSERT_FALSE(saved.has_value());
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("/inside")).isDir());
}

TEST(ConnectionStore, FailedSaveLeavesPreviousFile) {
    QTemporaryDir temp;
    const ConnectionStore store(temp.path(), TimeSource::live());
    const auto list = sampleConnections();
    // Only the second connection is saved first, so the old content differs from the list whose
    // save is about to fail.
    ASSERT_TRUE(store.save({list[1]}).has_value());
    const QByteArray before = readBytes(temp.path() + QStringLiteral("/connections.json"));

    // A full disk: the file size limit makes every write past a few bytes fail.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write call fails instead, and save gets an error it can return.
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    rlimit small = original;
    // Only the soft limit is lowered. The hard limit stays, so an ordinary process may raise the
    // soft one again. The sample list takes far more than 64 bytes, so its write can't finish.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for the whole process, so as little as possible runs under it. The result is
    // kept and checked after the limit is lifted; an ASSERT failing in between would leave the
    // limit on for later tests.
    const auto saved = store.save(list);
    ::setrlimit(RLIMIT_FSIZE, &original);
    // The handler comes back after the limit, since an oversized write with the default handler
    // would end the run.
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().kind, StoreError::Kind::write);
    EXPECT_EQ(readBytes(temp.path() + QStringLiteral("/connections.json")), before);
    // The partly written temporary file has to be gone too, not just the old file intact.
    EXPECT_EQ(entries(temp.path()), QStringList{QStringLiteral("connections.json")});
    EXPECT_EQ(store.load(), std::vector<SavedConnection>{list[1]});
}

TEST(ConnectionStore, SaveIntoImpossibleFolderFails) {
    QTemporaryDir temp;
    // A plain file stands where a parent folder would be needed, so the folder can't be created
    // and save fails before it writes anything. That is why the kind is createFolder and not
    // write.
    writeBytes(temp.path() + QStringLiteral("/blocker"), "x");
    const ConnectionStore store(temp.path() + QStringLiteral("/blocker/sub"), TimeSource::live());
    const auto saved = store.save(sampleConnections());
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().kind, StoreError::Kind::createFolder);
    EXPECT_EQ(readBytes(temp.path() + QStringLiteral("/blocker")), QByteArray("x"));
}

TEST(ConnectionStore, UnwritableFolderLeavesPreviousFile) {
    if (::geteuid() == 0)
        GTEST_SKIP()
            << "folder permissions don't bind the superuser; the full-disk test covers the failed write";
    QTemporaryDir temp;
    const ConnectionStore store(temp.path(), TimeSource::live());
    ASSERT_TRUE(store.save({}).has_value());
    // Without write permission the file can still be read, but nothing in the folder can be
    // created, renamed or removed.
    QFile::setPermissions(temp.path(), QFile::ReadOwner | QFile::ExeOwner);
    const auto saved = store.save(sampleConnections());
    // Given back before the checks, so that QTemporaryDir can delete the folder even when an
    // ASSERT leaves the test.
    QFile::setPermissions(temp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(readBytes(temp.path() + QStringLiteral("/connections.json")), QByteArray("[]"));
}

namespace {

// connections.json holding the sample connections with `bad` entries between them, as a user's file
// looks after an older or newer version wrote a value this one doesn't know.
QByteArray fileWithBadEntries(const std::vector<SavedConnection>& good, const QList<QByteArray>& bad) {
    // The text is valid JSON but not laid out as save writes it, so comparing bytes tells the
    // user's file from a rewritten one. `good` must not be empty. With the two samples and one bad
    // entry the order is Zeta, bad, Alpha, which makes the first bad entry number 2.
    QByteArray bytes = "[\n";
    bytes += QJsonDocument(good[0].toJson()).toJson();
    for (const QByteArray& entry : bad)
        bytes += ",\n" + entry;
    for (std::size_t i = 1; i < good.size(); ++i)
        bytes += ",\n" + QJsonDocument(good[i].toJson()).toJson();
    return bytes + "]\n";
}

// Complete except for the tag: save writes "production" in lower case, and the capital P alone
// makes the entry unreadable.
const QByteArray unknownTag =
    "{\"id\":\"6F1C2B3A-0D4E-4F50-8A6B-7C8D9E0F1A2B\",\"name\":\"n\",\"host\":\"h\","
    "\"username\":\"u\",\"colorTag\":\"Production\"}";

} // namespace

// The readable connections stay where they were; the file as it was, bad entries and all, is set aside
// once, and the notice says what was left out and where the whole file went.
TEST(ConnectionStore, UnreadableEntriesAreSetAsideWithTheFileAndTheOthersKept) {
    struct Case {
        const char* name;
        QList<QByteArray> bad;
        const char* lead;
    };
    // The two cases cover the singular and plural wording of the notice.
    const Case cases[] = {
        {"one unknown colour tag", {unknownTag}, "1 entry of \u201Cconnections.json\u201D could not be read"},
        {"two bad entries", {"1", unknownTag}, "2 entries of \u201Cconnections.json\u201D could not be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const ConnectionStore store(temp.path(), TimeSource::live());
        const QString path = temp.path() + QStringLiteral("/connections.json");
        const auto good = sampleConnections();
        const QByteArray original = fileWithBadEntries(good, c.bad);
        writeBytes(path, original);

        // Load succeeds here, unlike for a file with nothing readable in it, so the notice taken
        // below is how the caller learns of the loss.
        EXPECT_EQ(store.load(), good);
        const QStringList files = entries(temp.path());
        // Two files, because load moved the original aside and wrote a new connections.json with
        // the readable entries.
        ASSERT_EQ(files.size(), 2);
        ASSERT_EQ(files[1], QStringLiteral("connections.json"));
        EXPECT_TRUE(files[0].startsWith(QStringLiteral("connections.corrupt-")));
        EXPECT_EQ(readBytes(temp.path() + u'/' + files[0]), original); // the bad entries are kept there

        const auto notice = store.takeSetAsideNotice();
        ASSERT_TRUE(notice.has_value());
        EXPECT_EQ(notice->kind, StoreError::Kind::decode);
        EXPECT_TRUE(notice->text.startsWith(QString::fromUtf8(c.lead))) << notice->text.toStdString();
        // Entries are counted from 1 with the good ones included, so the first bad one is entry 2
        // in both cases.
        EXPECT_TRUE(notice->text.contains(QStringLiteral("(entry 2: "))) << notice->text.toStdString();
        EXPECT_TRUE(notice->text.contains(files[0] + QStringLiteral("\u201D in ") + temp.path()))
            << notice->text.toStdString();
        EXPECT_EQ(notice->setAsideAs, temp.path() + u'/' + files[0]);
        // Taking the notice also clears it.
        EXPECT_EQ(store.takeSetAsideNotice(), std::nullopt); // told once

        // The next load is clean: the same connections, nothing more set aside, nothing to tell.
        EXPECT_EQ(store.load(), good);
        EXPECT_EQ(entries(temp.path()).size(), 2);
        EXPECT_EQ(store.takeSetAsideNotice(), std::nullopt);
        ASSERT_TRUE(store.save({good[1]}).has_value());
        EXPECT_EQ(readBytes(temp.path() + u'/' + files[0]), original);
    }
}

// A file whose unreadable entries can't be set aside keeps them: its readable connections load, but
// no save replaces it. Here the disk is full, so the readable entries can't be written back, and the
// file goes back where it was.
TEST(ConnectionStore, UnreadableEntriesThatCannotBeSetAsideAreNeverSavedOver) {
    QTemporaryDir temp;
    const ConnectionStore store(temp.path(), TimeSource::live());
    const QString path = temp.path() + QStringLiteral("/connections.json");
    const auto good = sampleConnections();
    const QByteArray original = fileWithBadEntries(good, {unknownTag});
    writeBytes(path, original);

    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit small = limit;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto loaded = store.load();
    // Called while the limit is still on and after the load that failed to set the file aside. The
    // text check below tells this deliberate refusal from a plain write error.
    const auto saved = store.save({good[0]});
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(loaded, good);
    ASSERT_FALSE(saved.has_value());
    EXPECT_TRUE(saved.error().text.contains(QStringLiteral("so as not to replace")))
        << saved.error().text.toStdString();
    EXPECT_EQ(readBytes(path), original);
    EXPECT_EQ(entries(temp.path()), QStringList{QStringLiteral("connections.json")});
    const auto notice = store.takeSetAsideNotice();
    ASSERT_TRUE(notice.has_value());
    // Empty because the file ended up back under its own name, so there is no other path to give.
    EXPECT_TRUE(notice->setAsideAs.isEmpty());
    EXPECT_TRUE(notice->text.contains(QStringLiteral("will not be replaced"))) << notice->text.toStdString();
}
