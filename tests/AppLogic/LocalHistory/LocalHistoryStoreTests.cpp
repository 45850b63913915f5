#include "AppLogic/LocalHistory/LocalHistoryStore.h"
#include "Persistence/Lzfse.h"
#include "SQLKit/Text/PackedText.h"
#include "TextKit/ManualTimeSource.h"
#include "support/BusyHistoryQueue.h"
#include "support/EventLoopWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <sys/stat.h>
#include <thread>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

struct LocalHistory : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<orvek::testing::ManualTimeSource> time =
        std::make_shared<orvek::testing::ManualTimeSource>(
            QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));
    QString root() const { return dir.path() + u"/history-local"_s; }
    std::shared_ptr<LocalHistoryStore> make(qint64 maxAge = 2592000, qint64 maxBytes = 52428800) {
        return std::make_shared<LocalHistoryStore>(root(), maxAge, maxBytes, time);
    }
    QStringList objects() const { return QDir(root() + u"/objects"_s).entryList(QDir::Files, QDir::Name); }
    QStringList docs() const { return QDir(root() + u"/docs"_s).entryList(QDir::Files, QDir::Name); }
    QString docPath(const QString& key) const {
        return root() + u"/docs/"_s + LocalHistoryStore::sha256(key.toUtf8()) + u".json"_s;
    }
    static mode_t mode(const QString& path) {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 0777;
    }
};

TEST_F(LocalHistory, SameTextTwiceIsOneVersionAndTextsShareObjects) {
    auto store = make();
    const auto first = store->record(u"SELECT 1;"_s, u"tab:A"_s, LocalHistoryReason::saved);
    ASSERT_TRUE(first);
    const QFileInfo docBefore(docPath(u"tab:A"_s));
    EXPECT_FALSE(store->record(u"SELECT 1;"_s, u"tab:A"_s, LocalHistoryReason::auto_));
    EXPECT_EQ(QFileInfo(docPath(u"tab:A"_s)).lastModified(), docBefore.lastModified());
    ASSERT_TRUE(store->record(u"SELECT 2;"_s, u"tab:A"_s, LocalHistoryReason::beforeRun));
    ASSERT_TRUE(store->record(u"SELECT 1;"_s, u"tab:A"_s, LocalHistoryReason::reloaded));
    const auto versions = store->versions(u"tab:A"_s);
    ASSERT_EQ(versions.size(), 3u);
    EXPECT_EQ(versions[0].reason, LocalHistoryReason::reloaded); // last appended first
    EXPECT_EQ(versions[2].reason, LocalHistoryReason::saved);
    EXPECT_EQ(versions[0].hash, versions[2].hash);
    EXPECT_EQ(objects().size(), 2u);
    // Another key, same text: a second document, no new object.
    ASSERT_TRUE(store->record(u"SELECT 2;"_s, u"file:/tmp/x.sql"_s, LocalHistoryReason::saved));
    EXPECT_EQ(docs().size(), 2u);
    EXPECT_EQ(objects().size(), 2u);
    EXPECT_EQ(store->text(versions[1]), u"SELECT 2;"_s);
    EXPECT_EQ(store->latestHash(u"tab:A"_s), versions[0].hash);
    EXPECT_EQ(versions[0].hash, LocalHistoryStore::sha256("SELECT 1;"));
}

TEST_F(LocalHistory, ATextHashedASliceAtATimeHashesAsItsWholeUtf8AndAsItsRecordedVersion) {
    const qsizetype slice = LocalHistoryStore::hashSlice;
    const QString pair = u"\U0001F600"_s;
    struct Case {
        const char* what;
        QString text;
    };
    const std::vector<Case> cases{
        {"empty", QString()},
        {"shorter than a slice", u"SELECT 1;"_s},
        {"a pair across the slices' bound", QString(slice - 1, u'a') + pair + u"b"_s},
        {"a lone high surrogate at the bound", QString(slice - 1, u'a') + QChar(0xD800) + u"x"_s},
        {"a lone low surrogate after the bound", QString(slice, u'a') + QChar(0xDC00) + u"x"_s},
        {"accents over three slices", QString(slice * 2 + 7, QChar(0x00E9))},
    };
    auto store = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString hash = LocalHistoryStore::textSha256(c.text);
        EXPECT_EQ(hash, LocalHistoryStore::sha256(c.text.toUtf8()));
        // Packed, in stretches that fall anywhere against the slices.
        EXPECT_EQ(LocalHistoryStore::textSha256(PackedText::pack(c.text)), hash);
        EXPECT_EQ(LocalHistoryStore::textSha256(PackedText::pack(c.text, 999)), hash);
        if (c.text.isEmpty()) continue;
        const auto kept =
            store->record(c.text, u"tab:"_s + QString::fromLatin1(c.what), LocalHistoryReason::saved);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->hash, hash);
    }
}

TEST_F(LocalHistory, FilesKeepTheirLayoutAndAreTheOwnersAlone) {
    auto store = make();
    const auto v =
        store->record(u"SELECT N'é' /* a/b */;\n"_s, u"file:/srv/q.sql"_s, LocalHistoryReason::beforeRun);
    ASSERT_TRUE(v);
    QFile doc(docPath(u"file:/srv/q.sql"_s));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    const QByteArray json = doc.readAll();
    const QByteArray expectedStart = "{\"key\":\"file:\\/srv\\/q.sql\",\"versions\":[{\"id\":\"" +
                                     v->id.toString(QUuid::WithoutBraces).toUpper().toLatin1() +
                                     "\",\"date\":";
    EXPECT_TRUE(json.startsWith(expectedStart)) << json.toStdString();
    // Two lines for the diff: the text's own and the empty one after its final line break.
    EXPECT_TRUE(json.contains(",\"reason\":\"beforeRun\",\"hash\":\"" + v->hash.toLatin1() +
                              "\",\"linesChanged\":2}]}"))
        << json.toStdString();
    // Seconds since 2001-01-01 UTC.
    const double date =
        QJsonDocument::fromJson(json).object()[u"versions"_s].toArray()[0].toObject()[u"date"_s].toDouble();
    EXPECT_DOUBLE_EQ(date, 1'800'000'000.0 - 978307200.0);
    QFile object(root() + u"/objects/"_s + v->hash + u".lzfse"_s);
    ASSERT_TRUE(object.open(QIODevice::ReadOnly));
    EXPECT_EQ(Lzfse::decode(object.readAll()).value_or(QByteArray()), u"SELECT N'é' /* a/b */;\n"_s.toUtf8());
    EXPECT_EQ(mode(root()), 0700u);
    EXPECT_EQ(mode(root() + u"/docs"_s), 0700u);
    EXPECT_EQ(mode(root() + u"/objects"_s), 0700u);
    EXPECT_EQ(mode(doc.fileName()), 0600u);
    EXPECT_EQ(mode(object.fileName()), 0600u);
}

TEST_F(LocalHistory, LinesChangedCountsEveryRowThatIsNotTheSame) {
    struct Case {
        QString before;
        QString after;
        qint64 changed;
    };
    const Case cases[] = {
        {{}, u"a\nb\nc"_s, 3},
        {u"a\nb\nc"_s, u"a\nX\nc"_s, 1},
        {u"a\nb\nc\nd"_s, u"a\nX\nY\nZ\nd"_s, 3},
        {u"a\nb"_s, u"a\nb\nc"_s, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        auto store = make();
        const QString key = u"tab:"_s + QString::number(n++);
        if (!c.before.isEmpty()) {
            ASSERT_TRUE(store->record(c.before, key, LocalHistoryReason::saved));
        }
        const auto v = store->record(c.after, key, LocalHistoryReason::saved);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->linesChanged, c.changed) << c.after.toStdString();
    }
}

TEST_F(LocalHistory, DamagedDocumentListsNothingAndIsReplacedAndBlocksTheSweep) {
    auto store = make();
    const auto first = store->record(u"one\ntwo"_s, u"tab:A"_s, LocalHistoryReason::saved);
    ASSERT_TRUE(first);
    ASSERT_TRUE(store->record(u"kept"_s, u"tab:B"_s, LocalHistoryReason::saved));
    const auto old = store->versions(u"tab:B"_s);
    // A document with a reason this system does not know cannot be read.
    QFile b(docPath(u"tab:B"_s));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    QByteArray json = b.readAll();
    b.close();
    json.replace("\"saved\"", "\"someday\"");
    ASSERT_TRUE(b.open(QIODevice::WriteOnly | QIODevice::Truncate));
    b.write(json);
    b.close();
    EXPECT_TRUE(store->versions(u"tab:B"_s).empty());
    // The next record for A prunes: B's object stays, as B could not be read.
    ASSERT_TRUE(store->record(u"three"_s, u"tab:A"_s, LocalHistoryReason::saved));
    EXPECT_EQ(store->text(old[0]), u"kept"_s);

    QFile a(docPath(u"tab:A"_s));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly | QIODevice::Truncate));
    a.write("not json");
    a.close();
    EXPECT_TRUE(store->versions(u"tab:A"_s).empty());
    EXPECT_FALSE(store->latestHash(u"tab:A"_s));
    const auto fresh = store->record(u"x\ny"_s, u"tab:A"_s, LocalHistoryReason::saved);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->linesChanged, 2); // against the empty text
    EXPECT_EQ(store->versions(u"tab:A"_s).size(), 1u);
    // The damaged index was set aside beside the new one, not written over: the texts of its
    // versions survive this record's sweep and every later one while it lies there.
    const QString name = QFileInfo(docPath(u"tab:A"_s)).fileName();
    const QStringList listed = docs();
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(),
                            [&](const QString& d) { return d != name && d.startsWith(name.chopped(5)); }),
              1)
        << listed.join(u", "_s).toStdString();
    ASSERT_TRUE(store->record(u"later"_s, u"tab:A"_s, LocalHistoryReason::saved));
    EXPECT_EQ(store->text(*first), u"one\ntwo"_s);
}

TEST_F(LocalHistory, AVersionThatCannotBeReadCostsOnlyItself) {
    // Each way one version of three can't be read; the other two are listed and carried on.
    struct Case {
        const char* name;
        QByteArray from;
        QByteArray to;
    };
    const Case cases[] = {
        {"unknown reason", "\"reason\":\"beforeRun\"", "\"reason\":\"someday\""},
        {"id not a UUID", "\"id\":\"", "\"id\":\"x"},
        {"lines not a count", ",\"linesChanged\":", ",\"linesChanged\":\"many\",\"was\":"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        time->advance(10);
        const QString key = u"file:/tmp/"_s + QString::fromUtf8(c.name) + u".sql"_s;
        auto store = make();
        const auto first = store->record(u"one"_s, key, LocalHistoryReason::saved);
        time->advance(1);
        const auto middle = store->record(u"two"_s, key, LocalHistoryReason::beforeRun);
        time->advance(1);
        const auto last = store->record(u"three"_s, key, LocalHistoryReason::auto_);
        ASSERT_TRUE(first && middle && last);
        QFile doc(docPath(key));
        ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
        QByteArray json = doc.readAll();
        doc.close();
        // Spoil the middle version only.
        const qsizetype at = json.indexOf(middle->id.toString(QUuid::WithoutBraces).toUpper().toLatin1());
        ASSERT_GT(at, 0);
        const qsizetype start = json.lastIndexOf('{', at);
        const qsizetype end = json.indexOf('}', at);
        const QByteArray entry = json.mid(start, end - start + 1);
        const QByteArray original = json;
        ASSERT_TRUE(entry.contains(c.from));
        json.replace(start, entry.size(), QByteArray(entry).replace(c.from, c.to));
        ASSERT_TRUE(doc.open(QIODevice::WriteOnly | QIODevice::Truncate));
        doc.write(json);
        doc.close();

        EXPECT_EQ(store->versions(key), (std::vector<LocalHistoryVersion>{*last, *first}));
        EXPECT_EQ(store->latestHash(key), last->hash);

        // A prune leaves the file as it is and sweeps nothing while it holds a version it can't read.
        store->prune();
        EXPECT_EQ(QFile(docPath(key)).size(), json.size());
        EXPECT_EQ(store->text(*middle), u"two"_s);

        // The next record keeps the readable versions, and the file as it was is set aside.
        time->advance(1);
        const auto next = store->record(u"four"_s, key, LocalHistoryReason::saved);
        ASSERT_TRUE(next);
        EXPECT_EQ(store->versions(key), (std::vector<LocalHistoryVersion>{*next, *last, *first}));
        const QString name = QFileInfo(docPath(key)).fileName();
        QStringList aside;
        for (const QString& d : docs())
            if (d != name && d.startsWith(name.chopped(5))) aside << d;
        ASSERT_EQ(aside.size(), 1) << docs().join(u", "_s).toStdString();
        QFile kept(root() + u"/docs/"_s + aside.front());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), json);
        EXPECT_NE(json, original);
        EXPECT_EQ(store->text(*middle), u"two"_s); // its text stays while the set-aside file lies there
    }
}

// A version whose stored text is gone, unreadable, or readable as some other text reads as none,
// never as an empty or a wrong text; the other versions of the document still read.
TEST_F(LocalHistory, AVersionWhoseStoredTextIsDamagedReadsAsNone) {
    struct Case {
        const char* name;
        std::function<void(const QString& path)> damage;
    };
    const auto overwrite = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    const Case cases[] = {
        {"missing", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }},
        {"not a compressed stream", [&](const QString& path) { overwrite(path, "not lzfse at all"); }},
        {"empty", [&](const QString& path) { overwrite(path, {}); }},
        {"another text", [&](const QString& path) { overwrite(path, Lzfse::encode("SELECT 99;\n")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        time->advance(10);
        const QString key = u"file:/tmp/damaged-"_s + QString::fromUtf8(c.name) + u".sql"_s;
        auto store = make();
        const auto kept =
            store->record(u"SELECT 1;\n"_s + QString::fromUtf8(c.name), key, LocalHistoryReason::saved);
        time->advance(1);
        const auto damaged =
            store->record(u"SELECT 2;\n"_s + QString::fromUtf8(c.name), key, LocalHistoryReason::auto_);
        ASSERT_TRUE(kept && damaged);
        c.damage(root() + u"/objects/"_s + damaged->hash + u".lzfse"_s);
        EXPECT_EQ(store->text(*damaged), std::nullopt);
        EXPECT_EQ(QCoro::waitFor(store->readText(*damaged)), std::nullopt);
        EXPECT_EQ(store->text(*kept), u"SELECT 1;\n"_s + QString::fromUtf8(c.name));
        EXPECT_EQ(store->versions(key), (std::vector<LocalHistoryVersion>{*damaged, *kept}));
    }
}

TEST_F(LocalHistory, AgeLimitDropsOldVersionsDocumentsAndObjects) {
    auto store = make(100);
    ASSERT_TRUE(store->record(u"old A"_s, u"tab:A"_s, LocalHistoryReason::saved));
    ASSERT_TRUE(store->record(u"old B"_s, u"tab:B"_s, LocalHistoryReason::saved));
    QFile stray(root() + u"/objects/stray.txt"_s);
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    time->advance(100); // exactly at the cutoff: stays
    ASSERT_TRUE(store->record(u"new A"_s, u"tab:A"_s, LocalHistoryReason::saved));
    EXPECT_EQ(store->versions(u"tab:B"_s).size(), 1u);
    EXPECT_FALSE(QFile::exists(stray.fileName()));
    time->advance(1);
    ASSERT_TRUE(store->record(u"newer A"_s, u"tab:A"_s, LocalHistoryReason::saved));
    EXPECT_TRUE(store->versions(u"tab:B"_s).empty());
    EXPECT_FALSE(QFile::exists(docPath(u"tab:B"_s)));
    const auto a = store->versions(u"tab:A"_s);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(objects().size(), 2u);
    EXPECT_EQ(store->text(a[0]), u"newer A"_s);
}

TEST_F(LocalHistory, SizeLimitRemovesOldestFirstAndLeavesNothingWhenTooSmall) {
    {
        auto store = make(2592000, 1);
        const auto v = store->record(u"SELECT 1"_s, u"tab:A"_s, LocalHistoryReason::saved);
        EXPECT_FALSE(v); // its text alone is over the budget: never kept
        EXPECT_TRUE(store->versions(u"tab:A"_s).empty());
        EXPECT_FALSE(QFile::exists(docPath(u"tab:A"_s)));
        EXPECT_TRUE(objects().isEmpty());
        EXPECT_EQ(store->totalBytes(), 0);
    }
    // Two texts fit, three do not; the oldest date goes, on a tie the first listed document's.
    auto probe = make();
    ASSERT_TRUE(probe->record(u"x"_s, u"probe"_s, LocalHistoryReason::saved));
    const qint64 one = probe->totalBytes();
    QDir(root()).removeRecursively();
    auto store = make(2592000, 2 * one);
    QString first = u"tab:A"_s, second = u"tab:B"_s;
    if (LocalHistoryStore::sha256(second.toUtf8()) < LocalHistoryStore::sha256(first.toUtf8()))
        std::swap(first, second);
    ASSERT_TRUE(store->record(u"a"_s, second, LocalHistoryReason::saved));
    ASSERT_TRUE(store->record(u"b"_s, first, LocalHistoryReason::saved)); // same date as "a"
    time->advance(10);
    ASSERT_TRUE(store->record(u"c"_s, second, LocalHistoryReason::saved));
    EXPECT_TRUE(store->versions(first).empty());
    const auto left = store->versions(second);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(store->totalBytes(), 2 * one);
}

// A text whose object alone is over the budget (a script of some hundred megabytes) is not kept,
// and makes no room for itself: the older versions of every other document stay. One kept under a
// larger budget goes first at the next prune, before any version that fits.
TEST_F(LocalHistory, ATextTooLargeForTheWholeBudgetCostsNoOtherVersionItsPlace) {
    QString noise;
    quint32 seed = 12345;
    while (noise.size() < 20000) {
        seed = seed * 1103515245u + 12345u;
        noise += QChar(u'a' + (seed >> 16) % 26);
    }
    const qint64 budget = 4096;
    ASSERT_GT(Lzfse::encode(noise.toUtf8()).size(), budget);
    const QStringList keys{u"file:/scripts/a.sql"_s, u"file:/scripts/b.sql"_s};
    const auto countOf = [&](const std::shared_ptr<LocalHistoryStore>& store) {
        return store->versions(keys[0]).size() + store->versions(keys[1]).size();
    };
    {
        auto store = make(2592000, budget);
        for (int i = 0; i < 3; ++i) {
            for (const QString& key : keys)
                ASSERT_TRUE(store->record(u"SELECT "_s + QString::number(i) + u" -- "_s + key, key,
                                          LocalHistoryReason::saved));
            time->advance(1);
        }
        EXPECT_FALSE(store->record(noise, u"file:/dumps/large.sql"_s, LocalHistoryReason::saved));
        store->recordInBackground(noise, u"file:/dumps/large.sql"_s, LocalHistoryReason::saved);
        EXPECT_EQ(countOf(store), 6u);
        EXPECT_TRUE(store->versions(u"file:/dumps/large.sql"_s).empty());
        EXPECT_FALSE(QFile::exists(docPath(u"file:/dumps/large.sql"_s)));
        EXPECT_EQ(objects().size(), 6);
    }
    {
        auto roomy = make();
        time->advance(1);
        ASSERT_TRUE(roomy->record(noise, u"file:/dumps/large.sql"_s, LocalHistoryReason::saved));
        EXPECT_EQ(objects().size(), 7);
    }
    auto store = make(2592000, budget);
    time->advance(1);
    ASSERT_TRUE(store->record(u"SELECT 3"_s, keys[0], LocalHistoryReason::saved));
    EXPECT_EQ(countOf(store), 7u);
    EXPECT_TRUE(store->versions(u"file:/dumps/large.sql"_s).empty());
    EXPECT_FALSE(QFile::exists(docPath(u"file:/dumps/large.sql"_s)));
    EXPECT_EQ(objects().size(), 7);
    EXPECT_LE(store->totalBytes(), budget);
    EXPECT_EQ(store->text(store->versions(keys[1]).back()), u"SELECT 0 -- "_s + keys[1]);
}

TEST_F(LocalHistory, BackgroundRecordsAreSeenByTheNextRead) {
    auto store = make();
    for (int i = 0; i < 20; ++i)
        store->recordInBackground(u"SELECT "_s + QString::number(i), u"tab:A"_s, LocalHistoryReason::auto_);
    EXPECT_EQ(store->versions(u"tab:A"_s).size(), 20u);
    // From another thread too, and the store may go before its queued work runs.
    std::thread other([&] {
        auto temporary = make();
        temporary->recordInBackground(u"late"_s, u"tab:B"_s, LocalHistoryReason::saved);
    });
    other.join();
    EXPECT_EQ(store->versions(u"tab:B"_s).size(), 1u);
    const auto v = store->versions(u"tab:A"_s)[0];
    QFile::remove(root() + u"/objects/"_s + v.hash + u".lzfse"_s);
    EXPECT_FALSE(store->text(v));
}

// The clock is read when the record is asked for, on the asking thread: a record that waits behind
// others on the queue keeps that date, and the queue never reads the clock itself.
TEST_F(LocalHistory, ARecordWaitingOnTheQueueIsDatedWhenItWasAskedFor) {
    auto store = make();
    const QDateTime asked = time->now();
    test::BusyHistoryQueue busy;
    ASSERT_TRUE(busy.hold());
    store->recordInBackground(u"SELECT 1;"_s, u"tab:A"_s, LocalHistoryReason::saved);
    time->advance(3600);
    busy.release();
    const auto versions = store->versions(u"tab:A"_s);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].date, asked);
    EXPECT_EQ(store->now(), asked.addSecs(3600));
}

// A saved text waits in the queue as the tab holds it: once the tab has packed it, the waiting
// version lets go of its share of the string and is recorded from the packed copy, the same text.
// Another text's packing, or one given after the queue took the text, changes nothing.
TEST_F(LocalHistory, AWaitingVersionTakesThePackedCopyOfItsText) {
    auto store = make();
    QString saved = u"SELECT name FROM dbo.Customers WHERE id = 1;\n"_s.repeated(2'000) + u"-- Zürich\n"_s;
    const QString other = u"SELECT 2;"_s.repeated(100);
    test::BusyHistoryQueue busy;
    ASSERT_TRUE(busy.hold());
    store->recordInBackground(PackedText(saved), u"file:/a.sql"_s, LocalHistoryReason::saved);
    store->recordInBackground(PackedText(other), u"file:/b.sql"_s, LocalHistoryReason::saved);
    EXPECT_FALSE(saved.isDetached());
    const PackedText packed = PackedText::pack(saved, 4096);
    ASSERT_TRUE(packed.isPacked());
    store->takePacked(PackedText(saved), packed);
    EXPECT_TRUE(saved.isDetached()); // the queue holds the packed copy alone
    // Not a share of the other text's string, so it keeps its own.
    const QString lookalike = QString(other.constData(), other.size());
    store->takePacked(PackedText(lookalike), PackedText::pack(lookalike));
    EXPECT_FALSE(other.isDetached());
    busy.release();
    for (const auto& [key, text] : {std::pair{u"file:/a.sql"_s, saved}, std::pair{u"file:/b.sql"_s, other}}) {
        const auto versions = store->versions(key);
        ASSERT_EQ(versions.size(), 1u) << key.toStdString();
        EXPECT_EQ(store->text(versions[0]), text) << key.toStdString();
    }
    // Given once the queue has taken the text: nothing left waiting to change.
    store->takePacked(PackedText(saved), packed);
    EXPECT_EQ(store->versions(u"file:/a.sql"_s).size(), 1u);
}

// Versions of a line of two megabytes written with combining accents are kept and read back whole,
// and each counts the one line it changed.
TEST_F(LocalHistory, VersionsOfALongAccentedLineAreKeptWholeAndCountTheirChangedLine) {
    auto store = make();
    QString line;
    line.reserve(2 * 1024 * 1024);
    for (int i = 0; line.size() < 2 * 1024 * 1024; ++i)
        line += i % 3 == 0 ? u"cafe\u0301 "_s : u"n\u0303o "_s;
    QString edited = line;
    edited[line.size() / 2 + (line[line.size() / 2] == u' ' ? 1 : 0)] = u'x';
    const QStringList texts{line, edited, edited + u"\nGO"_s};
    for (const QString& text : texts)
        store->recordInBackground(text, u"tab:A"_s, LocalHistoryReason::saved);
    auto readAll = [&]() -> QCoro::Task<std::vector<std::optional<QString>>> {
        auto listing = store->readVersions({u"tab:A"_s});
        const std::vector<LocalHistoryVersion> versions = co_await listing;
        std::vector<std::optional<QString>> out;
        for (const LocalHistoryVersion& v : versions) {
            EXPECT_EQ(v.linesChanged, 1);
            auto read = store->readText(v);
            out.push_back(co_await read);
        }
        co_return out;
    };
    const auto read = QCoro::waitFor(readAll());
    ASSERT_EQ(read.size(), 3u);
    EXPECT_TRUE(read[0] == texts[2]);
    EXPECT_TRUE(read[1] == texts[1]);
    EXPECT_TRUE(read[2] == texts[0]);
}

// A reader awaited on the main thread leaves it free while the queue is busy, and is answered after
// the records queued before it.
TEST_F(LocalHistory, AwaitedReadersLeaveTheThreadFreeAndComeAfterEarlierRecords) {
    auto store = make();
    test::BusyHistoryQueue busy;
    ASSERT_TRUE(busy.hold());
    store->recordInBackground(u"SELECT 1;"_s, u"tab:A"_s, LocalHistoryReason::saved);
    std::optional<std::vector<LocalHistoryVersion>> versions;
    std::optional<std::optional<QString>> latest;
    auto ask = [&]() -> QCoro::Task<> {
        auto read = store->readVersions({u"tab:A"_s, u"tab:B"_s});
        versions = co_await read;
        auto hash = store->readLatestHash(u"tab:A"_s);
        latest = co_await hash;
    };
    ask();
    QCoreApplication::processEvents();
    EXPECT_FALSE(versions);
    busy.release();
    ASSERT_TRUE(test::waitUntil([&] { return latest.has_value(); }));
    ASSERT_EQ(versions->size(), 1u);
    EXPECT_EQ(*latest, versions->front().hash);
    EXPECT_EQ(versions->front().hash, LocalHistoryStore::sha256("SELECT 1;"));
}

} // namespace
