/*
 * Gives tests a German locale without installing one on the system: it is compiled with
 * `localedef` into a folder of this process, where LOCPATH makes the C library look. The order
 * matters: `prepare` names the folder, `german` compiles into it on first use and returns the
 * locale's name, and a `Scope` built with that name switches the process over until it ends. The
 * folder is removed at exit.
 */
#include "support/ForeignLocale.h"

#include <QByteArray>
#include <QProcess>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include <unistd.h>

namespace orvek::test::ForeignLocale {

namespace {

// Where the compiled locales of this process live; removed when the process ends.
struct LocaleFolder {
    // Empty until `prepare` has chosen a folder; `german` and the destructor both take empty as
    // "nothing to do here".
    std::filesystem::path path;
    ~LocaleFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

LocaleFolder& folder() {
    static LocaleFolder instance;
    return instance;
}

constexpr const char* germanName = "de_DE.UTF-8";

} // namespace

// Belongs before main, while there is a single thread, because setenv() must not run while another
// thread reads the environment. It only picks the path; `german` creates the folder.
void prepare() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::error_code error;
        const auto base = std::filesystem::temp_directory_path(error);
        if (error) return;
        // The process id keeps test binaries that run at the same time out of each other's folder.
        folder().path = base / ("orvek-tests-locales-" + std::to_string(::getpid()));
        // The system's own folder stays in the list, so the locale of the environment still loads.
        const std::string list = folder().path.string() + ":/usr/lib/locale";
        ::setenv("LOCPATH", list.c_str(), 1);
    });
}

// Compiles once per process and keeps the outcome, so a failure is returned to later callers too,
// without another attempt.
std::expected<QString, QString> german() {
    static std::once_flag once;
    static std::expected<QString, QString> made = std::unexpected(QStringLiteral("not made"));
    std::call_once(once, [] {
        if (folder().path.empty()) {
            made = std::unexpected(QStringLiteral("ForeignLocale::prepare() was not called before main"));
            return;
        }
        std::error_code error;
        std::filesystem::create_directories(folder().path, error);
        const QString target = QString::fromStdString((folder().path / germanName).string());
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("de_DE"),
                                                      QStringLiteral("-f"), QStringLiteral("UTF-8"), target});
        if (!localedef.waitForFinished(120000) || localedef.exitStatus() != QProcess::NormalExit ||
            localedef.exitCode() != 0) {
            made = std::unexpected(QStringLiteral("localedef could not make de_DE.UTF-8 (the Debian package "
                                                  "\"locales\" provides it): ") +
                                   QString::fromLocal8Bit(localedef.readAllStandardError()) +
                                   localedef.errorString());
            return;
        }
        made = QString::fromLatin1(germanName);
    });
    return made;
}

Scope::Scope(const QString& name) {
    // A null name only asks for the current locale. The answer is kept before the switch, because
    // the next setlocale() call may overwrite the string it points to.
    if (const char* current = std::setlocale(LC_ALL, nullptr)) m_previous = current;
    // An unknown locale changes nothing and leaves `m_active` false.
    m_active = std::setlocale(LC_ALL, name.toUtf8().constData()) != nullptr;
}

Scope::~Scope() {
    std::setlocale(LC_ALL, m_previous.isEmpty() ? "C" : m_previous.constData());
}

} // namespace orvek::test::ForeignLocale
