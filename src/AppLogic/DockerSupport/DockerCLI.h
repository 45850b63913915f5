#pragma once
// The docker operations run by the `docker` program: each a process with an argument list (never a
// shell), a time-out, and the program's standard error as the failure text.

#include "AppLogic/DockerSupport/DockerControlling.h"
#include "AppLogic/Tools/ExecutableLocator.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace orvek {

struct DockerTimeouts {
    std::chrono::milliseconds quick{15'000}; // the listing, mkdir and chmod
    std::chrono::milliseconds copy{3'600'000};
};

class DockerCLI final : public DockerControlling {
public:
    using Timeouts = DockerTimeouts;

    // `executable` none: every operation fails with the not-found text.
    explicit DockerCLI(std::optional<QString> executable, Timeouts timeouts = {});
    // docker as found in /usr/local/bin, /opt/homebrew/bin, then along `searchPath` (none: PATH);
    // `isExecutable` none: a file this user may execute.
    static std::shared_ptr<DockerCLI> located(std::optional<QString> searchPath = std::nullopt,
                                              const ExecutableLocator::IsExecutable& isExecutable = {});

    const std::optional<QString>& executable() const { return m_executable; }

    QCoro::Task<Result<QString>> ps() override;
    QCoro::Task<Result<QString>> copyIn(QString localFile, QString container, QString folder) override;
    QCoro::Task<Result<void>> copyOut(QString path, QString container, QString localFile) override;

    // Runs docker with the arguments; its standard output when it exits 0.
    static QCoro::Task<Result<QString>> run(std::optional<QString> executable, QStringList arguments,
                                            std::chrono::milliseconds timeout);

private:
    const std::optional<QString> m_executable;
    const Timeouts m_timeouts;
};

} // namespace orvek
