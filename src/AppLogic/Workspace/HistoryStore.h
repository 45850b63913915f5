#pragma once
// The query history: one compact JSON line per run in history.jsonl, appended as runs end and
// rewritten whole only when it holds a tenth more than its cap. The file holds whole SQL texts, so
// it is created, and rewritten, readable by its owner only. Any thread: one lock serialises the
// operations, and the file is re-read only when its size or modification time changed.

#include "AppLogic/Query/QueryHistoryEntry.h"

#include <QString>

#include <mutex>
#include <optional>
#include <vector>

namespace orvek {

class HistoryStore : public QueryHistoryRecording {
public:
    static constexpr int defaultCap = 10000;

    // The folder holding history.jsonl (the support directory unless given); a cap below 1 is 1.
    // Reads nothing.
    explicit HistoryStore(QString folder = {}, int cap = defaultCap);

    QString filePath() const;
    int cap() const { return m_cap; }

    // Appends one line; never fails towards the caller. An existing file that can't be opened for
    // appending is left alone: the entry then lives in memory only.
    void record(const QueryHistoryEntry& entry) override;
    // Newest first, at most `limit` (at least 1): entries whose SQL, connection name or database
    // contains the text (spaces and tabs trimmed), ignoring letter case; all of them for no text.
    std::vector<QueryHistoryEntry> search(const QString& text, int limit) const;
    // Grows with every record and every re-read of a changed file.
    int version() const;
    // Every entry, oldest first.
    std::vector<QueryHistoryEntry> entries() const;

private:
    struct Stamp {
        quint64 size = 0;
        qint64 seconds = 0;
        qint64 nanoseconds = 0;
        bool operator==(const Stamp&) const = default;
    };

    // Lock held.
    void refreshIfChanged() const;
    std::optional<Stamp> currentStamp() const;
    void compactIfNeeded();

    QString m_folder;
    int m_cap;
    mutable std::mutex m_lock;
    mutable std::optional<std::vector<QueryHistoryEntry>> m_cache;
    mutable std::optional<Stamp> m_stamp;
    mutable int m_version = 0;
};

} // namespace orvek
