#pragma once
// The local history of edited texts: earlier versions of each document (a caller-chosen key) kept
// on this computer. One compact JSON file per document lists its versions; one LZFSE file per
// distinct text holds the text, named by its SHA-256. Limited by age and by the size of the texts
// still referenced. Writes run on the process's history queue; reads are answered after the writes
// queued before them, awaited on the main thread (the read*() readers) or waited for elsewhere.
// Nothing is reported: a file failure leaves an empty history or an unrecorded version,
// and a version that can't be read is left out while the others of its document are listed. A
// version whose text is missing, damaged or not the text its hash names reads as none.
// The clock is read on the thread that asks for a record or a prune, and the date carried to the
// queue with the work, so the queue never reads a clock that expects to be read from one thread.

#include "AppLogic/LocalHistory/LocalHistoryQueue.h"
#include "AppLogic/LocalHistory/LocalHistoryVersion.h"
#include "SQLKit/Text/PackedText.h"
#include "TextKit/TimeSource.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUuid>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvek {

class LocalHistoryStore {
public:
    // Keeps the values; touches no file.
    LocalHistoryStore(QString directory, qint64 maxAgeSeconds, qint64 maxBytes,
                      std::shared_ptr<TimeSource> time);

    const QString& directory() const;
    qint64 maxAgeSeconds() const;
    qint64 maxBytes() const;
    // The time source's wall clock, in UTC.
    QDateTime now() const;

    // Queues a record and returns at once; what the store needs outlives it until the record ran.
    void recordInBackground(const QString& text, const QString& key, LocalHistoryReason reason);
    // The same for a text kept packed, made whole on the history's own worker (nothing when it is
    // blank).
    void recordInBackground(const PackedText& text, const QString& key, LocalHistoryReason reason);
    // The same for the text a file holds, read through `file` (open, from where it stands) on the
    // history's worker: `asUtf8`, its bytes as the text's UTF-8, read a block at a time and never
    // held whole, when they are UTF-8; else the text `decode` makes of them (nothing when it fails).
    void recordFileInBackground(std::shared_ptr<QFile> file, bool asUtf8,
                                std::function<std::optional<QString>(const QByteArray&)> decode,
                                const QString& key, LocalHistoryReason reason);
    // `packed` holds the units of `from`, packed (a tab's saved text, packed once written): the
    // versions still waiting in the queue with a share of `from` take `packed` instead, so a long
    // text is not held twice while the history gets to it. Main thread or any.
    void takePacked(const PackedText& from, const PackedText& packed);
    // Stores one version now, on this thread, then prunes. Nothing when the text equals the
    // document's last version or its object cannot be written.
    std::optional<LocalHistoryVersion> record(const QString& text, const QString& key,
                                              LocalHistoryReason reason);

    // Readers for the main thread, to co_await: each runs on the history queue after the records
    // queued before it and resumes the coroutine on its own thread. The versions of several keys
    // come one key after another, each newest first.
    LocalHistoryRead<std::vector<LocalHistoryVersion>> readVersions(const QStringList& keys) const;
    LocalHistoryRead<std::optional<QString>> readLatestHash(const QString& key) const;
    LocalHistoryRead<std::optional<QString>> readText(const LocalHistoryVersion& version) const;

    // Readers that block until the records queued before them have run: for tests and worker
    // threads, never the main thread of a window, nor the queue itself.
    std::vector<LocalHistoryVersion> versions(const QString& key) const; // last appended first
    std::optional<QString> latestHash(const QString& key) const;
    std::optional<QString> text(const LocalHistoryVersion& version) const;
    qint64 totalBytes() const;

    // Applies the age and size limits to all documents and deletes unreferenced objects.
    void prune();

    static QString sha256(const QByteArray& bytes);
    // sha256 of the text's UTF-8 form, encoded a slice at a time: a worker hashing a 30 MB script
    // holds a slice of its bytes rather than all of them.
    static QString textSha256(QStringView text);
    // The same of a packed text, made whole a slice at a time.
    static QString textSha256(const PackedText& text);
    static constexpr qsizetype hashSlice = qsizetype(1) << 20; // UTF-16 units
    // Where the slice of `text` starting at `at` ends: hashSlice units on, or one more so as not to
    // split a surrogate pair, whose halves alone would each encode as a replacement character. The
    // UTF-8 forms of the slices make the UTF-8 form of the text.
    static qsizetype hashSliceEnd(QStringView text, qsizetype at);

    struct Core;

private:
    std::shared_ptr<Core> m_core;
    std::shared_ptr<TimeSource> m_time;
};

} // namespace orvek
