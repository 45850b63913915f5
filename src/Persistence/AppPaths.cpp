#include "Persistence/AppPaths.h"

#include "Persistence/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace orvek::AppPaths {

namespace {

// A literal, not a QString object: static initialisers of other files (a test binary's set-up of the
// connection layer) ask for the folders before this file's dynamic initialisers have run.
constexpr QLatin1String appFolderName("Orvek Riva Dovero");

// Process-wide by design: the one switch that moves every store of the process.
std::mutex overrideMutex;
std::optional<QString> overrideFolder;

// The application's own folders are its user's alone: made with mode 0700, and narrowed to it when
// an earlier version left them open to others.
void makeOwnFolder(const QString& path) {
    AtomicFile::makeFolder(path);
    ::chmod(QFile::encodeName(path).constData(), 0700);
}

QString executableName() {
    const QString target = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (!target.isEmpty()) return QFileInfo(target).fileName();
    return QCoreApplication::instance() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                        : QString();
}

} // namespace

std::optional<QString> supportDirectoryOverride() {
    std::lock_guard lock(overrideMutex);
    return overrideFolder;
}

void setSupportDirectoryOverride(std::optional<QString> folder) {
    std::lock_guard lock(overrideMutex);
    overrideFolder = std::move(folder);
}

QString applicationSupportDirectory() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QLatin1Char('/') + appFolderName;
}

QString freetdsDirectory() {
    // Worked out once: the connection layer's configuration file must stay where it was first written.
    // A test run keeps it in its own folder, which the run removes, never in the user's.
    static const QString folder = [] {
        if (isTestProcess()) {
            const QString path = testDirectory() + QStringLiteral("/freetds");
            makeOwnFolder(testDirectory());
            makeOwnFolder(path);
            return path;
        }
        if (const std::optional<QString> chosen = chosenSupportDirectory()) {
            const QString path = *chosen + QStringLiteral("/freetds");
            makeOwnFolder(path);
            return path;
        }
        const QString path = applicationSupportDirectory() + QStringLiteral("/freetds");
        makeOwnFolder(applicationSupportDirectory());
        makeOwnFolder(path);
        return path;
    }();
    return folder;
}

bool isTestProcess() {
    static const bool answer = executableName().endsWith(QStringLiteral("Tests"));
    return answer;
}

QString testDirectory() {
    static const QString folder = QDir::tempPath() + QLatin1Char('/') + QLatin1String(testDirectoryPrefix) +
                                  QString::number(qint64(::getpid()));
    return folder;
}

std::optional<QString> chosenSupportDirectory() {
    QString folder;
    if (auto chosen = supportDirectoryOverride()) {
        folder = *chosen;
    } else if (const QByteArray variable = qgetenv(supportDirectoryVariable); !variable.isEmpty()) {
        folder = QFile::decodeName(variable);
    } else {
        return std::nullopt;
    }
    // A folder someone chose may be shared on purpose: only what is missing is made, privately.
    AtomicFile::makeFolder(folder);
    return folder;
}

QString supportDirectory() {
    if (std::optional<QString> chosen = chosenSupportDirectory()) return *chosen;
    if (isTestProcess()) {
        AtomicFile::makeFolder(testDirectory());
        return testDirectory();
    }
    makeOwnFolder(applicationSupportDirectory());
    return applicationSupportDirectory();
}

} // namespace orvek::AppPaths
