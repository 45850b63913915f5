#include "AppLogic/Tools/ProcessRunner.h"

#include "AppLogic/Async/OffMainThread.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

namespace orvek::ProcessRunner {

namespace {

QString decodeRepaired(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8); // invalid bytes become U+FFFD
    return decoder(bytes);
}

} // namespace

std::expected<ProcessResult, ToolError> runBlocking(const QString& executable, const QStringList& arguments,
                                                    const Options& options) {
    QProcess process;
    process.setProgram(executable);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    if (options.currentDirectory) process.setWorkingDirectory(*options.currentDirectory);
    if (options.environment) {
        QProcessEnvironment environment;
        for (auto it = options.environment->cbegin(); it != options.environment->cend(); ++it)
            environment.insert(it.key(), it.value());
        process.setProcessEnvironment(environment);
    }
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) {
        return std::unexpected(
            ToolError(u"Couldn't run %1: %2"_s.arg(QFileInfo(executable).fileName(), process.errorString())));
    }
    bool timedOut = false;
    // Algorithm deadlines of this blocking wait on a child process (its time-out, then the grace
    // before it is killed), which runs in the child's real time: the process's clock.
    std::optional<QDeadlineTimer> killAt;
    const QDeadlineTimer deadline(options.timeout);
    const auto stop = [&] {
        if (killAt) return;
        process.terminate();
        killAt = QDeadlineTimer(options.killAfter);
    };
    // Short waits so a cancel is seen soon; QProcess drains both pipes while it waits.
    while (!process.waitForFinished(50)) {
        if (process.state() == QProcess::NotRunning) break;
        if (!killAt && deadline.hasExpired()) {
            timedOut = true;
            stop();
        }
        if (!killAt && options.cancel && options.cancel->isCancelled()) stop();
        if (killAt && killAt->hasExpired()) {
            process.kill();
            process.waitForFinished(-1);
            break;
        }
    }
    ProcessResult result;
    // Qt gives the signal number as the exit code of a program a signal ended.
    result.status = process.exitCode();
    result.stdout_ = decodeRepaired(process.readAllStandardOutput());
    result.stderr_ = decodeRepaired(process.readAllStandardError());
    result.timedOut = timedOut;
    return result;
}

QCoro::Task<std::expected<ProcessResult, ToolError>> run(QString executable, QStringList arguments,
                                                         Options options) {
    // Not an awaited QFuture: its watcher can report a run that ends while it attaches twice, resuming
    // this coroutine after it has ended.
    auto job =
        offMainThread([executable = std::move(executable), arguments = std::move(arguments),
                       options = std::move(options)] { return runBlocking(executable, arguments, options); });
    co_return co_await job;
}

} // namespace orvek::ProcessRunner
