#include "AppLogic/FolderAnalysis/AnalysisReportGroups.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

AnalysisProblem problem(std::optional<QString> file, QString rule, SQLDiagnostic::Severity severity,
                        QString message, qint64 line = 1) {
    AnalysisProblem p;
    p.fileURL = std::move(file);
    p.title = u"Query 1"_s;
    p.line = line;
    p.column = 3;
    p.ruleID = std::move(rule);
    p.severity = severity;
    p.message = std::move(message);
    return p;
}

} // namespace

TEST(AnalysisReportGroups, GroupsCountsAndCsv) {
    using S = SQLDiagnostic::Severity;
    AnalysisReport empty;
    EXPECT_TRUE(AnalysisReportGroups::groups(empty, std::nullopt).empty());
    EXPECT_EQ(AnalysisReportGroups::counts(empty), (AnalysisCounts{0, 0, 0}));
    EXPECT_EQ(AnalysisReportGroups::csv(empty, std::nullopt), u"File,Line,Column,Rule,Severity,Message\n"_s);

    AnalysisReport report;
    report.problems = {problem(u"/s/a.sql"_s, u"sr001"_s, S::warning, u"lower"_s),
                       problem(u"/s/a.sql"_s, u"SR001"_s, S::error, u"upper, \"quoted\"\nnext"_s, 2),
                       problem(std::nullopt, QString(), S::info, u"  =SUM(1)"_s),
                       problem(u"/s/b.sql"_s, u"SR001"_s, S::warning, u"-x"_s, 4)};
    const auto groups = AnalysisReportGroups::groups(report, std::nullopt);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].ruleID, QString());
    EXPECT_EQ(groups[1].ruleID, u"SR001"_s);
    EXPECT_EQ(groups[1].problems.size(), 2u);
    EXPECT_EQ(groups[2].ruleID, u"sr001"_s);
    EXPECT_EQ(AnalysisReportGroups::counts(report), (AnalysisCounts{1, 2, 1}));
    EXPECT_TRUE(AnalysisReportGroups::groups(report, QSet<S>{}).empty());
    EXPECT_EQ(AnalysisReportGroups::csv(report, QSet<S>{}), u"File,Line,Column,Rule,Severity,Message\n"_s);
    EXPECT_EQ(AnalysisReportGroups::csv(report, std::nullopt),
              u"File,Line,Column,Rule,Severity,Message\n"
              "\"Query 1\",1,3,\"\",\"info\",\"'  =SUM(1)\"\n"
              "\"/s/a.sql\",2,3,\"SR001\",\"error\",\"upper, \"\"quoted\"\"\nnext\"\n"
              "\"/s/b.sql\",4,3,\"SR001\",\"warning\",\"'-x\"\n"
              "\"/s/a.sql\",1,3,\"sr001\",\"warning\",\"lower\"\n"_s);
    EXPECT_EQ(AnalysisReportGroups::groups(report, QSet<S>{S::error}).size(), 1u);
}
