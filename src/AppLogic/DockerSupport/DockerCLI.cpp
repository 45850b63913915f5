#include "AppLogic/DockerSupport/DockerCLI.h"

#include "AppLogic/Tools/ExecutableLocator.h"
#include "AppLogic/Tools/ProcessRunner.h"
#include "SQLKit/Maintenance/BackupScript.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

DockerCLI::DockerCLI(std::optional<QString> executable, Timeouts timeouts)
    : m_executable(std::move(executable))
    , m_timeouts(timeouts) {}

std::shared_ptr<DockerCLI> DockerCLI::located(std::optional<QString> searchPath,
                                              const ExecutableLocator::IsExecutable& isExecutable) {
    return std::make_shared<DockerCLI>(
        ExecutableLocator::find(u"docker"_s, std::move(searchPath), isExecutable));
}

QCoro::Task<DockerControlling::Result<QString>>
DockerCLI::run(std::optional<QString> executable, QStringList arguments, std::chrono::milliseconds timeout) {
    if (!executable)
        co_return std::unexpected(ToolError(u"docker wasn't found in /usr/local/bin, /usr/bin or PATH."_s));
    const QString verb = arguments.isEmpty() ? QString() : arguments.front();
    ProcessRunner::Options options;
    options.timeout = timeout;
    auto running = ProcessRunner::run(*executable, std::move(arguments), std::move(options));
    std::expected<ProcessResult, ToolError> result = co_await std::move(running);
    if (!result) co_return std::unexpected(result.error());
    if (result->timedOut)
        co_return std::unexpected(ToolError(u"docker "_s + verb + u" took too long and was stopped."_s));
    if (result->status == 0) co_return std::move(result->stdout_);
    const QString stderrText = result->stderr_.trimmed();
    if (!stderrText.isEmpty()) co_return std::unexpected(ToolError(stderrText));
    co_return std::unexpected(
        ToolError(u"docker "_s + verb + u" failed (exit "_s + QString::number(result->status) + u")."_s));
}

QCoro::Task<DockerControlling::Result<QString>> DockerCLI::ps() {
    return run(m_executable, {u"ps"_s, u"--format"_s, u"{{.Names}} {{.Ports}}"_s}, m_timeouts.quick);
}

namespace {

// The operations copy what they need, so the awaiting caller may drop the controller meanwhile.
QCoro::Task<DockerControlling::Result<QString>> copyInto(std::optional<QString> executable,
                                                         DockerCLI::Timeouts timeouts, QString localFile,
                                                         QString container, QString folder) {
    const QString destination = BackupScript::join(folder, QFileInfo(localFile).fileName());
    auto making =
        DockerCLI::run(executable, {u"exec"_s, container, u"mkdir"_s, u"-p"_s, folder}, timeouts.quick);
    DockerControlling::Result<QString> made = co_await std::move(making);
    if (!made) co_return std::unexpected(made.error());
    auto copying =
        DockerCLI::run(executable, {u"cp"_s, localFile, container + u':' + destination}, timeouts.copy);
    DockerControlling::Result<QString> copied = co_await std::move(copying);
    if (!copied) co_return std::unexpected(copied.error());
    // Lets the server's own user read a file docker copied in as root; a failure leaves the copy usable
    // for a server running as root, so it is not reported.
    auto opening =
        DockerCLI::run(executable, {u"exec"_s, u"-u"_s, u"0"_s, container, u"chmod"_s, u"a+r"_s, destination},
                       timeouts.quick);
    DockerControlling::Result<QString> opened = co_await std::move(opening);
    Q_UNUSED(opened);
    co_return destination;
}

QCoro::Task<DockerControlling::Result<void>> copyFrom(std::optional<QString> executable,
                                                      std::chrono::milliseconds timeout, QString path,
                                                      QString container, QString localFile) {
    auto copying = DockerCLI::run(executable, {u"cp"_s, container + u':' + path, localFile}, timeout);
    DockerControlling::Result<QString> copied = co_await std::move(copying);
    if (!copied) co_return std::unexpected(copied.error());
    co_return DockerControlling::Result<void>{};
}

} // namespace

QCoro::Task<DockerControlling::Result<QString>> DockerCLI::copyIn(QString localFile, QString container,
                                                                  QString folder) {
    return copyInto(m_executable, m_timeouts, std::move(localFile), std::move(container), std::move(folder));
}

QCoro::Task<DockerControlling::Result<void>> DockerCLI::copyOut(QString path, QString container,
                                                                QString localFile) {
    return copyFrom(m_executable, m_timeouts.copy, std::move(path), std::move(container),
                    std::move(localFile));
}

} // namespace orvek
