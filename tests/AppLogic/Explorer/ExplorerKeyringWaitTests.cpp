// Connecting a server in the explorer while the keyring keeps the password waiting (a locked keyring
// whose unlock prompt is open): the model answers and shows the server connecting, stopping ends the
// wait at once, and the keyring's late answer neither logs in nor brings the server back.
#include "AppLogic/Environment/PasswordCalls.h"
#include "ExplorerModelFixture.h"
#include "support/GatedPasswordStore.h"

#include <QTimer>

using namespace orvek;
using namespace orvek::testing;

namespace {

class ExplorerKeyringWait : public ExplorerModelTest {
protected:
    void SetUp() override {
        ExplorerModelTest::SetUp();
        gate->put(saved.id, server->options().password);
        env.passwords = gate;
        model = makeModel();
        gate->close();
    }
    void TearDown() override {
        // Nothing may stay held on the password thread for the next test.
        gate->open();
        PasswordCalls::queue().waitForDone();
        QCoreApplication::processEvents();
        ExplorerModelTest::TearDown();
    }
    bool keyringHolds() {
        return test::waitUntil([&] { return gate->held() == 1; });
    }
    // The keyring answers; whatever the model does with the answer (a login, a probe) has run.
    void answerAndSettle() {
        gate->open();
        PasswordCalls::queue().waitForDone();
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    std::shared_ptr<test::GatedPasswordStore> gate = std::make_shared<test::GatedPasswordStore>();
};

} // namespace

// A server connected anew, one being reconnected and one coming back from the last launch, each stopped
// while the keyring waits, by Stop or by a disconnect: none logs in when the keyring answers late; a new
// one isn't added, the others stay saying they aren't connected (a disconnected one goes).
TEST_F(ExplorerKeyringWait, AStoppedConnectNeverLogsInWhenTheKeyringAnswersLate) {
    enum class Road { connect, reconnect, restore };
    struct Case {
        const char* name;
        Road road;
        bool byDisconnect;
        bool answeredBeforeStop; // the keyring gave the password; the model had not resumed yet
    };
    const Case cases[] = {
        {"new server", Road::connect, false, false},
        {"new server, keyring answered first", Road::connect, false, true},
        {"new server, disconnected", Road::connect, true, false},
        {"reconnect", Road::reconnect, false, false},
        {"reconnect, disconnected", Road::reconnect, true, false},
        {"restored", Road::restore, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gate->close();
        ASSERT_TRUE(store->save({}));
        model = makeModel();
        if (c.road == Road::reconnect) {
            gate->open();
            connectLocal();
            gate->close();
        }
        const std::size_t loginsBefore = server->sessions().size();
        if (c.road == Road::restore) {
            ASSERT_TRUE(store->save({saved.id}));
        }
        QCoro::Task<> task = c.road == Road::connect     ? model->connect(saved)
                             : c.road == Road::reconnect ? model->reconnect(saved.id)
                                                         : model->restore();
        ASSERT_TRUE(keyringHolds());
        bool turned = false;
        QTimer::singleShot(0, [&] { turned = true; });
        QCoreApplication::processEvents();
        EXPECT_TRUE(turned);
        EXPECT_EQ(model->connectionState(saved.id).kind, ConnectionState::Kind::connecting);
        EXPECT_EQ(model->connecting(), std::vector<QUuid>{saved.id});

        if (c.answeredBeforeStop) {
            gate->open();
            PasswordCalls::queue().waitForDone(); // the password is on its way to the main thread
        }
        if (c.byDisconnect)
            QCoro::waitFor(model->disconnect(saved.id));
        else
            model->stopConnecting();
        EXPECT_TRUE(model->connecting().empty());
        answerAndSettle();
        QCoro::waitFor(std::move(task));

        EXPECT_EQ(server->sessions().size(), loginsBefore) << "a stopped connect logged in";
        EXPECT_FALSE(model->hasSession(saved.id));
        EXPECT_TRUE(model->connecting().empty());
        EXPECT_FALSE(model->lastError());
        const auto kept = model->server(saved.id);
        if (c.road == Road::connect || c.byDisconnect) {
            EXPECT_FALSE(kept.has_value());
            EXPECT_EQ(model->connectionState(saved.id), ConnectionState::notConnected());
        } else {
            ASSERT_TRUE(kept.has_value());
            EXPECT_EQ(kept->error, ObjectExplorerModel::stoppedText());
            EXPECT_EQ(model->connectionState(saved.id),
                      ConnectionState::failed(ObjectExplorerModel::stoppedText()));
        }
        if (c.road == Road::connect) {
            EXPECT_EQ(store->load(), std::vector<QUuid>{}) << "remembered a stopped server";
        }
    }
}

// After a stop the server can be connected at once: the new connect waits behind the old one's call,
// and the old answer, coming first, doesn't stand in for it.
TEST_F(ExplorerKeyringWait, AConnectAfterAStoppedOneConnects) {
    QCoro::Task<> first = model->connect(saved);
    ASSERT_TRUE(keyringHolds());
    model->stopConnecting();
    QCoro::Task<> second = model->connect(saved);
    EXPECT_EQ(model->connecting(), std::vector<QUuid>{saved.id});
    gate->open();
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));
    ASSERT_TRUE(model->server(saved.id).has_value());
    EXPECT_FALSE(model->server(saved.id)->error);
    EXPECT_EQ(model->connectionState(saved.id), ConnectionState::connected());
    EXPECT_TRUE(model->connecting().empty());
    EXPECT_EQ(server->sessions().size(), 1u);
    EXPECT_EQ(store->load(), std::vector<QUuid>{saved.id});
}
