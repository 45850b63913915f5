#pragma once
// Runs one outside program: no shell, the arguments as given, standard input the null device, both
// output streams collected in full. A time-out or a cancel terminates it, and kills it 2 s later if
// it still runs; neither is an error. Only a program that cannot start fails.

#include "AppLogic/Tools/ToolError.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <optional>

namespace orvek {

struct ProcessResult {
    int status = 0; // the exit code, or the number of the signal that ended the program
    QString stdout_;
    QString stderr_;
    bool timedOut = false;
    bool operator==(const ProcessResult&) const = default;
};

// Set by the caller to stop a run; the run then returns what the stopped program gave.
class ProcessCancel {
public:
    void cancel() { m_cancelled.store(true); }
    bool isCancelled() const { return m_cancelled.load(); }

private:
    std::atomic<bool> m_cancelled{false};
};

namespace ProcessRunner {

struct Options {
    std::chrono::milliseconds timeout{60000};
    std::optional<QString> currentDirectory;
    std::optional<QHash<QString, QString>> environment; // the child's whole environment; none: inherit
    std::shared_ptr<ProcessCancel> cancel;
    std::chrono::milliseconds killAfter{2000}; // after the terminate request
};

// Blocks the calling thread until the program has ended.
std::expected<ProcessResult, ToolError> runBlocking(const QString& executable, const QStringList& arguments,
                                                    const Options& options);
// The same off the main thread; resumes the caller on its thread.
QCoro::Task<std::expected<ProcessResult, ToolError>> run(QString executable, QStringList arguments,
                                                         Options options);

} // namespace ProcessRunner

} // namespace orvek
