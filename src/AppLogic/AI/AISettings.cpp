/*
 * Writes the assistant's settings as JSON and reads them back, strictly: a blob either decodes
 * completely or is refused. The functions in `AppSettings` put that form into the user defaults
 * and take it out again, replacing a refused blob with default settings. Every key written by
 * `toJson` has to be read in `fromJson` under the same name and type.
 */
#include "AppLogic/AI/AISettings.h"

#include "Persistence/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QByteArray AISettings::toJson() const {
    QJsonObject object{{u"baseURL"_s, baseURL}, {u"model"_s, model}, {u"temperature"_s, temperature}};
    // Optional values are written only when set, so after a round trip "never chosen" still
    // differs from false or from an empty text.
    if (verified) object.insert(u"verified"_s, *verified);
    if (enabled) object.insert(u"enabled"_s, *enabled);
    if (schemaScope) object.insert(u"schemaScope"_s, schemaScope->toJson());
    if (ruleFiles) object.insert(u"ruleFiles"_s, QJsonArray::fromStringList(*ruleFiles));
    if (rulesText) object.insert(u"rulesText"_s, *rulesText);
    if (rulesEnabled) object.insert(u"rulesEnabled"_s, *rulesEnabled);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<AISettings> AISettings::fromJson(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue baseURL = object.value(u"baseURL"_s);
    const QJsonValue model = object.value(u"model"_s);
    const QJsonValue temperature = object.value(u"temperature"_s);
    if (!baseURL.isString() || !model.isString() || !temperature.isDouble()) return std::nullopt;
    AISettings out;
    out.baseURL = baseURL.toString();
    out.model = model.toString();
    out.temperature = temperature.toDouble();
    // The helper returns none both for a missing key and for one of the wrong type. This flag
    // tells the two apart: "enabled": "yes" clears it and the final check refuses the whole
    // object, while a missing "enabled" leaves it true.
    bool ok = true;
    const auto optional = [&](const QString& key, QJsonValue::Type type) -> std::optional<QJsonValue> {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isNull()) return std::nullopt;
        if (value.type() != type) {
            ok = false;
            return std::nullopt;
        }
        return value;
    };
    if (const auto v = optional(u"verified"_s, QJsonValue::String)) out.verified = v->toString();
    if (const auto v = optional(u"enabled"_s, QJsonValue::Bool)) out.enabled = v->toBool();
    if (const auto v = optional(u"schemaScope"_s, QJsonValue::Object)) {
        auto scope = AISchemaScope::fromJson(*v);
        // A scope that is present but malformed fails the decode; leaving it unset would pass
        // damaged data off as no choice.
        if (!scope) return std::nullopt;
        out.schemaScope = *scope;
    }
    if (const auto v = optional(u"ruleFiles"_s, QJsonValue::Array)) {
        QStringList files;
        for (const QJsonValue& file : v->toArray()) {
            if (!file.isString()) return std::nullopt;
            files.append(file.toString());
        }
        // An empty array gives a list that is set but empty, not a missing one.
        out.ruleFiles = files;
    }
    if (const auto v = optional(u"rulesText"_s, QJsonValue::String)) out.rulesText = v->toString();
    if (const auto v = optional(u"rulesEnabled"_s, QJsonValue::Bool)) out.rulesEnabled = v->toBool();
    if (!ok) return std::nullopt;
    return out;
}

namespace AppSettings {

QString aiSettingsKey() {
    return u"aiAssistant"_s;
}

QUuid aiKeyID() {
    return QUuid(u"A1A1A1A1-0000-4000-8000-00000000A15E"_s);
}

AISettings aiSettings(const UserDefaults& defaults) {
    const auto bytes = defaults.bytes(aiSettingsKey());
    if (!bytes) return {};
    // The fallback is all or nothing: one wrong key also drops the stored URL and model in favour
    // of the defaults.
    return AISettings::fromJson(*bytes).value_or(AISettings{});
}

void setAISettings(const AISettings& settings, UserDefaults& defaults) {
    // JSON has no form for a temperature that isn't finite: nothing is stored rather than a value
    // that can't be read back.
    if (!std::isfinite(settings.temperature)) return defaults.remove(aiSettingsKey());
    defaults.setBytes(aiSettingsKey(), settings.toJson());
}

} // namespace AppSettings

} // namespace orvek
