#pragma once
// The Extended Events a trace can capture, by the names stored in setups and trace documents. The
// stores need only the names; the catalog behind them (profiler names, groups, fields) is the
// profiler's (ProfilerCore/EventCatalog.h).

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <set>

namespace orvek {

enum class EventKind {
    rpc_starting,
    rpc_completed,
    sp_statement_starting,
    sp_statement_completed,
    sql_batch_starting,
    sql_batch_completed,
    sql_statement_starting,
    sql_statement_completed,
    error_reported,
    attention,
    missing_column_statistics,
    sort_warning,
    hash_warning,
    login,
    logout,
    existing_connection,
    xml_deadlock_report,
};

namespace EventKinds {

inline constexpr std::array allCases{EventKind::rpc_starting,
                                     EventKind::rpc_completed,
                                     EventKind::sp_statement_starting,
                                     EventKind::sp_statement_completed,
                                     EventKind::sql_batch_starting,
                                     EventKind::sql_batch_completed,
                                     EventKind::sql_statement_starting,
                                     EventKind::sql_statement_completed,
                                     EventKind::error_reported,
                                     EventKind::attention,
                                     EventKind::missing_column_statistics,
                                     EventKind::sort_warning,
                                     EventKind::hash_warning,
                                     EventKind::login,
                                     EventKind::logout,
                                     EventKind::existing_connection,
                                     EventKind::xml_deadlock_report};

// The Extended Events event name in the sqlserver package ("rpc_completed"), also the JSON form.
QString rawValue(EventKind kind);
// Exact, letter case included.
std::optional<EventKind> fromRawValue(QStringView raw);
// The events of a new setup.
const std::set<EventKind>& defaultSet();

} // namespace EventKinds
} // namespace orvek
