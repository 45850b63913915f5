// A file written a slice at a time is still replaced whole: the previous file stays in place while
// the slices come, and a source that fails or a disk that fills leaves it as it was, with nothing
// beside it.

#include "Persistence/AtomicFile.h"

#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace orvek::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

// Answers `slices` one after another, then the end, counting the times the end is asked; a slice
// that is null makes the source fail there. Each call checks that the file at `path` is still the
// one before the write.
struct SliceSource {
    std::vector<std::optional<QByteArray>> slices;
    QString path;
    QByteArray before;
    size_t at = 0;
    int endsAsked = 0;
    bool previousKept = true;

    std::expected<QByteArrayView, QString> operator()() {
        previousKept = previousKept && readBytes(path) == before;
        if (at == slices.size()) {
            ++endsAsked;
            return QByteArrayView();
        }
        const std::optional<QByteArray>& slice = slices[at++];
        if (!slice) return std::unexpected(u"the source went away"_s);
        return QByteArrayView(*slice);
    }
};

unsigned sliceFileMode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}

TEST(AtomicFileSlices, TheSlicesMakeTheFileAndThePreviousOneStaysUntilTheLast) {
    struct Case {
        const char* name;
        std::vector<std::optional<QByteArray>> slices;
        bool succeeds;
        QByteArray expected; // what the file holds afterwards
    };
    const QByteArray big(3 * 1024 * 1024 + 7, 'x');
    const std::vector<Case> cases{
        {"one slice", {QByteArray("[1,2,3]")}, true, "[1,2,3]"},
        {"several slices, a character cut between two",
         {QByteArray("caf\xC3"), QByteArray("\xA9 "), QByteArray("\xF0\x9F\x98"), QByteArray("\x80")},
         true,
         "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"no slice at all", {}, true, ""},
        {"slices larger than any buffer", {big, big}, true, big + big},
        {"the source fails after a slice", {QByteArray("half of "), std::nullopt}, false, "previous"},
        {"the source fails at once", {std::nullopt}, false, "previous"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString path = temp.filePath(u"state.json"_s);
        writeBytes(path, "previous");
        SliceSource source{c.slices, path, "previous"};
        const auto written = AtomicFile::writeSlices(path, std::ref(source));
        EXPECT_EQ(written.has_value(), c.succeeds);
        if (!written) {
            EXPECT_EQ(written.error().kind, StoreError::Kind::write);
            EXPECT_TRUE(written.error().description().contains(u"the source went away"_s));
        }
        EXPECT_EQ(source.endsAsked, c.succeeds ? 1 : 0);
        EXPECT_TRUE(source.previousKept); // never a part of the new file where the old one was
        EXPECT_EQ(readBytes(path), c.expected);
        EXPECT_EQ(entries(temp.path()), QStringList{u"state.json"_s}); // no temporary file left
        if (c.succeeds) {
            EXPECT_EQ(sliceFileMode(path), 0600u);
        }
    }
}

// A disk that fills in the middle of the slices: the previous file stays whole and the error says why.
TEST(AtomicFileSlices, ADiskFullMidWayLeavesThePreviousFile) {
    QTemporaryDir temp;
    const QString path = temp.filePath(u"editor-session.json"_s);
    writeBytes(path, "previous");
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    rlimit small = original;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    SliceSource source{
        {QByteArray(3000, 'a'), QByteArray(3000, 'b'), QByteArray(3000, 'c')}, path, "previous"};
    const auto written = AtomicFile::writeSlices(path, std::ref(source));
    ::setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().kind, StoreError::Kind::write);
    EXPECT_EQ(source.endsAsked, 0);
    EXPECT_EQ(readBytes(path), QByteArray("previous"));
    EXPECT_EQ(entries(temp.path()), QStringList{u"editor-session.json"_s});
}

} // namespace
} // namespace orvek::testing
