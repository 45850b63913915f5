#pragma once
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>

namespace orvek {

// The SQL dialects the sniffer tells apart; unknown when the evidence is too weak.
enum class SQLDialect : std::uint8_t { tsql, postgres, mysql, sqlite, oracle, unknown };

inline constexpr std::array<SQLDialect, 6> allSQLDialects{SQLDialect::tsql,   SQLDialect::postgres,
                                                          SQLDialect::mysql,  SQLDialect::sqlite,
                                                          SQLDialect::oracle, SQLDialect::unknown};

// "tsql", "postgres", ...: the encoded form.
QString rawValue(SQLDialect dialect);
std::optional<SQLDialect> sqlDialectFromRawValue(QStringView raw);
// "T-SQL", "PostgreSQL", "MySQL", "SQLite", "Oracle", "unknown SQL".
QString displayName(SQLDialect dialect);

} // namespace orvek
