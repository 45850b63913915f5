/*
 * Runs the AI assistant's settings model against temporary defaults, a fake password store and a
 * scripted transport, so no real keyring or AI server takes part. A test usually builds the model
 * through the fixture, fills in URL, model and key, runs a coroutine to its end and then compares
 * the model's state with what was stored and what was sent. Making the model a second time from
 * the same fixture stands for a relaunch. Key reads and writes go through the password queue, so a
 * test has to settle it before looking into the store.
 */
#include "AppLogic/AI/AIAssistantSettings.h"
#include "AppLogic/AI/AISettings.h"
#include "AppLogic/Environment/PasswordCalls.h"

#include "../Connections/ConnectionFakes.h"
#include "../TestDefaults.h"
#include "ScriptedTransport.h"
#include "TextKit/TimeSource.h"

#include <QFile>
#include <QSignalSpy>

#include <limits>

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// The tests' user defaults and password store, shared with the model the way the application does.
struct AISettingsFixture {
    // Must stay above defaults, whose initialiser calls temp.path(): members are initialised in
    // the order they are declared.
    TempDefaults temp;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(temp.path(), TimeSource::live());
    std::shared_ptr<FakePasswordStore> passwords = std::make_shared<FakePasswordStore>();
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();

    // Made as the application makes it, once the keyring has given the key.
    std::unique_ptr<AIAssistantSettings> make() {
        auto made = std::make_unique<AIAssistantSettings>(defaults, passwords, transport);
        settleKeyring(*made);
        return made;
    }
    // The keyring has answered every call asked so far (the fake one never waits).
    static void settleKeyring(const AIAssistantSettings& settings) {
        // An empty queue isn't enough, because the answer still has to reach the model. The
        // condition therefore drains the queue and then asks the model, and is tried again until
        // the model has stopped waiting.
        EXPECT_TRUE(orvek::test::waitUntil([&] {
            PasswordCalls::queue().waitForDone();
            return !settings.isWaitingForKeyring();
        }));
    }
    void store(const QByteArray& json) { defaults->setBytes(u"aiAssistant"_s, json); }
    // Gives nullopt when no entry is stored. Stored bytes that aren't a JSON object give an empty
    // object instead, so has_value() tells whether something was saved, not whether it can be
    // read.
    std::optional<QJsonObject> stored() const {
        const auto bytes = defaults->bytes(u"aiAssistant"_s);
        if (!bytes) return std::nullopt;
        return QJsonDocument::fromJson(*bytes).object();
    }
};

// Runs a task to its end while the event loop turns. The inner task and the flag's address are
// passed to the lambda as parameters, not captured: parameters are kept in the coroutine's frame,
// whereas captures would live in the lambda object, which is gone by the end of that statement,
// while the coroutine may still be suspended.
void run(QCoro::Task<> task) {
    bool done = false;
    auto waiter = [](QCoro::Task<> inner, bool* finished) -> QCoro::Task<> {
        co_await inner;
        *finished = true;
    }(std::move(task), &done);
    EXPECT_TRUE(orvek::test::waitUntil([&] { return done; }));
}

// Sets the three fields a passed test depends on, so it has to come before test(): a later change
// to one of them would drop the pass.
void configure(AIAssistantSettings& settings, const QString& url = u"https://api.example.com/v1"_s) {
    settings.setBaseURL(url);
    settings.setModel(u"gpt-test"_s);
    settings.setApiKey(u"sk-123"_s);
}

} // namespace

TEST(AIAssistantSettings, NothingStored) {
    AISettingsFixture f;
    const auto settings = f.make();
    EXPECT_EQ(settings->baseURL(), QString());
    EXPECT_EQ(settings->model(), QString());
    EXPECT_EQ(settings->apiKey(), QString());
    EXPECT_EQ(settings->temperature(), 0.2);
    EXPECT_EQ(settings->schemaScope(), AISchemaScope::query());
    // The fields are the rule files, the rule text and the switch. Rules start switched on, though
    // there is nothing in them yet.
    EXPECT_EQ(settings->rules(), (AIRules{{}, {}, true}));
    EXPECT_TRUE(settings->isEnabled());
    EXPECT_FALSE(settings->isTested());
    EXPECT_FALSE(settings->isReady());
    EXPECT_EQ(settings->endpoint(), std::nullopt);
    EXPECT_FALSE(settings->client().has_value());
    EXPECT_FALSE(f.stored().has_value()); // loading saves nothing
}

TEST(AIAssistantSettings, StoredEntries) {
    struct Case {
        QByteArray json;
        QString baseURL;
        bool enabled;
        AISchemaScope scope;
    };
    // An entry is taken whole or not at all. A missing temperature, a scope naming two cases or an
    // "enabled" that isn't a boolean makes the model fall back to its defaults, even though
    // baseURL and model could be read. A null counts as absent, so "enabled":null still loads the
    // URL and leaves the assistant on.
    const Case cases[] = {
        {R"({"baseURL":"u","model":"m"})", QString(), true, AISchemaScope::query()},
        {R"({"baseURL":"u","model":"m","temperature":0.5})", u"u"_s, true, AISchemaScope::query()},
        {R"({"temperature":0.5,"model":"m","baseURL":"u","enabled":false,"schemaScope":{"database":{}}})",
         u"u"_s, false, AISchemaScope::database()},
        {R"({"baseURL":"u","model":"m","temperature":0.5,"schemaScope":{"query":{},"database":{}}})",
         QString(), true, AISchemaScope::query()},
        {R"({"baseURL":"u","model":"m","temperature":0.5,"enabled":"yes"})", QString(), true,
         AISchemaScope::query()},
        {R"({"baseURL":"u","model":"m","temperature":0.5,"enabled":null,"rulesText":null})", u"u"_s, true,
         AISchemaScope::query()},
        {"not json", QString(), true, AISchemaScope::query()},
    };
    for (const auto& c : cases) {
        AISettingsFixture f;
        f.store(c.json);
        const auto settings = f.make();
        // The URL shows whether the entry was accepted: "u" means it was read, an empty string
        // that the defaults were used.
        EXPECT_EQ(settings->baseURL(), c.baseURL) << c.json.toStdString();
        EXPECT_EQ(settings->isEnabled(), c.enabled) << c.json.toStdString();
        EXPECT_EQ(settings->schemaScope(), c.scope) << c.json.toStdString();
        EXPECT_TRUE(settings->rules().enabled);
    }
}

TEST(AIAssistantSettings, EndpointFromTheFields) {
    struct Case {
        QString url;
        QString model;
        bool valid;
    };
    const Case cases[] = {
        {u" HTTPS://api.example.com/v1\n"_s, u"m"_s, true},
        {u"http://localhost:11434/v1"_s, u"\tllama3 "_s, true},
        {u"api.example.com/v1"_s, u"m"_s, false},
        {u"ftp://example.com/v1"_s, u"m"_s, false},
        {u"https:///v1"_s, u"m"_s, false},
        {u"https://api.example.com/v1"_s, u"   "_s, false},
    };
    for (const auto& c : cases) {
        AISettingsFixture f;
        const auto settings = f.make();
        settings->setBaseURL(c.url);
        settings->setModel(c.model);
        const auto endpoint = settings->endpoint();
        EXPECT_EQ(endpoint.has_value(), c.valid) << c.url.toStdString();
        if (endpoint) {
            // The endpoint carries the trimmed name: "\tllama3 " becomes "llama3".
            EXPECT_EQ(endpoint->model, c.model.trimmed());
        }
    }
}

TEST(AIAssistantSettings, APassedTestLastsUntilURLModelOrKeyChange) {
    AISettingsFixture f;
    f.transport->answer = [](const HTTPRequest&) { return ScriptedTransport::reply("OK"); };
    auto settings = f.make();
    configure(*settings);
    run(settings->test());
    EXPECT_EQ(settings->testState(),
              AIAssistantSettings::TestState::passed(u"The server answered \u201COK\u201D."_s));
    EXPECT_TRUE(settings->isTested());
    EXPECT_TRUE(settings->isReady());
    ASSERT_TRUE(settings->client().has_value());
    EXPECT_EQ(settings->client()->timeout(), 120);
    // A pass is remembered as a fingerprint of URL, model and key together. The same string goes
    // into the stored entry, which lets a later launch recognise the pass.
    EXPECT_EQ(settings->verified(),
              AIAssistantSettings::fingerprint(u"https://api.example.com/v1"_s, u"gpt-test"_s, u"sk-123"_s));
    EXPECT_EQ(f.stored()->value(u"verified"_s).toString(), *settings->verified());
    const QJsonObject sent = QJsonDocument::fromJson(*f.transport->sent.at(0).body).object();
    // The test request limits the answer to five tokens, as it needs a sign of life and not a full
    // reply.
    EXPECT_EQ(sent.value(u"max_tokens"_s).toInt(), 5);

    // Temperature, schema scope and rules aren't part of the fingerprint, so changing them leaves
    // the pass standing.
    settings->setTemperature(0.9);
    settings->setSchemaScope(AISchemaScope::database());
    settings->setRules(AIRules{{u"/r.md"_s}, u"x"_s, false});
    EXPECT_TRUE(settings->isTested());

    // Relaunch: what was stored comes back, the key from the password store.
    settings = f.make();
    // No second test() has run: the stored fingerprint and the key from the password store are
    // enough to make the new model ready.
    EXPECT_TRUE(settings->isReady());
    EXPECT_EQ(settings->temperature(), 0.9);
    EXPECT_EQ(settings->rules(), (AIRules{{u"/r.md"_s}, u"x"_s, false}));

    settings->setModel(u"other"_s);
    EXPECT_FALSE(settings->isTested());
    EXPECT_EQ(settings->verified(), std::nullopt);
    EXPECT_FALSE(f.stored()->contains(u"verified"_s));
    // Going back to the old name doesn't bring the pass back, because the change to "other" has
    // already removed the fingerprint from the model and from the stored entry.
    settings->setModel(u"gpt-test"_s);
    EXPECT_FALSE(settings->isTested());
}

TEST(AIAssistantSettings, TheKeyLivesOnlyInThePasswordStore) {
    AISettingsFixture f;
    auto settings = f.make();
    configure(*settings);
    // The key is written through the password queue; without this wait the store might not hold it
    // yet.
    f.settleKeyring(*settings);
    EXPECT_EQ(f.passwords->passwords.value(AppSettings::aiKeyID()), u"sk-123"_s);
    // Writes the defaults out before the file is searched. Otherwise the search could miss a key
    // that was still held in memory.
    f.defaults->sync();
    QFile file(f.temp.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("sk-123"));
    EXPECT_FALSE(f.stored()->contains(u"apiKey"_s));

    // A failing store loses the key but nothing else.
    f.passwords->failWrites = true;
    settings->setApiKey(u"sk-456"_s);
    // The refused write has to be answered before keyringError() can be checked. The message joins
    // a fixed opening with the store's own reason, "write refused".
    f.settleKeyring(*settings);
    EXPECT_EQ(f.stored()->value(u"baseURL"_s).toString(), u"https://api.example.com/v1"_s);
    EXPECT_EQ(settings->keyringError(), u"The keyring didn't keep the API key: write refused"_s);
    f.passwords->failReads = true;
    // A new model whose read fails ends up with an empty key and not the one last typed.
    EXPECT_EQ(f.make()->apiKey(), QString());
}

TEST(AIAssistantSettings, TestOutcomes) {
    struct Case {
        std::expected<HTTPData, AIError> answer;
        AIAssistantSettings::TestState state;
        bool tested;
    };
    // Longer than the part of an answer that is quoted: of these 100 characters, the message for a
    // passed test shows the first 40.
    const QString hundred(100, u'x');
    // A reply passes even if it holds nothing but white space; the message then leaves out the
    // quotation. An HTTP error shows the status, the server's own message and a hint, while a
    // transport error shows its reason after "Couldn't reach the AI server". Neither failure
    // leaves a fingerprint behind.
    const Case cases[] = {
        {ScriptedTransport::reply("  \n"), AIAssistantSettings::TestState::passed(u"The server answered."_s),
         true},
        {ScriptedTransport::reply(hundred.toUtf8()),
         AIAssistantSettings::TestState::passed(u"The server answered \u201C"_s + QString(40, u'x') +
                                                u"\u201D."_s),
         true},
        {HTTPData{R"({"error":{"message":"Invalid key"}})", HTTPResponse{401}},
         AIAssistantSettings::TestState::failed(
             u"The AI server answered 401: Invalid key Check the API key."_s),
         false},
        {std::unexpected(AIError::transport(u"Connection refused"_s)),
         AIAssistantSettings::TestState::failed(u"Couldn't reach the AI server: Connection refused"_s),
         false},
    };
    for (const auto& c : cases) {
        AISettingsFixture f;
        f.transport->answer = [&c](const HTTPRequest&) { return c.answer; };
        const auto settings = f.make();
        configure(*settings);
        // Created after configure(), so that the count covers just the changes made by test().
        QSignalSpy states(settings.get(), &AIAssistantSettings::testStateChanged);
        run(settings->test());
        EXPECT_EQ(settings->testState(), c.state);
        EXPECT_EQ(states.count(), 2); // testing, then the outcome
        EXPECT_EQ(settings->isTested(), c.tested);
        EXPECT_EQ(f.stored()->contains(u"verified"_s), c.tested);
    }
}

TEST(AIAssistantSettings, TestNeedsAnEndpoint) {
    struct Case {
        QString url;
        QString model;
        QString hint;
    };
    // The hint depends on what is missing. With a usable URL and no model it points to the model
    // list, which can be fetched without a model; with no URL it asks for both fields, even where
    // a model is filled in.
    const Case cases[] = {
        {u"https://api.example.com/v1"_s, QString(),
         u"Choose a model: Models \u25B8 Refresh lists what the server offers."_s},
        {QString(), u"m"_s,
         u"Fill in a base URL (http:// or https://, usually ending in /v1) and a model."_s},
    };
    for (const auto& c : cases) {
        AISettingsFixture f;
        // Loaded, not typed, so that nothing has been saved before the test runs.
        f.store(QByteArray(R"({"baseURL":")") + c.url.toUtf8() + R"(","model":")" + c.model.toUtf8() +
                R"(","temperature":0.2})");
        const auto settings = f.make();
        // The model has loaded its fields by now, so the entry can go. Were test() to save
        // something before it refuses, the entry would be back and the check for an empty store
        // below would fail.
        f.defaults->remove(u"aiAssistant"_s);
        run(settings->test());
        EXPECT_EQ(settings->testState(), AIAssistantSettings::TestState::failed(c.hint));
        EXPECT_FALSE(f.stored().has_value()); // not saved
        EXPECT_TRUE(f.transport->sent.empty());
    }
}

TEST(AIAssistantSettings, KeysTravelOverPlainHTTPOnlyToThisComputer) {
    struct Case {
        QString url;
        QString key;
        std::optional<QString> warning;
    };
    const QString tail = u". Use https:// for anything off this computer."_s;
    const QString head = u"This URL is http://, so the API key and your SQL travel unencrypted to "_s;
    const Case cases[] = {
        {u"http://Models.Example.COM:8080/v1"_s, u"k"_s, head + u"models.example.com"_s + tail},
        {u"http://models.example.com/v1"_s, QString(), std::nullopt},
        {u"https://models.example.com/v1"_s, u"k"_s, std::nullopt},
        {u"http://LOCALHOST:11434/v1"_s, u"k"_s, std::nullopt},
        {u"http://127.0.0.1:1234/v1"_s, u"k"_s, std::nullopt},
        {u"http://[::1]:8080/v1"_s, u"k"_s, std::nullopt},
        {u"http://127.0.0.2:8080/v1"_s, u"k"_s, head + u"127.0.0.2"_s + tail},
        {u"http://[0:0:0:0:0:0:0:1]:8080/v1"_s, u"k"_s, std::nullopt},
    };
    for (const auto& c : cases) {
        AISettingsFixture f;
        // The transport would answer well if it were asked. An empty list of sent requests
        // therefore shows that the model held the request back, not that the sending failed.
        f.transport->answer = [](const HTTPRequest&) { return ScriptedTransport::reply("OK"); };
        const auto settings = f.make();
        settings->setBaseURL(c.url);
        settings->setModel(u"m"_s);
        settings->setApiKey(c.key);
        EXPECT_EQ(settings->insecureWarning(), c.warning) << c.url.toStdString();
        // Testing and listing models are separate ways out to the server, so both are tried. With
        // a warning they have to stop at the same text, which client() gives as its error too.
        run(settings->test());
        run(settings->loadModels());
        if (c.warning) {
            // Nothing goes out: the test fails, the list stays empty, no client is given.
            EXPECT_TRUE(f.transport->sent.empty()) << c.url.toStdString();
            EXPECT_EQ(settings->testState(), AIAssistantSettings::TestState::failed(*c.warning));
            EXPECT_EQ(settings->modelsError(), c.warning);
            EXPECT_EQ(settings->client().error(), *c.warning);
        } else {
            EXPECT_EQ(settings->testState().kind, AIAssistantSettings::TestState::Kind::passed)
                << c.url.toStdString();
            EXPECT_TRUE(settings->client().has_value());
        }
    }
}

TEST(AIAssistantSettings, ModelList) {
    AISettingsFixture f;
    const auto settings = f.make();
    // Without a URL the listing stops before a request is made. Once a URL is set it goes ahead,
    // though neither model nor key has been filled in.
    run(settings->loadModels());
    EXPECT_EQ(settings->modelsError(), u"Fill in the base URL first."_s);
    EXPECT_TRUE(f.transport->sent.empty());

    settings->setBaseURL(u"https://api.example.com/v1/"_s);
    f.transport->answer = [](const HTTPRequest&) {
        return std::expected<HTTPData, AIError>(
            HTTPData{R"({"data":[{"id":"b"},{"id":"a"}]})", HTTPResponse{200}});
    };
    run(settings->loadModels());
    // The names come back sorted: the server sent b before a.
    EXPECT_EQ(settings->models(), (QStringList{u"a"_s, u"b"_s}));
    // A listing that succeeds also clears the error left by the refused one above.
    EXPECT_EQ(settings->modelsError(), std::nullopt);
    // The slash at the end of the base URL isn't doubled when the path is added: ".../v1/" gives
    // ".../v1/models".
    EXPECT_EQ(f.transport->sent.back().url.toString(), u"https://api.example.com/v1/models"_s);

    f.transport->answer = [](const HTTPRequest&) {
        return std::expected<HTTPData, AIError>(HTTPData{R"({"data":[]})", HTTPResponse{200}});
    };
    run(settings->loadModels());
    // A 200 with an empty list is reported as an error, so that the user learns the name can be
    // typed.
    EXPECT_EQ(settings->modelsError(), u"The server listed no models; type the model's name."_s);

    f.transport->answer = [](const HTTPRequest&) {
        return std::expected<HTTPData, AIError>(HTTPData{"", HTTPResponse{404}});
    };
    run(settings->loadModels());
    EXPECT_TRUE(settings->models().isEmpty());
    // The 404 has no body, so there is no server message to quote; the text goes from the status
    // to the hints.
    EXPECT_EQ(
        settings->modelsError(),
        u"Couldn't list the models: The AI server answered 404. Check the base URL (it usually ends in /v1) "
        u"and the model name. Some servers don't offer a model list; you can type the model's name."_s);
}

TEST(AIAssistantSettings, OnOffAndClear) {
    AISettingsFixture f;
    f.transport->answer = [](const HTTPRequest&) { return ScriptedTransport::reply("OK"); };
    const auto settings = f.make();
    configure(*settings);
    settings->setTemperature(0.4);
    settings->setRules(AIRules{{}, u"rules"_s, true});
    run(settings->test());
    // Switching off keeps the passed test but withholds the client, so switching on again needs no
    // new test.
    settings->setEnabled(false);
    EXPECT_TRUE(settings->isTested());
    EXPECT_FALSE(settings->isReady());
    EXPECT_FALSE(settings->client().has_value());
    // The default of true makes this fail if "enabled" is missing: the entry has to hold an
    // explicit false.
    EXPECT_FALSE(f.stored()->value(u"enabled"_s).toBool(true));

    // Clearing removes what identifies the server (URL, model and key) along with the test result,
    // and switches the assistant back on. Temperature and rules are preferences that don't depend
    // on the server, and they stay.
    settings->clear();
    // The key is removed through the password queue as well, so the store is checked after it has
    // answered.
    f.settleKeyring(*settings);
    EXPECT_EQ(settings->baseURL(), QString());
    EXPECT_EQ(settings->model(), QString());
    EXPECT_EQ(settings->apiKey(), QString());
    EXPECT_FALSE(f.passwords->passwords.contains(AppSettings::aiKeyID()));
    EXPECT_FALSE(settings->isTested());
    EXPECT_TRUE(settings->isEnabled());
    EXPECT_EQ(settings->testState(), AIAssistantSettings::TestState::idle());
    EXPECT_EQ(settings->temperature(), 0.4);
    EXPECT_EQ(settings->rules().text, u"rules"_s);
}

TEST(AIAssistantSettings, SettersNotifyOnlyOnChange) {
    AISettingsFixture f;
    const auto settings = f.make();
    QSignalSpy models(settings.get(), &AIAssistantSettings::modelChanged);
    settings->setModel(u"m"_s);
    settings->setModel(u"m"_s);
    EXPECT_EQ(models.count(), 1);
    QSignalSpy rules(settings.get(), &AIAssistantSettings::rulesChanged);
    // Default rules equal the ones a new model starts with, so setting them is no change and sends
    // no signal.
    settings->setRules(AIRules{});
    EXPECT_EQ(rules.count(), 0);
}

TEST(AISettings, StoredForm) {
    AISettings settings;
    settings.baseURL = u"u"_s;
    settings.model = u"m"_s;
    settings.schemaScope = AISchemaScope::inSchemas({u"dbo"_s});
    // The form on disk, which stored entries depend on. Keys are in alphabetical order, as
    // QJsonObject keeps them, and fields at their defaults such as enabled and verified are left
    // out, while the temperature is written even at its default of 0.2. A scope is an object named
    // after its case, with the case's value under "_0".
    EXPECT_EQ(
        settings.toJson(),
        QByteArray(
            R"({"baseURL":"u","model":"m","schemaScope":{"schemas":{"_0":["dbo"]}},"temperature":0.2})"));
    EXPECT_EQ(AISettings::fromJson(settings.toJson()), settings);
    TempDefaults temp;
    AppSettings::setAISettings(settings, *temp);
    EXPECT_EQ(AppSettings::aiSettings(*temp), settings);
    // JSON has no way to write NaN, so these settings can't be encoded. Saving them removes the
    // entry stored a few lines above instead of leaving the old values in place.
    settings.temperature = std::numeric_limits<double>::quiet_NaN();
    AppSettings::setAISettings(settings, *temp);
    EXPECT_FALSE(temp->contains(u"aiAssistant"_s));
    // The ID under which the key is kept in the password store. It has to stay the same from one
    // launch to the next, or a key saved earlier would no longer be found.
    EXPECT_EQ(AppSettings::aiKeyID().toString(QUuid::WithoutBraces).toUpper(),
              u"A1A1A1A1-0000-4000-8000-00000000A15E"_s);
}
