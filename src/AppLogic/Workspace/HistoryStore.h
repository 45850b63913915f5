#pragma once
// The query history: one compact JSON line per run in history.jsonl in the support directory. The
// file holds whole SQL texts, so it is created readable by its owner only.

#include "AppLogic/Query/QueryHistoryEntry.h"

#include <QString>

#include <mutex>
#include <vector>

namespace orvek {

class HistoryStore : public QueryHistoryRecording {
public:
    // The folder holding history.jsonl; the support directory unless given.
    explicit HistoryStore(QString folder = {});

    QString filePath() const;
    // Appends one line; an entry that cannot be written is dropped. Never fails towards the caller.
    void record(const QueryHistoryEntry& entry) override;
    // Every line that decodes, oldest first; lines that don't are skipped.
    std::vector<QueryHistoryEntry> entries() const;

private:
    QString m_folder;
    mutable std::mutex m_lock;
};

} // namespace orvek
