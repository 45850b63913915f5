#include "App/SupportFolderLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString SupportFolderLock::fileName() {
    return u"instance.lock"_s;
}

std::expected<SupportFolderLock, QString> SupportFolderLock::take(const QString& folder) {
    const QString path = folder + u'/' + fileName();
    // Close-on-exec: a program this instance starts (a terminal, the file manager) must not go on
    // holding the folder after the instance has ended. No O_TRUNC or writes: the file's content is
    // nothing, its lock everything.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::unexpected(path + u": "_s + QString::fromLocal8Bit(std::strerror(errno)));
    // flock, not fcntl locks: these belong to the open file, so a second open of the same file (in
    // this process or another) is refused while this one holds it.
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) return SupportFolderLock(fd);
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return SupportFolderLock(-1);
    return std::unexpected(path + u": "_s + QString::fromLocal8Bit(std::strerror(error)));
}

SupportFolderLock::SupportFolderLock(SupportFolderLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)) {}

SupportFolderLock& SupportFolderLock::operator=(SupportFolderLock&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

SupportFolderLock::~SupportFolderLock() {
    if (m_fd >= 0) ::close(m_fd); // the lock goes with the last descriptor of the open file
}

} // namespace orvek
