#pragma once
// The docker operations the backup and restore sheets use; the models hold their controller only
// through this interface, so tests hand in their own.

#include "AppLogic/Tools/ToolError.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>

namespace orvek {

class DockerControlling {
public:
    template <typename T>
    using Result = std::expected<T, ToolError>;

    virtual ~DockerControlling() = default;
    // The running containers, one "{{.Names}} {{.Ports}}" line each.
    virtual QCoro::Task<Result<QString>> ps() = 0;
    // Copies a local file into `folder` of the container; gives the copy's path there.
    virtual QCoro::Task<Result<QString>> copyIn(QString localFile, QString container, QString folder) = 0;
    // Copies a file out of the container to a local path.
    virtual QCoro::Task<Result<void>> copyOut(QString path, QString container, QString localFile) = 0;
};

} // namespace orvek
