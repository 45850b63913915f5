#include "AppLogic/Results/ZipBuilder.h"
#include "ZipReader.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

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
