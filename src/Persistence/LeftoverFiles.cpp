/*
 * Deletes files whose names carry the id of a process that no longer exists, after checks on name,
 * process and owner.
 */
#include "Persistence/LeftoverFiles.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace orvek::LeftoverFiles {

int sweep(const QString& folder, const QRegularExpression& pattern) {
    int removed = 0;
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = pattern.match(entry);
        if (!match.hasMatch()) continue;
        bool ok = false;
        const qint64 pid = match.captured(1).toLongLong(&ok);
        // Zero and negative ids make kill address process groups, and an id beyond pid_t would be
        // cut to another number by the cast below.
        if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == ::getpid()) continue;
        // ESRCH: no such process. EPERM means it runs under another user, so its file stays.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        const QByteArray path = QFile::encodeName(dir.filePath(entry));
        struct stat st {};
        // lstat looks at a symbolic link itself, not its target, just as unlink does.
        if (::lstat(path.constData(), &st) != 0 || st.st_uid != ::getuid()) continue;
        if (::unlink(path.constData()) == 0) ++removed;
    }
    return removed;
}

} // namespace orvek::LeftoverFiles
