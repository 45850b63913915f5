#pragma once
// What the Problems tab shows and copies of a report: problems grouped by rule, counts by
// severity, and the report as CSV ("File,Line,Column,Rule,Severity,Message").

#include "AppLogic/FolderAnalysis/FolderAnalysis.h"

#include <QSet>

#include <optional>

namespace orvek {

struct AnalysisReportGroup {
    QString ruleID; // may be empty; also the group's identity
    std::vector<AnalysisProblem> problems;
    bool operator==(const AnalysisReportGroup&) const = default;
};

struct AnalysisCounts {
    qint64 errors = 0;
    qint64 warnings = 0;
    qint64 infos = 0;
    bool operator==(const AnalysisCounts&) const = default;
};

namespace AnalysisReportGroups {

using Severities = std::optional<QSet<SQLDiagnostic::Severity>>; // none: every severity

QString severityName(SQLDiagnostic::Severity severity); // "error", "warning", "info"
// Groups by exact rule id, ordered by code point (the empty id first), problems in report order.
std::vector<AnalysisReportGroup> groups(const AnalysisReport& report, const Severities& severities);
AnalysisCounts counts(const AnalysisReport& report);
QString csv(const AnalysisReport& report, const Severities& severities);

} // namespace AnalysisReportGroups

} // namespace orvek
