#pragma once
// The folder a test run keeps its stores in (AppPaths::testDirectory: "orvek-tests-<pid>" in the
// temporary folder) does not outlive the run. The test mains hold a TestFolders for the whole run:
// it removes the run's own folder when the run ends, and at the start sweeps the folders of earlier
// runs that died before they could remove theirs (a crash, a time-out, a kill). It also gives the run
// a throwaway home and XDG folders inside its own folder, so nothing a test or a program it starts
// writes through them reaches the user's.

#include "Persistence/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <utility>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvek::test {

class TestFolders {
public:
    TestFolders() {
        sweepEnded();
        useThrowawayHome();
    }
    ~TestFolders() { removeIfOurs(folderOf(qint64(::getpid()))); }
    TestFolders(const TestFolders&) = delete;
    TestFolders& operator=(const TestFolders&) = delete;

    static QString folderOf(qint64 pid) {
        return QDir::tempPath() + QLatin1Char('/') + QLatin1String(AppPaths::testDirectoryPrefix) +
               QString::number(pid);
    }

    // Folders of runs whose process no longer exists. A folder whose id names a live process, its
    // own or a later one's, is left alone.
    static void sweepEnded() {
        const QString prefix = QLatin1String(AppPaths::testDirectoryPrefix);
        const QStringList names = QDir(QDir::tempPath()).entryList({prefix + u'*'}, QDir::Dirs);
        for (const QString& name : names) {
            bool number = false;
            const qint64 pid = name.mid(prefix.size()).toLongLong(&number);
            if (!number || pid <= 0 || pid == qint64(::getpid())) continue;
            if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
            removeIfOurs(folderOf(pid));
        }
    }

    // HOME and the XDG base folders, under "home" in the run's folder; made now with mode 0700, as a
    // desktop session's are. Set before the test main builds its application, so Qt and every child
    // process see them from the start.
    static void useThrowawayHome() { useHomeIn(folderOf(qint64(::getpid())) + QStringLiteral("/home")); }

    // HOME and the XDG base folders under `home`, for a program with a throwaway folder of its own
    // (a benchmark's).
    static void useHomeIn(const QString& home) {
        const std::pair<const char*, QString> folders[] = {
            {"HOME", home},
            {"XDG_DATA_HOME", home + QStringLiteral("/.local/share")},
            {"XDG_CONFIG_HOME", home + QStringLiteral("/.config")},
            {"XDG_CACHE_HOME", home + QStringLiteral("/.cache")},
            {"XDG_STATE_HOME", home + QStringLiteral("/.local/state")},
        };
        for (const auto& [variable, path] : folders) {
            QDir().mkpath(path);
            ::chmod(QFile::encodeName(path).constData(), 0700);
            qputenv(variable, QFile::encodeName(path));
        }
    }

private:
    // Only a real folder of this user's: the temporary folder is shared, and a link planted under
    // the name must not lead the removal anywhere else.
    static void removeIfOurs(const QString& path) {
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return;
        if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return;
        QDir(path).removeRecursively();
    }
};

} // namespace orvek::test
