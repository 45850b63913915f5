#pragma once
#include "SQLKit/Diagnostics/SQLDiagnostic.h"

#include <QJsonValue>
#include <QString>
#include <array>
#include <optional>

namespace orvek {

// How a rule's findings are reported; ordered off < info < warning < error.
enum class AnalysisSeverity { off, info, warning, error };

inline constexpr std::array<AnalysisSeverity, 4> allAnalysisSeverities{
    AnalysisSeverity::off, AnalysisSeverity::info, AnalysisSeverity::warning, AnalysisSeverity::error};

// "off", "info", "warning", "error".
QString jsonText(AnalysisSeverity severity);
// The severity a bare JSON string names exactly; anything else is none.
std::optional<AnalysisSeverity> analysisSeverityFromJson(const QJsonValue& value);
// The editor severity a finding is shown with; none for off.
std::optional<SQLDiagnostic::Severity> diagnostic(AnalysisSeverity severity);

// The group a built-in rule belongs to, in the order the settings list them.
enum class AnalysisCategory { design, performance, naming, correctness, security, deprecated, style };

inline constexpr std::array<AnalysisCategory, 7> allAnalysisCategories{
    AnalysisCategory::design,      AnalysisCategory::performance, AnalysisCategory::naming,
    AnalysisCategory::correctness, AnalysisCategory::security,    AnalysisCategory::deprecated,
    AnalysisCategory::style};

// "Design", "Performance", ...: the JSON text, also the display name.
QString jsonText(AnalysisCategory category);
std::optional<AnalysisCategory> analysisCategoryFromJson(const QJsonValue& value);

} // namespace orvek
