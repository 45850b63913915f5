#include "AppLogic/Results/ZipBuilder.h"
#include "ZipReader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

using namespace orvek;

TEST(ZipBuilder, ChecksumsAndWhatIsWorthCompressing) {
    EXPECT_EQ(ZipBuilder::checksum("123456789"), 0xCBF43926u);
    EXPECT_EQ(ZipBuilder::checksum(""), 0u);
    EXPECT_FALSE(ZipBuilder::deflate(QByteArray(64, 'a'))) << "64 bytes are always stored";
    EXPECT_TRUE(ZipBuilder::deflate(QByteArray(65, 'a')));
    QByteArray noise(4096, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char& c : noise)
        c = char(generator.bounded(256));
    EXPECT_FALSE(ZipBuilder::deflate(noise)) << "bytes that don't shrink are stored";
}

TEST(ZipBuilder, ArchivesReadBackWithTheirFixedHeaders) {
    EXPECT_EQ(ZipBuilder().finish(), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));

    QByteArray noise(300, Qt::Uninitialized);
    QRandomGenerator generator(11);
    for (char& c : noise)
        c = char(generator.bounded(256));
    ZipBuilder zip;
    zip.add("short.txt", QByteArray(64, 's'));
    zip.add("dir/long.xml", QByteArray(5000, 'x'));
    zip.add("noise.bin", noise);
    const QByteArray bytes = zip.finish().value();
    const auto entries = orvek::testing::unzip(bytes);
    EXPECT_EQ(entries.value(QStringLiteral("short.txt")), QByteArray(64, 's'));
    EXPECT_EQ(entries.value(QStringLiteral("dir/long.xml")), QByteArray(5000, 'x'));
    EXPECT_EQ(entries.value(QStringLiteral("noise.bin")), noise);
    using orvek::testing::le;
    // Local headers: stored, deflated, stored; each dated 1980-01-01 00:00:00.
    const qsizetype second = 30 + 9 + 64;
    EXPECT_EQ(le(bytes, 8, 2), 0u);
    EXPECT_EQ(le(bytes, second + 8, 2), 8u);
    for (qsizetype at : {qsizetype(0), second}) {
        EXPECT_EQ(bytes.mid(at, 4), QByteArray("PK\x03\x04", 4));
        EXPECT_EQ(le(bytes, at + 10, 2), 0u);
        EXPECT_EQ(le(bytes, at + 12, 2), 33u);
    }
    const qsizetype third = second + 30 + 12 + qsizetype(le(bytes, second + 18, 4));
    EXPECT_EQ(le(bytes, third + 8, 2), 0u);
    EXPECT_EQ(le(bytes, third + 18, 4), le(bytes, third + 22, 4)) << "stored: equal sizes";
    // The end record points at the directory, which follows the last entry's data.
    const qsizetype end = bytes.size() - 22;
    EXPECT_EQ(le(bytes, end + 8, 2), 3u);
    EXPECT_EQ(qsizetype(le(bytes, end + 16, 4)), third + 30 + 9 + 300);
}

namespace {
// Whether Info-ZIP's unzip, a reader nobody here wrote, tests every entry of the archive as sound.
// Absent on the machine: nothing to say (the byte layout is checked on its own).
std::optional<bool> unzipAccepts(const QByteArray& archive) {
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty()) return std::nullopt;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("archive.zip"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(archive) != archive.size()) return false;
    file.close();
    QProcess process;
    process.start(unzip, {QStringLiteral("-tqq"), path});
    process.waitForFinished(-1);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
} // namespace

TEST(ZipBuilder, StreamedEntriesReadBackWithClassicHeaders) {
    ExportBuffer sink;
    ZipBuilder zip(sink);
    zip.add("first.xml", QByteArray(300, 'f'));
    QByteArray whole;
    zip.begin("streamed.xml", 40'000);
    for (int i = 0; i < 400; ++i) {
        const QByteArray piece = QByteArray::number(i).repeated(25);
        whole += piece;
        zip.write(piece);
    }
    zip.end();
    ASSERT_TRUE(zip.close());
    const QByteArray bytes = sink.take();
    const auto entries = orvek::testing::unzip(bytes);
    EXPECT_EQ(entries.value(QStringLiteral("streamed.xml")), whole);
    using orvek::testing::le;
    const qsizetype second = bytes.indexOf(QByteArray("PK\x03\x04", 4), 4);
    EXPECT_EQ(le(bytes, second + 4, 2), 20u) << "no ZIP64 below the limits";
    EXPECT_EQ(le(bytes, second + 28, 2), 0u) << "no extra field";
    EXPECT_EQ(le(bytes, second + 14, 4), ZipBuilder::checksum(whole)) << "the header was written back";
    EXPECT_EQ(le(bytes, second + 22, 4), quint32(whole.size()));
    EXPECT_EQ(bytes.right(22).left(4), QByteArray("PK\x05\x06", 4));
    if (const auto accepted = unzipAccepts(bytes)) {
        EXPECT_TRUE(*accepted);
    }
}

TEST(ZipBuilder, Zip64RecordsWhereSizesOffsetsOrCountsNeedThem) {
    // Limits lowered to 1,000 bytes and 3 entries stand in for 4 GiB and 65,535, so every record is
    // written by a small archive: a whole entry over the size limit, a streamed one whose bound
    // reaches it, an entry whose header starts past it, and one entry more than the count allows.
    ExportBuffer sink;
    ZipBuilder zip(sink, ZipLimits{1'000, 3});
    // Random bytes stay as large as they are, so the entries after them start past the limit.
    QByteArray big(5'000, Qt::Uninitialized);
    QRandomGenerator generator(3);
    for (char& c : big)
        c = char(generator.bounded(256));
    zip.add("small.txt", QByteArray("tiny"));
    zip.add("big.txt", big);
    QByteArray streamed;
    zip.begin("streamed.xml", 20'000);
    for (int i = 0; i < 200; ++i) {
        const QByteArray piece = "<row r=\"" + QByteArray::number(i) + "\"/>";
        streamed += piece;
        zip.write(piece);
    }
    zip.end();
    zip.add("last.txt", QByteArray("after the limit"));
    ASSERT_TRUE(zip.close());
    const QByteArray bytes = sink.take();

    const auto entries = orvek::testing::unzip(bytes);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries.value(QStringLiteral("small.txt")), QByteArray("tiny"));
    EXPECT_EQ(entries.value(QStringLiteral("big.txt")), big);
    EXPECT_EQ(entries.value(QStringLiteral("streamed.xml")), streamed);
    EXPECT_EQ(entries.value(QStringLiteral("last.txt")), QByteArray("after the limit"));

    using orvek::testing::le;
    using orvek::testing::le64;
    // Local headers: the small entry is classic; the big and the streamed ones carry 64-bit sizes.
    EXPECT_EQ(le(bytes, 4, 2), 20u);
    const qsizetype bigAt = 30 + 9 + 4;
    EXPECT_EQ(le(bytes, bigAt + 4, 2), 45u);
    EXPECT_EQ(le(bytes, bigAt + 18, 4), 0xFFFFFFFFu);
    EXPECT_EQ(le(bytes, bigAt + 22, 4), 0xFFFFFFFFu);
    EXPECT_EQ(le(bytes, bigAt + 28, 2), 20u);
    EXPECT_EQ(le(bytes, bigAt + 30 + 7, 2), 1u) << "the ZIP64 extended information";
    EXPECT_EQ(le(bytes, bigAt + 30 + 7 + 2, 2), 16u);
    EXPECT_EQ(le64(bytes, bigAt + 30 + 7 + 4), quint64(big.size()));
    const qsizetype streamedAt = bytes.indexOf(QByteArray("PK\x03\x04", 4), bigAt + 4);
    EXPECT_EQ(le(bytes, streamedAt + 4, 2), 45u);
    EXPECT_EQ(le64(bytes, streamedAt + 30 + 12 + 4), quint64(streamed.size())) << "written back at its end";
    EXPECT_EQ(le(bytes, streamedAt + 14, 4), ZipBuilder::checksum(streamed));

    // The end: the ZIP64 end record, its locator, then the classic record with its fields marked.
    const qsizetype end = bytes.size() - 22;
    ASSERT_EQ(bytes.mid(end - 20, 4), QByteArray("PK\x06\x07", 4));
    const qsizetype record = qsizetype(le64(bytes, end - 20 + 8));
    ASSERT_EQ(bytes.mid(record, 4), QByteArray("PK\x06\x06", 4));
    EXPECT_EQ(le64(bytes, record + 4), 44u);
    EXPECT_EQ(le64(bytes, record + 24), 4u);
    EXPECT_EQ(le64(bytes, record + 32), 4u);
    const quint64 directoryAt = le64(bytes, record + 48);
    EXPECT_EQ(le64(bytes, record + 40), quint64(record) - directoryAt) << "the directory's size";
    EXPECT_EQ(le(bytes, end + 10, 2), 0xFFFFu);
    EXPECT_EQ(le(bytes, end + 16, 4), 0xFFFFFFFFu);
    // The last entry's header lies past the limit: its directory entry holds the offset in 64 bits.
    const qsizetype lastEntry = bytes.lastIndexOf(QByteArray("PK\x01\x02", 4));
    EXPECT_EQ(le(bytes, lastEntry + 42, 4), 0xFFFFFFFFu);
    EXPECT_EQ(le64(bytes, lastEntry + 46 + 8 + 4), quint64(bytes.lastIndexOf(QByteArray("PK\x03\x04", 4))));
    if (const auto accepted = unzipAccepts(bytes)) {
        EXPECT_TRUE(*accepted);
    }
}
