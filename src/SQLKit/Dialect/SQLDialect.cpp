#include "SQLKit/Dialect/SQLDialect.h"

namespace orvek {

QString rawValue(SQLDialect dialect) {
    switch (dialect) {
    case SQLDialect::tsql:
        return u"tsql"_qs;
    case SQLDialect::postgres:
        return u"postgres"_qs;
    case SQLDialect::mysql:
        return u"mysql"_qs;
    case SQLDialect::sqlite:
        return u"sqlite"_qs;
    case SQLDialect::oracle:
        return u"oracle"_qs;
    case SQLDialect::unknown:
        break;
    }
    return u"unknown"_qs;
}

std::optional<SQLDialect> sqlDialectFromRawValue(QStringView raw) {
    for (SQLDialect dialect : allSQLDialects)
        if (raw == rawValue(dialect)) return dialect;
    return std::nullopt;
}

QString displayName(SQLDialect dialect) {
    switch (dialect) {
    case SQLDialect::tsql:
        return u"T-SQL"_qs;
    case SQLDialect::postgres:
        return u"PostgreSQL"_qs;
    case SQLDialect::mysql:
        return u"MySQL"_qs;
    case SQLDialect::sqlite:
        return u"SQLite"_qs;
    case SQLDialect::oracle:
        return u"Oracle"_qs;
    case SQLDialect::unknown:
        break;
    }
    return u"unknown SQL"_qs;
}

} // namespace orvek
