#pragma once
#include "SQLKit/Dialect/SQLDialect.h"
#include <QString>
#include <QtGlobal>
#include <map>

namespace orvek {

// The sniffer's judgement of a text.
struct DialectGuess {
    SQLDialect dialect = SQLDialect::unknown;
    double confidence = 0; // 0 to 1; exactly 0 for unknown
    // Every dialect some marker matched; no entry for the others.
    std::map<SQLDialect, qint64> scores;

    // A foreign dialect at a confidence of at least 0.5.
    bool isConfidentlyOther() const;
    // "postgres 0.50 [\"postgres=6\"]": scores from highest to lowest.
    QString description() const;

    bool operator==(const DialectGuess&) const = default;
};

} // namespace orvek
