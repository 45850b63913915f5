#include "AppLogic/Workspace/EditorSessionStore.h"

#include "Persistence/AtomicFile.h"
#include "Persistence/JsonFileIO.h"
#include "Persistence/JsonWriter.h"
#include "Persistence/ReadableEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

namespace orvek {

namespace {

QString sessionName() {
    return QStringLiteral("editor-session.json");
}

std::expected<QByteArray, QString> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::unexpected(file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::unexpected(file.errorString());
    return bytes;
}

std::expected<void, QString> writeFile(const QString& path, const QByteArray& bytes,
                                       AtomicFile::Access access) {
    if (auto written = AtomicFile::write(path, bytes, access); !written)
        return std::unexpected(written.error().description());
    return {};
}

// The session file's list of records; an empty one when there is no file.
std::expected<QJsonArray, QString> readSession(const QString& path) {
    if (!QFileInfo::exists(path)) return QJsonArray();
    auto bytes = readFile(path);
    if (!bytes) return std::unexpected(bytes.error());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(QStringLiteral("The file isn't JSON: %1.").arg(error.errorString()));
    if (!doc.isArray()) return std::unexpected(QStringLiteral("The file doesn't hold a list of tabs."));
    return doc.array();
}

} // namespace

EditorSessionStore::EditorSessionStore(QString directory)
    : m_directory(QDir::cleanPath(std::move(directory))) {}

QString EditorSessionStore::url() const {
    return m_directory + u'/' + sessionName();
}

std::expected<void, QString> EditorSessionStore::save(const std::vector<EditorTabState>& tabs) const {
    QJsonArray array;
    for (const auto& tab : tabs)
        array.append(tab.toJson());
    return writeFile(url(), JsonWriter::compact(array), AtomicFile::Access::ownerOnly);
}

std::expected<std::vector<EditorTabState>, QString> EditorSessionStore::load() const {
    auto array = readSession(url());
    if (!array) return std::unexpected(array.error());
    std::vector<EditorTabState> out;
    for (qsizetype i = 0; i < array->size(); ++i) {
        auto state = EditorTabState::fromJson(array->at(i));
        if (!state) return std::unexpected(QStringLiteral("Saved tab %1: %2").arg(i + 1).arg(state.error()));
        out.push_back(std::move(*state));
    }
    return out;
}

std::expected<EditorSessionStore::Loaded, QString>
EditorSessionStore::loadKeepingReadable(const QDateTime& now) const {
    auto array = readSession(url());
    if (!array) return std::unexpected(array.error());
    auto entries = readableEntries<EditorTabState>(*array, EditorTabState::fromJson);
    if (entries.unreadable == 0) return Loaded{std::move(entries.records), std::nullopt};
    // Not one tab to keep: the whole file is damaged, as load() says.
    if (entries.records.empty()) return std::unexpected(load().error());
    const QString path = url();
    const StoreError notice = JsonFileIO::keepReadable(
        path, entries.readable, entries.unreadable, entries.firstReason,
        [this, &now] { return moveAside(now); },
        [&path](const QJsonArray& readable) {
            return AtomicFile::write(path, JsonWriter::compact(readable), AtomicFile::Access::ownerOnly);
        });
    return Loaded{std::move(entries.records), notice};
}

std::expected<QString, QString> EditorSessionStore::moveAside(const QDateTime& now) const {
    const QString stamp = now.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QByteArray from = QFile::encodeName(url());
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? QStringLiteral("editor-session.corrupt-%1.json").arg(stamp)
                                    : QStringLiteral("editor-session.corrupt-%1-%2.json").arg(stamp).arg(n);
        const QString target = m_directory + u'/' + name;
        const QByteArray to = QFile::encodeName(target);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
            ::chmod(to.constData(), 0600); // it holds the tabs' SQL, whoever wrote it
            return target;
        }
        if (errno != EEXIST) return std::unexpected(QString::fromLocal8Bit(std::strerror(errno)));
    }
}

std::expected<void, QString> EditorSessionStore::saveFolder(const std::optional<QString>& folder) const {
    const QJsonValue value = folder ? QJsonValue(QUrl::fromLocalFile(*folder).toString(QUrl::FullyEncoded))
                                    : QJsonValue(QJsonValue::Null);
    return writeFile(m_directory + QStringLiteral("/editor-folder.json"), JsonWriter::compact(value),
                     AtomicFile::Access::ownerOnly);
}

std::optional<QString> EditorSessionStore::loadFolder() const {
    auto bytes = readFile(m_directory + QStringLiteral("/editor-folder.json"));
    if (!bytes) return std::nullopt;
    // A bare JSON value: wrapped so that every Qt version reads it.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + *bytes + "]");
    if (!doc.isArray() || doc.array().size() != 1 || !doc.array().at(0).isString()) return std::nullopt;
    const QUrl url(doc.array().at(0).toString(), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile() || url.toLocalFile().isEmpty()) return std::nullopt;
    return url.toLocalFile();
}

std::expected<void, QString> EditorSessionStore::saveLayout(const EditorLayoutState& layout) const {
    return writeFile(m_directory + QStringLiteral("/editor-layout.json"),
                     JsonWriter::compact(layout.toJson()), AtomicFile::Access::ownerOnly);
}

std::optional<EditorLayoutState> EditorSessionStore::loadLayout() const {
    auto bytes = readFile(m_directory + QStringLiteral("/editor-layout.json"));
    if (!bytes) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return EditorLayoutState::fromJson(doc.object());
}

} // namespace orvek
