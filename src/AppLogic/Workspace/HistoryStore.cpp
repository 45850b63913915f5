/*
 * Keeps the query history in a file of JSON lines and mirrors it in memory. The public operations
 * that touch entries or the version take the lock and call refreshIfChanged() first, so a change
 * made to the file by another process is picked up when its stamp differs. After its own append or
 * rewrite the store takes a new stamp, so that its own write doesn't cause a re-read. Trimming to
 * the cap is the last step of record().
 */
#include "AppLogic/Workspace/HistoryStore.h"

#include "Persistence/AppPaths.h"
#include "Persistence/AtomicFile.h"
#include "Persistence/JsonWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvek {

namespace {

// The closing newline lets the next append start its own line. An empty result tells record() that
// there is nothing to store.
QByteArray encodeLine(const QueryHistoryEntry& entry) {
    QByteArray line = JsonWriter::compact(QJsonValue(entry.toJson()));
    if (!line.isEmpty()) line.append('\n');
    return line;
}

bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write may take only part of the bytes, so the loop goes on from where it stopped; a call
        // interrupted by a signal is repeated.
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

HistoryStore::HistoryStore(QString folder, int cap)
    : m_folder(std::move(folder))
    , m_cap(std::max(cap, 1)) {}

QString HistoryStore::filePath() const {
    const QString folder = m_folder.isEmpty() ? AppPaths::supportDirectory() : m_folder;
    return folder + QStringLiteral("/history.jsonl");
}

// None when stat fails, as for a missing file; that compares unequal to every real stamp.
std::optional<HistoryStore::Stamp> HistoryStore::currentStamp() const {
    struct stat st {};
    if (::stat(QFile::encodeName(filePath()).constData(), &st) != 0) return std::nullopt;
    return Stamp{quint64(st.st_size), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)};
}

void HistoryStore::refreshIfChanged() const {
    // Taken before the read: a write that lands during the read leaves an older stamp here, and
    // the next call reads again.
    const auto current = currentStamp();
    // The cache is tested too, because with no file both stamps are none on the first call;
    // without the test the callers would dereference an empty m_cache.
    if (m_cache && current == m_stamp) return;
    std::vector<QueryHistoryEntry> entries;
    QFile file(filePath());
    if (file.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray& line : lines) {
            if (line.isEmpty()) continue;
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            // A line that doesn't parse, such as one cut short, is skipped and the others still
            // load.
            if (!doc.isObject()) continue;
            if (auto e = QueryHistoryEntry::fromJson(doc.object())) entries.push_back(std::move(*e));
        }
    }
    m_cache = std::move(entries);
    // A first load that finds no file leaves the version at 0.
    if (current != m_stamp) ++m_version;
    m_stamp = current;
}

void HistoryStore::record(const QueryHistoryEntry& entry) {
    const QByteArray line = encodeLine(entry);
    if (line.isEmpty()) return;
    std::lock_guard guard(m_lock);
    // Must come before the append: the stamp taken afterwards also covers lines written by others,
    // which would then never reach the cache.
    refreshIfChanged();
    const QString path = filePath();
    AtomicFile::makeFolder(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    // Without O_CREAT a missing file shows up as ENOENT and takes the branch below. O_APPEND puts
    // the line at the current end even if another process has extended the file.
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
        ::fchmod(fd, 0600); // a file left by an older build may be wider open
        writeAll(fd, line);
        ::close(fd);
    } else if (errno == ENOENT) {
        // Only a file that isn't there is created; one that can't be opened is never replaced.
        (void)AtomicFile::write(path, line, AtomicFile::Access::ownerOnly);
    }
    if (!m_cache) m_cache.emplace();
    m_cache->push_back(entry);
    m_stamp = currentStamp();
    ++m_version;
    compactIfNeeded();
}

void HistoryStore::compactIfNeeded() {
    if (!m_cache) return;
    const std::size_t count = m_cache->size();
    const std::size_t cap = std::size_t(m_cap);
    const std::size_t slack = std::max<std::size_t>(cap / 10, 1);
    // The slack spares a rewrite at each record: a cap of 10000 has a slack of 1000, so entry
    // 11001 triggers the cut back to 10000. A cap below 10 gets none: with 5, the sixth entry
    // triggers it.
    if (!(count > cap + slack || (cap < 10 && count > cap))) return;
    // Entries are oldest first, so the tail holds the newest; count is above cap here, which keeps
    // the start in range.
    std::vector<QueryHistoryEntry> kept(m_cache->end() - std::ptrdiff_t(cap), m_cache->end());
    QByteArray content;
    for (const auto& e : kept)
        content.append(encodeLine(e));
    (void)AtomicFile::write(filePath(), content, AtomicFile::Access::ownerOnly);
    m_cache = std::move(kept);
    m_stamp = currentStamp();
}

std::vector<QueryHistoryEntry> HistoryStore::search(const QString& text, int limit) const {
    std::vector<QueryHistoryEntry> copy;
    {
        std::lock_guard guard(m_lock);
        refreshIfChanged();
        // Copied so that the matching runs without the lock, and so that matches can be moved out
        // below without touching the cache.
        copy = *m_cache;
    }
    qsizetype start = 0, end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    const QString needle = text.mid(start, end - start);
    const std::size_t wanted = std::size_t(std::max(limit, 1));
    std::vector<QueryHistoryEntry> out;
    for (auto it = copy.rbegin(); it != copy.rend() && out.size() < wanted; ++it) {
        const bool match = needle.isEmpty() || it->sql.contains(needle, Qt::CaseInsensitive) ||
                           it->connectionName.contains(needle, Qt::CaseInsensitive) ||
                           (it->database && it->database->contains(needle, Qt::CaseInsensitive));
        if (match) out.push_back(std::move(*it));
    }
    return out;
}

int HistoryStore::version() const {
    std::lock_guard guard(m_lock);
    // Refreshing here lets a caller that only polls the version notice a file changed elsewhere.
    refreshIfChanged();
    return m_version;
}

std::vector<QueryHistoryEntry> HistoryStore::entries() const {
    std::lock_guard guard(m_lock);
    refreshIfChanged();
    return *m_cache;
}

} // namespace orvek
