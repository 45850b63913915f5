#pragma once
// The one settings model of the assistant: the server, model, key, temperature, schema scope and
// rules, whether the assistant is on, and whether the current URL, model and key passed the
// connection test. Saves on every change of a stored value; the key lives only in the password
// store. A key is sent over plain http only to this computer. Main thread only.

#include "AIClient/HTTPTransport.h"
#include "AIClient/OpenAICompatibleClient.h"
#include "AppLogic/AI/AIRules.h"
#include "AppLogic/AI/AISchemaScope.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <expected>
#include <memory>
#include <optional>
#include <vector>

namespace orvek {

class PasswordStore;
class UserDefaults;

class AIAssistantSettings : public QObject {
    Q_OBJECT
public:
    struct TestState {
        enum class Kind { idle, testing, passed, failed };
        Kind kind = Kind::idle;
        QString message; // passed and failed
        static TestState idle() { return {}; }
        static TestState testing() { return {Kind::testing, {}}; }
        static TestState passed(QString m) { return {Kind::passed, std::move(m)}; }
        static TestState failed(QString m) { return {Kind::failed, std::move(m)}; }
        bool operator==(const TestState&) const = default;
    };

    struct Preset {
        QString title;
        QUrl url;
    };
    static std::vector<Preset> presets();

    AIAssistantSettings(std::shared_ptr<UserDefaults> defaults, std::shared_ptr<PasswordStore> passwords,
                        std::shared_ptr<HTTPTransport> transport, QObject* parent = nullptr);

    const QString& baseURL() const { return m_baseURL; }
    void setBaseURL(const QString& value);
    const QString& model() const { return m_model; }
    void setModel(const QString& value);
    const QString& apiKey() const { return m_apiKey; }
    void setApiKey(const QString& value);
    double temperature() const { return m_temperature; }
    void setTemperature(double value);
    const AISchemaScope& schemaScope() const { return m_schemaScope; }
    void setSchemaScope(const AISchemaScope& value);
    const AIRules& rules() const { return m_rules; }
    void setRules(const AIRules& value);

    const TestState& testState() const { return m_testState; }
    const QStringList& models() const { return m_models; }
    const std::optional<QString>& modelsError() const { return m_modelsError; }
    const std::optional<QString>& verified() const { return m_verified; }
    bool isEnabled() const { return m_isEnabled; }

    // The endpoint for the current values; none while they are incomplete.
    std::optional<AIEndpoint> endpoint() const;
    bool isTested() const;
    bool isReady() const;
    // Shown under the base URL when the key would travel unencrypted to another computer.
    std::optional<QString> insecureWarning() const;
    // A client when ready; else the insecure warning, or why the assistant isn't ready.
    std::expected<OpenAICompatibleClient, QString> client() const;

    // Turns the assistant on or off; saves even when unchanged.
    void setEnabled(bool on);
    // The Test button.
    QCoro::Task<> test();
    // The Refresh button of the model list.
    QCoro::Task<> loadModels();
    // Forgets server, model and key; keeps temperature, scope and rules.
    void clear();

    // SHA-256 of the trimmed URL, the trimmed model and the key, joined with U+001F; lower-case hex.
    static QString fingerprint(const QString& baseURL, const QString& model, const QString& apiKey);

Q_SIGNALS:
    void baseURLChanged();
    void modelChanged();
    void apiKeyChanged();
    void temperatureChanged();
    void schemaScopeChanged();
    void rulesChanged();
    void testStateChanged();
    void modelsChanged();
    void modelsErrorChanged();
    void verifiedChanged();
    void isEnabledChanged();

private:
    void save();
    QString currentFingerprint() const;
    void setTestState(TestState state);
    void setModels(QStringList models);
    void setModelsError(std::optional<QString> error);
    void setVerified(std::optional<QString> value);
    void setIsEnabled(bool value);

    std::shared_ptr<UserDefaults> m_defaults;
    std::shared_ptr<PasswordStore> m_passwords;
    std::shared_ptr<HTTPTransport> m_transport;
    QString m_baseURL;
    QString m_model;
    QString m_apiKey;
    double m_temperature = 0.2;
    AISchemaScope m_schemaScope;
    AIRules m_rules;
    TestState m_testState;
    QStringList m_models;
    std::optional<QString> m_modelsError;
    std::optional<QString> m_verified;
    bool m_isEnabled = true;
};

} // namespace orvek
