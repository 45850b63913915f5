/*
 * Holds the assistant's server, model, key and rules, saves them to the defaults and keeps the API
 * key apart in the password store. A setter changes its field, emits its signal and then calls
 * save, which drops a passed test once the URL, model or key no longer match it. That match is a
 * fingerprint, and client hands out a client only while it holds. Keyring calls run as coroutines,
 * and a generation number in m_keyWait decides whether a late answer still counts.
 */
#include "AppLogic/AI/AIAssistantSettings.h"

#include "AppLogic/AI/AISettings.h"
#include "AppLogic/Async/MainThread.h"
#include "AppLogic/Connections/PasswordChange.h"
#include "AppLogic/Environment/PasswordCalls.h"
#include "Persistence/PasswordStore.h"
#include "Persistence/UserDefaults.h"
#include "TextKit/Unicode.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QPointer>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Parsing, the warning and the fingerprint all trim this way, so a stray line break after the URL
// neither breaks it nor voids a passed test.
QString trimmedURL(const QString& text) {
    return Unicode::trimmedWhitespaceAndLineBreaks(text).toString();
}

QString trimmedModel(const QString& text) {
    return Unicode::trimmedSpacesAndTabs(text).toString();
}

// The base URL when it parses with the scheme http or https and has a host.
std::optional<QUrl> webURL(const QString& text) {
    const QUrl url(trimmedURL(text), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // Text without a scheme fails here too: "localhost:1234/v1" parses with localhost as its
    // scheme.
    if (scheme != u"http" && scheme != u"https") return std::nullopt;
    if (url.host().isEmpty()) return std::nullopt;
    return url;
}

} // namespace

// The local entries use http with the host localhost, which insecureWarning exempts, so they work
// even with a key filled in.
std::vector<AIAssistantSettings::Preset> AIAssistantSettings::presets() {
    return {
        {u"OpenAI"_s, QUrl(u"https://api.openai.com/v1"_s)},
        {u"Anthropic (Claude)"_s, QUrl(u"https://api.anthropic.com/v1"_s)},
        {u"Ollama (this computer)"_s, QUrl(u"http://localhost:11434/v1"_s)},
        {u"LM Studio (this computer)"_s, QUrl(u"http://localhost:1234/v1"_s)},
        {u"llama.cpp server (this computer)"_s, QUrl(u"http://localhost:8080/v1"_s)},
    };
}

AIAssistantSettings::AIAssistantSettings(std::shared_ptr<UserDefaults> defaults,
                                         std::shared_ptr<PasswordStore> passwords,
                                         std::shared_ptr<HTTPTransport> transport, QObject* parent)
    : QObject(parent)
    , m_defaults(std::move(defaults))
    , m_passwords(std::move(passwords))
    , m_transport(std::move(transport)) {
    const AISettings stored = AppSettings::aiSettings(*m_defaults);
    m_baseURL = stored.baseURL;
    m_model = stored.model;
    m_temperature = stored.temperature;
    m_verified = stored.verified;
    // Settings never stored start as enabled, with the query schema scope and with rules on but
    // empty.
    m_isEnabled = stored.enabled.value_or(true);
    m_schemaScope = stored.schemaScope.value_or(AISchemaScope::query());
    m_rules = AIRules{stored.ruleFiles.value_or(QStringList()), stored.rulesText.value_or(QString()),
                      stored.rulesEnabled.value_or(true)};
    // Without a password store there is nothing to wait for and the empty key counts as known.
    // With one, the key stays unknown until readKey succeeds or a key is set.
    m_keyKnown = !m_passwords;
    if (m_passwords) readKey();
}

AIAssistantSettings::~AIAssistantSettings() = default;

QString AIAssistantSettings::keyringWaitText() {
    return u"Waiting for the keyring\u2026"_s;
}

// Starts a wait that supersedes the current one. If the first read is generation 1 and the user
// types a key, the write becomes generation 2; the read's later endKeyWait(1) returns false and
// its old key is dropped. The waiting signal is emitted only when no wait was running, since
// replacing one changes nothing for listeners.
quint64 AIAssistantSettings::beginKeyWait(std::shared_ptr<PasswordChange> change,
                                          std::optional<QString> verifiedBefore) {
    const bool waiting = m_keyWait.has_value();
    m_keyWait = KeyWait{++m_keyGeneration, std::move(change), std::move(verifiedBefore)};
    setKeyringError(std::nullopt);
    if (!waiting) Q_EMIT isWaitingForKeyringChanged();
    return m_keyWait->generation;
}

bool AIAssistantSettings::endKeyWait(quint64 generation) {
    if (!m_keyWait || m_keyWait->generation != generation) return false;
    m_keyWait.reset();
    Q_EMIT isWaitingForKeyringChanged();
    return true;
}

void AIAssistantSettings::cancelKeyringWait() {
    assertMainThread();
    if (!m_keyWait) return;
    // Taken out and reset first, so handlers of the signals below no longer see a wait, and the
    // coroutine's endKeyWait fails when its answer comes.
    const KeyWait wait = std::move(*m_keyWait);
    m_keyWait.reset();
    if (wait.change) {
        // The keyring keeps what it held, and the key shown follows it, with the test it had passed.
        wait.change->cancel();
        // m_storedKey is empty until a read or write has succeeded; then the keyring's content was
        // never learned and the key goes back to unknown.
        m_keyKnown = m_storedKey.has_value();
        const QString kept = m_storedKey.value_or(QString());
        if (kept != m_apiKey) {
            m_apiKey = kept;
            Q_EMIT apiKeyChanged();
        }
        // The earlier pass returns only if it fits the restored key with the present URL and
        // model; a model changed during the wait leaves it lapsed.
        if (m_keyKnown && wait.verifiedBefore == currentFingerprint()) setVerified(wait.verifiedBefore);
        save();
    }
    Q_EMIT isWaitingForKeyringChanged();
}

QCoro::Task<> AIAssistantSettings::readKey() {
    // The object may be destroyed while the coroutine is suspended, so members are reached through
    // this pointer after the wait.
    QPointer<AIAssistantSettings> self(this);
    const quint64 wait = beginKeyWait(nullptr);
    // The lambda keeps its own share of the store, which therefore outlives this object if need
    // be.
    auto reading =
        PasswordCalls::run([store = m_passwords] { return store->password(AppSettings::aiKeyID()); });
    auto stored = co_await reading;
    // Cancelled, or a key was typed meanwhile: that one stands.
    if (!self || !self->endKeyWait(wait)) co_return;
    // m_keyKnown stays false on failure, so isTested is false while save still keeps the stored
    // fingerprint.
    if (!stored) {
        self->setKeyringError(u"Couldn't read the API key from the keyring: "_s +
                              stored.error().description());
        co_return;
    }
    // No entry in the keyring reads as an empty key, which is a known one: servers without a key
    // can then count as tested.
    self->m_storedKey = stored->value_or(QString());
    self->m_keyKnown = true;
    if (*self->m_storedKey != self->m_apiKey) {
        self->m_apiKey = *self->m_storedKey;
        Q_EMIT self->apiKeyChanged();
    }
}

void AIAssistantSettings::storeKey(std::optional<QString> verifiedBefore) {
    if (!m_passwords) return;
    // Only a running write holds this back; a wait without a change is a read, and the new write
    // replaces it.
    if (m_keyWait && m_keyWait->change) return; // the one being stored is followed by the newest key
    writeKey(std::move(verifiedBefore));
}

QCoro::Task<> AIAssistantSettings::writeKey(std::optional<QString> verifiedBefore) {
    QPointer<AIAssistantSettings> self(this);
    // This copy is what gets stored; m_apiKey may move on during the wait and is compared with it
    // at the end.
    const QString key = m_apiKey;
    auto change = std::make_shared<PasswordChange>(m_passwords, AppSettings::aiKeyID(), key,
                                                   key.isEmpty() ? PasswordChange::Rule::remove
                                                                 : PasswordChange::Rule::replace);
    const quint64 wait = beginKeyWait(change, std::move(verifiedBefore));
    auto applying = PasswordCalls::run([change] { return change->apply(); });
    const std::expected<bool, StoreError> applied = co_await applying;
    // Cancelled: the change undoes itself when the keyring answers.
    if (!self || !self->endKeyWait(wait)) co_return;
    if (applied) {
        self->m_storedKey = key;
    } else {
        // The key stays in use until the application quits; the keyring holds what it held.
        self->setKeyringError(u"The keyring didn't keep the API key: "_s + applied.error().description());
    }
    // Typing "a", "ab", "abc" while "a" is being stored leads to one further write, of "abc", not
    // one for each keystroke.
    if (self->m_apiKey != key) self->writeKey(self->m_verified); // typed on meanwhile
}

void AIAssistantSettings::setKeyringError(std::optional<QString> error) {
    if (error == m_keyringError) return;
    m_keyringError = std::move(error);
    Q_EMIT keyringErrorChanged();
}

void AIAssistantSettings::setBaseURL(const QString& value) {
    assertMainThread();
    if (value == m_baseURL) return;
    m_baseURL = value;
    Q_EMIT baseURLChanged();
    save();
}

void AIAssistantSettings::setModel(const QString& value) {
    assertMainThread();
    if (value == m_model) return;
    m_model = value;
    Q_EMIT modelChanged();
    save();
}

void AIAssistantSettings::setApiKey(const QString& value) {
    assertMainThread();
    // An unknown key is replaced even by the same text: the keyring then holds what is shown.
    if (value == m_apiKey && m_keyKnown) return;
    // Taken before save, which clears m_verified once the key differs; cancelKeyringWait needs the
    // old value to restore the pass.
    const std::optional<QString> verifiedBefore = m_verified;
    m_apiKey = value;
    // A key typed here is usable at once, without waiting for the keyring to store it.
    m_keyKnown = true;
    Q_EMIT apiKeyChanged();
    save();
    storeKey(verifiedBefore);
}

// Temperature, like the schema scope and the rules, is not part of the fingerprint, so changing it
// keeps a passed test.
void AIAssistantSettings::setTemperature(double value) {
    assertMainThread();
    if (value == m_temperature) return;
    m_temperature = value;
    Q_EMIT temperatureChanged();
    save();
}

void AIAssistantSettings::setSchemaScope(const AISchemaScope& value) {
    assertMainThread();
    if (value == m_schemaScope) return;
    m_schemaScope = value;
    Q_EMIT schemaScopeChanged();
    save();
}

void AIAssistantSettings::setRules(const AIRules& value) {
    assertMainThread();
    if (value == m_rules) return;
    m_rules = value;
    Q_EMIT rulesChanged();
    save();
}

void AIAssistantSettings::setTestState(TestState state) {
    if (state == m_testState) return;
    m_testState = std::move(state);
    Q_EMIT testStateChanged();
}

void AIAssistantSettings::setModels(QStringList models) {
    if (models == m_models) return;
    m_models = std::move(models);
    Q_EMIT modelsChanged();
}

void AIAssistantSettings::setModelsError(std::optional<QString> error) {
    if (error == m_modelsError) return;
    m_modelsError = std::move(error);
    Q_EMIT modelsErrorChanged();
}

// Changes memory and signals only; a caller that wants the result kept must call save afterwards.
void AIAssistantSettings::setVerified(std::optional<QString> value) {
    if (value == m_verified) return;
    m_verified = std::move(value);
    Q_EMIT verifiedChanged();
}

void AIAssistantSettings::setIsEnabled(bool value) {
    if (value == m_isEnabled) return;
    m_isEnabled = value;
    Q_EMIT isEnabledChanged();
}

QString AIAssistantSettings::fingerprint(const QString& baseURL, const QString& model,
                                         const QString& apiKey) {
    // The separators keep neighbouring parts apart: model "ab" with key "c" must not hash like
    // model "a" with key "bc". The key itself is not trimmed, so a space added to it voids the
    // test.
    const QString joined = trimmedURL(baseURL) + QChar(0x1F) + trimmedModel(model) + QChar(0x1F) + apiKey;
    return QString::fromLatin1(QCryptographicHash::hash(joined.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString AIAssistantSettings::currentFingerprint() const {
    return fingerprint(m_baseURL, m_model, m_apiKey);
}

// Empty when the URL is unusable or the model is blank. An empty key is passed as no key at all,
// not as an empty one.
std::optional<AIEndpoint> AIAssistantSettings::endpoint() const {
    const auto url = webURL(m_baseURL);
    if (!url) return std::nullopt;
    const QString model = trimmedModel(m_model);
    if (model.isEmpty()) return std::nullopt;
    return AIEndpoint(*url, model, m_apiKey.isEmpty() ? std::nullopt : std::optional<QString>(m_apiKey),
                      m_temperature);
}

bool AIAssistantSettings::isTested() const {
    // The key must be known, since a fingerprint made with a key not yet read says nothing about
    // the stored one.
    return m_keyKnown && endpoint().has_value() && m_verified == currentFingerprint();
}

bool AIAssistantSettings::isReady() const {
    return m_isEnabled && isTested();
}

std::optional<QString> AIAssistantSettings::insecureWarning() const {
    const QUrl url(trimmedURL(m_baseURL), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != u"http" || url.host().isEmpty()) return std::nullopt;
    const QString host = url.host().toLower();
    if (host == u"localhost" || host == u"127.0.0.1" || host == u"::1" || host == u"[::1]")
        return std::nullopt;
    // Without a key, plain http is let through to any host.
    if (m_apiKey.isEmpty()) return std::nullopt;
    return u"This URL is http://, so the API key and your SQL travel unencrypted to "_s + host +
           u". Use https:// for anything off this computer."_s;
}

std::expected<OpenAICompatibleClient, QString> AIAssistantSettings::client() const {
    if (const auto warning = insecureWarning()) return std::unexpected(*warning);
    // Asked before isReady, which is also false while the key is unknown and would tell the user
    // to set up what may already be set up.
    if (!m_keyKnown && isWaitingForKeyring())
        return std::unexpected(u"The AI assistant is waiting for the keyring to give its API key."_s);
    if (!isReady())
        return std::unexpected(u"The AI assistant isn't set up: choose a server and a model in Settings, "
                               u"then Test."_s);
    // The dereference relies on isReady above, which is true only when endpoint() has a value.
    OpenAICompatibleClient client(*endpoint(), m_transport);
    client.setTimeout(OpenAICompatibleClient::defaultTimeout);
    return client;
}

void AIAssistantSettings::save() {
    assertMainThread();
    // The key goes to the keyring on its own (storeKey), only when it changes.
    const QString current = currentFingerprint();
    AISettings settings;
    settings.baseURL = m_baseURL;
    settings.model = m_model;
    settings.temperature = m_temperature;
    // While the key is unknown the test it passed is kept as stored: the key may still match it.
    if (!m_keyKnown || m_verified == current) settings.verified = m_verified;
    settings.enabled = m_isEnabled;
    settings.schemaScope = m_schemaScope;
    settings.ruleFiles = m_rules.files;
    settings.rulesText = m_rules.text;
    settings.rulesEnabled = m_rules.enabled;
    AppSettings::setAISettings(settings, *m_defaults);
    // Runs after the write, which already left the lapsed fingerprint out. With a test passed for
    // model "a", setting "b" clears it here, and returning to "a" needs a new test.
    if (m_keyKnown && m_verified && *m_verified != current) setVerified(std::nullopt);
}

void AIAssistantSettings::setEnabled(bool on) {
    assertMainThread();
    setIsEnabled(on);
    save();
}

QCoro::Task<> AIAssistantSettings::test() {
    assertMainThread();
    const auto target = endpoint();
    if (!target) {
        // webURL tells the two causes apart: a usable URL means that only the model is missing.
        setTestState(TestState::failed(
            webURL(m_baseURL)
                ? u"Choose a model: Models \u25B8 Refresh lists what the server offers."_s
                : u"Fill in a base URL (http:// or https://, usually ending in /v1) and a model."_s));
        co_return;
    }
    if (const auto warning = insecureWarning()) {
        setTestState(TestState::failed(*warning));
        co_return;
    }
    if (!m_keyKnown && isWaitingForKeyring()) {
        // Testing without the key would only report a refusal the stored key wouldn't get.
        setTestState(TestState::failed(u"The keyring hasn't given the API key yet."_s));
        co_return;
    }
    setTestState(TestState::testing());
    QPointer<AIAssistantSettings> self(this);
    // The client lives in the coroutine's frame and so lasts through the wait below.
    const OpenAICompatibleClient client(*target, m_transport);
    auto asking = client.test();
    const auto reply = co_await asking;
    if (!self) co_return;
    if (reply) {
        self->setVerified(self->currentFingerprint());
        self->setTestState(TestState::passed(
            reply->isEmpty() ? u"The server answered."_s
                             : u"The server answered \u201C"_s +
                                   Unicode::graphemePrefix(*reply, 40).toString() + u"\u201D."_s));
    } else {
        // A failure also withdraws an earlier pass, so isReady turns false until a test succeeds.
        self->setVerified(std::nullopt);
        self->setTestState(TestState::failed(reply.error().description()));
    }
    self->save();
}

QCoro::Task<> AIAssistantSettings::loadModels() {
    assertMainThread();
    // Parsed here and not through endpoint(), which would refuse a blank model, while this list is
    // what helps to choose one.
    const QUrl url(trimmedURL(m_baseURL), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        setModels({});
        setModelsError(u"Fill in the base URL first."_s);
        co_return;
    }
    if (const auto warning = insecureWarning()) {
        // The old list goes with every failure, so names from another server don't stay beside the
        // error.
        setModels({});
        setModelsError(*warning);
        co_return;
    }
    QPointer<AIAssistantSettings> self(this);
    const OpenAICompatibleClient client(
        AIEndpoint(url, m_model, m_apiKey.isEmpty() ? std::nullopt : std::optional<QString>(m_apiKey), 0.2),
        m_transport);
    auto listing = client.models();
    const auto listed = co_await listing;
    if (!self) co_return;
    if (listed) {
        self->setModels(*listed);
        // An empty list is still a successful answer, but comes with advice in place of an error.
        self->setModelsError(listed->isEmpty() ? std::optional<QString>(
                                                     u"The server listed no models; type the model's name."_s)
                                               : std::nullopt);
    } else {
        self->setModels({});
        self->setModelsError(u"Couldn't list the models: "_s + listed.error().description() +
                             u" Some servers don't offer a model list; you can type the model's name."_s);
    }
}

void AIAssistantSettings::clear() {
    assertMainThread();
    setBaseURL(QString());
    setModel(QString());
    // Goes through the setter so that the keyring entry is removed as well: an empty key is
    // written with the remove rule.
    setApiKey(QString());
    setVerified(std::nullopt);
    setTestState(TestState::idle());
    setModels({});
    setModelsError(std::nullopt);
    // The signal-only setter is enough because save follows. Temperature, schema scope and rules
    // are kept as they are.
    setIsEnabled(true);
    save();
}

} // namespace orvek
