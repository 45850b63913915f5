/*
 * Converts explorer kinds to and from their names, as text or JSON, and sorts related kinds into
 * groups. One table of kind and name pairs feeds all the conversions: `rawValue` indexes it by the
 * enum's numeric value, while `fromRawValue` looks names up in a hash built from it. The table
 * must therefore stand in the enum's order.
 */
#include "SQLKit/Explorer/ExplorerItemKind.h"

#include <QHash>

namespace orvek::ExplorerItemKinds {

using K = ExplorerItemKind;

namespace {
// The name is a null-terminated literal; `fromUtf16` gets no length and reads up to the
// terminator.
struct Entry {
    K kind;
    const char16_t* name;
};
// Entry i must describe the enumerator with value i, as `login` is 2 and stands third. A new kind
// goes in at the same place here and in the enum, with `count` raised by one. Two swapped entries
// would still compile, but `rawValue` would return the wrong name for both.
constexpr Entry entries[] = {
    {K::database, u"database"},
    {K::databaseSnapshot, u"databaseSnapshot"},
    {K::login, u"login"},
    {K::serverRole, u"serverRole"},
    {K::credential, u"credential"},
    {K::serverAudit, u"serverAudit"},
    {K::serverAuditSpecification, u"serverAuditSpecification"},
    {K::backupDevice, u"backupDevice"},
    {K::endpoint, u"endpoint"},
    {K::linkedServer, u"linkedServer"},
    {K::serverTrigger, u"serverTrigger"},
    {K::publication, u"publication"},
    {K::subscription, u"subscription"},
    {K::availabilityGroup, u"availabilityGroup"},
    {K::availabilityReplica, u"availabilityReplica"},
    {K::availabilityDatabase, u"availabilityDatabase"},
    {K::xeSession, u"xeSession"},
    {K::errorLog, u"errorLog"},
    {K::mailProfile, u"mailProfile"},
    {K::maintenancePlan, u"maintenancePlan"},
    {K::ssisFolder, u"ssisFolder"},
    {K::ssisProject, u"ssisProject"},
    {K::job, u"job"},
    {K::jobActivity, u"jobActivity"},
    {K::alert, u"alert"},
    {K::operator_, u"operator"},
    {K::proxy, u"proxy"},
    {K::agentErrorLog, u"agentErrorLog"},
    {K::profilerTemplate, u"profilerTemplate"},
    {K::diagram, u"diagram"},
    {K::table, u"table"},
    {K::systemTable, u"systemTable"},
    {K::fileTable, u"fileTable"},
    {K::externalTable, u"externalTable"},
    {K::graphTable, u"graphTable"},
    {K::view, u"view"},
    {K::systemView, u"systemView"},
    {K::externalDataSource, u"externalDataSource"},
    {K::externalFileFormat, u"externalFileFormat"},
    {K::synonym, u"synonym"},
    {K::procedure, u"procedure"},
    {K::systemProcedure, u"systemProcedure"},
    {K::tableFunction, u"tableFunction"},
    {K::scalarFunction, u"scalarFunction"},
    {K::aggregateFunction, u"aggregateFunction"},
    {K::systemFunction, u"systemFunction"},
    {K::databaseTrigger, u"databaseTrigger"},
    {K::assembly, u"assembly"},
    {K::systemType, u"systemType"},
    {K::userDefinedDataType, u"userDefinedDataType"},
    {K::userDefinedTableType, u"userDefinedTableType"},
    {K::clrType, u"clrType"},
    {K::xmlSchemaCollection, u"xmlSchemaCollection"},
    {K::rule, u"rule"},
    {K::defaultObject, u"defaultObject"},
    {K::sequence, u"sequence"},
    {K::messageType, u"messageType"},
    {K::contract, u"contract"},
    {K::queue, u"queue"},
    {K::service, u"service"},
    {K::route, u"route"},
    {K::remoteServiceBinding, u"remoteServiceBinding"},
    {K::brokerPriority, u"brokerPriority"},
    {K::fullTextCatalog, u"fullTextCatalog"},
    {K::fullTextStoplist, u"fullTextStoplist"},
    {K::partitionScheme, u"partitionScheme"},
    {K::partitionFunction, u"partitionFunction"},
    {K::searchPropertyList, u"searchPropertyList"},
    {K::user, u"user"},
    {K::databaseRole, u"databaseRole"},
    {K::applicationRole, u"applicationRole"},
    {K::schema, u"schema"},
    {K::asymmetricKey, u"asymmetricKey"},
    {K::certificate, u"certificate"},
    {K::symmetricKey, u"symmetricKey"},
    {K::columnMasterKey, u"columnMasterKey"},
    {K::columnEncryptionKey, u"columnEncryptionKey"},
    {K::databaseAuditSpecification, u"databaseAuditSpecification"},
    {K::securityPolicy, u"securityPolicy"},
    {K::column, u"column"},
    {K::primaryKey, u"primaryKey"},
    {K::uniqueKey, u"uniqueKey"},
    {K::foreignKey, u"foreignKey"},
    {K::checkConstraint, u"checkConstraint"},
    {K::defaultConstraint, u"defaultConstraint"},
    {K::trigger, u"trigger"},
    {K::index, u"index"},
    {K::statistic, u"statistic"},
    {K::parameter, u"parameter"},
};
// Stops the build when the table and `count` differ in size. It checks neither the order of the
// entries nor the number of enumerators, so those have to be kept in step by hand.
static_assert(std::size(entries) == count);
} // namespace

// The array is filled on the first call and lives until the program ends, so callers may keep the
// reference.
const std::array<ExplorerItemKind, count>& all() {
    static const std::array<ExplorerItemKind, count> kinds = [] {
        std::array<ExplorerItemKind, count> out{};
        for (int i = 0; i < count; ++i)
            out[size_t(i)] = entries[i].kind;
        return out;
    }();
    return kinds;
}

// There is no bounds check: `kind` must be a declared enumerator, not an arbitrary number cast to
// the type.
QString rawValue(ExplorerItemKind kind) {
    return QString::fromUtf16(entries[int(kind)].name);
}

std::optional<ExplorerItemKind> fromRawValue(QStringView raw) {
    // Built once, on the first lookup, from the same table that `rawValue` reads, so each name
    // leads back to its kind.
    static const QHash<QString, ExplorerItemKind> byName = [] {
        QHash<QString, ExplorerItemKind> out;
        for (const Entry& e : entries)
            out.insert(QString::fromUtf16(e.name), e.kind);
        return out;
    }();
    // The hash is keyed by QString, so the view is copied into one for the lookup. The match is
    // exact: `table` is found, `Table` is not.
    const auto it = byName.constFind(raw.toString());
    if (it == byName.constEnd()) return std::nullopt;
    return *it;
}

QJsonValue toJson(ExplorerItemKind kind) {
    return QJsonValue(rawValue(kind));
}

// A value that isn't a string and a string that names no kind both give none, so a caller can't
// tell them apart.
std::optional<ExplorerItemKind> fromJson(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    return fromRawValue(value.toString());
}

// Includes system, file, external and graph tables, but not `userDefinedTableType`, which is a
// type.
bool isTableLike(ExplorerItemKind k) {
    return k == K::table || k == K::systemTable || k == K::fileTable || k == K::externalTable ||
           k == K::graphTable;
}

bool isViewLike(ExplorerItemKind k) {
    return k == K::view || k == K::systemView;
}

// Covers functions of every kind in the enum, whether they return a table or a single value.
bool isFunction(ExplorerItemKind k) {
    return k == K::tableFunction || k == K::scalarFunction || k == K::aggregateFunction ||
           k == K::systemFunction;
}

bool isProcedure(ExplorerItemKind k) {
    return k == K::procedure || k == K::systemProcedure;
}

} // namespace orvek::ExplorerItemKinds
