#pragma once
// The values of the local history of a tab's text: why a version was kept, one kept version, and
// what was last recorded of a tab. Apart from the store, so that those who only show or compare
// versions do not take the store's queue and threads.

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace orvek {

enum class LocalHistoryReason { saved, beforeRun, auto_, reloaded };

namespace LocalHistoryReasons {
QString rawValue(LocalHistoryReason reason);
std::optional<LocalHistoryReason> fromRawValue(const QString& raw);
QString label(LocalHistoryReason reason); // "Saved", "Before run", "Auto", "Reloaded from disk"
} // namespace LocalHistoryReasons

struct LocalHistoryVersion {
    QUuid id;
    QDateTime date;
    LocalHistoryReason reason = LocalHistoryReason::saved;
    QString hash; // SHA-256 of the text's UTF-8 bytes, 64 lowercase hex digits
    qint64 linesChanged = 0;
    bool operator==(const LocalHistoryVersion&) const = default;
};

// What the local history last recorded of one tab.
struct HistoryMark {
    QString hash;                         // of the last recorded text
    std::optional<QDateTime> editedSince; // when the current edits began
    bool operator==(const HistoryMark&) const = default;
};

} // namespace orvek
