// The test runs' own clean-up: a run's support folder goes when the run ends, and folders of runs
// that died are swept when the next starts, without reaching past a planted link or another run's.
#include "TestFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace orvek;

namespace {

// Points the temporary folder (TMPDIR) at a folder of the test's own, and puts it back.
class TempFolderSwap {
public:
    explicit TempFolderSwap(const QString& folder)
        : m_had(qEnvironmentVariableIsSet("TMPDIR"))
        , m_old(qgetenv("TMPDIR")) {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TempFolderSwap() {
        if (m_had)
            qputenv("TMPDIR", m_old);
        else
            qunsetenv("TMPDIR");
    }

private:
    bool m_had;
    QByteArray m_old;
};

// The id of a process that has ended: no process has it now, barring a rare reuse.
qint64 endedProcessID() {
    QProcess process;
    process.start(QStringLiteral("true"), {});
    EXPECT_TRUE(process.waitForStarted(10000));
    const qint64 pid = process.processId(); // known only until the end is seen
    EXPECT_TRUE(process.waitForFinished(10000));
    EXPECT_GT(pid, 0);
    return pid;
}

QString makeFolderWithFile(const QString& path) {
    QDir().mkpath(path);
    QFile file(path + QStringLiteral("/defaults.json"));
    file.open(QIODevice::WriteOnly);
    file.write("{}");
    return path;
}

} // namespace

TEST(TestFolders, EndedRunsAreSweptAndTheRunsOwnFolderGoesAtTheEnd) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const TempFolderSwap swap(temp.path());
    ASSERT_EQ(QDir::tempPath(), QDir(temp.path()).canonicalPath());
    const QString prefix = QDir::tempPath() + QStringLiteral("/orvek-tests-");

    const qint64 ended = endedProcessID();
    const QString own = makeFolderWithFile(prefix + QString::number(qint64(::getpid())));
    const QString endedRun = makeFolderWithFile(prefix + QString::number(ended));
    const QString liveRun = makeFolderWithFile(prefix + QStringLiteral("1")); // init never ends
    const QString notARun = makeFolderWithFile(prefix + QStringLiteral("notes"));
    const QString elsewhere = makeFolderWithFile(temp.filePath(QStringLiteral("kept")));
    // A link under a dead run's name leads nowhere: it is not a folder of this user's runs.
    const qint64 endedToo = endedProcessID();
    const QString planted = prefix + QString::number(endedToo);
    ASSERT_TRUE(QFile::link(elsewhere, planted));

    {
        const test::TestFolders folders;
        struct Case {
            const char* name;
            QString path;
            bool kept;
        };
        const Case cases[] = {
            {"an ended run's folder", endedRun, false},
            {"the run's own folder while it runs", own, true},
            {"a live process's folder", liveRun, true},
            {"a name without a process id", notARun, true},
        };
        for (const Case& c : cases)
            EXPECT_EQ(QFileInfo::exists(c.path), c.kept) << c.name;
        EXPECT_TRUE(QFileInfo(planted).isSymLink());
        EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/defaults.json")));
    }
    EXPECT_FALSE(QFileInfo::exists(own)) << "the run's own folder outlived the run";
    EXPECT_TRUE(QFileInfo::exists(liveRun));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/defaults.json")));
}
