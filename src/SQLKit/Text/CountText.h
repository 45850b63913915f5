#pragma once
#include <QString>
#include <cstdint>

namespace orvek {

// A count of rows as the user reads it: "1 row", "0 rows", "1,204 rows".
namespace CountText {

// `number` is the count already written as the caller shows numbers (grouped, in the user's
// locale); the noun is singular for exactly one.
QString rows(const QString& number, std::int64_t count);

} // namespace CountText
} // namespace orvek
