#pragma once
#include "SQLKit/Format/FormatRules.h"
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>

namespace orvek {

// The built-in formatting styles; each has a fixed preset of rules.
enum class SQLFormatStyle : std::uint8_t { standard, compact, leadingCommas, river, indented };

inline constexpr std::array<SQLFormatStyle, 5> allSQLFormatStyles{
    SQLFormatStyle::standard, SQLFormatStyle::compact, SQLFormatStyle::leadingCommas, SQLFormatStyle::river,
    SQLFormatStyle::indented};

// The case names, as stored in JSON.
QString rawValue(SQLFormatStyle style);
std::optional<SQLFormatStyle> sqlFormatStyleFromRawValue(QStringView raw);
// "Standard", "Compact", "Leading commas", "River", "Indented".
QString displayName(SQLFormatStyle style);
// The style's preset.
FormatRules rules(SQLFormatStyle style);

} // namespace orvek
