/*
 * Reads a custom rule from JSON, writes it back and tells what keeps it from running. fromJson
 * checks the shape only and stops at the first field that fails, returning the path to it;
 * problem() judges the content, such as the id and the patterns. A rule that was read without
 * failure can therefore still have a problem, and CustomRuleRunner asks for it before it compiles
 * the patterns. Both treat JavaScript rules apart, since those can do without a message and a
 * match pattern.
 */
#include "SQLKit/Analysis/CustomRuleSpec.h"

#include "SQLKit/Analysis/CodeAnalyzer.h"
#include "SQLKit/Text/Regex.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

using Failure = LintDecodeFailure;
using Path = std::vector<Failure::PathKey>;

// Takes the path by value, so the caller's own path stays as it was and can serve for the next
// field.
Path with(Path path, Failure::PathKey key) {
    path.push_back(std::move(key));
    return path;
}

// A required text: missing key, null and wrong type each fail as the decoder would report them.
std::expected<QString, Failure> requiredText(const QJsonObject& o, const QString& key, const Path& path) {
    // A missing key is reported at the path of the object, with the key beside it; the other two
    // failures have the key at the end of the path. This test comes first because value() gives
    // Undefined for a missing key, which would end as a wrong type.
    if (!o.contains(key)) return std::unexpected(Failure{Failure::Kind::keyNotFound, path, key});
    const QJsonValue v = o.value(key);
    if (v.isNull()) return std::unexpected(Failure{Failure::Kind::valueNotFound, with(path, key), {}});
    if (!v.isString()) return std::unexpected(Failure{Failure::Kind::typeMismatch, with(path, key), {}});
    return v.toString();
}

// An optional text: missing or null is none.
std::expected<std::optional<QString>, Failure> optionalText(const QJsonObject& o, const QString& key,
                                                            const Path& path) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) return std::optional<QString>();
    if (!v.isString()) return std::unexpected(Failure{Failure::Kind::typeMismatch, with(path, key), {}});
    return std::optional<QString>(v.toString());
}

// Takes a whole code point and accepts letters and digits of any script, not just ASCII.
bool isIdCharacter(char32_t c) {
    return QChar::isLetterOrNumber(c) || c == U'_' || c == U'-';
}

// Blank for a message: spaces and tabs only (line breaks are not blank here).
bool isBlankLine(QStringView s) {
    // An empty text counts as blank, as the loop has nothing to reject. Separator_Space takes in
    // the no-break space along with the plain one.
    for (QChar c : s)
        if (c != u'\t' && c.category() != QChar::Separator_Space) return false;
    return true;
}

} // namespace

QString jsonText(CustomRuleSpec::Scope scope) {
    switch (scope) {
    case CustomRuleSpec::Scope::statement:
        return u"statement"_s;
    case CustomRuleSpec::Scope::batch:
        return u"batch"_s;
    case CustomRuleSpec::Scope::file:
        return u"file"_s;
    }
    return {};
}

std::optional<CustomRuleSpec::Scope> customRuleScopeFromJson(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    // Compares with what jsonText writes, so reading and writing share one spelling. Case counts:
    // "file" is found, "File" is not.
    for (CustomRuleSpec::Scope s : CustomRuleSpec::allScopes)
        if (jsonText(s) == value.toString()) return s;
    return std::nullopt;
}

std::optional<QString> CustomRuleSpec::problem() const {
    bool idOK = !id.isEmpty();
    // Converted to code points first; a letter stored as a surrogate pair would otherwise be
    // tested as two halves and refused.
    for (char32_t c : id.toUcs4())
        idOK = idOK && isIdCharacter(c);
    if (!idOK) return u"Custom rule ID '"_s + id + u"' must be letters, digits, '_' or '-'"_s;
    // The lookup ignores the case of the id, so "ov007" clashes with OV007.
    if (CodeAnalyzer::rule(id))
        return u"Custom rule '"_s + id + u"' uses a built-in rule's ID; it was skipped"_s;
    // A rule with js text is done here: neither its message nor its match pattern is tested. js
    // also goes before script when both are set.
    if (js) {
        if (js->trimmed().isEmpty()) return u"JavaScript rule '"_s + id + u"' has no script"_s;
        return std::nullopt;
    }
    // Reached only when a script is named but js holds no text for it.
    if (script) return u"JavaScript rule '"_s + id + u"': its script "_s + *script + u" couldn't be read"_s;
    if (isBlankLine(message)) return u"Custom rule '"_s + id + u"' has no message"_s;
    if (match.isEmpty()) return u"Custom rule '"_s + id + u"' has no match pattern"_s;
    Regex::Options options;
    options.caseInsensitive = true;
    // Compiled just to learn whether it is valid; the result is thrown away and run compiles again
    // with its own options.
    if (!Regex::compile(match, options)) return u"Custom rule '"_s + id + u"': invalid match regex"_s;
    // An empty unless counts as none, as it does in run.
    if (unless && !unless->isEmpty() && !Regex::compile(*unless, options))
        return u"Custom rule '"_s + id + u"': invalid unless regex"_s;
    return std::nullopt;
}

QJsonObject CustomRuleSpec::toJson() const {
    QJsonObject o{{u"id"_s, id},
                  {u"message"_s, message},
                  {u"severity"_s, jsonText(severity)},
                  {u"scope"_s, jsonText(scope)},
                  {u"match"_s, match}};
    // Optional fields are written only when set, so reading the object back tells an absent one
    // from an empty one. The five above are written even when empty.
    if (unless) o.insert(u"unless"_s, *unless);
    if (explanation) o.insert(u"explanation"_s, *explanation);
    if (js) o.insert(u"js"_s, *js);
    if (script) o.insert(u"script"_s, *script);
    return o;
}

std::expected<CustomRuleSpec, LintDecodeFailure> CustomRuleSpec::fromJson(const QJsonValue& value,
                                                                          Path path) {
    // Null is not an object either, so it has to be tested first to be reported as a missing value
    // and not as a wrong type.
    if (value.isNull()) return std::unexpected(Failure{Failure::Kind::valueNotFound, path, {}});
    if (!value.isObject()) return std::unexpected(Failure{Failure::Kind::typeMismatch, path, {}});
    const QJsonObject o = value.toObject();
    CustomRuleSpec r;
    auto id = requiredText(o, u"id"_s, path);
    if (!id) return std::unexpected(id.error());
    r.id = *id;
    // js and script are read ahead of the other fields because the kind of rule decides whether
    // message and match may be absent.
    auto js = optionalText(o, u"js"_s, path);
    if (!js) return std::unexpected(js.error());
    r.js = *js;
    auto script = optionalText(o, u"script"_s, path);
    if (!script) return std::unexpected(script.error());
    r.script = *script;
    const bool javaScript = r.isJavaScript();

    if (javaScript) {
        auto message = optionalText(o, u"message"_s, path);
        if (!message) return std::unexpected(message.error());
        // A JavaScript rule without a message gets an empty one, for which CodeAnalyzer::title
        // gives none.
        r.message = message->value_or(QString());
    } else {
        auto message = requiredText(o, u"message"_s, path);
        if (!message) return std::unexpected(message.error());
        r.message = *message;
    }
    const QJsonValue severity = o.value(u"severity"_s);
    // Missing or null leaves the severity a new CustomRuleSpec starts with; the scope below works
    // the same way.
    if (!severity.isUndefined() && !severity.isNull()) {
        if (!severity.isString())
            return std::unexpected(Failure{Failure::Kind::typeMismatch, with(path, u"severity"_s), {}});
        const auto s = analysisSeverityFromJson(severity);
        if (!s) return std::unexpected(Failure{Failure::Kind::dataCorrupted, with(path, u"severity"_s), {}});
        r.severity = *s;
    }
    const QJsonValue scope = o.value(u"scope"_s);
    if (!scope.isUndefined() && !scope.isNull()) {
        if (!scope.isString())
            return std::unexpected(Failure{Failure::Kind::typeMismatch, with(path, u"scope"_s), {}});
        const auto s = customRuleScopeFromJson(scope);
        // A scope of 3 fails as a wrong type above, while a text that names no scope, such as
        // "table", fails here as corrupted data.
        if (!s) return std::unexpected(Failure{Failure::Kind::dataCorrupted, with(path, u"scope"_s), {}});
        r.scope = *s;
    }
    if (javaScript) {
        auto match = optionalText(o, u"match"_s, path);
        if (!match) return std::unexpected(match.error());
        r.match = match->value_or(QString());
    } else {
        // Required, but an empty text passes here; problem() is what reports it.
        auto match = requiredText(o, u"match"_s, path);
        if (!match) return std::unexpected(match.error());
        r.match = *match;
    }
    auto unless = optionalText(o, u"unless"_s, path);
    if (!unless) return std::unexpected(unless.error());
    r.unless = *unless;
    auto explanation = optionalText(o, u"explanation"_s, path);
    if (!explanation) return std::unexpected(explanation.error());
    r.explanation = *explanation;
    return r;
}

} // namespace orvek
