#pragma once
// The stored AI settings: one compact JSON object kept as bytes under "aiAssistant" in the user
// defaults. The API key is never part of it: it lives in the password store under `aiKeyID`.

#include "AppLogic/AI/AISchemaScope.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace orvek {

class UserDefaults;

struct AISettings {
    QString baseURL;
    QString model;
    double temperature = 0.2;
    std::optional<QString> verified; // the fingerprint of the tested URL, model and key
    std::optional<bool> enabled;
    std::optional<AISchemaScope> schemaScope;
    std::optional<QStringList> ruleFiles;
    std::optional<QString> rulesText;
    std::optional<bool> rulesEnabled;

    QByteArray toJson() const;
    // None when the bytes aren't an object with "baseURL", "model" and "temperature", or a present
    // key holds a value of the wrong form (JSON null counts as missing).
    static std::optional<AISettings> fromJson(const QByteArray& bytes);

    bool operator==(const AISettings&) const = default;
};

namespace AppSettings {
// "aiAssistant".
QString aiSettingsKey();
// The password-store item of the AI API key: A1A1A1A1-0000-4000-8000-00000000A15E.
QUuid aiKeyID();
// The stored settings, or those of a new AISettings when none are stored or they don't decode.
AISettings aiSettings(const UserDefaults& defaults);
// Removes the entry when the settings can't be written as JSON.
void setAISettings(const AISettings& settings, UserDefaults& defaults);
} // namespace AppSettings

} // namespace orvek
