// The ER positions file in a temporary folder: one compact line, keys sorted at every level, one
// entry per server and lower-cased database.

#include "AppLogic/DataTools/ERPositionStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

const QUuid server = QUuid(u"5a1f0c3e-9b2d-4e47-8c61-2d0f7e3b9a14"_s);
const QUuid other = QUuid(u"00000000-0000-0000-0000-000000000001"_s);

} // namespace

TEST(ERPositionStore, SavesPerServerAndDatabaseInOneSortedCompactLine) {
    QTemporaryDir dir;
    ERPositionStore store(dir.path() + u"/nested/support"_s);
    EXPECT_EQ(ERPositionStore::key(server, u"Sales"_s), u"5A1F0C3E-9B2D-4E47-8C61-2D0F7E3B9A14|sales"_s);

    const auto none = store.load(server, u"Sales"_s);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_FALSE(QDir(dir.path() + u"/nested"_s).exists()) << "loading creates nothing";

    ASSERT_TRUE(store.save({{u"dbo.Zeta"_s, {10, 20.5}}, {u"dbo.Alpha"_s, {-3, 0}}}, server, u"Sales"_s));
    ASSERT_TRUE(store.save({{u"x"_s, {1, 2}}}, server, u"Archive"_s));
    EXPECT_EQ(contents(store.path()),
              QByteArray("{\"5A1F0C3E-9B2D-4E47-8C61-2D0F7E3B9A14|archive\":{\"x\":{\"x\":1,\"y\":2}},"
                         "\"5A1F0C3E-9B2D-4E47-8C61-2D0F7E3B9A14|sales\":{\"dbo.Alpha\":{\"x\":-3,\"y\":0},"
                         "\"dbo.Zeta\":{\"x\":10,\"y\":20.5}}}"));

    const auto loaded = store.load(server, u"SALES"_s);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->size(), 2u);
    EXPECT_EQ(loaded->at(u"dbo.Zeta"_s), (ERPoint{10, 20.5}));
    EXPECT_TRUE(store.load(other, u"Sales"_s)->empty()) << "another server's database of that name";

    // A save replaces the entry whole; an empty one removes the key and keeps the others.
    ASSERT_TRUE(store.save({{u"dbo.Alpha"_s, {1, 1}}}, server, u"sales"_s));
    EXPECT_EQ(store.load(server, u"Sales"_s)->size(), 1u);
    ASSERT_TRUE(store.save({}, server, u"Sales"_s));
    EXPECT_EQ(contents(store.path()),
              QByteArray("{\"5A1F0C3E-9B2D-4E47-8C61-2D0F7E3B9A14|archive\":{\"x\":{\"x\":1,\"y\":2}}}"));

    ERPositionStore empty(dir.path() + u"/other"_s);
    ASSERT_TRUE(empty.save({}, server, u"Sales"_s));
    EXPECT_EQ(contents(empty.path()), QByteArray("{}"));
}

TEST(ERPositionStore, ADamagedFileFailsLoadsAndIsReplacedByTheNextSave) {
    QTemporaryDir dir;
    ERPositionStore store(dir.path());
    for (const char* damaged : {"{not json", "[1,2]", "{\"k\":{\"t\":{\"x\":1}}}", "{\"k\":3}"}) {
        QFile file(store.path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        file.close();
        const auto loaded = store.load(server, u"Sales"_s);
        ASSERT_FALSE(loaded) << damaged;
        EXPECT_EQ(loaded.error().kind, StoreError::Kind::decode) << damaged;
    }
    ASSERT_TRUE(store.save({{u"t"_s, {1, 2}}}, server, u"Sales"_s));
    EXPECT_EQ(contents(store.path()),
              QByteArray("{\"5A1F0C3E-9B2D-4E47-8C61-2D0F7E3B9A14|sales\":{\"t\":{\"x\":1,\"y\":2}}}"));

    // The folder can't be made: the save fails and says so.
    QFile blocker(dir.path() + u"/file"_s);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ERPositionStore blocked(dir.path() + u"/file/sub"_s);
    EXPECT_FALSE(blocked.save({{u"t"_s, {1, 2}}}, server, u"Sales"_s));
}

TEST(ERPositionStore, SavesFromTwoThreadsKeepEachOthersEntries) {
    QTemporaryDir dir;
    ERPositionStore store(dir.path());
    auto saveMany = [&](const QString& database) {
        for (int i = 0; i < 30; ++i)
            ASSERT_TRUE(store.save({{u"t%1"_s.arg(i), {double(i), 0}}}, server, database));
    };
    std::thread a(saveMany, u"A"_s);
    std::thread b(saveMany, u"B"_s);
    a.join();
    b.join();
    EXPECT_EQ(store.load(server, u"a"_s)->size(), 1u);
    EXPECT_EQ(store.load(server, u"b"_s)->size(), 1u);
}
