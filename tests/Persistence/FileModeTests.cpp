// Who may read what the application writes: its own files are the owner's alone (0600) in folders
// only the owner enters (0700); a file the user chose keeps the mode it had.
#include "Persistence/AppPaths.h"
#include "Persistence/AtomicFile.h"
#include "Persistence/ConnectionStore.h"
#include "Persistence/SetupStore.h"
#include "Persistence/UserDefaults.h"
#include "TextKit/TimeSource.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <sys/stat.h>

using namespace orvek;

namespace {

std::optional<unsigned> modeOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return unsigned(info.st_mode & 07777);
}

void plantFile(const QString& path, unsigned mode) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
}

// The umask of a typical desktop session for the duration of a test, so "the umask's mode" is known.
struct DesktopUmask {
    mode_t previous = ::umask(022);
    ~DesktopUmask() { ::umask(previous); }
};

} // namespace

TEST(FileModes, EachAccessGivesItsMode) {
    const DesktopUmask umask;
    QTemporaryDir temp;
    struct Case {
        const char* name;
        AtomicFile::Access access;
        std::optional<unsigned> before; // the previous file's mode, none for a new file
        unsigned after;
    };
    const Case cases[] = {
        {"own, new", AtomicFile::Access::ownerOnly, std::nullopt, 0600},
        {"own, was open", AtomicFile::Access::ownerOnly, 0644, 0600},
        {"export, new", AtomicFile::Access::export_, std::nullopt, 0600},
        {"export over a shared file", AtomicFile::Access::export_, 0644, 0644},
        {"export over a group file", AtomicFile::Access::export_, 0640, 0640},
        {"document, new", AtomicFile::Access::document, std::nullopt, 0644},
        {"document, kept", AtomicFile::Access::document, 0600, 0600},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString path = temp.filePath(QStringLiteral("f%1.json").arg(++n));
        if (c.before) plantFile(path, *c.before);
        ASSERT_TRUE(AtomicFile::write(path, "{}", c.access)) << c.name;
        EXPECT_EQ(modeOf(path), c.after) << c.name;
    }
    // Without saying, a file is the application's own.
    ASSERT_TRUE(AtomicFile::write(temp.filePath(QStringLiteral("plain.json")), "{}"));
    EXPECT_EQ(modeOf(temp.filePath(QStringLiteral("plain.json"))), 0600u);
}

TEST(FileModes, FoldersMadeOnTheWayArePrivateAndOthersKeepTheirMode) {
    const DesktopUmask umask;
    QTemporaryDir temp;
    const QString shared = temp.filePath(QStringLiteral("shared"));
    ASSERT_EQ(::mkdir(QFile::encodeName(shared).constData(), 0755), 0);
    ASSERT_TRUE(AtomicFile::write(shared + QStringLiteral("/a/b/file.json"), "{}"));
    EXPECT_EQ(modeOf(shared), 0755u); // there before: not the writer's to change
    EXPECT_EQ(modeOf(shared + QStringLiteral("/a")), 0700u);
    EXPECT_EQ(modeOf(shared + QStringLiteral("/a/b")), 0700u);
    EXPECT_FALSE(AtomicFile::makeFolder(shared + QStringLiteral("/a/b/file.json/c"))); // a file in the way
}

// Every store of the application writes files only their owner can read, new or left open by an
// earlier version.
TEST(FileModes, StoresWriteOwnerOnlyFiles) {
    const DesktopUmask umask;
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("support/nested"));
    struct Case {
        const char* name;
        QString file;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"connections", folder + QStringLiteral("/connections.json"),
         [&] { ASSERT_TRUE(ConnectionStore(folder, TimeSource::live()).save({})); }},
        {"setups", folder + QStringLiteral("/setups.json"),
         [&] { ASSERT_TRUE(SetupStore(folder, TimeSource::live()).save({})); }},
        {"defaults", folder + QStringLiteral("/defaults.json"),
         [&] {
             UserDefaults defaults(folder + QStringLiteral("/defaults.json"), TimeSource::live());
             defaults.setValue(QStringLiteral("editorFontSize"), 13);
             ASSERT_TRUE(defaults.sync());
         }},
    };
    for (bool earlier : {false, true}) {
        for (const Case& c : cases) {
            if (earlier) ::chmod(QFile::encodeName(c.file).constData(), 0644);
            c.write();
            EXPECT_EQ(modeOf(c.file), 0600u) << c.name << (earlier ? ", was 0644" : ", new");
        }
    }
    EXPECT_EQ(modeOf(temp.filePath(QStringLiteral("support"))), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST(FileModes, TheSupportFolderIsMadePrivate) {
    const DesktopUmask umask;
    QTemporaryDir temp;
    const QString chosen = temp.filePath(QStringLiteral("a/b"));
    AppPaths::setSupportDirectoryOverride(chosen);
    EXPECT_EQ(AppPaths::supportDirectory(), chosen);
    AppPaths::setSupportDirectoryOverride(std::nullopt);
    EXPECT_EQ(modeOf(temp.filePath(QStringLiteral("a"))), 0700u);
    EXPECT_EQ(modeOf(chosen), 0700u);
    EXPECT_EQ(modeOf(AppPaths::freetdsDirectory()), 0700u);
}
