#pragma once
// The two outside SQL linters, sqlfluff and TSQLLint: finding them, running one over a copy of a
// script in a private work folder with a generated configuration and an environment of its own,
// and reading their output into editor findings. A failed run becomes one first-line finding.

#include "AppLogic/Tools/ProcessRunner.h"
#include "SQLKit/Analysis/AnalysisConfig.h"
#include "SQLKit/Diagnostics/SQLDiagnostic.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace orvek {

enum class ExternalLinterKind { sqlfluff, tsqllint };

namespace ExternalLinterKinds {
inline constexpr ExternalLinterKind allCases[] = {ExternalLinterKind::sqlfluff, ExternalLinterKind::tsqllint};
QString rawValue(ExternalLinterKind kind); // also its executable name
QString title(ExternalLinterKind kind);
QString prefix(ExternalLinterKind kind);
QString installHint(ExternalLinterKind kind);
} // namespace ExternalLinterKinds

namespace ExternalLinters {

struct Invocation {
    QString executable;
    QStringList arguments;
    QHash<QString, QString> environment; // the child's whole environment
    QString currentDirectory;
    QString sqlFile;
    QString configFile;
    QString configText;
    bool operator==(const Invocation&) const = default;
};

inline constexpr std::chrono::seconds timeout{20};

const QString& tsqllintConfig();

// Positions of a script: 1-based lines split at line feeds, characters counted by code point.
class LineMap {
public:
    explicit LineMap(QString text);
    qsizetype offset(qint64 line, qint64 character) const;
    TextRange word(qsizetype at) const;

private:
    QString m_text;
    std::vector<qsizetype> m_starts;
};

std::optional<QString> locate(ExternalLinterKind kind, const std::optional<QString>& path,
                              const QString& home,
                              const std::function<bool(const QString&)>& isExecutable = {});
QString makeWorkDirectory();
QString safeFileName(const std::optional<QString>& name);
Invocation invocation(ExternalLinterKind kind, const QString& executable, const QString& workDir,
                      const std::optional<QString>& fileName, bool sqlfluffIgnoresLocalConfig,
                      std::optional<QString> dotnetRoot);
bool supportsIgnoreLocalConfig(const QString& help);
bool sqlfluffIgnoresLocalConfig(const QString& executable); // blocking; cached per executable

std::expected<std::vector<SQLDiagnostic>, ToolError> parseSQLFluff(const QString& output,
                                                                   const QString& text);
std::vector<SQLDiagnostic> parseTSQLLint(const QString& output, const QString& text);

// Blocking: call off the main thread.
std::expected<std::vector<SQLDiagnostic>, ToolError>
runBlocking(ExternalLinterKind kind, const QString& executable, const QString& text,
            const std::optional<QString>& file, std::chrono::milliseconds limit);
std::vector<SQLDiagnostic>
diagnosticsBlocking(const std::vector<std::pair<ExternalLinterKind, QString>>& linters, const QString& text,
                    const std::optional<QString>& file, const AnalysisConfig& config,
                    std::chrono::milliseconds limit = timeout);
// The same off the main thread.
QCoro::Task<std::vector<SQLDiagnostic>>
diagnostics(std::vector<std::pair<ExternalLinterKind, QString>> linters, QString text,
            std::optional<QString> file, AnalysisConfig config);

} // namespace ExternalLinters

} // namespace orvek
