// The assistant's settings while the keyring keeps its calls waiting (a locked keyring whose unlock
// prompt is open): the model answers and says it waits, a cancelled wait leaves the keyring and the key
// shown as the keyring held them whenever it answers, and a key typed meanwhile wins.
#include "AppLogic/AI/AIAssistantSettings.h"
#include "AppLogic/AI/AISettings.h"
#include "AppLogic/Environment/PasswordCalls.h"

#include "../TestDefaults.h"
#include "ScriptedTransport.h"
#include "TextKit/TimeSource.h"
#include "support/EventLoopWait.h"
#include "support/GatedPasswordStore.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString aiKeyURL = u"https://api.example.com/v1"_s;

class AIKeyringWait : public ::testing::Test {
protected:
    void SetUp() override { gate->close(); }
    void TearDown() override {
        // Nothing may stay held on the password thread for the next test.
        gate->open();
        PasswordCalls::queue().waitForDone();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<AIAssistantSettings> make() {
        return std::make_unique<AIAssistantSettings>(defaults, gate, transport);
    }
    // Settings stored by an earlier launch: an endpoint that passed its test with `key`, in the keyring.
    void storeTested(const QString& key) {
        AISettings stored;
        stored.baseURL = aiKeyURL;
        stored.model = u"m"_s;
        stored.verified = AIAssistantSettings::fingerprint(aiKeyURL, u"m"_s, key);
        AppSettings::setAISettings(stored, *defaults);
        gate->put(AppSettings::aiKeyID(), key);
    }
    std::optional<QString> storedVerified() const { return AppSettings::aiSettings(*defaults).verified; }
    // The keyring answers every call asked so far, and what followed on the main thread has run.
    void answerAll(const AIAssistantSettings& settings) {
        gate->open();
        EXPECT_TRUE(orvek::test::waitUntil([&] {
            PasswordCalls::queue().waitForDone();
            return !settings.isWaitingForKeyring();
        }));
        QCoreApplication::processEvents();
    }
    bool heldOnce() {
        return orvek::test::waitUntil([&] { return gate->held() == 1; });
    }
    // The window's event loop turns while the keyring holds its call.
    static bool loopTurns() {
        bool turned = false;
        QTimer::singleShot(0, [&] { turned = true; });
        QCoreApplication::processEvents();
        return turned;
    }

    TempDefaults temp;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(temp.path(), TimeSource::live());
    std::shared_ptr<test::GatedPasswordStore> gate = std::make_shared<test::GatedPasswordStore>();
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
};

} // namespace

// The key read at start waits for the keyring off the main thread; until it comes the assistant isn't
// ready, says why, and keeps the test it passed. Cancelled, the read gives up for good: an answer that
// comes after the cancel (or was on its way) changes nothing, and the keyring keeps the key.
TEST_F(AIKeyringWait, TheKeyReadAtStartWaitsOffTheMainThreadAndACancelledReadKeepsWhatWasStored) {
    struct Case {
        const char* name;
        bool cancel;
        bool answeredBeforeCancel; // the keyring gave the key; the model had not resumed yet
    };
    const Case cases[] = {
        {"answered", false, false},
        {"cancelled", true, false},
        {"cancelled, keyring answered first", true, true},
    };
    for (const Case& c : cases) {
        gate->close();
        storeTested(u"sk-stored"_s);
        const auto settings = make();
        QSignalSpy keys(settings.get(), &AIAssistantSettings::apiKeyChanged);
        ASSERT_TRUE(heldOnce()) << c.name;
        EXPECT_TRUE(loopTurns()) << c.name;
        EXPECT_TRUE(settings->isWaitingForKeyring()) << c.name;
        EXPECT_FALSE(settings->isKeyKnown()) << c.name;
        EXPECT_FALSE(settings->isReady()) << c.name;
        EXPECT_EQ(settings->client().error(),
                  u"The AI assistant is waiting for the keyring to give its API key."_s)
            << c.name;
        // Settings changed meanwhile are saved without dropping the test the stored key passed.
        settings->setTemperature(0.7);
        EXPECT_EQ(storedVerified(), AIAssistantSettings::fingerprint(aiKeyURL, u"m"_s, u"sk-stored"_s))
            << c.name;
        // Nothing to test with yet: nothing goes out.
        QCoro::waitFor(settings->test());
        EXPECT_TRUE(transport->sent.empty()) << c.name;

        if (c.answeredBeforeCancel) {
            gate->open();
            PasswordCalls::queue().waitForDone(); // the answer is on its way to the main thread
        }
        if (c.cancel) {
            settings->cancelKeyringWait();
            EXPECT_FALSE(settings->isWaitingForKeyring()) << c.name;
        }
        answerAll(*settings);
        if (c.cancel) {
            EXPECT_EQ(settings->apiKey(), QString()) << c.name;
            EXPECT_FALSE(settings->isKeyKnown()) << c.name;
            EXPECT_FALSE(settings->isReady()) << c.name;
            EXPECT_EQ(keys.count(), 0) << c.name;
        } else {
            EXPECT_EQ(settings->apiKey(), u"sk-stored"_s) << c.name;
            EXPECT_TRUE(settings->isReady()) << c.name;
            EXPECT_EQ(keys.count(), 1) << c.name;
        }
        EXPECT_EQ(gate->stored(AppSettings::aiKeyID()), u"sk-stored"_s) << c.name;
        EXPECT_EQ(storedVerified(), AIAssistantSettings::fingerprint(aiKeyURL, u"m"_s, u"sk-stored"_s))
            << c.name;
        EXPECT_FALSE(settings->keyringError()) << c.name;
    }
}

// A key typed while the keyring is asked waits with it; typing on doesn't queue a call per keystroke, and
// once the keyring answers it holds the newest key. A key typed while the read still waits wins over the
// key read.
TEST_F(AIKeyringWait, TypedKeysWaitForTheKeyringAndTheNewestIsKept) {
    struct Case {
        const char* name;
        bool typedDuringRead;
    };
    const Case cases[] = {{"after the read", false}, {"during the read", true}};
    for (const Case& c : cases) {
        gate->close();
        gate->put(AppSettings::aiKeyID(), u"sk-old"_s);
        const auto settings = make();
        ASSERT_TRUE(heldOnce()) << c.name;
        if (!c.typedDuringRead) {
            answerAll(*settings);
            ASSERT_EQ(settings->apiKey(), u"sk-old"_s) << c.name;
            gate->close();
        }
        const int before = gate->calls();
        settings->setApiKey(u"sk-n"_s);
        settings->setApiKey(u"sk-ne"_s);
        settings->setApiKey(u"sk-new"_s);
        EXPECT_TRUE(settings->isWaitingForKeyring()) << c.name;
        EXPECT_TRUE(loopTurns()) << c.name;
        EXPECT_EQ(settings->apiKey(), u"sk-new"_s) << c.name;
        answerAll(*settings);
        EXPECT_EQ(settings->apiKey(), u"sk-new"_s) << c.name;
        EXPECT_EQ(gate->stored(AppSettings::aiKeyID()), u"sk-new"_s) << c.name;
        EXPECT_FALSE(settings->isWaitingForKeyring()) << c.name;
        EXPECT_FALSE(settings->keyringError()) << c.name;
        // The first key, then the newest: each a read of what is held and a write.
        EXPECT_LE(gate->calls() - before, 4) << c.name;
    }
}

// Cancelled while the keyring is asked to keep a new key (or to forget it), the change is taken back:
// the keyring and the key shown keep what the keyring held, whether it answers before the model hears
// of it or only after the cancel. A key typed after the cancel is kept.
TEST_F(AIKeyringWait, ACancelledKeyChangeLeavesTheKeyringAndTheKeyAsTheyWere) {
    struct Case {
        const char* name;
        QString typed; // empty: Clear
        bool answeredBeforeCancel;
    };
    const Case cases[] = {
        {"new key", u"sk-new"_s, false},
        {"new key, keyring answered first", u"sk-new"_s, true},
        {"cleared", QString(), false},
        {"cleared, keyring answered first", QString(), true},
    };
    for (const Case& c : cases) {
        gate->close();
        storeTested(u"sk-old"_s);
        const auto settings = make();
        answerAll(*settings);
        ASSERT_TRUE(settings->isReady()) << c.name;
        gate->close();
        if (c.typed.isEmpty())
            settings->setApiKey(QString());
        else
            settings->setApiKey(c.typed);
        ASSERT_TRUE(heldOnce()) << c.name;
        EXPECT_FALSE(settings->isReady()) << c.name; // the key changed since the test
        if (c.answeredBeforeCancel) {
            gate->open();
            PasswordCalls::queue().waitForDone();
        }
        settings->cancelKeyringWait();
        EXPECT_FALSE(settings->isWaitingForKeyring()) << c.name;
        EXPECT_EQ(settings->apiKey(), u"sk-old"_s) << c.name;
        EXPECT_TRUE(settings->isReady()) << c.name; // the key is the one tested again
        answerAll(*settings);
        EXPECT_EQ(settings->apiKey(), u"sk-old"_s) << c.name;
        EXPECT_EQ(gate->stored(AppSettings::aiKeyID()), u"sk-old"_s) << c.name;
        EXPECT_EQ(storedVerified(), AIAssistantSettings::fingerprint(aiKeyURL, u"m"_s, u"sk-old"_s))
            << c.name;

        settings->setApiKey(u"sk-after"_s);
        answerAll(*settings);
        EXPECT_EQ(gate->stored(AppSettings::aiKeyID()), u"sk-after"_s) << c.name;
    }
}

// A keyring that refuses says so in its own words: a key it didn't give stays unknown, one it didn't
// keep stays in use until the application quits; the other settings are saved all the same.
TEST_F(AIKeyringWait, ARefusingKeyringSaysWhy) {
    gate->open();
    gate->put(AppSettings::aiKeyID(), u"sk-old"_s);
    gate->setFailure(u"The keyring is locked."_s);
    const auto settings = make();
    answerAll(*settings);
    EXPECT_EQ(settings->keyringError(),
              u"Couldn't read the API key from the keyring: The keyring is locked."_s);
    EXPECT_FALSE(settings->isKeyKnown());
    EXPECT_EQ(settings->apiKey(), QString());

    settings->setBaseURL(aiKeyURL);
    settings->setApiKey(u"sk-new"_s);
    answerAll(*settings);
    EXPECT_EQ(settings->keyringError(), u"The keyring didn't keep the API key: The keyring is locked."_s);
    EXPECT_EQ(settings->apiKey(), u"sk-new"_s);
    EXPECT_EQ(AppSettings::aiSettings(*defaults).baseURL, aiKeyURL);
    gate->setFailure(std::nullopt);
    EXPECT_EQ(gate->stored(AppSettings::aiKeyID()), u"sk-old"_s);

    settings->setApiKey(u"sk-newer"_s);
    answerAll(*settings);
    EXPECT_FALSE(settings->keyringError());
    EXPECT_EQ(gate->stored(AppSettings::aiKeyID()), u"sk-newer"_s);
}
