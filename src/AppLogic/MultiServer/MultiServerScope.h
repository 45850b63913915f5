#pragma once
// Where a script that runs on several servers runs on each: the scopes, the listing of a server's
// user databases, and picking databases by name patterns.

#include "Persistence/SavedConnection.h"

#include <QString>
#include <QUuid>

#include <map>
#include <variant>
#include <vector>

namespace orvek {

namespace MultiServerScopes {
struct Database {
    QString name; // the same on every server
    bool operator==(const Database&) const = default;
};
struct Chosen {
    std::map<QUuid, std::vector<QString>> databases; // per saved connection, in running order
    bool operator==(const Chosen&) const = default;
};
struct Matching {
    QString patterns; // comma-separated
    bool operator==(const Matching&) const = default;
};
struct DefaultDatabase {
    bool operator==(const DefaultDatabase&) const = default;
};
struct EveryUserDatabase {
    bool operator==(const EveryUserDatabase&) const = default;
};
} // namespace MultiServerScopes

using MultiServerScope =
    std::variant<MultiServerScopes::Database, MultiServerScopes::Chosen, MultiServerScopes::Matching,
                 MultiServerScopes::DefaultDatabase, MultiServerScopes::EveryUserDatabase>;

// One server's list of user databases for the picker.
struct DatabaseList {
    enum class State { loaded, failed, loading };
    State state = State::loading;
    std::vector<QString> names; // loaded
    QString error;              // failed
    bool operator==(const DatabaseList&) const = default;
};

namespace MultiServerScopeRules {

inline constexpr char16_t userDatabasesQuery[] =
    u"SELECT name FROM sys.databases WHERE database_id > 4 AND state = 0 AND user_access = 0 AND "
    u"HAS_DBACCESS(name) = 1 ORDER BY name;";

// Whether the name matches one of the comma-separated patterns: "%" and "*" any run, "_" and "?"
// one character, anything else itself; letter case ignored.
bool matches(const QString& name, const QString& patterns);

// The servers a run uses: under a chosen scope only those with at least one ticked database.
std::vector<SavedConnection> targetServers(const std::vector<SavedConnection>& servers,
                                           const MultiServerScope& scope);

// "USE [name];" with every "]" doubled.
QString useStatement(const QString& database);

} // namespace MultiServerScopeRules
} // namespace orvek
