#include "SQLClient/FreeTDSEnvironment.h"

#include "SQLClient/FreeTDSHandlers.h"
#include "SQLClient/TrustedCertificates.h"

#include <QDir>
#include <QStandardPaths>
#include <QUuid>

#include <sybdb.h>

#include <cstdlib>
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
    static const QString directory = [] {
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
        const QString path = base + QStringLiteral("/Orvek Riva Dovero/freetds");
        QDir().mkpath(path);
        return path;
    }();
    return directory;
}

QString configFilePath() {
    return configFilePathValue();
}

void setUp() {
    std::call_once(setUpOnce,
                   [] { ::setenv("FREETDSCONF", configFilePathValue().toLocal8Bit().constData(), 1); });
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

QString confEntry(const QString& alias, const ConnectionConfig& config, const QString& caFilePath) {
    QString text;
    text += QStringLiteral("[global]\n");
    text += QStringLiteral("\ttds version = 7.4\n");
    text += QStringLiteral("\ttext size = 2147483647\n");
    text += QStringLiteral("\tclient charset = UTF-8\n");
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
