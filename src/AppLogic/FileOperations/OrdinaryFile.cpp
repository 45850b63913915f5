#include "AppLogic/FileOperations/OrdinaryFile.h"

#include "AppLogic/FileOperations/ReadProgress.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek::OrdinaryFile {

namespace {

OrdinaryFileRefusal refused(OrdinaryFileRefusal::Kind kind, QString text, qint64 size = 0) {
    return {kind, std::move(text), size};
}

OrdinaryFileRefusal systemError(int error) {
    return refused(OrdinaryFileRefusal::Kind::system, qt_error_string(error));
}

// What a path leads to, when that is not what it names itself: said with the kind, so that a link
// called "z.sql" that leads to /dev/zero says where it leads.
QString leadsTo(const QString& path) {
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    if (real.isEmpty() || real == info.absoluteFilePath()) return {};
    return u"It leads to \u201C"_s + real + u"\u201D, "_s;
}

// The words for a file that is not an ordinary one, by what it is.
QString notOrdinaryText(const QString& path, mode_t mode) {
    QString what;
    if (S_ISDIR(mode))
        what = u"a folder"_s;
    else if (S_ISCHR(mode) || S_ISBLK(mode))
        what = u"a device"_s;
    else if (S_ISFIFO(mode))
        what = u"a named pipe"_s;
    else if (S_ISSOCK(mode))
        what = u"a socket"_s;
    else
        what = u"something other than a file"_s;
    const QString lead = leadsTo(path);
    if (!lead.isEmpty()) return lead + what + u", not an ordinary file."_s;
    return u"It is "_s + what + u", not an ordinary file."_s;
}

std::expected<struct stat, OrdinaryFileRefusal> ordinaryStat(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::unexpected(systemError(errno));
    if (!S_ISREG(st.st_mode))
        return std::unexpected(
            refused(OrdinaryFileRefusal::Kind::notOrdinary, notOrdinaryText(path, st.st_mode)));
    return st;
}

OrdinaryFileRefusal tooLarge(qint64 size) {
    return refused(OrdinaryFileRefusal::Kind::tooLarge, u"It is "_s + sizeText(size) + u"."_s, size);
}

// Reads into `into` from `at` until it is full or the file ends; the new end, or the errno
// (ECANCELED once the progress was cancelled). With a progress, a slice at a time, each one told.
std::expected<qsizetype, int> readInto(int fd, char* into, qsizetype at, qsizetype end,
                                       ReadProgress* progress = nullptr) {
    while (at < end) {
        if (progress && progress->isCancelled()) return std::unexpected(ECANCELED);
        const qsizetype most = progress ? std::min(end - at, progressSlice) : end - at;
        const ssize_t got = ::read(fd, into + at, size_t(most));
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno);
        }
        if (got == 0) break;
        at += qsizetype(got);
        if (progress) progress->add(qint64(got));
    }
    return at;
}

OrdinaryFileRefusal readError(int error) {
    if (error == ECANCELED)
        return refused(OrdinaryFileRefusal::Kind::cancelled, u"The read was cancelled."_s);
    return systemError(error);
}

class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

std::expected<qint64, OrdinaryFileRefusal> size(const QString& path) {
    auto st = ordinaryStat(path);
    if (!st) return std::unexpected(st.error());
    return qint64(st->st_size);
}

std::expected<int, OrdinaryFileRefusal> open(const QString& path) {
    // Asked first by name, so that nothing but an ordinary file is ever opened (opening some devices
    // acts on them); then asked again of what was opened, as the name may lead elsewhere by now.
    if (auto named = ordinaryStat(path); !named) return std::unexpected(named.error());
    // Never waiting in open: a named pipe put in the file's place meanwhile opens at once this way.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::unexpected(systemError(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return std::unexpected(systemError(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::unexpected(
            refused(OrdinaryFileRefusal::Kind::notOrdinary, notOrdinaryText(path, st.st_mode)));
    }
    // An ordinary file never blocks; reads are made plain again all the same.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::expected<QByteArray, OrdinaryFileRefusal> read(const QString& path, Options options) {
    auto opened = open(path);
    if (!opened) return std::unexpected(opened.error());
    const int fd = *opened;
    const Descriptor file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::unexpected(systemError(errno));
    const qint64 size = qint64(st.st_size);
    if (options.progress) options.progress->setTotal(size);

    QByteArray bytes;
    qsizetype at = 0;
    if (options.textOnly || options.headIsItsKind) {
        // The start first, before the size is judged: a file of NUL bytes (a sparse one of
        // gigabytes) is refused for what it holds having read a little of it, not all.
        bytes.resize(headSize);
        auto head = readInto(fd, bytes.data(), 0, bytes.size(), options.progress);
        if (!head) return std::unexpected(readError(head.error()));
        at = *head;
        const QByteArrayView start(bytes.constData(), at);
        if (options.textOnly && looksBinary(start))
            return std::unexpected(
                refused(OrdinaryFileRefusal::Kind::binary, u"It holds binary data, not text."_s));
        if (options.headIsItsKind && !options.headIsItsKind(start))
            return std::unexpected(refused(OrdinaryFileRefusal::Kind::notItsKind, QString()));
    }
    if (size > options.limit) return std::unexpected(tooLarge(size));
    const qint64 most = std::min(options.limit, size + growthAllowance);
    if (most >= qint64(std::numeric_limits<qsizetype>::max() / 2)) return std::unexpected(tooLarge(size));
    // A start longer than the limit: a file that grew past it since its size was asked.
    if (qint64(at) > most) return std::unexpected(tooLarge(qint64(at)));
    // Room for the size it had; one byte more, asked for apart, tells whether it ends there.
    bytes.resize(std::max(at, qsizetype(std::min(most, size))));
    bool grew = false;
    for (;;) {
        auto got = readInto(fd, bytes.data(), at, bytes.size(), options.progress);
        if (!got) return std::unexpected(readError(got.error()));
        at = *got;
        if (at < bytes.size()) break;
        char probe = 0;
        auto more = readInto(fd, &probe, 0, 1, options.progress);
        if (!more) return std::unexpected(readError(more.error()));
        if (*more == 0) break;
        if (qint64(at) + 1 > most) {
            if (most == options.limit) return std::unexpected(tooLarge(qint64(at) + 1));
            return std::unexpected(refused(OrdinaryFileRefusal::Kind::tooLarge,
                                           u"It kept growing while it was read."_s, at + 1));
        }
        // It grew while being read: on, a slice at a time, up to the bound.
        grew = true;
        bytes.resize(qsizetype(std::min<qint64>(most, qint64(at) + 64 * 1024)));
        bytes[at++] = probe;
    }
    bytes.truncate(at);
    if (grew) bytes.squeeze();
    // Never null, so that an empty file reads as empty bytes.
    if (bytes.isNull()) bytes = QByteArray("");
    return bytes;
}

bool looksBinary(QByteArrayView head) {
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF") ||
        head.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4)))
        return false;
    // Control bytes no text holds (tabs, line and page breaks and escapes aside), NULs among them.
    qsizetype controls = 0, evenNuls = 0, oddNuls = 0;
    for (qsizetype i = 0; i < head.size(); ++i) {
        const auto byte = static_cast<unsigned char>(head[i]);
        if (byte >= 0x20 || (byte >= '\t' && byte <= '\r') || byte == 0x1B) continue;
        ++controls;
        if (byte == 0) ++((i % 2 == 0) ? evenNuls : oddNuls);
    }
    // A few stray ones (an export tool's NUL left in a script) leave a script a script.
    if (controls * 16 < head.size()) return false;
    // UTF-16 text without its mark has a NUL beside nearly every character of the Latin script, all
    // on one side of their pairs (a character such as U+4E00 puts one on the other now and then).
    const qsizetype major = std::max(evenNuls, oddNuls), minor = std::min(evenNuls, oddNuls);
    const bool utf16 = minor * 10 <= major && major * 8 >= head.size();
    return !utf16;
}

QString sizeText(qint64 bytes) {
    constexpr qint64 kb = 1024, mb = kb * kb, gb = mb * kb;
    if (bytes < kb) return QString::number(bytes) + u" bytes"_s;
    if (bytes < mb) return QString::number((bytes + kb - 1) / kb) + u" KB"_s;
    if (bytes < 10 * gb) {
        if (bytes < gb) return QString::number((bytes + mb - 1) / mb) + u" MB"_s;
        return QString::number(double((bytes * 10 + gb - 1) / gb) / 10, 'f', 1) + u" GB"_s;
    }
    return QString::number((bytes + gb - 1) / gb) + u" GB"_s;
}

} // namespace orvek::OrdinaryFile
