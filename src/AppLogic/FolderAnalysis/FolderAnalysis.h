#pragma once
// Runs the code analysis over every T-SQL script under a folder and gathers the findings as
// problems with a file, a line and a column; the same conversion serves one editor tab's analysis.

#include "SQLKit/Analysis/AnalysisConfig.h"
#include "SQLKit/Diagnostics/SQLDiagnostic.h"
#include "SQLKit/Schema/SchemaSnapshot.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace orvek {

class JavaScriptRuleSession;

struct AnalysisProblem {
    QUuid id = QUuid::createUuid(); // identity for lists; not part of equality
    std::optional<QString> fileURL;
    QString title;
    qint64 line = 1;
    qint64 column = 1; // UTF-16 units, from 1
    TextRange range;
    QString ruleID; // empty when the finding has none
    SQLDiagnostic::Severity severity = SQLDiagnostic::Severity::warning;
    QString message;

    bool operator==(const AnalysisProblem& o) const {
        return fileURL == o.fileURL && title == o.title && line == o.line && column == o.column &&
               range == o.range && ruleID == o.ruleID && severity == o.severity && message == o.message;
    }
};

struct AnalysisReport {
    QString title;
    std::vector<AnalysisProblem> problems;
    QStringList skipped; // larger than the size limit, in walk order
    qint64 scannedFiles = 0;
    bool cancelled = false;
    std::optional<QUuid> sourceTabID;
    bool operator==(const AnalysisReport&) const = default;
};

namespace FolderAnalysis {

inline constexpr qint64 maxFileSize = 2097152;

using ConfigFor = std::function<AnalysisConfig(const QString& file)>;
using Progress = std::function<void(qint64 done, qint64 total)>;
using External = std::function<std::vector<SQLDiagnostic>(const QString& file, const QString& text)>;

// Scripts (".sql" in any letter case, regular files) under the folder; hidden names and links are
// not followed; ordered by path, letter case ignored and digit runs by value.
QStringList sqlFiles(const QString& folder);

std::vector<AnalysisProblem> problems(const std::vector<SQLDiagnostic>& diagnostics, const QString& text,
                                      const std::optional<QString>& fileURL, const QString& title);
std::vector<AnalysisProblem> problems(const QString& text, const std::optional<QString>& fileURL,
                                      const QString& title, const AnalysisConfig& config,
                                      const std::optional<SchemaSnapshot>& schema,
                                      JavaScriptRuleSession& jsSession);

// Blocking; call off the main thread. `cancel` is looked at before each file and after the last.
AnalysisReport run(const QString& folder, const ConfigFor& config, const Progress& progress,
                   const External& external, JavaScriptRuleSession& jsSession,
                   const std::atomic<bool>* cancel = nullptr);

} // namespace FolderAnalysis

} // namespace orvek
