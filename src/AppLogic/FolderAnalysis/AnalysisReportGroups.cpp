#include "AppLogic/FolderAnalysis/AnalysisReportGroups.h"

#include "AppLogic/Results/ResultCopy.h"

#include <map>

using namespace Qt::Literals::StringLiterals;

namespace orvek::AnalysisReportGroups {

QString severityName(SQLDiagnostic::Severity severity) {
    switch (severity) {
    case SQLDiagnostic::Severity::error:
        return u"error"_s;
    case SQLDiagnostic::Severity::warning:
        return u"warning"_s;
    case SQLDiagnostic::Severity::info:
        return u"info"_s;
    }
    return {};
}

std::vector<AnalysisReportGroup> groups(const AnalysisReport& report, const Severities& severities) {
    // QString's operator< compares UTF-16 units; rule ids are ASCII, where that is code-point order.
    std::map<QString, std::vector<AnalysisProblem>> byRule;
    for (const AnalysisProblem& p : report.problems)
        if (!severities || severities->contains(p.severity)) byRule[p.ruleID].push_back(p);
    std::vector<AnalysisReportGroup> out;
    for (auto& [rule, problems] : byRule)
        out.push_back({rule, std::move(problems)});
    return out;
}

AnalysisCounts counts(const AnalysisReport& report) {
    AnalysisCounts c;
    for (const AnalysisProblem& p : report.problems) {
        switch (p.severity) {
        case SQLDiagnostic::Severity::error:
            ++c.errors;
            break;
        case SQLDiagnostic::Severity::warning:
            ++c.warnings;
            break;
        case SQLDiagnostic::Severity::info:
            ++c.infos;
            break;
        }
    }
    return c;
}

QString csv(const AnalysisReport& report, const Severities& severities) {
    QString out = u"File,Line,Column,Rule,Severity,Message\n"_s;
    for (const AnalysisReportGroup& group : groups(report, severities)) {
        for (const AnalysisProblem& p : group.problems) {
            out += ResultCopy::csvText(p.fileURL.value_or(p.title)) + u',' + QString::number(p.line) + u',' +
                   QString::number(p.column) + u',' + ResultCopy::csvText(p.ruleID) + u',' +
                   ResultCopy::csvText(severityName(p.severity)) + u',' + ResultCopy::csvText(p.message) +
                   u'\n';
        }
    }
    return out;
}

} // namespace orvek::AnalysisReportGroups
