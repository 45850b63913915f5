#pragma once
#include "SQLKit/Lexing/LineLexCache.h"

#include <QString>
#include <vector>

namespace orvek {

// The column each value of an INSERT ... (columns) VALUES (...) statement fills.
struct InsertHint {
    qsizetype offset = 0; // where the value's first token starts
    QString column;       // unquoted
    bool operator==(const InsertHint&) const = default;
};

namespace InsertHints {

// The hints of the whole text; the cache must describe the text.
std::vector<InsertHint> hints(QStringView text, const LineLexCache& cache);
std::vector<InsertHint> hints(QStringView text);

} // namespace InsertHints
} // namespace orvek
