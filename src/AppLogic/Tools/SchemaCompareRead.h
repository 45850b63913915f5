#pragma once
// How a schema compare reads one endpoint, as a type apart from the compare's model, so that whoever
// only hands a reader on (the window opening a compare tab) does not take the compare and deploy
// engines with it.

#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <stop_token>
#include <vector>

namespace orvek {

struct CompareObject;
struct DatabaseEndpoint;
struct SQLError;

// Called from any thread with a label and the fraction (0 to 1) of that endpoint's work.
using SchemaCompareProgress = std::function<void(QString label, double fraction)>;
using SchemaCompareReadResult = std::expected<std::vector<CompareObject>, SQLError>;
// Reads everything of one endpoint that is compared; stops early once `stop` is requested.
using SchemaCompareRead = std::function<QCoro::Task<SchemaCompareReadResult>(
    DatabaseEndpoint, SchemaCompareProgress, std::stop_token)>;

} // namespace orvek
