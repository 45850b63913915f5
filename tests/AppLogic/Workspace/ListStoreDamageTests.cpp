// Favourites and snippets when their file is damaged: the entries that can be read stay, the file as
// it was is set aside under a name with the time, the store says so once, and a file it can't set
// aside is never written over.

#include "AppLogic/Workspace/FavoritesStore.h"
#include "TextKit/ManualTimeSource.h"
#include "WorkspaceTestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::fileContents;
using testing::writeFileAt;

// One of the two stores, seen through what every test needs of it.
struct ListStore {
    // Shown in the failure trace, since each test loops over both stores.
    const char* name;
    QString fileName;
    // The star stands where the time goes, so the pattern serves both to list set-aside files and
    // to build the exact name expected.
    QString asideGlob;
    // Single JSON objects without the array around them, so that each test can put together its
    // own file. The bad favourite has an id that is no UUID; the bad snippet lacks the isBuiltIn
    // field the good ones have.
    QByteArray good1, good2, bad;
    // The names (favourites) or triggers (snippets) a read gives; none when it fails.
    std::function<std::optional<QStringList>(const QString& folder)> read;
    // Reading the notice also takes it: a second call gives nothing until there is new damage to
    // report.
    std::function<std::optional<QString>(const QString& folder)> notice;
    // Replaces the whole list with one entry of the given name and tells whether the store
    // accepted it.
    std::function<bool(const QString& folder, const QString& entry)> save;
};

struct Stores {
    // The clock a set-aside file is named by.
    std::shared_ptr<testing::ManualTimeSource> time =
        std::make_shared<testing::ManualTimeSource>(QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)));
    // Each folder keeps one store object, so its notice lives as long as the test's.
    std::map<QString, std::shared_ptr<FavoritesStore>> favorites;
    std::map<QString, std::shared_ptr<SnippetStore>> snippets;

    FavoritesStore& favoritesIn(const QString& folder) {
        // A folder not seen before gets a null pointer in the map, and the reference lets the next
        // line fill that same slot.
        auto& store = favorites[folder];
        if (!store) store = std::make_shared<FavoritesStore>(folder, time);
        return *store;
    }
    SnippetStore& snippetsIn(const QString& folder) {
        auto& store = snippets[folder];
        // Both kinds of store share the one clock, so the expected time in a set-aside name is the
        // same for each.
        if (!store) store = std::make_shared<SnippetStore>(folder, time);
        return *store;
    }

    // The functions returned here capture this object, so it must outlive the list; the tests
    // declare it before their loop.
    std::vector<ListStore> both() {
        return {
            {"favourites", u"favorites.json"_s, u"favorites.corrupt-*.json"_s,
             R"({"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","name":"Totals","sql":"SELECT 1"})",
             R"({"id":"7A9619FF-8B86-D011-B42D-00CF4FC964FF","name":"Stock","sql":"SELECT 2"})",
             R"({"id":"x","name":"Later","sql":"SELECT 3"})",
             [this](const QString& folder) -> std::optional<QStringList> {
                 auto loaded = favoritesIn(folder).load();
                 // A failed load stays distinct from an empty list: the first means the file could
                 // be neither read nor set aside, the second that a new list has started.
                 if (!loaded) return std::nullopt;
                 QStringList out;
                 for (const Favorite& f : *loaded)
                     out << f.name;
                 return out;
             },
             [this](const QString& folder) { return favoritesIn(folder).takeSetAsideNotice(); },
             [this](const QString& folder, const QString& entry) {
                 return favoritesIn(folder)
                     .save({Favorite{QUuid::createUuid(), entry, u"SELECT 0"_s, std::nullopt}})
                     .has_value();
             }},
            {"snippets", u"snippets.json"_s, u"snippets.corrupt-*.json"_s,
             R"({"id":"tot","body":"SELECT 1","description":"Totals","isBuiltIn":false})",
             R"({"id":"stk","body":"SELECT 2","description":"Stock","isBuiltIn":false})",
             R"({"id":"lat","body":"SELECT 3","description":"Later"})",
             [this](const QString& folder) -> std::optional<QStringList> {
                 auto loaded = snippetsIn(folder).user();
                 if (!loaded) return std::nullopt;
                 QStringList out;
                 // Snippets are compared by description, which holds the same words as the
                 // favourites' names, so one expected list fits both stores.
                 for (const Snippet& s : *loaded)
                     out << s.description;
                 return out;
             },
             [this](const QString& folder) { return snippetsIn(folder).takeSetAsideNotice(); },
             [this](const QString& folder, const QString& entry) {
                 // The text goes into the description, the field the read above returns.
                 return snippetsIn(folder)
                     .saveUser({Snippet{u"new"_s, u"SELECT 0"_s, entry, false}})
                     .has_value();
             }},
        };
    }
};

// Gives bare file names without the folder, so callers add the path themselves.
QStringList asideFiles(const QString& folder, const QString& glob) {
    return QDir(folder).entryList({glob}, QDir::Files, QDir::Name);
}

TEST(ListStoreDamage, OneBadEntryAmongGoodOnesCostsOnlyItself) {
    Stores stores;
    for (const ListStore& store : stores.both()) {
        SCOPED_TRACE(store.name);
        QTemporaryDir dir;
        const QString path = dir.path() + u'/' + store.fileName;
        // The bad entry sits in the middle, so a reader that stopped at the first error would lose
        // Stock as well. Counted from 1 it is entry 2, as the notice says.
        const QByteArray original = "[" + store.good1 + "," + store.bad + "," + store.good2 + "]";
        writeFileAt(path, original);

        // This read does all the work checked below: it sets the original aside, writes the good
        // entries back and leaves a notice.
        EXPECT_EQ(store.read(dir.path()), (QStringList{u"Totals"_s, u"Stock"_s}));
        const QStringList aside = asideFiles(dir.path(), store.asideGlob);
        ASSERT_EQ(aside.size(), 1);
        // The clock stands at 6 May 2031, 07:08:09, which gives 20310506-070809 in place of the
        // star.
        EXPECT_EQ(aside.front(), QString(store.asideGlob).replace(u'*', u"20310506-070809"_s));
        EXPECT_EQ(fileContents(dir.path() + u'/' + aside.front()), original); // the bad entry is still there
        const auto notice = store.notice(dir.path());
        ASSERT_TRUE(notice.has_value());
        EXPECT_TRUE(notice->startsWith(u"1 entry of \u201C"_s + store.fileName +
                                       u"\u201D could not be read and was left out (entry 2: "_s))
            << notice->toStdString();
        // The user needs both the name and the folder to find the set-aside file.
        EXPECT_TRUE(notice->contains(aside.front() + u"\u201D in "_s + dir.path())) << notice->toStdString();
        EXPECT_EQ(store.notice(dir.path()), std::nullopt); // said once

        // The readable entries are the file now: later reads are clean and say nothing.
        EXPECT_EQ(QJsonDocument::fromJson(fileContents(path)),
                  QJsonDocument::fromJson("[" + store.good1 + "," + store.good2 + "]"));
        // Comparing parsed documents ignores white space, so the form needs its own check;
        // indented JSON would contain line breaks.
        EXPECT_FALSE(fileContents(path).contains('\n')); // still the store's compact form
        EXPECT_EQ(store.read(dir.path()), (QStringList{u"Totals"_s, u"Stock"_s}));
        EXPECT_EQ(store.notice(dir.path()), std::nullopt);
        EXPECT_TRUE(store.save(dir.path(), u"Fresh"_s));
        EXPECT_EQ(store.read(dir.path()), QStringList{u"Fresh"_s});
        // Neither the clean reads nor the save set anything aside again.
        EXPECT_EQ(asideFiles(dir.path(), store.asideGlob).size(), 1);
    }
}

TEST(ListStoreDamage, AFileWithNothingReadableIsSetAsideAndANewListStarts) {
    Stores stores;
    for (const ListStore& store : stores.both()) {
        // Four ways to have nothing readable: no JSON at all, JSON that is an object and not an
        // array, an array whose only entry is bad, and an empty file.
        const QByteArray contents[] = {"not json", "{}", "[" + store.bad + "]", ""};
        for (const QByteArray& original : contents) {
            SCOPED_TRACE(std::string(store.name) + ": " + original.toStdString());
            QTemporaryDir dir;
            writeFileAt(dir.path() + u'/' + store.fileName, original);
            // An empty list and not a failure, because the damaged file is out of the way.
            EXPECT_EQ(store.read(dir.path()), QStringList());
            const QStringList aside = asideFiles(dir.path(), store.asideGlob);
            ASSERT_EQ(aside.size(), 1);
            EXPECT_EQ(fileContents(dir.path() + u'/' + aside.front()), original);
            const auto notice = store.notice(dir.path());
            ASSERT_TRUE(notice.has_value());
            EXPECT_TRUE(
                notice->startsWith(u"The file \u201C"_s + store.fileName + u"\u201D could not be read: "_s))
                << notice->toStdString();
            EXPECT_TRUE(notice->contains(aside.front())) << notice->toStdString();
            // With the original set aside, saving can't destroy anything and must work at once.
            EXPECT_TRUE(store.save(dir.path(), u"Fresh"_s));
            EXPECT_EQ(store.read(dir.path()), QStringList{u"Fresh"_s});
            EXPECT_EQ(store.notice(dir.path()), std::nullopt);
        }
    }
}

TEST(ListStoreDamage, AFileThatCannotBeSetAsideIsNeverWrittenOver) {
    // The file's path fits, its set-aside name does not: the move fails, even for root, while a
    // save's temporary file still fits beside it.
    QTemporaryDir dir;
    QString deep = QDir::cleanPath(dir.path());
    // Linux allows a path 4095 bytes besides its end mark. From 4060, "/favorites.json" reaches
    // 4075 and fits, while "/favorites.corrupt-20310506-070809.json" adds 39 and reaches 4099. The
    // snippet names are one byte shorter and fall on the same sides.
    const qsizetype length = 4060;
    while (deep.size() < length) {
        // The 1 is for the slash. At 4000 characters this leaves 59, and 4000 + 1 + 59 hits the
        // length exactly.
        const qsizetype left = length - deep.size() - 1;
        // A single folder name may have at most 255 bytes, so the path grows in pieces of up to
        // 200.
        deep += u'/' + QString(std::min<qsizetype>(left, 200), QLatin1Char('d'));
    }
    ASSERT_TRUE(QDir().mkpath(deep));
    Stores stores;
    for (const ListStore& store : stores.both()) {
        struct Case {
            QByteArray original;
            std::optional<QStringList> readable;
        };
        // Readable entries are still handed out when the file can't be moved. With none, the read
        // fails, where the test above got an empty list.
        const Case cases[] = {
            {"[" + store.good1 + "," + store.bad + "," + store.good2 + "]",
             QStringList{u"Totals"_s, u"Stock"_s}},
            {"[" + store.bad + "]", std::nullopt},
            {"not json", std::nullopt},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(store.name) + ": " + c.original.toStdString());
            const QString path = deep + u'/' + store.fileName;
            writeFileAt(path, c.original);
            EXPECT_EQ(store.read(deep), c.readable);
            const auto notice = store.notice(deep);
            ASSERT_TRUE(notice.has_value());
            EXPECT_TRUE(notice->contains(u"will not be replaced until it is repaired or removed"_s))
                << notice->toStdString();
            // The damaged file is the only copy of the bad entry, so the save must be refused and
            // not merely warn.
            EXPECT_FALSE(store.save(deep, u"Fresh"_s));
            EXPECT_EQ(fileContents(path), c.original);
            // No temporary file from the refused save and no partial set-aside copy may stay
            // behind.
            EXPECT_EQ(QDir(deep).entryList(QDir::Files), QStringList{store.fileName});
            // All cases share this folder, so a leftover favourites file would break the listing
            // check in the snippet cases.
            QFile::remove(path);
        }
    }
}

} // namespace
} // namespace orvek
