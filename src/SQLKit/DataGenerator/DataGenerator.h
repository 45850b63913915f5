#pragma once

#include "SQLKit/DataEdit/CellValue.h"
#include "SQLKit/DataEdit/DataEditError.h"
#include "SQLKit/DataEdit/EditTarget.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

namespace orvek {

// How one column of generated test data is filled.
enum class GeneratorKind {
    skip,
    null,
    sequence,
    number,
    decimal,
    bit,
    text,
    firstName,
    lastName,
    fullName,
    email,
    phone,
    city,
    country,
    company,
    url,
    guid,
    date,
    datetime,
    time,
    foreignKey
};

namespace GeneratorKinds {
const std::array<GeneratorKind, 21>& allCases();
QString rawValue(GeneratorKind kind);
std::optional<GeneratorKind> fromRawValue(QStringView raw);
QString title(GeneratorKind kind);
// The kinds offered for a column family: skip and null first.
std::vector<GeneratorKind> choices(const EditTypeFamily& family);
} // namespace GeneratorKinds

struct ColumnPlan {
    EditColumn column;
    GeneratorKind kind = GeneratorKind::skip;
    double nullRate = 0;
    bool isUnique = false;
    std::vector<CellValue> parentValues;
    bool operator==(const ColumnPlan&) const = default;
};

// SplitMix64: the same seed always gives the same sequence, and so the same rows.
struct SeededGenerator {
    std::uint64_t state = 0;

    explicit SeededGenerator(std::uint64_t seed)
        : state(seed) {}
    std::uint64_t next();
    // Uniform below n (n >= 1), without modulo bias.
    std::uint64_t draw(std::uint64_t n);
    // In [0, 1), for the NULL test.
    double unit();
    // In [0, g], both ends reachable.
    double fraction(double g);
};

// Seeded, reproducible rows for a table and the INSERT script that adds them.
namespace DataGenerator {

ColumnPlan suggest(const EditColumn& column, bool isUnique,
                   const std::optional<std::vector<CellValue>>& parentValues);
// One value per plan that is not skip, in plan order.
std::vector<std::vector<CellValue>> rows(const std::vector<ColumnPlan>& plans, qint64 count,
                                         std::uint64_t seed, const QDateTime& today);
CellValue value(const ColumnPlan& plan, qint64 row, SeededGenerator& rng, const QDateTime& today);
std::expected<QString, DataEditError> script(const QString& schema, const QString& table,
                                             const std::vector<ColumnPlan>& plans, qint64 count,
                                             std::uint64_t seed, const QString& server,
                                             const QString& database, int batch, const QDateTime& today,
                                             const QDateTime& date);

// Type facts read from a type text.
std::optional<qint64> maxLength(QStringView type);
std::pair<qint64, qint64> intRange(QStringView type);
int precision(QStringView type);

} // namespace DataGenerator

} // namespace orvek
