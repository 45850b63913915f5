// The JSON form of a rule, as the standalone server's script files write it (see README.md).
#include "support/TdsTestServer.h"

#include <QDate>
#include <QJsonArray>
#include <QTime>
#include <QUuid>

namespace orvek::test {

namespace {

struct TypeName {
    const char* name;
    TdsType type;
};

constexpr TypeName typeNames[] = {
    {"int", TdsType::Int},
    {"bigint", TdsType::BigInt},
    {"smallint", TdsType::SmallInt},
    {"tinyint", TdsType::TinyInt},
    {"bit", TdsType::Bit},
    {"real", TdsType::Real},
    {"float", TdsType::Float},
    {"decimal", TdsType::Decimal},
    {"numeric", TdsType::Numeric},
    {"money", TdsType::Money},
    {"char", TdsType::Char},
    {"varchar", TdsType::VarChar},
    {"nchar", TdsType::NChar},
    {"nvarchar", TdsType::NVarChar},
    {"binary", TdsType::Binary},
    {"varbinary", TdsType::VarBinary},
    {"datetime", TdsType::DateTime},
    {"smalldatetime", TdsType::SmallDateTime},
    {"datetime2", TdsType::DateTime2},
    {"date", TdsType::Date},
    {"time", TdsType::Time},
    {"datetimeoffset", TdsType::DateTimeOffset},
    {"uniqueidentifier", TdsType::UniqueIdentifier},
    {"xml", TdsType::Xml},
};

bool setError(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

std::optional<TdsColumn> columnFromJson(const QJsonObject& o, QString* error) {
    TdsColumn column;
    column.name = o.value(QStringLiteral("name")).toString();
    const QString type = o.value(QStringLiteral("type")).toString().toLower();
    bool known = false;
    for (const TypeName& t : typeNames) {
        if (type == QLatin1String(t.name)) {
            column.type = t.type;
            known = true;
        }
    }
    if (!known) {
        setError(error, QStringLiteral("unknown column type \"%1\"").arg(type));
        return std::nullopt;
    }
    const QJsonValue length = o.value(QStringLiteral("length"));
    column.length = length.isString() && length.toString() == QStringLiteral("max") ? -1 : length.toInt(0);
    column.precision = o.value(QStringLiteral("precision")).toInt(0);
    column.scale = o.value(QStringLiteral("scale")).toInt(0);
    column.nullable = o.value(QStringLiteral("nullable")).toBool(true);
    return column;
}

QVariant cellFromJson(const QJsonValue& v, const TdsColumn& column) {
    if (v.isNull() || v.isUndefined()) return {};
    const QString text = v.isString() ? v.toString() : QString();
    switch (column.type) {
    case TdsType::Int:
    case TdsType::BigInt:
    case TdsType::SmallInt:
    case TdsType::TinyInt:
        return v.isString() ? QVariant(text.toLongLong()) : QVariant(static_cast<qlonglong>(v.toDouble()));
    case TdsType::Bit:
        return v.isBool() ? v.toBool() : v.toInt() != 0;
    case TdsType::Real:
    case TdsType::Float:
        return v.isString() ? text.toDouble() : v.toDouble();
    case TdsType::Decimal:
    case TdsType::Numeric:
    case TdsType::Money:
        return v.isString() ? text : v.toVariant().toString();
    case TdsType::Binary:
    case TdsType::VarBinary:
        return QByteArray::fromHex(text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)
                                       ? text.mid(2).toLatin1()
                                       : text.toLatin1());
    case TdsType::Date:
        return QDate::fromString(text, Qt::ISODate);
    case TdsType::Time:
        return QTime::fromString(text, Qt::ISODateWithMs);
    case TdsType::DateTime:
    case TdsType::SmallDateTime:
    case TdsType::DateTime2:
    case TdsType::DateTimeOffset:
        return QDateTime::fromString(text, Qt::ISODateWithMs);
    case TdsType::UniqueIdentifier:
        return QUuid::fromString(text);
    default:
        return v.isString() ? text : v.toVariant().toString();
    }
}

} // namespace

std::optional<TdsRule> TdsTestServer::ruleFromJson(const QJsonObject& object, QString* error) {
    TdsRule rule;
    rule.pattern = object.value(QStringLiteral("pattern")).toString();
    rule.regex = object.value(QStringLiteral("regex")).toBool(false);
    rule.remainingUses = object.value(QStringLiteral("uses")).toInt(-1);
    rule.plan = object.value(QStringLiteral("plan")).toString();
    if (rule.pattern.isEmpty()) {
        setError(error, QStringLiteral("a rule needs a \"pattern\""));
        return std::nullopt;
    }
    for (const QJsonValue& value : object.value(QStringLiteral("actions")).toArray()) {
        const QJsonObject a = value.toObject();
        if (a.contains(QStringLiteral("resultSet"))) {
            const QJsonObject r = a.value(QStringLiteral("resultSet")).toObject();
            TdsResultSet set;
            for (const QJsonValue& c : r.value(QStringLiteral("columns")).toArray()) {
                auto column = columnFromJson(c.toObject(), error);
                if (!column) return std::nullopt;
                set.columns.push_back(*column);
            }
            for (const QJsonValue& rowValue : r.value(QStringLiteral("rows")).toArray()) {
                const QJsonArray cells = rowValue.toArray();
                if (static_cast<std::size_t>(cells.size()) != set.columns.size()) {
                    setError(error, QStringLiteral("a row of \"%1\" has %2 values for %3 columns")
                                        .arg(rule.pattern)
                                        .arg(cells.size())
                                        .arg(set.columns.size()));
                    return std::nullopt;
                }
                TdsRow row;
                for (qsizetype i = 0; i < cells.size(); ++i)
                    row.push_back(cellFromJson(cells[i], set.columns[static_cast<std::size_t>(i)]));
                set.rows.push_back(std::move(row));
            }
            set.delayBetweenRows =
                std::chrono::milliseconds(r.value(QStringLiteral("delayBetweenRowsMs")).toInt(0));
            if (r.contains(QStringLiteral("generatedRowCount")))
                set.generatedRowCount =
                    static_cast<std::int64_t>(r.value(QStringLiteral("generatedRowCount")).toDouble());
            rule.actions.push_back(std::move(set));
        } else if (a.contains(QStringLiteral("message"))) {
            const QJsonObject m = a.value(QStringLiteral("message")).toObject();
            TdsMessage message;
            message.number = m.value(QStringLiteral("number")).toInt(50000);
            message.state = m.value(QStringLiteral("state")).toInt(1);
            message.severity = m.value(QStringLiteral("severity")).toInt(10);
            message.line = m.value(QStringLiteral("line")).toInt(1);
            message.text = m.value(QStringLiteral("text")).toString();
            message.procedure = m.value(QStringLiteral("procedure")).toString();
            rule.actions.push_back(message);
        } else if (a.contains(QStringLiteral("done"))) {
            const QJsonObject d = a.value(QStringLiteral("done")).toObject();
            TdsDone done;
            if (d.contains(QStringLiteral("rowCount")))
                done.rowCount = static_cast<std::int64_t>(d.value(QStringLiteral("rowCount")).toDouble());
            done.error = d.value(QStringLiteral("error")).toBool(false);
            rule.actions.push_back(done);
        } else if (a.contains(QStringLiteral("use"))) {
            rule.actions.push_back(TdsUseDatabase{a.value(QStringLiteral("use")).toString()});
        } else if (a.contains(QStringLiteral("delayMs"))) {
            rule.actions.push_back(
                TdsDelay{std::chrono::milliseconds(a.value(QStringLiteral("delayMs")).toInt()),
                         a.value(QStringLiteral("answersAttention")).toBool(true)});
        } else if (a.contains(QStringLiteral("disconnect"))) {
            rule.actions.push_back(TdsDisconnect{});
        } else {
            setError(error, QStringLiteral("unknown action in rule \"%1\"").arg(rule.pattern));
            return std::nullopt;
        }
    }
    return rule;
}

} // namespace orvek::test
