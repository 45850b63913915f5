#include "SQLKit/Dialect/SQLDialect.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString rawValue(SQLDialect dialect) {
    switch (dialect) {
    case SQLDialect::tsql:
        return u"tsql"_s;
    case SQLDialect::postgres:
        return u"postgres"_s;
    case SQLDialect::mysql:
        return u"mysql"_s;
    case SQLDialect::sqlite:
        return u"sqlite"_s;
    case SQLDialect::oracle:
        return u"oracle"_s;
    case SQLDialect::unknown:
        break;
    }
    return u"unknown"_s;
}

std::optional<SQLDialect> sqlDialectFromRawValue(QStringView raw) {
    for (SQLDialect dialect : allSQLDialects)
        if (raw == rawValue(dialect)) return dialect;
    return std::nullopt;
}

QString displayName(SQLDialect dialect) {
    switch (dialect) {
    case SQLDialect::tsql:
        return u"T-SQL"_s;
    case SQLDialect::postgres:
        return u"PostgreSQL"_s;
    case SQLDialect::mysql:
        return u"MySQL"_s;
    case SQLDialect::sqlite:
        return u"SQLite"_s;
    case SQLDialect::oracle:
        return u"Oracle"_s;
    case SQLDialect::unknown:
        break;
    }
    return u"unknown SQL"_s;
}

} // namespace orvek
