#include "ProfilerCore/SessionSQL.h"

#include "ProfilerCore/EventCatalog.h"
#include "TextKit/SQLQuote.h"

#include <QRandomGenerator>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

const QString prefix = u"orvek_"_s;

bool isLowerHex(QStringView text) {
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    return true;
}

QString decimal(qint64 value) {
    return QString::number(value);
}

// Durations and CPU times are typed in milliseconds and compared in microseconds; a product beyond
// the 64-bit range saturates rather than wrapping into a different filter.
qint64 serverValue(FilterColumn column, qint64 value) {
    if (column != FilterColumn::duration && column != FilterColumn::cpu) return value;
    qint64 product = 0;
    if (__builtin_mul_overflow(value, qint64(1000), &product))
        return value > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return product;
}

QStringList actions(EventKind kind) {
    QStringList list{
        u"sqlserver.client_app_name"_s, u"sqlserver.client_hostname"_s,       u"sqlserver.client_pid"_s,
        u"sqlserver.database_name"_s,   u"sqlserver.server_principal_name"_s, u"sqlserver.session_id"_s};
    if (EventKinds::collectsSQLTextAction(kind)) list.append(u"sqlserver.sql_text"_s);
    return list;
}

} // namespace

QString SQLLiteral::nstring(QStringView text) {
    return SQLQuote::unicodeLiteral(text);
}

QString SessionName::make(const QString& installID) {
    const quint32 random = QRandomGenerator::system()->generate();
    return prefix + installID + u'_' + u"%1"_s.arg(random, 8, 16, QLatin1Char('0'));
}

bool SessionName::isOwned(const QString& name, const QString& installID) {
    if (name.size() != 23 || !name.startsWith(prefix) || name.at(14) != u'_') return false;
    const QStringView owner = QStringView(name).mid(6, 8);
    const QStringView random = QStringView(name).mid(15, 8);
    return isLowerHex(owner) && isLowerHex(random) && owner == installID;
}

QString SessionName::likePattern(const QString& installID) {
    // The underscores are bracketed so that LIKE takes them literally.
    return SQLQuote::unicodeLiteral(u"orvek[_]"_s + installID + u"[_]%"_s);
}

QString SessionSQL::bracketed(const QString& name) {
    return SQLQuote::identifier(name);
}

QString SessionSQL::create(const TraceSetup& setup, const SessionContext& ctx) {
    QString sql = u"CREATE EVENT SESSION "_s + bracketed(ctx.sessionName) + u" ON SERVER\n"_s;
    QStringList events;
    for (EventKind kind : EventKinds::allCases) {
        if (!setup.events.contains(kind)) continue;
        events.append(u"ADD EVENT "_s + EventKinds::xeName(kind) + u"(\n    ACTION("_s +
                      actions(kind).join(u", "_s) + u")\n    WHERE ("_s + predicate(kind, setup, ctx) +
                      u"))"_s);
    }
    sql += events.join(u",\n"_s);
    sql += u"\nADD TARGET package0.event_file(SET filename = "_s +
           SQLLiteral::nstring(QString(ctx.sessionName + u".xel"_s)) + u", max_file_size = ("_s +
           decimal(ctx.maxFileSizeMB) + u"), max_rollover_files = ("_s + decimal(ctx.maxRolloverFiles) +
           u"))"_s;
    sql += u"\nWITH (MAX_DISPATCH_LATENCY = 1 SECONDS, EVENT_RETENTION_MODE = ALLOW_SINGLE_EVENT_LOSS, "
           u"STARTUP_STATE = OFF)"_s;
    return sql;
}

QString SessionSQL::predicate(EventKind kind, const TraceSetup& setup, const SessionContext& ctx) {
    QStringList clauses{u"[sqlserver].[session_id] <> ("_s + decimal(ctx.excludeSessionID) + u')',
                        u"NOT [sqlserver].[equal_i_sql_unicode_string]([sqlserver].[client_app_name], "_s +
                            SQLLiteral::nstring(ctx.excludeAppName) + u')'};
    if (kind == EventKind::error_reported)
        clauses.append(u"[severity] >= ("_s + decimal(setup.errorMinSeverity) + u')');
    if (!EventKinds::ignoresServerFilters(kind))
        for (const ColumnFilter& filter : setup.filters)
            clauses.append(compile(filter, kind));
    return clauses.join(u" AND "_s);
}

QString SessionSQL::start(const QString& name) {
    return u"ALTER EVENT SESSION "_s + bracketed(name) + u" ON SERVER STATE = START"_s;
}

QString SessionSQL::stop(const QString& name) {
    return u"IF EXISTS (SELECT 1 FROM sys.dm_xe_sessions WHERE name = "_s + SQLLiteral::nstring(name) +
           u") ALTER EVENT SESSION "_s + bracketed(name) + u" ON SERVER STATE = STOP"_s;
}

QString SessionSQL::drop(const QString& name) {
    return u"IF EXISTS (SELECT 1 FROM sys.server_event_sessions WHERE name = "_s + SQLLiteral::nstring(name) +
           u") DROP EVENT SESSION "_s + bracketed(name) + u" ON SERVER"_s;
}

std::optional<QString> SessionSQL::source(FilterColumn column, EventKind kind) {
    const Column gridColumn = FilterColumns::column(column);
    if (const auto action = Columns::xeAction(gridColumn)) {
        const qsizetype dot = action->lastIndexOf(u'.');
        return u"[sqlserver].["_s + action->mid(dot + 1) + u']';
    }
    const auto field = column == FilterColumn::text ? EventKinds::textFilterField(kind)
                                                    : EventKinds::field(kind, gridColumn);
    if (!field) return std::nullopt;
    return u'[' + *field + u']';
}

QStringList SessionSQL::compile(const ColumnFilter& filter, EventKind kind) {
    const auto from = source(filter.column, kind);
    if (!from) return {};
    QStringList alternatives;
    QStringList restrictions;
    for (const FilterCondition& condition : filter.conditions) {
        if (const auto* text = std::get_if<TextCondition>(&condition)) {
            const QString like = u"[sqlserver].[like_i_sql_unicode_string]("_s + *from + u", "_s +
                                 SQLLiteral::nstring(text->pattern) + u')';
            if (text->op == TextOp::like)
                alternatives.append(like);
            else
                restrictions.append(u"NOT "_s + like);
        } else {
            const auto& number = std::get<NumberCondition>(condition);
            const QString clause = *from + u' ' + NumberOps::symbol(number.op) + u" ("_s +
                                   decimal(serverValue(filter.column, number.value)) + u')';
            if (number.op == NumberOp::equal)
                alternatives.append(clause);
            else
                restrictions.append(clause);
        }
    }
    QStringList clauses;
    if (alternatives.size() == 1)
        clauses.append(alternatives.front());
    else if (alternatives.size() > 1)
        clauses.append(u'(' + alternatives.join(u" OR "_s) + u')');
    clauses.append(restrictions);
    if (filter.excludeEmpty && FilterColumns::isText(filter.column))
        clauses.append(u"[sqlserver].[not_equal_i_sql_unicode_string]("_s + *from + u", N'')"_s);
    return clauses;
}

} // namespace orvek
