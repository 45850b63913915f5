#pragma once
// The one settings model of the assistant: the server, model, key, temperature, schema scope and
// rules, whether the assistant is on, and whether the current URL, model and key passed the
// connection test. Saves on every change of a stored value; the key lives only in the password
// store. A key is sent over plain http only to this computer. Main thread only.
//
// The key is read and written on the password thread (`PasswordCalls`): a locked keyring keeps its
// unlock prompt open as long as the user leaves it, and the window must go on answering. While the
// keyring is asked, `isWaitingForKeyring` is set and `cancelKeyringWait` ends the wait at once. Until
// the keyring has given the key, the key counts as unknown: the assistant isn't ready, and the test it
// passed last is kept as it was stored. A key typed meanwhile wins over the one being read.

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

class PasswordChange;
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

    // Asks the keyring for the key at once; the answer comes later.
    AIAssistantSettings(std::shared_ptr<UserDefaults> defaults, std::shared_ptr<PasswordStore> passwords,
                        std::shared_ptr<HTTPTransport> transport, QObject* parent = nullptr);
    // A key still being stored is stored all the same: it is what the user typed last.
    ~AIAssistantSettings() override;

    // Shown while the keyring is asked for the key or to keep it.
    static QString keyringWaitText();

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
    // The keyring is being asked for the key, or to keep the one typed.
    bool isWaitingForKeyring() const { return m_keyWait.has_value(); }
    // Whether the key shown is the one the keyring holds (or one typed since); false while the keyring
    // hasn't given it (still asked, refused or given up on).
    bool isKeyKnown() const { return m_keyKnown; }
    // What the keyring said when it refused to give or keep the key; none once it did.
    const std::optional<QString>& keyringError() const { return m_keyringError; }
    // Ends the wait for the keyring at once. A read gives up (the key stays unknown and the keyring
    // untouched); a key being stored is taken back, so the keyring and the key shown keep what the
    // keyring held, whenever it answers. Nothing happens when nothing waits.
    void cancelKeyringWait();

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
    void isWaitingForKeyringChanged();
    void keyringErrorChanged();

private:
    void save();
    QString currentFingerprint() const;
    void setTestState(TestState state);
    void setModels(QStringList models);
    void setModelsError(std::optional<QString> error);
    void setVerified(std::optional<QString> value);
    void setIsEnabled(bool value);
    void setKeyringError(std::optional<QString> error);
    // The wait shown while the keyring is asked; `change` is the key being stored, none for the read.
    struct KeyWait {
        quint64 generation = 0;
        std::shared_ptr<PasswordChange> change;
        std::optional<QString> verifiedBefore; // the passed test a cancelled change gives back
    };
    quint64 beginKeyWait(std::shared_ptr<PasswordChange> change, std::optional<QString> verifiedBefore = {});
    // False when that wait was cancelled or another took its place: its answer is dropped.
    bool endKeyWait(quint64 generation);
    QCoro::Task<> readKey();
    // Stores the current key, unless one being stored already will be followed by the newest.
    void storeKey(std::optional<QString> verifiedBefore);
    QCoro::Task<> writeKey(std::optional<QString> verifiedBefore);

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
    bool m_keyKnown = false;
    std::optional<QString> m_storedKey; // what the keyring holds, as far as it told (empty: none)
    std::optional<KeyWait> m_keyWait;
    quint64 m_keyGeneration = 0;
    std::optional<QString> m_keyringError;
};

} // namespace orvek
