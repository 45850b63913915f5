#pragma once
// Names of this install's Extended Events sessions and the statements that manage them. Every name
// reaches SQL bracketed as an identifier or as a Unicode string literal, never as raw text. All pure:
// nothing here talks to a server.

#include "Persistence/TraceSetup.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvek {

namespace SQLLiteral {
// "N'" + the text with every "'" doubled + "'" (SQLQuote::unicodeLiteral).
QString nstring(QStringView text);
} // namespace SQLLiteral

// What a session statement needs beyond the setup.
struct SessionContext {
    QString sessionName;      // also the base name of the event file
    int excludeSessionID = 0; // the trace's own connection
    QString excludeAppName;   // events of this client application are not captured
    int maxFileSizeMB = 10;
    int maxRolloverFiles = 5;

    bool operator==(const SessionContext&) const = default;
};

namespace SessionName {
// "orvek_" + installID + "_" + eight random lower-case hexadecimal digits.
QString make(const QString& installID);
// Exactly the form make() gives for this install identifier.
bool isOwned(const QString& name, const QString& installID);
// The Unicode LIKE literal that matches this install's session names.
QString likePattern(const QString& installID);
} // namespace SessionName

namespace SessionSQL {
// SQLQuote::identifier(name), the form every statement below uses.
QString bracketed(const QString& name);
// CREATE EVENT SESSION: the setup's events in declaration order, each with its actions and predicate,
// one event file target of the context's size and rollover count.
QString create(const TraceSetup& setup, const SessionContext& ctx);
// The WHERE predicate of one event: never empty (the own session and application are always excluded).
QString predicate(EventKind kind, const TraceSetup& setup, const SessionContext& ctx);
QString start(const QString& name);
// Stops the session when it is running; harmless otherwise.
QString stop(const QString& name);
// Drops the session when it exists; harmless otherwise.
QString drop(const QString& name);
// What a filter on the column compares for this event; none when the event has nothing to compare.
std::optional<QString> source(FilterColumn column, EventKind kind);
// The clauses of one filter for one event, to be joined with AND: equal and like conditions OR'd in
// one clause, every other condition a clause of its own.
QStringList compile(const ColumnFilter& filter, EventKind kind);
} // namespace SessionSQL

} // namespace orvek
