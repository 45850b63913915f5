#pragma once
#include "SQLKit/Analysis/AnalysisSeverity.h"
#include "SQLKit/Analysis/CustomRuleSpec.h"
#include "SQLKit/Analysis/LintDecodeFailure.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <expected>
#include <optional>
#include <vector>

namespace orvek {

// The failure of reading a project lint file; `message` is shown to the user.
struct LintFileError {
    QString message;
    bool operator==(const LintFileError&) const = default;
};

// One layer of analysis configuration: the user's settings or a project's .orveklint.json.
struct LintFile {
    std::optional<QMap<QString, AnalysisSeverity>> rules; // rule id (any case) to severity
    std::optional<std::vector<CustomRuleSpec>> customRules;

    static QString fileName(); // ".orveklint.json"

    static std::expected<LintFile, LintFileError> parse(const QByteArray& bytes);
    // Decodes a layer from a JSON value (the user settings keep one inside their own file).
    static std::expected<LintFile, LintDecodeFailure> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
    // The user text of a decoding failure: "wrong type at rules", "missing "id" in customRules[0]".
    static QString describe(const LintDecodeFailure& failure);

    bool operator==(const LintFile&) const = default;
};

} // namespace orvek
