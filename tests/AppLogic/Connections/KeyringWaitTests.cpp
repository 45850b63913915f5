// The connection model while the keyring keeps its calls waiting (a locked keyring whose unlock prompt
// is open): the model answers, says it waits, and a cancelled wait leaves neither the connection nor
// its password behind, whenever the keyring answers afterwards.
#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/Environment/PasswordCalls.h"
#include "AppLogic/Environment/SavedPassword.h"
#include "ConnectionFakes.h"
#include "TextKit/TimeSource.h"
#include "support/EventLoopWait.h"
#include "support/GatedPasswordStore.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace orvek::test;

namespace {

// A test of the form's, awaited so its end can be seen.
QCoro::Task<bool> testEnded(ConnectionsViewModel& model) {
    auto testing = model.test();
    co_await std::move(testing);
    co_return true;
}

// Keeps the outcome of a task that runs on while the test goes on.
template <typename T>
QCoro::Task<> keepOutcome(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> into) {
    *into = co_await std::move(task);
}

template <typename T>
std::shared_ptr<std::optional<T>> launched(QCoro::Task<T> task) {
    auto outcome = std::make_shared<std::optional<T>>();
    keepOutcome(std::move(task), outcome);
    return outcome;
}

class KeyringWaitTest : public ::testing::Test {
protected:
    void SetUp() override { gate->close(); }
    void TearDown() override {
        // Nothing may stay held on the password thread for the next test.
        gate->open();
        PasswordCalls::queue().waitForDone();
        QCoreApplication::processEvents();
    }

    AppEnvironment env() {
        AppEnvironment e = fake.env();
        e.passwords = gate;
        return e;
    }
    // The keyring has answered every call asked so far, and what followed has run.
    void settleKeyring() {
        gate->open();
        PasswordCalls::queue().waitForDone();
        QCoreApplication::processEvents();
    }
    std::vector<SavedConnection> onDisk() {
        auto loaded = ConnectionStore(fake.dir.path(), TimeSource::live()).load();
        return loaded ? *loaded : std::vector<SavedConnection>{};
    }
    static SavedConnection existing() {
        return SavedConnection(QUuid::createUuid(), QStringLiteral("db"), QStringLiteral("db1"), 1433,
                               QStringLiteral("sa"), std::nullopt, false, false);
    }

    FakeEnvironment fake;
    FakeRunningTraces traces;
    std::shared_ptr<GatedPasswordStore> gate = std::make_shared<GatedPasswordStore>();
};

} // namespace

// New or edited, a save cancelled while the keyring waits leaves both stores as they were, whether the
// keyring answers before the model hears of it or only after the cancel.
TEST_F(KeyringWaitTest, ACancelledSaveLeavesNothingSavedWhenTheKeyringAnswersLate) {
    struct Case {
        const char* name;
        bool isNew;
        bool answeredBeforeCancel; // the keyring took the password; the model had not resumed yet
    };
    const Case cases[] = {
        {"new", true, false},
        {"new, keyring answered first", true, true},
        {"edited", false, false},
        {"edited, keyring answered first", false, true},
    };
    for (const Case& c : cases) {
        gate->close();
        const SavedConnection old = existing();
        ASSERT_TRUE(ConnectionStore(fake.dir.path(), TimeSource::live()).save({old}));
        gate->put(old.id, QStringLiteral("old secret"));
        ConnectionsViewModel model(env(), traces);
        if (c.isNew) model.newConnection();
        const QUuid id = model.draft().id;
        model.setDraftPassword(QStringLiteral("new secret"));

        const auto saved = launched(model.saveDraft());
        ASSERT_TRUE(waitUntil([&] { return gate->held() == 1; })) << c.name;
        EXPECT_TRUE(model.isWaitingForKeyring()) << c.name;
        EXPECT_TRUE(model.isBusy()) << c.name;
        EXPECT_EQ(model.statusMessage(), QStringLiteral("Waiting for the keyring\u2026")) << c.name;
        if (c.answeredBeforeCancel) {
            gate->open();
            PasswordCalls::queue().waitForDone(); // the answer is on its way to the main thread
        }

        model.cancelKeyringWait();
        EXPECT_FALSE(model.isWaitingForKeyring()) << c.name;
        EXPECT_FALSE(model.isBusy()) << c.name;
        EXPECT_FALSE(model.statusMessage()) << c.name;
        settleKeyring();
        ASSERT_TRUE(saved->has_value()) << c.name;
        EXPECT_FALSE(saved->value().has_value()) << c.name; // cancelled, no outcome
        EXPECT_EQ(onDisk(), std::vector<SavedConnection>{old}) << c.name;
        EXPECT_EQ(model.connections(), std::vector<SavedConnection>{old}) << c.name;
        EXPECT_EQ(gate->stored(id),
                  c.isNew ? std::nullopt : std::optional<QString>(QStringLiteral("old secret")))
            << c.name;
        EXPECT_EQ(gate->stored(old.id), QStringLiteral("old secret")) << c.name;
    }
}

// The form is usable again at once: a second Connect after a cancelled one goes to the keyring behind
// the first, and the late answer of the first never undoes the second.
TEST_F(KeyringWaitTest, ASaveAfterACancelledOneKeepsItsPassword) {
    ConnectionsViewModel model(env(), traces);
    model.setDraftPassword(QStringLiteral("first"));
    const auto first = launched(model.saveDraft());
    ASSERT_TRUE(waitUntil([&] { return gate->held() == 1; }));
    model.cancelKeyringWait();

    model.setDraftPassword(QStringLiteral("second"));
    const auto second = launched(model.saveDraft());
    EXPECT_TRUE(model.isWaitingForKeyring());
    settleKeyring();
    ASSERT_TRUE(waitUntil([&] { return second->has_value(); }));
    ASSERT_TRUE(second->value().has_value());
    ASSERT_TRUE(second->value()->has_value());
    EXPECT_EQ(second->value()->value().id, model.draft().id);
    EXPECT_FALSE(first->value().has_value());
    EXPECT_EQ(gate->stored(model.draft().id), QStringLiteral("second"));
    EXPECT_EQ(onDisk(), std::vector<SavedConnection>{model.draft()});
    EXPECT_FALSE(model.isBusy());
    EXPECT_FALSE(model.statusMessage());
}

// Opening the gate completes the save; a keyring that refuses fails it with its own words, and the
// connection is not written without its password.
TEST_F(KeyringWaitTest, TheKeyringsAnswerEndsTheSave) {
    struct Case {
        const char* name;
        std::optional<QString> failure;
    };
    const Case cases[] = {{"answers", std::nullopt}, {"refuses", QStringLiteral("The keyring is locked.")}};
    for (const Case& c : cases) {
        gate->close();
        gate->setFailure(c.failure);
        ConnectionsViewModel model(env(), traces);
        model.newConnection();
        model.setDraftPassword(QStringLiteral("p"));
        const QUuid id = model.draft().id;
        const auto saved = launched(model.saveDraft());
        ASSERT_TRUE(waitUntil([&] { return gate->held() == 1; })) << c.name;
        EXPECT_FALSE(saved->has_value()) << c.name;
        gate->open();
        ASSERT_TRUE(waitUntil([&] { return saved->has_value(); })) << c.name;
        ASSERT_TRUE(saved->value().has_value()) << c.name;
        const auto& outcome = *saved->value();
        const std::vector<SavedConnection> written = onDisk();
        EXPECT_FALSE(model.isWaitingForKeyring()) << c.name;
        EXPECT_FALSE(model.isBusy()) << c.name;
        if (c.failure) {
            ASSERT_FALSE(outcome.has_value()) << c.name;
            EXPECT_EQ(userMessage(outcome.error()), *c.failure) << c.name;
            EXPECT_TRUE(std::none_of(written.begin(), written.end(), [&](const SavedConnection& s) {
                return s.id == id;
            })) << c.name;
        } else {
            ASSERT_TRUE(outcome.has_value()) << c.name;
            EXPECT_EQ(gate->stored(id), QStringLiteral("p")) << c.name;
            EXPECT_TRUE(std::any_of(written.begin(), written.end(), [&](const SavedConnection& s) {
                return s.id == id;
            })) << c.name;
        }
        gate->setFailure(std::nullopt);
    }
}

// Test reads the stored password behind the same wait; cancelled, it never reaches the server.
TEST_F(KeyringWaitTest, ACancelledTestNeverLogsIn) {
    const SavedConnection old = existing();
    ASSERT_TRUE(ConnectionStore(fake.dir.path(), TimeSource::live()).save({old}));
    gate->put(old.id, QStringLiteral("secret"));
    ConnectionsViewModel model(env(), traces);
    ASSERT_TRUE(model.hasSavedPassword());
    const auto tested = launched(testEnded(model));
    ASSERT_TRUE(waitUntil([&] { return gate->held() == 1; }));
    EXPECT_EQ(model.statusMessage(), ConnectionsViewModel::keyringWaitText());
    model.cancelKeyringWait();
    settleKeyring();
    ASSERT_TRUE(waitUntil([&] { return tested->has_value(); }));
    EXPECT_TRUE(fake.server.opened.empty());
    EXPECT_FALSE(model.statusMessage());

    const auto again = launched(testEnded(model));
    ASSERT_TRUE(waitUntil([&] { return again->has_value(); }));
    ASSERT_EQ(fake.server.opened.size(), 1u);
    EXPECT_EQ(fake.server.opened.front().password, QStringLiteral("secret"));
}

// A connect through a saved connection reads its password on the password thread: the caller's event
// loop runs on while the keyring waits, and the connect goes on once it answers.
TEST_F(KeyringWaitTest, ConnectingASavedConnectionWaitsOffTheMainThread) {
    const SavedConnection saved = existing();
    gate->put(saved.id, QStringLiteral("secret"));
    const auto connected =
        launched(SavedPassword::connect(env(), saved.id, saved.config(QString(), QStringLiteral("x"), true)));
    ASSERT_TRUE(waitUntil([&] { return gate->held() == 1; }));
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(turned);
    EXPECT_FALSE(connected->has_value());
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return connected->has_value(); }));
    EXPECT_TRUE(connected->value().has_value());
    ASSERT_EQ(fake.server.opened.size(), 1u);
    EXPECT_EQ(fake.server.opened.front().password, QStringLiteral("secret"));
}
