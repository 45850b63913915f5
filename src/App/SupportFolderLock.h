#pragma once
// The support folder belongs to one running instance at a time: the instance that runs on it holds an
// exclusive lock on a file in it for as long as it lives. The kernel lets go of the lock when the
// process ends, however it ends, so a lock file a crashed or killed instance left behind is simply
// taken by the next start; a live instance's lock, however busy or stopped the instance is, is not.

#include <QString>

#include <expected>

namespace orvek {

class SupportFolderLock {
public:
    // The lock file's name in the support folder.
    static QString fileName();

    // Tries once, without waiting: held() tells whether this process got it. The error when the
    // folder's lock file cannot be opened at all (a folder this user cannot write).
    static std::expected<SupportFolderLock, QString> take(const QString& folder);

    SupportFolderLock(SupportFolderLock&& other) noexcept;
    SupportFolderLock& operator=(SupportFolderLock&& other) noexcept;
    SupportFolderLock(const SupportFolderLock&) = delete;
    SupportFolderLock& operator=(const SupportFolderLock&) = delete;
    ~SupportFolderLock();

    // Whether this process holds the folder; false when another live process does.
    bool held() const { return m_fd >= 0; }

private:
    explicit SupportFolderLock(int fd)
        : m_fd(fd) {}
    int m_fd = -1;
};

} // namespace orvek
