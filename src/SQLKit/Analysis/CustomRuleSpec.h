#pragma once
#include "SQLKit/Analysis/AnalysisSeverity.h"
#include "SQLKit/Analysis/LintDecodeFailure.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <array>
#include <expected>
#include <optional>

namespace orvek {

// One user-defined analysis rule: a regular-expression rule, or a JavaScript rule when it has
// `js` or `script`. The same JSON form serves the user settings and the project lint file.
struct CustomRuleSpec {
    // The unit of text a regular-expression rule is applied to.
    enum class Scope { statement, batch, file };
    static constexpr std::array<Scope, 3> allScopes{Scope::statement, Scope::batch, Scope::file};

    QString id;
    QString message; // also the rule's title
    AnalysisSeverity severity = AnalysisSeverity::warning;
    Scope scope = Scope::statement;
    QString match;
    std::optional<QString> unless;
    std::optional<QString> explanation;
    std::optional<QString> js;     // JavaScript source
    std::optional<QString> script; // path of a JavaScript file; its loader puts the file into js

    CustomRuleSpec() = default;
    explicit CustomRuleSpec(QString id)
        : id(std::move(id)) {}
    CustomRuleSpec(QString id, QString message, AnalysisSeverity severity = AnalysisSeverity::warning,
                   Scope scope = Scope::statement, QString match = {},
                   std::optional<QString> unless = std::nullopt,
                   std::optional<QString> explanation = std::nullopt,
                   std::optional<QString> js = std::nullopt, std::optional<QString> script = std::nullopt)
        : id(std::move(id))
        , message(std::move(message))
        , severity(severity)
        , scope(scope)
        , match(std::move(match))
        , unless(std::move(unless))
        , explanation(std::move(explanation))
        , js(std::move(js))
        , script(std::move(script)) {}

    bool isJavaScript() const { return js.has_value() || script.has_value(); }
    // The first reason the rule can't run, or none.
    std::optional<QString> problem() const;

    QJsonObject toJson() const;
    // Decodes one rule object; `path` is where it sits, for the failure's location.
    static std::expected<CustomRuleSpec, LintDecodeFailure>
    fromJson(const QJsonValue& value, std::vector<LintDecodeFailure::PathKey> path = {});

    bool operator==(const CustomRuleSpec&) const = default;
};

// "statement", "batch", "file".
QString jsonText(CustomRuleSpec::Scope scope);
std::optional<CustomRuleSpec::Scope> customRuleScopeFromJson(const QJsonValue& value);

} // namespace orvek
