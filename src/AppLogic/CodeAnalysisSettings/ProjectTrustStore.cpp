#include "AppLogic/CodeAnalysisSettings/ProjectTrustStore.h"

#include "Persistence/JsonFileIO.h"

#include <QFileInfo>
#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QString canonical(const QString& folder) {
    const QString real = QFileInfo(folder).canonicalFilePath();
    return real.isEmpty() ? QString() : real;
}

} // namespace

ProjectTrustStore::ProjectTrustStore(const QString& directory, RequiredTimeSource time)
    : m_path(directory + u"/project-trust.json"_s)
    , m_time(std::move(time)) {}

bool ProjectTrustStore::isTrusted(const QString& folder) const {
    const QString key = canonical(folder);
    if (key.isEmpty()) return false;
    std::lock_guard guard(m_lock);
    const auto read = JsonFileIO::readArray(m_path, *m_time.shared());
    if (!read || !*read) return false;
    for (const QJsonValue& v : **read)
        if (v.toString() == key) return true;
    return false;
}

std::expected<void, StoreError> ProjectTrustStore::trust(const QString& folder) {
    const QString key = canonical(folder);
    if (key.isEmpty()) return {};
    std::lock_guard guard(m_lock);
    const auto read = JsonFileIO::readArray(m_path, *m_time.shared());
    if (!read) return std::unexpected(read.error());
    QJsonArray folders = read->value_or(QJsonArray());
    for (const QJsonValue& v : folders)
        if (v.toString() == key) return {};
    folders.append(key);
    return JsonFileIO::writeArray(m_path, folders);
}

} // namespace orvek
