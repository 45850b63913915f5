// A live trace's start while the keyring keeps the saved password waiting (a locked keyring whose
// unlock prompt is open): the model answers and says it starts, a stop ends the start at once, and the
// keyring's late answer starts no session.
#include "AppLogic/Environment/PasswordCalls.h"
#include "AppLogic/Trace/TraceRegistry.h"
#include "AppLogic/Trace/TraceViewModel.h"
#include "TextKit/TimeSource.h"
#include "TraceFakes.h"
#include "support/EventLoopWait.h"
#include "support/GatedPasswordStore.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

class TraceKeyringWait : public ::testing::Test {
protected:
    void SetUp() override {
        env.installID = u"0a1b2c3d"_s;
        env.passwords = gate;
        env.makeTrace = [this](ConnectionConfig config, TraceSetup, QString install) {
            auto session = std::make_shared<ScriptedSession>(u"orvek_"_s + install + u"_keyring"_s +
                                                             QString::number(sessions.size()));
            sentPasswords.push_back(config.password);
            sessions.push_back(session);
            return std::shared_ptr<TraceSessionProtocol>(session);
        };
        gate->put(connection.id, u"stored"_s);
        gate->close();
    }
    void TearDown() override {
        gate->open();
        PasswordCalls::queue().waitForDone();
        drainEvents();
    }
    std::unique_ptr<TraceViewModel> make() {
        return std::make_unique<TraceViewModel>(env, connection, u"given"_s, 100, 0.25, time.source);
    }
    bool keyringHolds() {
        return test::waitUntil([&] { return gate->held() == 1; });
    }

    ManualTime time;
    AppEnvironment env{.time = TimeSource::live()};
    std::shared_ptr<test::GatedPasswordStore> gate = std::make_shared<test::GatedPasswordStore>();
    SavedConnection connection{
        QUuid::createUuid(), u"Orders"_s, u"127.0.0.1"_s, 1433,         u"sa"_s,
        std::nullopt,        false,       false,          std::nullopt, ConnectionColorTag::none};
    std::vector<std::shared_ptr<ScriptedSession>> sessions;
    std::vector<QString> sentPasswords;
};

} // namespace

// The start reads the password on the password thread: the window's loop turns while the keyring waits,
// and the capture begins with the stored password once it answers.
TEST_F(TraceKeyringWait, AStartWaitsForTheKeyringOffTheMainThread) {
    auto model = make();
    QCoro::Task<> starting = model->start();
    ASSERT_TRUE(keyringHolds());
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(turned);
    EXPECT_EQ(model->state().kind, TraceViewModel::State::Kind::starting);
    EXPECT_TRUE(sessions.empty());
    gate->open();
    QCoro::waitFor(std::move(starting));
    EXPECT_EQ(model->state().kind, TraceViewModel::State::Kind::capturing);
    EXPECT_EQ(sentPasswords, std::vector<QString>{u"stored"_s});
    QCoro::waitFor(model->stop());
}

// Stopped (or restarted, or closed) while the keyring waits, the start ends at once and its late answer
// starts nothing, whether the keyring answers before the model hears of it or after; a start made after
// the stop captures once, with the password the keyring gives it.
TEST_F(TraceKeyringWait, AStopWhileTheKeyringWaitsStartsNoSession) {
    struct Case {
        const char* name;
        bool answeredBeforeStop; // the keyring answered; the model had not resumed yet
        bool startAgain;
        bool release; // the window closed: the model is gone
    };
    const Case cases[] = {
        {"stopped", false, false, false},
        {"stopped, keyring answered first", true, false, false},
        {"stopped, then started again", false, true, false},
        {"the model went", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gate->close();
        sessions.clear();
        sentPasswords.clear();
        auto model = make();
        QCoro::Task<> first = model->start();
        ASSERT_TRUE(keyringHolds());
        if (c.answeredBeforeStop) {
            gate->open();
            PasswordCalls::queue().waitForDone(); // the password is on its way to the main thread
        }
        if (c.release) {
            model.reset();
        } else {
            QCoro::waitFor(model->stop());
            EXPECT_EQ(model->state(), TraceViewModel::State::stopped());
        }
        QCoro::Task<> second = c.startAgain ? model->start() : []() -> QCoro::Task<> { co_return; }();
        gate->open();
        QCoro::waitFor(std::move(first));
        QCoro::waitFor(std::move(second));
        drainEvents();
        if (c.startAgain) {
            ASSERT_EQ(sessions.size(), 1u);
            EXPECT_EQ(sentPasswords, std::vector<QString>{u"stored"_s});
            EXPECT_EQ(model->state().kind, TraceViewModel::State::Kind::capturing);
            QCoro::waitFor(model->stop());
        } else {
            EXPECT_TRUE(sessions.empty());
            if (model) {
                EXPECT_EQ(model->state(), TraceViewModel::State::stopped());
            }
        }
        for (const auto& session : sessions)
            EXPECT_FALSE(TraceRegistry::shared().openSessionNames().contains(session->sessionName()));
    }
}
