#pragma once
// The local history of edited texts: where it lives and how much it keeps. Recording versions into
// it comes with the files pane's history; creating the store touches no disk.

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace orvek {

enum class LocalHistoryReason { saved, beforeRun, auto_, reloaded };

// What the local history last recorded of one tab.
struct HistoryMark {
    QString hash;                         // of the last recorded text
    std::optional<QDateTime> editedSince; // when the current edits began
    bool operator==(const HistoryMark&) const = default;
};

class LocalHistoryStore {
public:
    using Clock = std::function<QDateTime()>;

    LocalHistoryStore(QString directory, qint64 maxAgeSeconds, qint64 maxBytes, Clock now)
        : m_directory(std::move(directory))
        , m_maxAge(maxAgeSeconds)
        , m_maxBytes(maxBytes)
        , m_now(std::move(now)) {}

    const QString& directory() const { return m_directory; }
    qint64 maxAgeSeconds() const { return m_maxAge; }
    qint64 maxBytes() const { return m_maxBytes; }
    QDateTime now() const { return m_now ? m_now() : QDateTime::currentDateTimeUtc(); }

private:
    QString m_directory;
    qint64 m_maxAge;
    qint64 m_maxBytes;
    Clock m_now;
};

} // namespace orvek
