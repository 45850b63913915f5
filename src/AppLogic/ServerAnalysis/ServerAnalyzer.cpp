#include "AppLogic/ServerAnalysis/ServerAnalyzer.h"

#include "AppLogic/Catalog/CatalogRows.h"
#include "AppLogic/IndexCatalog/IndexCatalog.h"
#include "AppLogic/ServerState/ServerStateRows.h"
#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/Plans/MissingIndex.h"
#include "SQLKit/Plans/ShowPlan.h"
#include "TextKit/NumberText.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

std::map<QString, QStringList> PlanIndexAdviceInput::tables() const {
    std::map<QString, QStringList> out;
    if (!statements) return out;
    auto add = [&](const std::optional<QString>& database, const std::optional<QString>& table) {
        if (!table) return;
        const QStringList parts = MissingIndex::parts(*table);
        if (parts.isEmpty()) return;
        if (parts.back().startsWith(u'#') || parts.back().startsWith(u'@')) return;
        QStringList quoted;
        for (const QString& p : parts)
            quoted << ObjectScripter::quote(p);
        const QString name = quoted.join(u'.');
        QString key;
        if (database) {
            const QStringList db = MissingIndex::parts(*database);
            if (!db.isEmpty()) key = db.front();
        }
        if (key.toLower() == u"tempdb"_s) return;
        QStringList& list = out[key];
        if (!list.contains(name)) list << name;
    };
    for (const PlanStatement& s : *statements) {
        for (const MissingIndex& m : s.missingIndexes)
            add(m.database.isEmpty() ? std::nullopt : std::optional(m.database), m.table);
        for (const PlanNode* node : PlanCacheFindings::nodes(s))
            if (node->objectRef) add(node->objectRef->database, node->objectRef->qualifiedTable());
    }
    return out;
}

namespace ServerAnalyzer {

namespace {

QString lines(std::initializer_list<const char16_t*> parts) {
    QStringList out;
    for (const char16_t* p : parts)
        out << QString::fromUtf16(p);
    return out.join(u'\n');
}

double number(const SQLRow& row, QStringView column) {
    const SQLValue v = row.value(column);
    switch (v.kind()) {
    case SQLValue::Kind::int_:
        return double(v.toInt());
    case SQLValue::Kind::double_:
        return v.toDouble();
    case SQLValue::Kind::string:
        return NumberText::parseDouble(v.toString().trimmed()).value_or(0);
    default:
        return 0;
    }
}

// One step: its rows, or none and a note when it failed.
QCoro::Task<std::optional<std::vector<SQLRow>>> attempt(const Query& query, QString label, QString sql,
                                                        QStringList* notes) {
    auto running = query(std::move(sql));
    RowsResult result = co_await std::move(running);
    if (result) co_return std::move(*result);
    notes->append(label + u" skipped: "_s + reason(result.error()));
    co_return std::nullopt;
}

const SQLRow* first(const std::optional<std::vector<SQLRow>>& rows) {
    return rows && !rows->empty() ? &rows->front() : nullptr;
}

} // namespace

QString reason(const SQLError& error) {
    return ServerStateRows::isPermissionError(error) ? u"needs VIEW SERVER STATE"_s : error.description();
}

QString singleUseStatement() {
    return lines({u"SELECT /* orvek:analyze-singleuse */",
                  u"    SUM(CASE WHEN usecounts = 1 AND objtype IN (N'Adhoc', N'Prepared') THEN CAST(1 AS "
                  u"bigint) ELSE 0 END) AS single_count,",
                  u"    SUM(CASE WHEN usecounts = 1 AND objtype IN (N'Adhoc', N'Prepared') THEN "
                  u"CAST(size_in_bytes AS bigint) ELSE 0 END) AS single_bytes,",
                  u"    SUM(CAST(size_in_bytes AS bigint)) AS total_bytes",
                  u"FROM sys.dm_exec_cached_plans"});
}

QString serverStatement() {
    return lines(
        {u"SELECT /* orvek:analyze-server */ CAST(SERVERPROPERTY('ProductMajorVersion') AS int) AS major,",
         u"       i.cpu_count AS cores, CAST(i.physical_memory_kb / 1024 AS bigint) AS physical_mb",
         u"FROM sys.dm_os_sys_info i"});
}

QString versionStatement() {
    return u"SELECT /* orvek:analyze-version */ CAST(SERVERPROPERTY('ProductMajorVersion') AS int) AS major"_s;
}

QString configStatement() {
    return lines({u"SELECT /* orvek:analyze-config */ name, CAST(value_in_use AS bigint) AS value FROM "
                  u"sys.configurations",
                  u"WHERE name IN (N'max degree of parallelism', N'cost threshold for parallelism', N'max "
                  u"server memory (MB)', N'optimize for ad hoc workloads')"});
}

QString numaStatement() {
    return lines({u"SELECT /* orvek:analyze-numa */ MAX(n) AS per_node FROM (",
                  u"    SELECT COUNT(*) AS n FROM sys.dm_os_schedulers WHERE status = N'VISIBLE ONLINE' "
                  u"GROUP BY parent_node_id) x"});
}

QString databasesStatement() {
    return lines(
        {u"SELECT /* orvek:analyze-databases */ d.name, d.database_id, CAST(d.is_auto_shrink_on AS int) AS "
         u"shrink,",
         u"       CAST(d.is_auto_close_on AS int) AS autoclose, d.page_verify_option_desc AS page_verify, "
         u"CAST(d.compatibility_level AS int) AS compatibility_level,",
         u"       CAST((SELECT SUM(CAST(f.size AS bigint)) FROM sys.master_files f WHERE f.database_id = "
         u"d.database_id AND f.type = 0) * 8 / 1024.0 AS float) AS data_mb,",
         u"       CAST((SELECT SUM(CAST(f.size AS bigint)) FROM sys.master_files f WHERE f.database_id = "
         u"d.database_id AND f.type = 1) * 8 / 1024.0 AS float) AS log_mb,",
         u"       CONVERT(varchar(19), CAST(DATABASEPROPERTYEX(d.name, 'LastGoodCheckDbTime') AS datetime), "
         u"120) AS checkdb,",
         u"       DATEDIFF(day, CAST(DATABASEPROPERTYEX(d.name, 'LastGoodCheckDbTime') AS datetime), "
         u"GETDATE()) AS checkdb_days",
         u"FROM sys.databases d WHERE d.state = 0 AND d.source_database_id IS NULL ORDER BY d.database_id"});
}

QString backupsStatement() {
    return lines({u"SELECT /* orvek:analyze-backups */ database_name, DATEDIFF(hour, "
                  u"MAX(backup_finish_date), GETDATE()) AS hours",
                  u"FROM msdb.dbo.backupset WHERE type = 'D' GROUP BY database_name"});
}

QString tempdbStatement() {
    return u"SELECT /* orvek:analyze-tempdb */ COUNT(*) AS n FROM sys.master_files WHERE database_id = 2 AND type = 0"_s;
}

QString plansStatement(bool withSpills) {
    const QString spills = withSpills ? u"qs.total_spills AS spills"_s : u"CAST(NULL AS bigint) AS spills"_s;
    return lines({
                     u"SET NOCOUNT ON;",
                     u"DECLARE @k TABLE (plan_handle varbinary(64) NOT NULL, s int NOT NULL, e int NOT NULL, "
                     u"dbid int NULL, query_plan nvarchar(max) NULL);",
                     u"INSERT @k (plan_handle, s, e, dbid)",
                     u"SELECT k.plan_handle, k.statement_start_offset, k.statement_end_offset, CONVERT(int, "
                     u"pa.value)",
                     u"FROM (",
                     u"    SELECT a.plan_handle, a.statement_start_offset, a.statement_end_offset FROM (",
                     u"        SELECT TOP 20 plan_handle, statement_start_offset, statement_end_offset FROM "
                     u"sys.dm_exec_query_stats ORDER BY total_worker_time DESC) a",
                     u"    UNION",
                     u"    SELECT b.plan_handle, b.statement_start_offset, b.statement_end_offset FROM (",
                     u"        SELECT TOP 20 plan_handle, statement_start_offset, statement_end_offset FROM "
                     u"sys.dm_exec_query_stats ORDER BY total_logical_reads DESC) b",
                     u") k",
                     u"OUTER APPLY (SELECT TOP 1 x.value FROM sys.dm_exec_plan_attributes(k.plan_handle) x "
                     u"WHERE x.attribute = N'dbid') pa;",
                     u"DECLARE @h varbinary(64), @s int, @e int, @skipped int = 0;",
                     u"DECLARE plans CURSOR LOCAL FAST_FORWARD FOR SELECT plan_handle, s, e FROM @k;",
                     u"OPEN plans; FETCH NEXT FROM plans INTO @h, @s, @e;",
                     u"WHILE @@FETCH_STATUS = 0",
                     u"BEGIN",
                     u"    BEGIN TRY",
                     u"        UPDATE @k SET query_plan = (SELECT tp.query_plan FROM "
                     u"sys.dm_exec_text_query_plan(@h, @s, @e) tp)",
                     u"        WHERE plan_handle = @h AND s = @s AND e = @e;",
                     u"    END TRY",
                     u"    BEGIN CATCH",
                     u"        SET @skipped += 1;",
                     u"        DELETE @k WHERE plan_handle = @h AND s = @s AND e = @e;",
                     u"    END CATCH;",
                     u"    FETCH NEXT FROM plans INTO @h, @s, @e;",
                     u"END;",
                     u"CLOSE plans; DEALLOCATE plans;",
                     u"SELECT /* orvek:analyze-plans */ qs.execution_count, qs.total_worker_time / 1000 AS "
                     u"cpu_ms, qs.total_logical_reads AS reads,",
                     u"@@SPILLS@@",
                     u"       t.text, DB_NAME(k.dbid) AS database_name, k.query_plan, @skipped AS skipped",
                     u"FROM @k k JOIN sys.dm_exec_query_stats qs ON qs.plan_handle = k.plan_handle",
                     u"     AND qs.statement_start_offset = k.s AND qs.statement_end_offset = k.e",
                     u"OUTER APPLY sys.dm_exec_sql_text(qs.sql_handle) t",
                     u"WHERE t.text IS NULL OR t.text NOT LIKE N'%orvek:%'",
                     u"ORDER BY qs.total_worker_time DESC;",
                 })
        .replace(u"@@SPILLS@@"_s,
                 u"       "_s + spills + u", qs.statement_start_offset, qs.statement_end_offset,"_s);
}

std::vector<DatabaseFacts> databases(const std::vector<SQLRow>& rows) {
    std::vector<DatabaseFacts> out;
    for (const SQLRow& row : rows) {
        const auto name = row.value(u"name").stringValue();
        if (!name) continue;
        DatabaseFacts d;
        d.name = *name;
        const auto id = CatalogRows::integer(row, u"database_id");
        d.isUserDatabase = id && *id > 4;
        d.autoShrink = CatalogRows::integer(row, u"shrink") == 1;
        d.autoClose = CatalogRows::integer(row, u"autoclose") == 1;
        d.pageVerify = row.value(u"page_verify").stringValue().value_or(QString());
        d.compatibilityLevel = CatalogRows::integer(row, u"compatibility_level").value_or(0);
        d.dataMB = number(row, u"data_mb");
        d.logMB = number(row, u"log_mb");
        const auto checkdb = row.value(u"checkdb").stringValue();
        if (!checkdb)
            d.checkDB = CheckDBState::unavailable();
        else if (checkdb->startsWith(u"1900"_s))
            d.checkDB = CheckDBState::never();
        else
            d.checkDB = CheckDBState::daysAgo(CatalogRows::integer(row, u"checkdb_days").value_or(0));
        out.push_back(std::move(d));
    }
    return out;
}

CachedPlan cachedPlan(const SQLRow& row, bool* unreadable) {
    CachedPlan p;
    p.statement = ServerStateRows::statement(row);
    p.database = row.value(u"database_name").stringValue();
    p.executions = CatalogRows::integer(row, u"execution_count").value_or(0);
    p.totalCPUMs = CatalogRows::integer(row, u"cpu_ms").value_or(0);
    p.totalReads = CatalogRows::integer(row, u"reads").value_or(0);
    p.totalSpills = CatalogRows::integer(row, u"spills");
    *unreadable = true;
    const auto xml = row.value(u"query_plan").stringValue();
    if (xml && !xml->isEmpty()) {
        auto parsed = ShowPlan::parse(*xml);
        if (parsed) {
            p.statements = std::move(*parsed);
            *unreadable = false;
        }
    }
    return p;
}

QCoro::Task<std::optional<std::vector<CachedPlan>>> cachedPlans(Query query, QStringList* notes) {
    auto firstTry = query(plansStatement(true));
    RowsResult rows = co_await std::move(firstTry);
    if (!rows && rows.error().kind == SQLError::Kind::server && rows.error().number == 207) {
        // Servers before total_spills answer "Invalid column name"; read them without spills.
        auto retry = query(plansStatement(false));
        rows = co_await std::move(retry);
    }
    if (!rows) {
        notes->append(u"Plan cache skipped: "_s + reason(rows.error()));
        co_return std::nullopt;
    }
    std::vector<CachedPlan> plans;
    if (rows->empty()) co_return plans;
    const std::int64_t skipped = CatalogRows::integer(rows->front(), u"skipped").value_or(0);
    if (skipped >= 1)
        notes->append(NumberText::integer(skipped) + u" cached plan"_s + (skipped == 1 ? QString() : u"s"_s) +
                      u" couldn't be read (a database was being restored or was offline) and "_s +
                      (skipped == 1 ? u"was"_s : u"were"_s) + u" left out."_s);
    std::int64_t unreadable = 0;
    plans.reserve(rows->size());
    for (const SQLRow& row : *rows) {
        bool bad = false;
        plans.push_back(cachedPlan(row, &bad));
        if (bad) ++unreadable;
    }
    if (unreadable >= 1)
        notes->append(NumberText::integer(unreadable) + u" cached plan"_s +
                      (unreadable == 1 ? QString() : u"s"_s) +
                      u" couldn't be read (too large or no longer cached); their spills still count."_s);
    co_return plans;
}

QCoro::Task<PlanCacheFindings::Catalogs> catalogs(std::vector<CachedPlan> plans, Query query,
                                                  QStringList* notes) {
    struct Entry {
        QString name;
        QStringList tables;
    };
    std::map<QString, Entry> work; // sorted by lower-cased name
    for (const CachedPlan& plan : plans) {
        const PlanIndexAdviceInput input{&plan.statements};
        for (const auto& [key, list] : input.tables()) {
            const QString name = !key.isEmpty() ? key : plan.database.value_or(QString());
            if (name.isEmpty()) continue;
            Entry& entry = work.try_emplace(name.toLower(), Entry{name, {}}).first->second;
            for (const QString& t : list)
                if (!entry.tables.contains(t)) entry.tables << t;
        }
    }
    PlanCacheFindings::Catalogs out;
    for (const auto& [key, entry] : work) {
        auto running = query(IndexCatalog::sql(entry.tables, entry.name));
        RowsResult rows = co_await std::move(running);
        if (rows)
            out.insert(key, IndexCatalog::parse(*rows));
        else
            notes->append(u"Indexes in "_s + ObjectScripter::quote(entry.name) + u" not checked: "_s +
                          rows.error().description());
    }
    co_return out;
}

QCoro::Task<ServerReport> analyze(CachedPlan plan, QString title, Query query, IndexNamingConfig config,
                                  std::shared_ptr<TimeSource> time) {
    QStringList notes;
    std::vector<CachedPlan> one = {plan};
    auto reading = catalogs(one, query, &notes);
    const PlanCacheFindings::Catalogs found = co_await std::move(reading);
    std::vector<ServerFinding> findings = PlanCacheFindings::analyze(one, found, config);
    if (findings.empty())
        findings.emplace_back(FindingSection::planCache, FindingCategory::planWarning, FindingSeverity::pass,
                              u"Nothing stands out in this plan"_s,
                              u"No missing indexes, conversions, spills, heavy lookups or warnings."_s,
                              QString(), QStringList());
    co_return ServerReport{title, time->now(), std::move(findings), notes};
}

QCoro::Task<ServerReport> run(QString server, Query query, IndexNamingConfig config, Progress progress,
                              std::shared_ptr<TimeSource> time) {
    QStringList notes;
    std::vector<ServerFinding> findings;
    {
        auto p = progress(u"Reading the plan cache\u2026"_s);
        co_await std::move(p);
    }
    std::optional<double> singleUsePercent;
    {
        auto step = attempt(query, u"Single-use plans"_s, singleUseStatement(), &notes);
        const auto rows = co_await std::move(step);
        if (const SQLRow* row = first(rows)) {
            const std::int64_t count = CatalogRows::integer(*row, u"single_count").value_or(0);
            const std::int64_t bytes = CatalogRows::integer(*row, u"single_bytes").value_or(0);
            const std::int64_t total = CatalogRows::integer(*row, u"total_bytes").value_or(0);
            findings.push_back(PlanCacheFindings::singleUse(count, bytes, total));
            singleUsePercent = PlanCacheFindings::singleUsePercent(bytes, total);
        }
    }
    {
        auto reading = cachedPlans(query, &notes);
        const auto plans = co_await std::move(reading);
        if (plans) {
            auto p = progress(u"Analyzing "_s + NumberText::integer(qint64(plans->size())) +
                              u" cached plans\u2026"_s);
            co_await std::move(p);
            auto catalogReading = catalogs(*plans, query, &notes);
            const auto found = co_await std::move(catalogReading);
            for (ServerFinding& f : PlanCacheFindings::analyze(*plans, found, config))
                findings.push_back(std::move(f));
        }
    }
    {
        auto p = progress(u"Checking the configuration\u2026"_s);
        co_await std::move(p);
    }
    std::optional<SQLRow> facts;
    std::optional<std::int64_t> major;
    std::optional<std::int64_t> cores;
    {
        auto step = attempt(query, u"Server facts (cores, memory)"_s, serverStatement(), &notes);
        const auto rows = co_await std::move(step);
        if (const SQLRow* row = first(rows)) facts = *row;
        if (facts && CatalogRows::integer(*facts, u"major")) {
            major = CatalogRows::integer(*facts, u"major");
        } else {
            auto version = query(versionStatement());
            const RowsResult v = co_await std::move(version);
            if (v && !v->empty()) major = CatalogRows::integer(v->front(), u"major");
        }
        if (facts) cores = CatalogRows::integer(*facts, u"cores");
    }
    {
        auto step = attempt(query, u"Server configuration"_s, configStatement(), &notes);
        const auto rows = co_await std::move(step);
        QHash<QString, std::int64_t> options;
        if (rows)
            for (const SQLRow& row : *rows) {
                const auto name = row.value(u"name").stringValue();
                const auto value = CatalogRows::integer(row, u"value");
                if (name && value) options.insert(name->toLower(), *value);
            }
        if (!options.isEmpty()) {
            if (options.contains(u"max degree of parallelism"_s)) {
                auto numa = attempt(query, u"MAXDOP (schedulers per NUMA node)"_s, numaStatement(), &notes);
                const auto numaRows = co_await std::move(numa);
                std::optional<std::int64_t> perNode;
                if (const SQLRow* row = first(numaRows)) perNode = CatalogRows::integer(*row, u"per_node");
                if (!perNode) perNode = cores;
                if (perNode)
                    findings.push_back(
                        ConfigChecks::maxdop(options.value(u"max degree of parallelism"_s), *perNode));
            }
            if (options.contains(u"cost threshold for parallelism"_s))
                findings.push_back(
                    ConfigChecks::costThreshold(options.value(u"cost threshold for parallelism"_s)));
            if (options.contains(u"max server memory (mb)"_s)) {
                std::optional<std::int64_t> physical;
                if (facts) physical = CatalogRows::integer(*facts, u"physical_mb");
                findings.push_back(
                    ConfigChecks::maxServerMemory(options.value(u"max server memory (mb)"_s), physical));
            }
            if (options.contains(u"optimize for ad hoc workloads"_s))
                findings.push_back(ConfigChecks::optimizeForAdHoc(
                    options.value(u"optimize for ad hoc workloads"_s) != 0, singleUsePercent));
        }
    }
    {
        auto step = attempt(query, u"Database settings"_s, databasesStatement(), &notes);
        const auto rows = co_await std::move(step);
        if (rows) {
            std::vector<DatabaseFacts> list = databases(*rows);
            findings.push_back(ConfigChecks::autoShrinkClose(list));
            findings.push_back(ConfigChecks::pageVerify(list));
            auto backups = attempt(query, u"Backups"_s, backupsStatement(), &notes);
            const auto backupRows = co_await std::move(backups);
            if (backupRows) {
                QHash<QString, std::int64_t> hours;
                for (const SQLRow& row : *backupRows) {
                    const auto name = row.value(u"database_name").stringValue();
                    const auto h = CatalogRows::integer(row, u"hours");
                    if (name && h) hours.insert(name->toLower(), *h);
                }
                for (DatabaseFacts& d : list) {
                    const auto found = hours.constFind(d.name.toLower());
                    d.hoursSinceFullBackup =
                        found == hours.constEnd() ? std::nullopt : std::optional<std::int64_t>(*found);
                }
                findings.push_back(ConfigChecks::backups(list));
            }
            findings.push_back(ConfigChecks::logSize(list));
            if (auto check = ConfigChecks::checkDB(list))
                findings.push_back(std::move(*check));
            else
                notes.append(
                    u"DBCC CHECKDB history skipped: this server doesn't report LastGoodCheckDbTime."_s);
            if (major) findings.push_back(ConfigChecks::compatibility(list, *major * 10));
        }
    }
    {
        auto step = attempt(query, u"TempDB files"_s, tempdbStatement(), &notes);
        const auto rows = co_await std::move(step);
        if (const SQLRow* row = first(rows)) {
            const auto files = CatalogRows::integer(*row, u"n");
            if (files && cores) findings.push_back(ConfigChecks::tempdbFiles(*files, *cores));
        }
    }
    co_return ServerReport{server, time->now(), std::move(findings), notes};
}

} // namespace ServerAnalyzer

} // namespace orvek
