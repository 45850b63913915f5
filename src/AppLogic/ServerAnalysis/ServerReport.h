#pragma once
// The findings of a server analysis, their report, and its Markdown and HTML renderings.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orvek {

enum class FindingSeverity { high = 0, medium = 1, low = 2, pass = 3 };
enum class FindingSection { planCache, configuration };
enum class FindingCategory {
    missingIndex,
    implicitConversion,
    spill,
    keyLookup,
    planWarning,
    singleUsePlans,
    maxdop,
    costThreshold,
    maxServerMemory,
    optimizeForAdHoc,
    autoShrinkClose,
    pageVerify,
    backups,
    logSize,
    checkDB,
    tempdbFiles,
    compatibility,
};

namespace FindingSeverities {
inline constexpr FindingSeverity all[] = {FindingSeverity::high, FindingSeverity::medium,
                                          FindingSeverity::low, FindingSeverity::pass};
QString label(FindingSeverity severity);
// The case name: "high", "medium", "low", "pass" (the badge's CSS class).
QString name(FindingSeverity severity);
std::optional<FindingSeverity> fromRawValue(int raw);
} // namespace FindingSeverities

namespace FindingSections {
inline constexpr FindingSection all[] = {FindingSection::planCache, FindingSection::configuration};
// The heading: "Plan cache", "Configuration".
QString rawValue(FindingSection section);
} // namespace FindingSections

namespace FindingCategories {
QString rawValue(FindingCategory category); // the case name
std::optional<FindingCategory> fromRawValue(const QString& raw);
} // namespace FindingCategories

struct ServerFinding {
    FindingSection section = FindingSection::configuration;
    FindingCategory category = FindingCategory::planWarning;
    FindingSeverity severity = FindingSeverity::pass;
    QString title;
    QString what;
    QString why; // empty: not rendered
    QStringList evidence;
    std::optional<QString> fixScript;
    std::optional<QString> fixDatabase;
    QString id; // category, "|", title unless the producer gives one

    ServerFinding() = default;
    ServerFinding(FindingSection section, FindingCategory category, FindingSeverity severity, QString title,
                  QString what, QString why, QStringList evidence,
                  std::optional<QString> fixScript = std::nullopt,
                  std::optional<QString> fixDatabase = std::nullopt,
                  std::optional<QString> id = std::nullopt);

    bool operator==(const ServerFinding&) const = default;
};

struct ServerReport {
    QString server;
    QDateTime generatedAt;
    std::vector<ServerFinding> findings;
    QStringList notes;

    // Every severity present, zero included.
    QHash<FindingSeverity, int> counts() const;
    // The section's findings, high first; equal severities keep their order.
    std::vector<ServerFinding> findingsIn(FindingSection section) const;
    // "yyyy-MM-dd HH:mm", local time, the same digits and 24-hour clock in every locale.
    QString dateText() const;
    QString markdown() const;
    QString html() const;
    // &, <, >, " and ' as entities, walked one user-perceived character at a time.
    static QString escape(const QString& text);

    bool operator==(const ServerReport&) const = default;
};

} // namespace orvek
