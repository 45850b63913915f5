// Files a user names that are no ordinary files, or never end, or hold no text: each is refused with
// its own words, at once, without reading it whole; ordinary texts read as they are.
#include "AppLogic/FileOperations/OrdinaryFile.h"
#include "AppLogic/FileOperations/ReadProgress.h"
#include "AppLogic/Workspace/LoadedFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;
using Kind = OrdinaryFileRefusal::Kind;

bool writeHostileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file of `size` bytes that takes no room on the disk: all of it one hole.
bool makeSparse(const QString& path, qint64 size) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool sized = ::ftruncate(fd, off_t(size)) == 0;
    ::close(fd);
    return sized;
}

struct Hostile {
    const char* name;
    std::function<bool(const QString& path)> make;
    Kind kind;
    const char* words; // in the text the user is told
};

class OrdinaryFileRefusals : public ::testing::TestWithParam<Hostile> {
protected:
    QTemporaryDir dir;
};

TEST_P(OrdinaryFileRefusals, AreSaidWithoutReadingThemWhole) {
    const Hostile& c = GetParam();
    const QString path = dir.filePath(u"script.sql"_s);
    ASSERT_TRUE(c.make(path));
    OrdinaryFile::Options options;
    options.textOnly = true;
    const auto read = OrdinaryFile::read(path, options);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, c.kind);
    EXPECT_TRUE(read.error().text.contains(QString::fromUtf8(c.words))) << qPrintable(read.error().text);
    // The script tab's reader says the same.
    const auto loaded = LoadedFile::read(path);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), read.error().text);
    if (c.kind == Kind::notOrdinary) {
        EXPECT_FALSE(OrdinaryFile::size(path).has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OrdinaryFileRefusals,
    ::testing::Values(
        Hostile{"LinkToDevZero", [](const QString& p) { return QFile::link(u"/dev/zero"_s, p); },
                Kind::notOrdinary, "It leads to \xE2\x80\x9C/dev/zero\xE2\x80\x9D, a device"},
        Hostile{"NamedPipe",
                [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; },
                Kind::notOrdinary, "It is a named pipe, not an ordinary file."},
        Hostile{"Folder", [](const QString& p) { return QDir().mkdir(p); }, Kind::notOrdinary,
                "It is a folder, not an ordinary file."},
        Hostile{"Socket",
                [](const QString& p) {
                    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                    sockaddr_un address{};
                    address.sun_family = AF_UNIX;
                    const QByteArray native = QFile::encodeName(p);
                    if (fd < 0 || size_t(native.size()) >= sizeof(address.sun_path)) return false;
                    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
                    const bool bound =
                        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
                    ::close(fd);
                    return bound;
                },
                Kind::notOrdinary, "It is a socket, not an ordinary file."},
        Hostile{"NulBytes",
                [](const QString& p) { return writeHostileBytes(p, QByteArray(300 * 1024, '\0')); },
                Kind::binary, "It holds binary data, not text."},
        Hostile{"SparseGigabytes", [](const QString& p) { return makeSparse(p, qint64(3) << 30); },
                Kind::binary, "It holds binary data, not text."},
        Hostile{"EveryByteValue",
                [](const QString& p) {
                    QByteArray bytes;
                    for (int round = 0; round < 64; ++round)
                        for (int byte = 0; byte < 256; ++byte)
                            bytes += char(byte);
                    return writeHostileBytes(p, bytes);
                },
                Kind::binary, "It holds binary data, not text."},
        Hostile{"Missing", [](const QString&) { return true; }, Kind::system, "No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// What reads as text still does: UTF-16 with or without its mark keeps its NULs, so does a script
// with a stray one, an empty file is empty bytes, and a size limit refuses only what passes it.
TEST(OrdinaryFile, TextsReadWholeAndOnlyWithinTheLimit) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"t.sql"_s);
    QByteArray marked = "\xFF\xFE";
    QByteArray unmarked;
    for (const char c : QByteArray("SELECT name FROM sys.objects;\r\n")) {
        marked += c;
        marked += '\0';
        unmarked += c;
        unmarked += '\0';
    }
    QByteArray longScript;
    while (longScript.size() < 200 * 1024)
        longScript += "INSERT INTO dbo.T VALUES (1, N'x');\r\n";
    // An export tool's NUL left in a script.
    const QByteArray strayNul("select 1 as a;\n-- \0 left by an export\nSELECT 2 AS b;\n", 53);
    for (const QByteArray& bytes : {QByteArray(""), marked, unmarked, longScript, strayNul}) {
        ASSERT_TRUE(writeHostileBytes(path, bytes));
        OrdinaryFile::Options options;
        options.textOnly = true;
        const auto read = OrdinaryFile::read(path, options);
        ASSERT_TRUE(read.has_value()) << qPrintable(read.error().text);
        EXPECT_EQ(*read, bytes);
        EXPECT_FALSE(read->isNull());
        EXPECT_EQ(OrdinaryFile::size(path), bytes.size());
    }
    ASSERT_TRUE(writeHostileBytes(path, longScript));
    OrdinaryFile::Options small;
    small.limit = longScript.size() - 1;
    const auto refused = OrdinaryFile::read(path, small);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, Kind::tooLarge);
    EXPECT_EQ(refused.error().size, longScript.size());
    small.limit = longScript.size();
    EXPECT_EQ(OrdinaryFile::read(path, small), longScript);
}

TEST(OrdinaryFile, SizesReadAsAUserReadsThem) {
    struct Case {
        qint64 bytes;
        const char* text;
    };
    for (const Case& c :
         {Case{0, "0 bytes"}, Case{1023, "1023 bytes"}, Case{1025, "2 KB"}, Case{qint64(612) << 20, "612 MB"},
          Case{(qint64(21) << 30) / 10, "2.1 GB"}, Case{qint64(12) << 30, "12 GB"}})
        EXPECT_EQ(OrdinaryFile::sizeText(c.bytes), QLatin1String(c.text)) << c.bytes;
}

// A read that tells its progress counts every byte of the file against its size; once cancelled it
// stops, and the script reader gives nothing of what it read. A start the caller does not take is
// refused before the file's size is judged.
TEST(OrdinaryFile, AToldReadCountsItsBytesAndStopsWhenCancelled) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"load.sql"_s);
    QByteArray script;
    while (script.size() < 3 * OrdinaryFile::progressSlice)
        script += "INSERT INTO dbo.Orders (OrderID, Note) VALUES (42, N'checked');\r\n";
    ASSERT_TRUE(writeHostileBytes(path, script));

    struct Case {
        const char* name;
        bool textOnly;
        bool cancelFirst;
    };
    for (const Case& c : {Case{"whole", false, false}, Case{"text", true, false},
                          Case{"cancelled", false, true}, Case{"cancelledText", true, true}}) {
        SCOPED_TRACE(c.name);
        ReadProgress progress;
        if (c.cancelFirst) progress.cancel();
        OrdinaryFile::Options options;
        options.textOnly = c.textOnly;
        options.progress = &progress;
        const auto read = OrdinaryFile::read(path, options);
        EXPECT_EQ(progress.total(), script.size());
        if (c.cancelFirst) {
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error().kind, Kind::cancelled);
            EXPECT_EQ(progress.done(), 0);
            EXPECT_FALSE(LoadedFile::read(path, &progress).has_value());
        } else {
            ASSERT_TRUE(read.has_value()) << qPrintable(read.error().text);
            EXPECT_EQ(*read, script);
            EXPECT_EQ(progress.done(), script.size());
            ReadProgress again;
            const auto loaded = LoadedFile::read(path, &again);
            ASSERT_TRUE(loaded.has_value());
            EXPECT_EQ(loaded->text.size(), script.size());
        }
    }

    // Eight gigabytes of nothing, refused for its start although its size is past the limit.
    const QString sparse = dir.filePath(u"nothing.bin"_s);
    ASSERT_TRUE(makeSparse(sparse, qint64(8) << 30));
    OrdinaryFile::Options kind;
    kind.limit = qint64(1) << 30;
    kind.headIsItsKind = [](QByteArrayView head) { return head.startsWith("bvx"); };
    const auto refused = OrdinaryFile::read(sparse, kind);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, Kind::notItsKind);
    kind.headIsItsKind = {};
    EXPECT_EQ(OrdinaryFile::read(sparse, kind).error().kind, Kind::tooLarge);
}

} // namespace
} // namespace orvek
