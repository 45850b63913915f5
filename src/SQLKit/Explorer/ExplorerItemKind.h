/*
 * Lists the kinds of node an object explorer can show and declares their conversions to text and
 * JSON, plus tests that group related kinds. A kind's numeric value is its place in the list, and
 * the conversions use it as an index into a table of names, so the two must be changed together.
 */
#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace orvek {

// What an object explorer node is. The raw value is the case name; the order is fixed.
enum class ExplorerItemKind {
    database,
    databaseSnapshot,
    login,
    serverRole,
    credential,
    serverAudit,
    serverAuditSpecification,
    backupDevice,
    endpoint,
    linkedServer,
    serverTrigger,
    publication,
    subscription,
    availabilityGroup,
    availabilityReplica,
    availabilityDatabase,
    xeSession,
    errorLog,
    mailProfile,
    maintenancePlan,
    ssisFolder,
    ssisProject,
    job,
    jobActivity,
    alert,
    // `operator` is a C++ keyword, hence the underscore, which the raw value leaves out.
    operator_,
    proxy,
    agentErrorLog,
    profilerTemplate,
    diagram,
    table,
    systemTable,
    fileTable,
    externalTable,
    graphTable,
    view,
    systemView,
    externalDataSource,
    externalFileFormat,
    synonym,
    procedure,
    systemProcedure,
    tableFunction,
    scalarFunction,
    aggregateFunction,
    systemFunction,
    databaseTrigger,
    assembly,
    systemType,
    userDefinedDataType,
    userDefinedTableType,
    clrType,
    xmlSchemaCollection,
    rule,
    defaultObject,
    sequence,
    messageType,
    contract,
    queue,
    service,
    route,
    remoteServiceBinding,
    brokerPriority,
    fullTextCatalog,
    fullTextStoplist,
    partitionScheme,
    partitionFunction,
    searchPropertyList,
    user,
    databaseRole,
    applicationRole,
    schema,
    asymmetricKey,
    certificate,
    symmetricKey,
    columnMasterKey,
    columnEncryptionKey,
    databaseAuditSpecification,
    securityPolicy,
    column,
    primaryKey,
    uniqueKey,
    foreignKey,
    checkConstraint,
    defaultConstraint,
    trigger,
    index,
    statistic,
    // The last kind has the value 88, one less than `count`.
    parameter,
};

namespace ExplorerItemKinds {
// Must equal the number of enumerators above: it sizes the array that `all` returns and bounds the
// loop filling it.
inline constexpr int count = 89;
// Every kind in declaration order.
const std::array<ExplorerItemKind, count>& all();
// The case name ("operator" for the operator kind).
QString rawValue(ExplorerItemKind kind);
// Exactly one of the 89 names, case-sensitive.
std::optional<ExplorerItemKind> fromRawValue(QStringView raw);
// The JSON form is a string holding the raw value, not the number.
QJsonValue toJson(ExplorerItemKind kind);
// Gives none for a value that isn't a string or names no kind.
std::optional<ExplorerItemKind> fromJson(const QJsonValue& value);

bool isTableLike(ExplorerItemKind kind);
bool isViewLike(ExplorerItemKind kind);
bool isFunction(ExplorerItemKind kind);
bool isProcedure(ExplorerItemKind kind);
} // namespace ExplorerItemKinds

} // namespace orvek
