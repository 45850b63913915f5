/*
 * Runs the folder tree, the window's folder handling and the small stores against real files in
 * temporary directories. The tests put files on disk, then either call FileTree::list directly or
 * drive an EditorWindowModel, whose coroutines QCoro::waitFor runs to their end before anything is
 * checked. The window keeps a listing for a folder once it is loaded, so a change on disk stays
 * unseen until a forced load or a newFile. The store tests also write a store's file behind its
 * back and check what the next read or add makes of it.
 */
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/FavoritesStore.h"
#include "AppLogic/Workspace/MovableKey.h"
#include "WorkspaceTestSupport.h"

#include "AppLogic/Settings/FormatterSettings.h"
#include "TextKit/ManualTimeSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <qcoro/qcorotask.h>

namespace orvek {
namespace {

using testing::fileContents;
using testing::Workspace;
using testing::writeFileAt;

// Keeps the listing order, so one comparison checks both which items are listed and how they are
// sorted.
std::vector<QString> names(const std::vector<FileEntry>& entries) {
    std::vector<QString> out;
    for (const FileEntry& e : entries)
        out.push_back(e.name);
    return out;
}

// Z would sort last by name but comes first as a folder. Runs of digits compare as numbers, so
// file2 precedes file10. Extensions match in any case (a.SQL, report.Json), and notes.bak is left
// out because its type isn't listed.
TEST(FileTree, FoldersThenScriptsThenTextFilesEachInNaturalOrder) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Z"));
    for (const char* name :
         {"A.txt", "file10.sql", "b.sql", "file2.sql", "a.SQL", "notes.bak", "report.Json"})
        writeFileAt(dir.path() + u'/' + QString::fromLatin1(name));
    const auto listed = FileTree::list(dir.path(), false);
    ASSERT_TRUE(listed);
    EXPECT_EQ(names(*listed), (std::vector<QString>{"Z", "a.SQL", "b.sql", "file2.sql", "file10.sql", "A.txt",
                                                    "report.Json"}));
    EXPECT_TRUE(listed->front().isDirectory);
    // An entry's url is a plain path without a trailing slash, even for a folder.
    EXPECT_EQ(listed->front().url, dir.path() + QStringLiteral("/Z"));
}

// Two kinds of name ignore the setting: .orveklint.json is listed even when hidden items are off,
// while .git and .DS_Store stay out even when they are on. Being shown as hidden doesn't lift the
// type filter either, so .old.bak is in neither listing.
TEST(FileTree, HiddenItemsFollowTheSettingSaveTheFixedNames) {
    QTemporaryDir dir;
    for (const char* folder : {".git", ".vscode"})
        QDir(dir.path()).mkpath(QString::fromLatin1(folder));
    for (const char* name : {".DS_Store", ".orveklint.json", ".env", ".old.bak", "a.sql"})
        writeFileAt(dir.path() + u'/' + QString::fromLatin1(name));
    const auto plain = FileTree::list(dir.path(), false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(names(*plain), (std::vector<QString>{"a.sql", ".orveklint.json"}));
    const auto all = FileTree::list(dir.path(), true);
    ASSERT_TRUE(all);
    EXPECT_EQ(names(*all), (std::vector<QString>{".vscode", "a.sql", ".env", ".orveklint.json"}));
    // A missing folder gives a failed result, not an empty list, so callers can tell the two
    // apart.
    EXPECT_FALSE(FileTree::list(dir.path() + QStringLiteral("/none"), false));
}

// The window is built from the workspace, so ws has to be declared first; it is then also
// destroyed last.
struct ScriptFolder : ::testing::Test {
    Workspace ws;
    std::unique_ptr<EditorWindowModel> window = ws.window();
    // Only forms a path inside the workspace. Nothing is created, which is why folder("none") can
    // stand for a folder that doesn't exist.
    QString folder(const QString& name) const { return ws.file(name); }
};

TEST_F(ScriptFolder, OpeningAFolderRemembersItAndListsItOnce) {
    writeFileAt(folder("w/a.sql"));
    QCoro::waitFor(window->openFolder(folder("w")));
    EXPECT_EQ(window->folderRoot(), folder("w"));
    ASSERT_TRUE(window->folderEntries(folder("w")));
    // The path is normalised before the lookup, so "w/./" finds the listing stored for "w".
    EXPECT_EQ(names(*window->folderEntries(folder("w/./"))), std::vector<QString>{"a.sql"});
    writeFileAt(folder("w/b.sql"));
    // With false, a folder that already has a listing isn't read again, so b.sql is missed and the
    // count stays 1. With true it is read anew and the count becomes 2.
    QCoro::waitFor(window->loadFolder(folder("w"), false));
    EXPECT_EQ(window->folderEntries(folder("w"))->size(), 1u);
    QCoro::waitFor(window->loadFolder(folder("w"), true));
    EXPECT_EQ(window->folderEntries(folder("w"))->size(), 2u);

    // A second window of the same workspace gets the remembered root from restoreFolder, which
    // doesn't read the folder: its entries stay unset until a load.
    auto next = ws.window();
    next->restoreFolder();
    EXPECT_EQ(next->folderRoot(), folder("w"));
    EXPECT_FALSE(next->folderEntries(folder("w"))); // nothing listed
    // A remembered folder that has since been deleted isn't restored, so the window starts with no
    // root.
    QDir(folder("w")).removeRecursively();
    auto after = ws.window();
    after->restoreFolder();
    EXPECT_FALSE(after->folderRoot());
}

TEST_F(ScriptFolder, AFolderThatCantBeListedKeepsItsOldListingAndTellsWhy) {
    writeFileAt(folder("w/a.sql"));
    QCoro::waitFor(window->loadFolder(folder("w"), false));
    // Renaming the folder makes the path vanish while the window still holds a listing for it.
    ASSERT_TRUE(QDir(ws.dir.path()).rename(QStringLiteral("w"), QStringLiteral("moved")));
    QCoro::waitFor(window->loadFolder(folder("w"), true));
    EXPECT_EQ(window->folderError(folder("w")), QStringLiteral("The folder “w” doesn't exist."));
    // The failed reload sets an error beside the old listing and doesn't clear it, so a.sql is
    // still shown.
    EXPECT_EQ(window->folderEntries(folder("w"))->size(), 1u);
    QDir(ws.dir.path()).mkpath(QStringLiteral("w"));
    QCoro::waitFor(window->loadFolder(folder("w"), true));
    // A load that succeeds clears the error and replaces the stale entry. The folder is now listed
    // and empty, which differs from a folder without a listing.
    EXPECT_FALSE(window->folderError(folder("w")));
    EXPECT_TRUE(window->folderEntries(folder("w"))->empty());
}

// Only the .sql files directly in the folder are opened: c.txt has the wrong type and d.sql lies
// one level down. The files are written as b then a, so the result shows sorting and not creation
// order.
TEST_F(ScriptFolder, OpenAllOpensTheFoldersOwnScriptsInNameOrder) {
    writeFileAt(folder("w/b.sql"), "b");
    writeFileAt(folder("w/a.sql"), "a");
    writeFileAt(folder("w/c.txt"), "c");
    writeFileAt(folder("w/sub/d.sql"), "d");
    const auto opened = QCoro::waitFor(window->openAllSQL(folder("w")));
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->size(), 2u);
    EXPECT_EQ((*opened)[0]->title(), QStringLiteral("a.sql"));
    EXPECT_EQ((*opened)[1]->title(), QStringLiteral("b.sql"));
    // A folder that can't be listed is a failure, not a success with no tabs.
    EXPECT_FALSE(QCoro::waitFor(window->openAllSQL(folder("none"))));
}

// The names tried are Untitled.sql, Untitled 2.sql, Untitled 3.sql and so on; there is no
// "Untitled 1". With the first two taken, the third is used.
TEST_F(ScriptFolder, ANewScriptTakesTheFirstFreeUntitledName) {
    QDir(ws.dir.path()).mkpath(QStringLiteral("empty"));
    auto first = QCoro::waitFor(window->newFile(folder("empty")));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->tab->fileURL(), folder("empty/Untitled.sql"));
    writeFileAt(folder("w/Untitled.sql"), "x");
    writeFileAt(folder("w/Untitled 2.sql"), "y");
    // This listing holds two files, so the count of 3 further down shows that newFile refreshed it
    // without a separate load.
    QCoro::waitFor(window->loadFolder(folder("w"), false));
    auto third = QCoro::waitFor(window->newFile(folder("w")));
    ASSERT_TRUE(third);
    EXPECT_EQ(third->tab->title(), QStringLiteral("Untitled 3.sql"));
    EXPECT_EQ(QFileInfo(folder("w/Untitled 3.sql")).size(), 0);
    EXPECT_EQ(window->folderEntries(folder("w"))->size(), 3u); // listed again
    // The search for a free name must leave a file that already has one of the names as it was.
    EXPECT_EQ(fileContents(folder("w/Untitled.sql")), QByteArray("x"));
    EXPECT_FALSE(QCoro::waitFor(window->newFile(folder("none"))));
}

// markFilesGone takes the folder and flags the tabs of files beneath it. The file itself is never
// touched here, so the check made by filesRestored finds the same content and the flag stays off.
TEST_F(ScriptFolder, RestoredFilesLoseTheirFlagAndAreCheckedAgain) {
    writeFileAt(folder("w/a.sql"), "a");
    EditorTabModel* tab = QCoro::waitFor(window->openFile(folder("w/a.sql")))->tab;
    window->markFilesGone(folder("w"));
    ASSERT_TRUE(tab->diskChanged());
    QCoro::waitFor(window->filesRestored(folder("w")));
    EXPECT_FALSE(tab->diskChanged());
}

TEST(FavoritesStore, SavesACompactArrayAndReadsItBack) {
    QTemporaryDir dir;
    FavoritesStore store(dir.path() + QStringLiteral("/support"), testing::ManualTimeSource::make());
    // No file yet counts as an empty list, not as an error. The support folder doesn't exist
    // either, so the store has to create it for the save below to succeed.
    EXPECT_TRUE(store.load()->empty());
    // One favorite without a connection and one with, so that both forms of the optional field go
    // through the file.
    const Favorite plain{QUuid::createUuid(), QStringLiteral("Top"), QStringLiteral("select 1"),
                         std::nullopt};
    const Favorite named{QUuid::createUuid(), QStringLiteral("Sales"), QStringLiteral("select 2"),
                         QStringLiteral("Main")};
    ASSERT_TRUE(store.save({plain, named}));
    const QByteArray bytes = fileContents(store.url());
    // The array is written on one line, without indentation.
    EXPECT_FALSE(bytes.contains('\n'));
    const QJsonArray array = QJsonDocument::fromJson(bytes).array();
    ASSERT_EQ(array.size(), 2);
    // A favorite without a connection leaves the key out and doesn't write null.
    EXPECT_FALSE(array[0].toObject().contains(QStringLiteral("connectionName")));
    // Ids are stored in upper case without braces, unlike QUuid's default text form.
    EXPECT_EQ(array[0].toObject().value(QStringLiteral("id")).toString(),
              plain.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(*store.load(), (std::vector<Favorite>{plain, named}));
    // Nothing in it can be read: it is set aside and the list starts afresh (ListStoreDamageTests).
    writeFileAt(store.url(), R"([{"id":"x","name":"a","sql":"b"}])");
    // Equal only if load succeeded with an empty list; a failed load would not match.
    EXPECT_EQ(store.load(), std::vector<Favorite>{});
    EXPECT_TRUE(store.takeSetAsideNotice().has_value());
}

// A user snippet hides the built-in with the same id, whatever the case of the letters, and is
// listed after the remaining built-ins instead of in the old place.
TEST(SnippetStore, UserSnippetsReplaceBuiltInsAndFollowThem) {
    QTemporaryDir dir;
    SnippetStore store(dir.path(), testing::ManualTimeSource::make());
    const auto& builtIn = Snippets::builtIn();
    ASSERT_FALSE(builtIn.empty());
    EXPECT_EQ(*store.all(), builtIn);
    // An empty user list behaves like a missing file: just the built-ins.
    writeFileAt(store.url(), "[]");
    EXPECT_EQ(*store.all(), builtIn);

    // Passed in with isBuiltIn set to true on purpose: saving has to turn it to false, or a user's
    // snippet would come back as a built-in.
    Snippet mine{builtIn.front().id.toUpper(), QStringLiteral("mine"), QStringLiteral("d"), true};
    ASSERT_TRUE(store.saveUser({mine}));
    EXPECT_EQ(QJsonDocument::fromJson(fileContents(store.url()))
                  .array()[0]
                  .toObject()
                  .value(QStringLiteral("isBuiltIn")),
              QJsonValue(false));
    const auto all = *store.all();
    // One built-in is hidden and one snippet added, so the count doesn't change. The list now
    // starts with the second built-in and ends with the user's.
    ASSERT_EQ(all.size(), builtIn.size());
    EXPECT_EQ(all.back().body, QStringLiteral("mine"));
    EXPECT_FALSE(all.back().isBuiltIn);
    EXPECT_EQ(all.front(), builtIn[1]);

    // Adding an id that is already there replaces the old entry and puts the new one at the end.
    // The list goes from mine, to mine and zz, to zz and newer.
    ASSERT_TRUE(store.add({QStringLiteral("zz"), QStringLiteral("z"), {}, false}));
    ASSERT_TRUE(store.add({builtIn.front().id.toLower(), QStringLiteral("newer"), {}, false}));
    const auto user = *store.user();
    ASSERT_EQ(user.size(), 2u);
    EXPECT_EQ(user[0].id, QStringLiteral("zz"));
    EXPECT_EQ(user[1].body, QStringLiteral("newer"));

    // A file that can't be read is set aside before an add writes, never written over.
    writeFileAt(store.url(), R"([{"id":"a","body":"b","description":"c"}])");
    EXPECT_TRUE(store.add({QStringLiteral("q"), {}, {}, false}));
    ASSERT_EQ(store.user()->size(), 1u);
    EXPECT_EQ(store.user()->front().id, QStringLiteral("q"));
    // The middle part of the set-aside name varies, so the file is found by pattern. Its content
    // must be exactly the bytes that were in the store's file.
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("snippets.corrupt-*.json")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(fileContents(dir.path() + u'/' + aside.front()),
              QByteArray(R"([{"id":"a","body":"b","description":"c"}])"));
}

TEST(FormatterSettings, DefaultsUntilSavedThenTheSavedOptions) {
    QTemporaryDir dir;
    UserDefaults defaults(dir.path() + QStringLiteral("/defaults.json"), TimeSource::live());
    const FormatOptions standard = FormatterSettings::load(defaults);
    // Nothing has been saved yet, so load falls back to the standard options.
    EXPECT_EQ(standard.indentWidth, 4);
    EXPECT_EQ(standard.maxLineWidth, 100);
    FormatOptions changed = standard;
    changed.indentWidth = 2;
    FormatterSettings::save(changed, defaults);
    // Compares all the options, so the fields that weren't changed have to survive the round trip
    // too.
    EXPECT_EQ(FormatterSettings::load(defaults), changed);
    EXPECT_TRUE(defaults.bytes(FormatterSettings::key()).has_value());
}

} // namespace
} // namespace orvek
