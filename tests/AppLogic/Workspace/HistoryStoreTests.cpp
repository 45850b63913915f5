// The query history file: appends, searches newest first, re-reads a file changed by another
// process, and compacts above its cap without ever losing an unappendable file.

#include "AppLogic/Workspace/HistoryStore.h"
#include "Persistence/JsonWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace orvek {
namespace {

// The number n makes entries tell apart: each step moves the time on by 1.5 seconds, so entry(2)
// is 3 seconds after the base time, and an empty sql becomes "SELECT 2". A higher n is therefore a
// newer entry, which the ordering tests rely on.
QueryHistoryEntry entry(int n, QString sql = {}, std::optional<QString> database = std::nullopt,
                        QString connection = QStringLiteral("Prod")) {
    return {QUuid::createUuid(),
            QDateTime::fromMSecsSinceEpoch(1700000000000 + n * 1500, Qt::UTC),
            std::move(connection),
            std::move(database),
            sql.isEmpty() ? QStringLiteral("SELECT %1").arg(n) : std::move(sql),
            n,
            n,
            std::nullopt};
}

// A file that can't be opened gives an empty list, so a size check also fails when the file is
// absent.
QList<QByteArray> lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QList<QByteArray> out = f.readAll().split('\n');
    // Splitting "a\nb\n" gives three pieces, the last one empty. Only that one is dropped, so
    // blank lines inside the file still count.
    if (!out.isEmpty() && out.back().isEmpty()) out.pop_back();
    return out;
}

void append(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::Append));
    // The bytes go in as they are, so callers bring their own newline. The file is flushed and
    // closed when f goes out of scope, before any store reads it.
    f.write(bytes);
}

TEST(HistoryStoreTest, MissingFileThenFirstRecord) {
    QTemporaryDir dir;
    // Neither folder of this path exists yet, so the first record has to create both.
    HistoryStore store(dir.path() + QStringLiteral("/a/b"));
    EXPECT_EQ(store.version(), 0);
    EXPECT_TRUE(store.search({}, 300).empty());
    store.record(entry(1));
    EXPECT_EQ(lines(store.filePath()).size(), 1);
    EXPECT_EQ(store.version(), 1);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(store.filePath()).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(HistoryStoreTest, FirstReadOfAnExistingFileCountsAsAChange) {
    QTemporaryDir dir;
    {
        // The writer is gone before the second store is made, so that store's version 1 comes from
        // reading the file and not from a record of its own.
        HistoryStore writer(dir.path());
        writer.record(entry(1));
    }
    HistoryStore store(dir.path());
    EXPECT_EQ(store.version(), 1);
    EXPECT_EQ(store.version(), 1); // unchanged file: no re-read, no change
    // Another process appends a line: seen at the next read, one change more.
    append(store.filePath(), JsonWriter::compact(QJsonValue(entry(2).toJson())) + "\n");
    EXPECT_EQ(store.version(), 2);
    EXPECT_EQ(store.search({}, 10).size(), 2u);
}

TEST(HistoryStoreTest, SearchIsNewestFirstCaselessAndLimited) {
    QTemporaryDir dir;
    HistoryStore store(dir.path());
    store.record(entry(1, QStringLiteral("select * from Orders")));
    store.record(entry(2, QStringLiteral("UPDATE t SET x = 1"), QStringLiteral("Sales")));
    store.record(entry(3, QStringLiteral("SELECT 1"), std::nullopt, QStringLiteral("Archive")));
    store.record(entry(4, QStringLiteral("SELECT ORDERS.id FROM ORDERS")));
    // Eight characters are enough to tell the four statements apart.
    auto sqls = [](const std::vector<QueryHistoryEntry>& found) {
        QStringList out;
        for (const auto& e : found)
            out.append(e.sql.left(8));
        return out;
    };
    // Entries 4 and 1 match in different letter case, and the later one comes first.
    EXPECT_EQ(sqls(store.search(QStringLiteral("orders"), 300)),
              (QStringList{QStringLiteral("SELECT O"), QStringLiteral("select *")}));
    // Only the database name of entry 2 holds this word, so the search covers that field too, with
    // spaces and tabs trimmed from both ends.
    EXPECT_EQ(sqls(store.search(QStringLiteral(" \tsales\t "), 300)),
              QStringList{QStringLiteral("UPDATE t")});
    // This word is found only in a connection name.
    EXPECT_EQ(sqls(store.search(QStringLiteral("archive"), 300)), QStringList{QStringLiteral("SELECT 1")});
    // Trimmed to nothing, the text matches all four entries, so the limit alone decides the size.
    EXPECT_EQ(store.search(QStringLiteral(" \t "), 2).size(), 2u);
    EXPECT_EQ(store.search(QStringLiteral(" \t "), 2)[0].sql, QStringLiteral("SELECT ORDERS.id FROM ORDERS"));
    EXPECT_TRUE(store.search(QStringLiteral("orders\n"), 300).empty()); // line breaks are not trimmed
}

TEST(HistoryStoreTest, SearchReturnsTheNewestUpToTheLimit) {
    QTemporaryDir dir;
    {
        // The file is written directly, without a store, so the search below can get its entries
        // only from disk.
        QByteArray content;
        for (int i = 0; i < 1000; ++i)
            content += JsonWriter::compact(QJsonValue(entry(i).toJson())) + "\n";
        QFile f(dir.path() + QStringLiteral("/history.jsonl"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    HistoryStore store(dir.path());
    const auto found = store.search(QStringLiteral("select"), 300);
    ASSERT_EQ(found.size(), 300u);
    EXPECT_EQ(found.front().sql, QStringLiteral("SELECT 999"));
    // The entries run from 0 to 999, so the newest 300 end at 999 - 299 = 700.
    EXPECT_EQ(found.back().sql, QStringLiteral("SELECT 700"));
}

TEST(HistoryStoreTest, CompactsAboveTheCapAndATenth) {
    struct Case {
        int cap, compactsAt, keeps;
    };
    // Compaction starts once the count passes the cap plus a tenth of it, rounded down. A cap of
    // 30 lets 33 lines stand, and the 34th cuts the file to 30; a cap of 9 has no slack, so the
    // 10th line does it. A cap of 0 behaves like 1.
    const Case cases[] = {{0, 2, 1}, {1, 2, 1}, {9, 10, 9}, {10, 12, 10}, {30, 34, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cap);
        QTemporaryDir dir;
        HistoryStore store(dir.path(), c.cap);
        // The loop stops one record short of the threshold, where nothing may have been dropped
        // yet.
        for (int i = 1; i < c.compactsAt; ++i)
            store.record(entry(i));
        EXPECT_EQ(lines(store.filePath()).size(), c.compactsAt - 1);
        store.record(entry(c.compactsAt));
        const auto kept = lines(store.filePath());
        ASSERT_EQ(kept.size(), c.keeps);
        // The newest entry must be the last line, so what compaction drops comes from the older
        // end.
        EXPECT_TRUE(kept.back().contains(QStringLiteral("SELECT %1").arg(c.compactsAt).toUtf8()));
        // The rewritten file must be as private as the one first created.
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(store.filePath()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // Memory is cut along with the file.
        EXPECT_EQ(store.entries().size(), std::size_t(c.keeps));
    }
}

TEST(HistoryStoreTest, GarbledLinesAreSkippedAndGoneAfterCompaction) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/history.jsonl");
    // Between two good entries stand broken JSON, a blank line and an object without the fields of
    // an entry.
    append(path, JsonWriter::compact(QJsonValue(entry(1).toJson())) + "\n{not json\n\n{\"id\":1}\n" +
                     JsonWriter::compact(QJsonValue(entry(2).toJson())) + "\n");
    HistoryStore store(dir.path(), 2);
    EXPECT_EQ(store.search({}, 10).size(), 2u);
    store.record(entry(3)); // a cap below 10 compacts as soon as the cap is passed
    store.record(entry(4));
    const auto kept = lines(path);
    ASSERT_EQ(kept.size(), 2);
    // Neither the broken line nor the blank one starts this way.
    for (const QByteArray& line : kept)
        EXPECT_TRUE(line.startsWith("{\"")) << line.constData();
}

TEST(HistoryStoreTest, AFileThatCannotBeAppendedToIsNeverReplaced) {
    // Mode 0400 would not stop root from appending, so the store would never meet the failure.
    if (::geteuid() == 0) GTEST_SKIP() << "root opens read-only files";
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/history.jsonl");
    append(path, JsonWriter::compact(QJsonValue(entry(1).toJson())) + "\n");
    ::chmod(QFile::encodeName(path).constData(), 0400);
    HistoryStore store(dir.path());
    store.record(entry(2));
    ::chmod(QFile::encodeName(path).constData(), 0600);
    const auto kept = lines(path);
    // The failed append must not lead to a rewrite from memory, which would leave two lines here.
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept[0].contains("SELECT 1"));
    EXPECT_EQ(store.search({}, 10).size(), 2u); // the new entry lives in memory
}

} // namespace
} // namespace orvek
