// Setting a list file, or the entries of it that can't be read, aside through a store's own ways of
// moving and writing the file; and the settings file's problem told once.

#include "Persistence/ConnectionStore.h"
#include "Persistence/JsonFileIO.h"
#include "Persistence/ReadableEntries.h"
#include "Persistence/SetupStore.h"
#include "Persistence/UserDefaults.h"

#include "TestFiles.h"
#include "TextKit/ManualTimeSource.h"
#include "TextKit/TimeSource.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace orvek;
using namespace orvek::testing;

namespace {

std::expected<int, QString> readNumber(const QJsonValue& value) {
    if (!value.isDouble()) return std::unexpected(QStringLiteral("not a number"));
    return value.toInt();
}

} // namespace

TEST(ReadableEntries, KeepsTheReadableInOrderAndNamesTheFirstThatIsNot) {
    struct Case {
        const char* array;
        std::vector<int> records;
        qsizetype unreadable;
        const char* firstReason;
    };
    const Case cases[] = {
        {"[1,2,3]", {1, 2, 3}, 0, ""},
        {"[1,\"x\",3,null]", {1, 3}, 2, "entry 2: not a number"},
        {"[\"x\"]", {}, 1, "entry 1: not a number"},
        {"[]", {}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.array);
        const auto entries = readableEntries<int>(QJsonDocument::fromJson(c.array).array(), readNumber);
        EXPECT_EQ(entries.records, c.records);
        EXPECT_EQ(entries.readable.size(), qsizetype(c.records.size()));
        EXPECT_EQ(entries.unreadable, c.unreadable);
        EXPECT_EQ(entries.firstReason, QString::fromUtf8(c.firstReason));
    }
}

// The store's mover names the file set aside and its writer puts the readable entries back; when
// either fails, the file is as it was and the notice says it won't be replaced.
TEST(JsonFileIO, KeepReadableGoesThroughTheStoresOwnMoverAndWriter) {
    struct Case {
        const char* name;
        bool moves;
        bool writes;
        bool setAside;
    };
    const Case cases[] = {
        {"moved and written back", true, true, true},
        {"not moved", false, true, false},
        {"moved but not written back", true, false, false},
    };
    const QByteArray original = "[1,\"x\",3]";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString path = temp.path() + QStringLiteral("/list.json");
        const QString target = temp.path() + QStringLiteral("/list.damaged-1.json");
        writeBytes(path, original);
        int writes = 0;
        const StoreError notice = JsonFileIO::keepReadable(
            path, QJsonArray{1, 3}, 1, QStringLiteral("entry 2: not a number"),
            [&]() -> std::expected<QString, QString> {
                if (!c.moves) return std::unexpected(QStringLiteral("no room"));
                if (!QFile::rename(path, target)) return std::unexpected(QStringLiteral("rename failed"));
                return target;
            },
            [&](const QJsonArray& readable) -> std::expected<void, StoreError> {
                ++writes;
                if (!c.writes)
                    return std::unexpected(StoreError{StoreError::Kind::write, QStringLiteral("full")});
                writeBytes(path, QJsonDocument(readable).toJson(QJsonDocument::Compact));
                return {};
            });
        EXPECT_EQ(notice.kind, StoreError::Kind::decode);
        EXPECT_TRUE(notice.text.startsWith(QStringLiteral(
            "1 entry of \u201Clist.json\u201D could not be read and was left out (entry 2: not a number).")))
            << notice.text.toStdString();
        EXPECT_EQ(writes, c.moves ? 1 : 0);
        if (c.setAside) {
            EXPECT_EQ(notice.setAsideAs, target);
            EXPECT_TRUE(notice.text.contains(QStringLiteral("kept as \u201Clist.damaged-1.json\u201D")))
                << notice.text.toStdString();
            EXPECT_EQ(readBytes(target), original);
            EXPECT_EQ(readBytes(path), "[1,3]");
        } else {
            EXPECT_TRUE(notice.setAsideAs.isEmpty());
            EXPECT_TRUE(notice.text.contains(QStringLiteral("will not be replaced")))
                << notice.text.toStdString();
            EXPECT_EQ(readBytes(path), original);
            EXPECT_EQ(entries(temp.path()), QStringList{QStringLiteral("list.json")});
        }
    }
}

TEST(JsonFileIO, AFileThatIsNoListIsSetAsideThroughTheStoresOwnMover) {
    QTemporaryDir temp;
    const QString path = temp.path() + QStringLiteral("/list.json");
    const QString target = temp.path() + QStringLiteral("/list.damaged-1.json");
    writeBytes(path, "{}");
    const auto read = JsonFileIO::readArray(path, [&]() -> std::expected<QString, QString> {
        if (!QFile::rename(path, target)) return std::unexpected(QStringLiteral("rename failed"));
        return target;
    });
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, StoreError::Kind::decode);
    EXPECT_EQ(read.error().setAsideAs, target);
    EXPECT_TRUE(read.error().text.contains(QStringLiteral("\u201Clist.damaged-1.json\u201D")))
        << read.error().text.toStdString();
    EXPECT_EQ(readBytes(target), "{}");
}

// Every store sets a file aside under one name: the file's name with ".corrupt-" and the local
// time before its suffix, and a number from 2 for further moves within the same second; a file of
// that name already there is never replaced.
TEST(JsonFileIO, MoveAsideNamesTheFileWithTheLocalTimeAndNeverReplacesOne) {
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::LocalTime);
    struct Case {
        const char* file;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"connections.json", "connections.corrupt-20260304-050607.json",
         "connections.corrupt-20260304-050607-2.json"},
        {"history.jsonl", "history.corrupt-20260304-050607.jsonl", "history.corrupt-20260304-050607-2.jsonl"},
        {"keys", "keys.corrupt-20260304-050607", "keys.corrupt-20260304-050607-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir temp;
        const QString path = temp.path() + u'/' + QString::fromUtf8(c.file);
        EXPECT_EQ(JsonFileIO::asideName(QString::fromUtf8(c.file), now), QString::fromUtf8(c.first));
        writeBytes(path, "one");
        EXPECT_EQ(JsonFileIO::moveAside(path, now), temp.path() + u'/' + QString::fromUtf8(c.first));
        writeBytes(path, "two");
        EXPECT_EQ(JsonFileIO::moveAside(path, now), temp.path() + u'/' + QString::fromUtf8(c.second));
        EXPECT_EQ(readBytes(temp.path() + u'/' + QString::fromUtf8(c.first)), "one");
        EXPECT_EQ(readBytes(temp.path() + u'/' + QString::fromUtf8(c.second)), "two");
        EXPECT_FALSE(JsonFileIO::exists(path));
    }
    // A file that isn't there is not moved, and says why.
    QTemporaryDir temp;
    const auto missing = JsonFileIO::moveAside(temp.path() + QStringLiteral("/gone.json"), now);
    ASSERT_FALSE(missing.has_value());
    EXPECT_FALSE(missing.error().isEmpty());
}

// A store names the file it sets aside by the clock it was given, not by the wall clock of the
// moment: the same time its window shows.
TEST(JsonFileIO, EachStoreNamesTheFileItSetsAsideByItsOwnClock) {
    const auto time = std::make_shared<ManualTimeSource>(QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)));
    struct Case {
        const char* file;
        std::function<void(const QString& folder)> open;
        const char* aside;
    };
    const Case cases[] = {
        {"connections.json", [&](const QString& folder) { (void)ConnectionStore(folder, time).load(); },
         "connections.corrupt-20310506-070809.json"},
        {"setups.json", [&](const QString& folder) { (void)SetupStore(folder, time).load(); },
         "setups.corrupt-20310506-070809.json"},
        {"defaults.json",
         [&](const QString& folder) { UserDefaults(folder + QStringLiteral("/defaults.json"), time); },
         "defaults.corrupt-20310506-070809.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir temp;
        writeBytes(temp.path() + u'/' + QString::fromUtf8(c.file), "{\"not\": ");
        c.open(temp.path());
        EXPECT_TRUE(entries(temp.path()).contains(QString::fromUtf8(c.aside)))
            << entries(temp.path()).join(u' ').toStdString();
    }
}

TEST(UserDefaults, TheProblemOfADamagedFileIsTakenOnce) {
    QTemporaryDir temp;
    const QString path = temp.path() + QStringLiteral("/defaults.json");
    writeBytes(path, "{\"a\": ");
    UserDefaults defaults(path, TimeSource::live());
    const auto problem = defaults.takeProblem();
    ASSERT_TRUE(problem.has_value());
    EXPECT_TRUE(problem->text.contains(QStringLiteral("defaults.corrupt-"))) << problem->text.toStdString();
    EXPECT_EQ(defaults.takeProblem(), std::nullopt);
    EXPECT_EQ(defaults.problem(), std::nullopt);
}
