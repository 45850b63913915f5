#pragma once
// The user's code analysis settings (analysis on or off, severity overrides, custom rules, the
// external linters' switches), kept in "code-analysis.json" in the support directory.

#include "Persistence/StoreError.h"
#include "SQLKit/Analysis/AnalysisSeverity.h"
#include "SQLKit/Analysis/CustomRuleSpec.h"
#include "SQLKit/Analysis/LintFile.h"
#include "TextKit/TimeSource.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <expected>
#include <vector>

namespace orvek {

class AnalysisRule;

struct CodeAnalysisSettings {
    bool enabled = true;
    QMap<QString, AnalysisSeverity> rules; // looked up by the upper-cased rule id
    std::vector<CustomRuleSpec> customRules;
    QMap<QString, bool> externalLinters; // by the linter kind's raw value

    bool isEnabled(const QString& linterKind) const { return externalLinters.value(linterKind, false); }
    AnalysisSeverity severity(const AnalysisRule& rule, bool hasSchema) const;
    LintFile lintFile() const; // the user layer

    // Missing or null keys take the defaults; a value of the wrong type fails the whole value.
    static std::optional<CodeAnalysisSettings> fromJson(const QJsonObject& object);
    QJsonObject toJson() const; // all four keys

    bool operator==(const CodeAnalysisSettings&) const = default;
};

class CodeAnalysisSettingsStore {
public:
    // `time`: the clock a file set aside is named by.
    CodeAnalysisSettingsStore(const QString& directory, RequiredTimeSource time);
    const QString& path() const { return m_path; }

    // Never fails: defaults when the file is missing or unreadable. A file that exists but does not
    // decode is set aside under a name carrying the time, so the next save cannot overwrite it.
    CodeAnalysisSettings load() const;
    std::expected<void, StoreError> save(const CodeAnalysisSettings& settings) const;
    // Reads the file as load() does, turns the rule off and saves.
    std::expected<void, StoreError> disable(const QString& ruleID) const;

private:
    QString m_path;
    RequiredTimeSource m_time;
};

} // namespace orvek
