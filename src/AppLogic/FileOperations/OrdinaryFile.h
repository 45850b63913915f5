#pragma once
// Reading a file a user opens as a document (a script, a plan, a trace) when all a path says is its
// name: it may lead to a folder, a device that never ends (/dev/zero), a named pipe whose open waits
// for a writer that never comes, or a socket. Only an ordinary file is read, it is never opened in a
// way that can wait, and never more of it is read than the size it had when opened, give or take a
// bound for one that grows meanwhile. Any thread; blocks on the disk, so callers run it off the main
// thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <expected>
#include <functional>
#include <limits>

namespace orvek {

class ReadProgress;

struct OrdinaryFileRefusal {
    // notOrdinary: a folder, device, pipe or socket; binary: bytes no text is made of; notItsKind:
    // a start the reader's own check refused; tooLarge: past the reader's limit, or grown past its
    // size while read; cancelled: the user called the read off; system: the file system's own
    // failure.
    enum class Kind { notOrdinary, binary, notItsKind, tooLarge, cancelled, system };
    Kind kind = Kind::system;
    QString text;    // what the user is told, after "Couldn't open “name”"
    qint64 size = 0; // the file's size for tooLarge
    bool operator==(const OrdinaryFileRefusal&) const = default;
};

namespace OrdinaryFile {

constexpr qint64 noLimit = std::numeric_limits<qint64>::max();
// How much a file may grow while it is read before it counts as one that never ends.
constexpr qint64 growthAllowance = qint64(1) << 20;
// How much of a file's start tells whether it holds text.
constexpr qsizetype headSize = 64 * 1024;

// How much is read at a time when the read tells its progress: small enough that Cancel stops it
// at once, large enough that the calls cost nothing beside the copying.
constexpr qsizetype progressSlice = qsizetype(4) << 20;

struct Options {
    qint64 limit = noLimit; // the largest size read; a larger file is refused as tooLarge
    bool textOnly = false;  // refuse bytes that look binary, told from the first bytes
    // Whether the first bytes (up to headSize) are of the kind the caller reads; false refuses the
    // file as notItsKind before the rest is read. None: every start is.
    std::function<bool(QByteArrayView head)> headIsItsKind;
    // Told the size and the bytes as they are read, a slice at a time; once cancelled, the read
    // stops at its next slice and is refused as cancelled. None: read at once, never cancelled.
    ReadProgress* progress = nullptr;
};

// The size of the ordinary file behind the path, every link followed; the refusal otherwise, in words
// naming what the path is instead.
std::expected<qint64, OrdinaryFileRefusal> size(const QString& path);

// A descriptor open for reading on the ordinary file behind the path, the caller's to close.
std::expected<int, OrdinaryFileRefusal> open(const QString& path);

// The whole file, as above.
std::expected<QByteArray, OrdinaryFileRefusal> read(const QString& path, Options options = {});

// Whether bytes that begin a file are binary rather than text: without a byte-order mark, control
// bytes no text holds (NULs among them) making more than a sixteenth of them, unless they are the
// NULs of UTF-16 text without its mark (beside the Latin characters, on one side of their pairs).
bool looksBinary(QByteArrayView head);

// "12 KB", "613 MB", "2.1 GB": a size as a user reads it, rounded up.
QString sizeText(qint64 bytes);

} // namespace OrdinaryFile

} // namespace orvek
