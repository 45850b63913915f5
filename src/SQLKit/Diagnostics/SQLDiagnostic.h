#pragma once
#include "SQLKit/Diagnostics/AnalysisFix.h"
#include "SQLKit/Text/TextRange.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace orvek {

// A problem marker in SQL text. Local checks, server validation, run errors, code analysis and
// external linters all report through it.
struct SQLDiagnostic {
    enum class Severity { error, warning, info };
    enum class Source { local, server, run, analysis };
    static constexpr std::array<Source, 4> allSources{Source::local, Source::server, Source::run,
                                                      Source::analysis};

    TextRange range;
    Severity severity = Severity::error;
    QString message;
    Source source = Source::local;
    std::optional<QString> suggestion;          // a replacement name for the marked text
    std::optional<QStringList> suggestionParts; // the same, as unquoted name parts
    std::optional<QString> ruleID;
    std::optional<AnalysisFix> fix;

    bool operator==(const SQLDiagnostic&) const = default;
};

} // namespace orvek
