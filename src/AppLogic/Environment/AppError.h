#pragma once
// Any failure a model reports, and the one conversion of it into the text windows, status lines and
// alerts show.

#include "AppLogic/Environment/ValidationError.h"
#include "Persistence/StoreError.h"
#include "ProfilerCore/TraceError.h"
#include "ProfilerCore/TraceFileError.h"
#include "SQLClient/SQLError.h"

#include <QString>

#include <variant>

namespace orvek {

// A failure from outside this system's own error types (a file system or library error), carried
// with the text that describes it.
struct ForeignError {
    QString localizedDescription;

    QString description() const { return localizedDescription; }
    bool operator==(const ForeignError&) const = default;
};

// StoreError carries the keyring's failures as well as the stores' file failures.
using AppError = std::variant<SQLError, TraceError, ValidationError, StoreError, TraceFileError,
                              ServerTraceFileError, ForeignError>;

AppError toAppError(const TraceFailure& failure);

// The text to show: each type's own description, unchanged. Never fails, no side effects.
QString userMessage(const AppError& error);

} // namespace orvek
