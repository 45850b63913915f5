#pragma once
#include "SQLKit/Format/FormatRules.h"
#include "SQLKit/Format/KeywordCase.h"
#include "SQLKit/Format/SQLFormatStyle.h"
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <expected>
#include <optional>

namespace orvek {

// The user's formatting choices as the formatter takes them.
struct FormatOptions {
    SQLFormatStyle style = SQLFormatStyle::standard;
    KeywordCase keywordCase = KeywordCase::upper;
    int indentWidth = 4; // spaces a level; the printer clamps it to 0...16
    int maxLineWidth = 100;
    std::optional<FormatRules> customRules; // replaces the style's preset when set

    // The rules in force: the custom rules when set, else the style's preset.
    FormatRules rules() const { return customRules ? *customRules : orvek::rules(style); }
    // Stores the rules as custom rules, whatever they are.
    void setRules(const FormatRules& r) { customRules = r; }

    // "style", "keywordCase", "indentWidth", "maxLineWidth", and "customRules" only when set.
    QJsonObject toJson() const;

    bool operator==(const FormatOptions&) const = default;
};

struct FormatOptionsError {
    QString message;
    bool operator==(const FormatOptionsError&) const = default;
};

// The four required keys must be present with the right types and known names; "customRules" is
// optional (missing or null gives none); other keys are ignored.
std::expected<FormatOptions, FormatOptionsError> formatOptionsFromJson(const QJsonValue& json);

} // namespace orvek
