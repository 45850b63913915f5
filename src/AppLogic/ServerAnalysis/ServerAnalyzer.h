#pragma once
// Reads one server through a query function handed in by the caller and judges what it read into
// a report: the plan cache, configuration, databases, backups and tempdb. A failed statement never
// ends the analysis; it becomes a note of the report.

#include "AppLogic/ServerAnalysis/CachedPlan.h"
#include "AppLogic/ServerAnalysis/ConfigChecks.h"
#include "AppLogic/ServerAnalysis/PlanCacheFindings.h"
#include "AppLogic/ServerAnalysis/ServerReport.h"
#include "SQLClient/SQLConnection.h"
#include "SQLKit/Plans/IndexNamingConfig.h"
#include "TextKit/TimeSource.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>

namespace orvek {

// The tables of one plan by database (unbracketed; empty when the plan names none), each written
// [schema].[table], in the order first met; temporary tables, table variables and tempdb left out.
struct PlanIndexAdviceInput {
    const std::vector<PlanStatement>* statements = nullptr;
    std::map<QString, QStringList> tables() const;
};

namespace ServerAnalyzer {

using Query = std::function<QCoro::Task<RowsResult>(QString sql)>;
using Progress = std::function<QCoro::Task<>(QString text)>;

// The report is dated by `time` when the reading ends.
QCoro::Task<ServerReport> run(QString server, Query query, IndexNamingConfig config, Progress progress,
                              std::shared_ptr<TimeSource> time);
// One plan's report; reads only the index catalogs its tables need.
QCoro::Task<ServerReport> analyze(CachedPlan plan, QString title, Query query, IndexNamingConfig config,
                                  std::shared_ptr<TimeSource> time);

// The most expensive cached statements with their plans; none when the plan cache can't be read.
QCoro::Task<std::optional<std::vector<CachedPlan>>> cachedPlans(Query query, QStringList* notes);
// The index catalogs of the databases the plans touch, keyed by lower-cased database name.
QCoro::Task<PlanCacheFindings::Catalogs> catalogs(std::vector<CachedPlan> plans, Query query,
                                                  QStringList* notes);

// The statements, as sent.
QString plansStatement(bool withSpills);
QString singleUseStatement();
QString serverStatement();
QString versionStatement();
QString configStatement();
QString numaStatement();
QString databasesStatement();
QString backupsStatement();
QString tempdbStatement();
// "needs VIEW SERVER STATE" or the error's own text.
QString reason(const SQLError& error);
std::vector<DatabaseFacts> databases(const std::vector<SQLRow>& rows);
CachedPlan cachedPlan(const SQLRow& row, bool* unreadable);

} // namespace ServerAnalyzer

} // namespace orvek
