#include "SQLClient/FreeTDSEnvironment.h"

#include "Persistence/AppPaths.h"
#include "Persistence/LeftoverFiles.h"
#include "SQLClient/FreeTDSHandlers.h"
#include "SQLClient/TrustedCertificates.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

#include <sybdb.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace orvek::FreeTDSEnvironment {

namespace {

std::once_flag setUpOnce;

const QString& configFilePathValue() {
    static const QString path = [] {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
        return configDirectory() + QStringLiteral("/orvek_") + id + u'-' + QString::number(::getpid()) +
               QStringLiteral(".conf");
    }();
    return path;
}

} // namespace

QString configDirectory() {
    return AppPaths::freetdsDirectory();
}

QString configFilePath() {
    return configFilePathValue();
}

namespace {

// At a normal exit the file goes, whatever opens were still in flight. The path is kept outside
// any static object, which may already be destroyed when exit handlers run.
const char* exitPath = nullptr;

void removeAtExit() {
    if (exitPath) ::unlink(exitPath);
}

} // namespace

void setUp() {
    std::call_once(setUpOnce, [] {
        const QByteArray path = QFile::encodeName(configFilePathValue());
        ::setenv("FREETDSCONF", path.constData(), 1);
        sweepLeftovers(configDirectory());
        exitPath = ::strdup(path.constData());
        std::atexit(removeAtExit);
    });
}

int sweepLeftovers(const QString& folder) {
    // "orvek_" + 8 hex digits + "-" + pid + ".conf", and the save file's temporary copies of it.
    static const QRegularExpression name(QStringLiteral("^orvek_[0-9a-f]{8}-([0-9]+)\\.conf(\\..+)?$"));
    return LeftoverFiles::sweep(folder, name);
}

void removeConfigFile() {
    QFile::remove(configFilePathValue());
}

void ensureSetUp() {
    setUp();
}

bool libraryInitialized() {
    static const bool initialized = [] {
        if (dbinit() != SUCCEED) return false;
        FreeTDSHandlers::install();
        dbsetlogintime(15);
        dbsettime(0);
        return true;
    }();
    return initialized;
}

namespace {

struct TrustedRoots {
    std::mutex lock;
    std::shared_ptr<const CertificateSource> source;
    QString folder;
    std::optional<QString> file;
};

TrustedRoots& trustedRoots() {
    static TrustedRoots roots;
    return roots;
}

} // namespace

QString caFile() {
    TrustedRoots& roots = trustedRoots();
    std::lock_guard guard(roots.lock);
    if (!roots.file) {
        const QString folder = roots.folder.isEmpty() ? configDirectory() : roots.folder;
        auto written = roots.source ? TrustedCertificates::writeBundle(folder, *roots.source)
                                    : TrustedCertificates::writeBundle(folder);
        roots.file = written ? *written : QStringLiteral("system");
    }
    return *roots.file;
}

void useTrustedRoots(std::shared_ptr<const CertificateSource> source, const QString& folder) {
    TrustedRoots& roots = trustedRoots();
    std::lock_guard guard(roots.lock);
    roots.source = std::move(source);
    roots.folder = folder;
    roots.file.reset();
}

bool isValidHost(QStringView host) {
    if (host.isEmpty()) return false;
    for (QChar c : host) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                             (u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == u'_' || u == u':' ||
                             u == u'[' || u == u']';
        if (!allowed) return false;
    }
    return true;
}

namespace {

QString globalSection() {
    return QStringLiteral("[global]\n"
                          "\ttds version = 7.4\n"
                          "\ttext size = 2147483647\n"
                          "\tclient charset = UTF-8\n");
}

// The entries of the opens in flight, by alias; the file on disk is always their union.
struct ConfigEntries {
    std::mutex lock;
    std::map<QString, QString> sections;
};

ConfigEntries& configEntriesState() {
    static ConfigEntries* entries = new ConfigEntries; // lives for the process, like FREETDSCONF
    return *entries;
}

// Called with the lock held.
std::optional<QString> writeConfigFile(const std::map<QString, QString>& sections) {
    const QString path = configFilePathValue();
    if (sections.empty()) {
        QFile::remove(path);
        return std::nullopt;
    }
    QString text = globalSection();
    for (const auto& [alias, section] : sections)
        text += section;
    // Replaced by a rename, so an open reading it meanwhile sees the old or the new file whole; both
    // hold its own entry.
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    // The file names the servers the user connects to: it is the user's alone, from its first byte.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace

std::optional<QString> addConfigEntry(const QString& alias, const QString& section) {
    ConfigEntries& entries = configEntriesState();
    std::lock_guard guard(entries.lock);
    entries.sections[alias] = section;
    if (auto error = writeConfigFile(entries.sections)) {
        entries.sections.erase(alias);
        return error;
    }
    return std::nullopt;
}

void removeConfigEntry(const QString& alias) {
    ConfigEntries& entries = configEntriesState();
    std::lock_guard guard(entries.lock);
    if (entries.sections.erase(alias) == 0) return;
    // A failed rewrite leaves a stale entry in the file, which no later open names.
    writeConfigFile(entries.sections);
}

std::vector<QString> configEntries() {
    ConfigEntries& entries = configEntriesState();
    std::lock_guard guard(entries.lock);
    std::vector<QString> aliases;
    for (const auto& [alias, section] : entries.sections)
        aliases.push_back(alias);
    return aliases;
}

QString confEntry(const QString& alias, const ConnectionConfig& config, const QString& caFilePath) {
    return globalSection() + confSection(alias, config, caFilePath);
}

QString confSection(const QString& alias, const ConnectionConfig& config, const QString& caFilePath) {
    QString text;
    text += u'[' + alias + QStringLiteral("]\n");
    text += QStringLiteral("\thost = ") + config.host + u'\n';
    text += QStringLiteral("\tport = ") + QString::number(config.port) + u'\n';
    text += QStringLiteral("\ttds version = 7.4\n");
    text += QStringLiteral("\tclient charset = UTF-8\n");
    text += QStringLiteral("\tencryption = ") +
            (config.encrypt ? QStringLiteral("require") : QStringLiteral("request")) + u'\n';
    if (config.encrypt && !config.trustServerCertificate) {
        text += QStringLiteral("\tca file = ") + caFilePath + u'\n';
        text += QStringLiteral("\tcheck certificate hostname = yes\n");
    }
    return text;
}

} // namespace orvek::FreeTDSEnvironment
