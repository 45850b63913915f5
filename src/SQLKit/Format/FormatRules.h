#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <expected>
#include <optional>

namespace orvek {

// The layout rules of the T-SQL formatter. Made without arguments they equal the standard preset.
struct FormatRules {
    enum class ListLayout : std::uint8_t { onePerLine, fitToWidth };
    enum class ConditionLayout : std::uint8_t { breakBeforeAndOr, fitToWidth, eachOnOwnLine };

    static constexpr std::array<ListLayout, 2> allListLayouts{ListLayout::onePerLine, ListLayout::fitToWidth};
    static constexpr std::array<ConditionLayout, 3> allConditionLayouts{
        ConditionLayout::breakBeforeAndOr, ConditionLayout::fitToWidth, ConditionLayout::eachOnOwnLine};

    bool riverAlignment = false;               // clause keywords right-aligned
    ListLayout lists = ListLayout::onePerLine; // comma lists
    bool leadingCommas = false;                // commas start the next line
    bool singleItemOnKeywordLine = true;       // a one-item list stays on its keyword's line
    ConditionLayout conditions = ConditionLayout::breakBeforeAndOr; // WHERE and HAVING
    bool indentJoins = true;                                        // JOINs indented under FROM
    bool onOnNewLine = false;                                       // a join's ON on its own line
    bool clauseBodyOnNewLine = false; // target after FROM, INTO, VALUES below it
    bool useTabs = false;             // indent with tabs

    // All nine keys, always.
    QJsonObject toJson() const;

    bool operator==(const FormatRules&) const = default;
};

// Why stored rules could not be read.
struct FormatRulesError {
    QString message;
    bool operator==(const FormatRulesError&) const = default;
};

// Reads the JSON object: a missing or null key takes its initial value, a value of the wrong type or an
// unknown layout name fails the whole object, other keys are ignored.
std::expected<FormatRules, FormatRulesError> formatRulesFromJson(const QJsonValue& json);

// Stored forms ("onePerLine", ...) and picker titles ("One per line", ...).
QString rawValue(FormatRules::ListLayout layout);
QString rawValue(FormatRules::ConditionLayout layout);
QString title(FormatRules::ListLayout layout);
QString title(FormatRules::ConditionLayout layout);
std::optional<FormatRules::ListLayout> listLayoutFromRawValue(QStringView raw);
std::optional<FormatRules::ConditionLayout> conditionLayoutFromRawValue(QStringView raw);

} // namespace orvek
