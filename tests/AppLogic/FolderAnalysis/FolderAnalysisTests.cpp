#include "AppLogic/FolderAnalysis/FolderAnalysis.h"
#include "SQLKit/Analysis/JavaScriptRuleSession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

void writeAnalysedFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

SQLDiagnostic diagnosticAt(qsizetype start, std::optional<QString> rule = std::nullopt) {
    SQLDiagnostic d;
    d.range = {start, start + 1};
    d.message = u"m"_s;
    d.ruleID = std::move(rule);
    return d;
}

} // namespace

TEST(FolderAnalysis, WalkKeepsScriptsInPathOrder) {
    QTemporaryDir dir;
    const auto p = [&](const QString& r) { return dir.path() + u'/' + r; };
    for (const char* name : {"a10.sql", "a2.sql", "B.sql", "sub/UPPER.SQL", ".hidden.sql", ".git/x.sql",
                             "notes.sql.bak", "plain"})
        writeAnalysedFile(p(QString::fromUtf8(name)), "SELECT 1;");
    QDir().mkpath(p(u"folder.sql"_s));
    ASSERT_TRUE(QFile::link(p(u"a2.sql"_s), p(u"link.sql"_s)));
    EXPECT_EQ(FolderAnalysis::sqlFiles(dir.path()),
              (QStringList{p(u"a2.sql"_s), p(u"a10.sql"_s), p(u"B.sql"_s), p(u"sub/UPPER.SQL"_s)}));
    EXPECT_TRUE(FolderAnalysis::sqlFiles(p(u"missing"_s)).isEmpty());
}

TEST(FolderAnalysis, LinesAndColumnsCountLineFeedsOnly) {
    const QString text = u"ab\r\ncd\nx\n"_s;
    const auto problems = FolderAnalysis::problems(
        {diagnosticAt(0, u"R1"_s), diagnosticAt(4), diagnosticAt(5), diagnosticAt(3), diagnosticAt(9)}, text,
        std::nullopt, u"T"_s);
    ASSERT_EQ(problems.size(), 5u);
    const std::pair<qint64, qint64> expected[] = {{1, 1}, {2, 1}, {2, 2}, {1, 4}, {4, 1}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(problems[i].line, expected[i].first) << i;
        EXPECT_EQ(problems[i].column, expected[i].second) << i;
    }
    EXPECT_EQ(problems[0].ruleID, u"R1"_s);
    EXPECT_EQ(problems[1].ruleID, QString());
    auto again = FolderAnalysis::problems({diagnosticAt(0, u"R1"_s)}, text, std::nullopt, u"T"_s);
    EXPECT_NE(again[0].id, problems[0].id);
    EXPECT_EQ(again[0], problems[0]); // identity is not part of equality
}

TEST(FolderAnalysis, RunAnalysesSkipsLargeFilesReportsProgressAndStopsOnCancel) {
    QTemporaryDir dir;
    const auto p = [&](const QString& r) { return dir.path() + u'/' + r; };
    writeAnalysedFile(p(u"1.sql"_s), "SELECT * FROM t\nGO\n");
    QByteArray exact(FolderAnalysis::maxFileSize, ' ');
    exact.replace(0, 9, "SELECT 1;");
    writeAnalysedFile(p(u"2.sql"_s), exact);
    writeAnalysedFile(p(u"3.sql"_s), exact + " ");
    writeAnalysedFile(p(u"4.sql"_s), "SELECT 2;");
    QFile::setPermissions(p(u"4.sql"_s), QFileDevice::Permissions{});
    const bool unreadable = !QFile(p(u"4.sql"_s)).open(QIODevice::ReadOnly);

    JavaScriptRuleSession js;
    std::vector<std::pair<qint64, qint64>> progress;
    int configs = 0;
    const auto report = FolderAnalysis::run(
        dir.path(),
        [&](const QString&) {
            ++configs;
            return AnalysisConfig{};
        },
        [&](qint64 done, qint64 total) { progress.emplace_back(done, total); },
        [&](const QString& file, const QString&) {
            std::vector<SQLDiagnostic> extra;
            if (file.endsWith(u"1.sql"_s)) extra.push_back(diagnosticAt(16, u"ext:1"_s));
            return extra;
        },
        js);
    EXPECT_EQ(report.title, QFileInfo(dir.path()).fileName());
    EXPECT_EQ(report.skipped, (QStringList{p(u"3.sql"_s)}));
    EXPECT_EQ(report.scannedFiles, unreadable ? 2 : 3);
    EXPECT_EQ(configs, unreadable ? 2 : 3);
    EXPECT_EQ(progress, (std::vector<std::pair<qint64, qint64>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    EXPECT_FALSE(report.cancelled);
    ASSERT_FALSE(report.problems.empty());
    EXPECT_EQ(report.problems.front().title, u"1.sql"_s);
    const auto& last1 = *std::find_if(report.problems.rbegin(), report.problems.rend(),
                                      [](const AnalysisProblem& x) { return x.title == u"1.sql"_s; });
    EXPECT_EQ(last1.ruleID, u"ext:1"_s); // the external findings follow the file's own
    EXPECT_EQ(last1.line, 2);

    std::atomic<bool> cancel{true};
    progress.clear();
    const auto stopped = FolderAnalysis::run(
        dir.path(), {}, [&](qint64 d, qint64 t) { progress.emplace_back(d, t); }, {}, js, &cancel);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(stopped.scannedFiles, 0);
    EXPECT_TRUE(progress.empty());
    QTemporaryDir empty;
    const auto none = FolderAnalysis::run(
        empty.path(), {}, [&](qint64 d, qint64 t) { progress.emplace_back(d, t); }, {}, js);
    EXPECT_EQ(none, (AnalysisReport{QFileInfo(empty.path()).fileName(), {}, {}, 0, false, std::nullopt}));
    EXPECT_TRUE(progress.empty());
}
