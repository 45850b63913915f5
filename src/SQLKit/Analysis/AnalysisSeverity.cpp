/*
 * Converts severities and categories to their JSON text and back, and severities to those of the
 * editor. The readers keep no table of their own: they try each value of the header's array and
 * compare its jsonText. A new enum value therefore needs a place in both the array and the switch,
 * or it cannot be read back.
 */
#include "SQLKit/Analysis/AnalysisSeverity.h"

namespace orvek {

QString jsonText(AnalysisSeverity severity) {
    switch (severity) {
    case AnalysisSeverity::off:
        return QStringLiteral("off");
    case AnalysisSeverity::info:
        return QStringLiteral("info");
    case AnalysisSeverity::warning:
        return QStringLiteral("warning");
    case AnalysisSeverity::error:
        return QStringLiteral("error");
    }
    // Reached only by a value outside the enum; the result is then a null string.
    return {};
}

// The comparison is case-sensitive: "error" is read, "Error" gives none.
std::optional<AnalysisSeverity> analysisSeverityFromJson(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    for (AnalysisSeverity s : allAnalysisSeverities)
        if (jsonText(s) == value.toString()) return s;
    return std::nullopt;
}

// None also answers a value outside the enum, so it does not prove that the severity was off.
std::optional<SQLDiagnostic::Severity> diagnostic(AnalysisSeverity severity) {
    switch (severity) {
    case AnalysisSeverity::off:
        return std::nullopt;
    case AnalysisSeverity::info:
        return SQLDiagnostic::Severity::info;
    case AnalysisSeverity::warning:
        return SQLDiagnostic::Severity::warning;
    case AnalysisSeverity::error:
        return SQLDiagnostic::Severity::error;
    }
    return std::nullopt;
}

QString jsonText(AnalysisCategory category) {
    switch (category) {
    case AnalysisCategory::design:
        return QStringLiteral("Design");
    case AnalysisCategory::performance:
        return QStringLiteral("Performance");
    case AnalysisCategory::naming:
        return QStringLiteral("Naming");
    case AnalysisCategory::correctness:
        return QStringLiteral("Correctness");
    case AnalysisCategory::security:
        return QStringLiteral("Security");
    case AnalysisCategory::deprecated:
        return QStringLiteral("Deprecated");
    case AnalysisCategory::style:
        return QStringLiteral("Style");
    }
    return {};
}

std::optional<AnalysisCategory> analysisCategoryFromJson(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    // Here the texts are capitalised, so "design" does not match "Design".
    for (AnalysisCategory c : allAnalysisCategories)
        if (jsonText(c) == value.toString()) return c;
    return std::nullopt;
}

} // namespace orvek
