#include "AppLogic/Workspace/HistoryStore.h"

#include "Persistence/AppPaths.h"
#include "Persistence/JsonWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvek {

HistoryStore::HistoryStore(QString folder)
    : m_folder(std::move(folder)) {}

QString HistoryStore::filePath() const {
    const QString folder = m_folder.isEmpty() ? AppPaths::supportDirectory() : m_folder;
    return folder + QStringLiteral("/history.jsonl");
}

void HistoryStore::record(const QueryHistoryEntry& entry) {
    QByteArray line = JsonWriter::compact(QJsonValue(entry.toJson()));
    if (line.isEmpty()) return;
    line.append('\n');
    std::lock_guard guard(m_lock);
    const QString path = filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Created 0600 from the first byte: no window in which others could read the SQL texts.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ::fchmod(fd, 0600); // a file left by an older build may be wider open
    const char* data = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            break;
        }
        data += written;
        left -= written;
    }
    ::close(fd);
}

std::vector<QueryHistoryEntry> HistoryStore::entries() const {
    std::lock_guard guard(m_lock);
    std::vector<QueryHistoryEntry> out;
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly)) return out;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty()) continue;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (!doc.isObject()) continue;
        if (auto e = QueryHistoryEntry::fromJson(doc.object())) out.push_back(std::move(*e));
    }
    return out;
}

} // namespace orvek
