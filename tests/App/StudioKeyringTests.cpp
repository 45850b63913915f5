// The composed window while the keyring keeps its calls waiting, as a locked keyring does while its
// unlock prompt is open: the window goes on answering, the connection form says it waits and Cancel
// leaves nothing saved; once the keyring answers the connection is saved and connected, and a keyring
// that refuses is shown in its own words. An explorer connect waiting for it stops with Stop.

#include "../support/GatedPasswordStore.h"
#include "App/Studio.h"
#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/Environment/PasswordCalls.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "Persistence/ConnectionStore.h"
#include "StudioScriptedServer.h"
#include "StudioTestHarness.h"
#include "StudioUI/Sidebar/ConnectionFormSheet.h"
#include "StudioUI/Sidebar/EditorSidebar.h"
#include "StudioUI/Sidebar/ObjectExplorerView.h"
#include "TextKit/TimeSource.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

class StudioKeyring : public ::testing::Test {
protected:
    void SetUp() override {
        server.rules.append(versionProbeRule());
        ASSERT_TRUE(server.start()) << server.errors().toStdString();
        app.passwords = gate;
        app.start();
    }
    void TearDown() override {
        // Nothing may stay held on the password thread once the window is gone.
        gate->open();
        PasswordCalls::queue().waitForDone();
        app.stop();
    }

    ObjectExplorerView* explorerView() {
        auto* sidebar = qobject_cast<EditorSidebar*>(app.window()->sidebar());
        return sidebar ? sidebar->explorerView() : nullptr;
    }

    static void typeInto(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    // New Connection… from the explorer's Connect menu, filled in for the test server.
    ConnectionFormSheet* openFilledForm() {
        ObjectExplorerView* explorer = explorerView();
        if (!explorer) return nullptr;
        QMenu menu;
        explorer->fillConnectMenu(&menu);
        for (QAction* a : menu.actions())
            if (a->text() == u"New Connection\u2026"_s) a->trigger();
        auto* sheet = qobject_cast<ConnectionFormSheet*>(explorer->presented());
        if (!sheet) return nullptr;
        typeInto(sheet->nameField(), u"Keyring Test"_s);
        typeInto(sheet->serverField(), u"127.0.0.1"_s);
        typeInto(sheet->portField(), QString::number(server.port));
        typeInto(sheet->usernameField(), u"orvek"_s);
        typeInto(sheet->passwordField(), u"orvek-test-password"_s);
        sheet->encryptToggle()->setChecked(false); // the test server speaks plain TDS
        return sheet;
    }

    // The event loop turns: a timer set now fires on the next pass.
    static bool windowAnswers() {
        bool turned = false;
        QTimer::singleShot(0, [&turned] { turned = true; });
        for (int pass = 0; pass < 3 && !turned; ++pass)
            QCoreApplication::processEvents();
        return turned;
    }

    std::vector<SavedConnection> onDisk() {
        auto loaded = ConnectionStore(app.folder(), TimeSource::live()).load();
        return loaded ? *loaded : std::vector<SavedConnection>{};
    }

    StudioHarness app;
    StudioScriptedServer server{app.folder()};
    std::shared_ptr<test::GatedPasswordStore> gate = std::make_shared<test::GatedPasswordStore>();
};

TEST_F(StudioKeyring, ConnectWaitsForALockedKeyringAndCancelLeavesNothingSaved) {
    ConnectionFormSheet* sheet = openFilledForm();
    ASSERT_NE(sheet, nullptr);
    const QUuid id = app.studio->connections().draft().id;
    gate->close();
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return gate->held() == 1; }));

    // The keyring waits; the window doesn't.
    EXPECT_TRUE(windowAnswers());
    EXPECT_TRUE(sheet->statusArea()->isVisible());
    EXPECT_EQ(sheet->statusLabel()->text(), u"Waiting for the keyring\u2026"_s);
    EXPECT_TRUE(sheet->busyIndicator()->isVisible());
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    EXPECT_FALSE(sheet->nameField()->isEnabled());
    EXPECT_TRUE(sheet->cancelButton()->isEnabled());

    // Cancel ends the wait at once and the form stays, usable, with everything typed.
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(explorerView()->presented(), sheet);
    EXPECT_FALSE(sheet->statusArea()->isVisible());
    EXPECT_FALSE(sheet->busyIndicator()->isVisible());
    EXPECT_TRUE(sheet->primaryButton()->isEnabled());
    EXPECT_TRUE(sheet->nameField()->isEnabled());
    EXPECT_EQ(sheet->nameField()->text(), u"Keyring Test"_s);

    // The keyring answers after all: nothing of the cancelled save stays.
    gate->open();
    PasswordCalls::queue().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(onDisk().empty());
    EXPECT_TRUE(app.studio->connections().connections().empty());
    EXPECT_FALSE(gate->stored(id).has_value());
    EXPECT_EQ(explorerView()->presented(), sheet);

    // Connect again, and the keyring answers: saved, connected, the form gone.
    gate->close();
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return gate->held() == 1; }));
    EXPECT_TRUE(onDisk().empty());
    gate->open();
    ObjectExplorerModel& explorer = app.studio->explorer();
    ASSERT_TRUE(test::waitUntil([&] { return explorerView()->presented() == nullptr; }));
    ASSERT_TRUE(
        test::waitUntil([&] { return explorer.servers().size() == 1 && explorer.connecting().empty(); }));
    EXPECT_FALSE(explorer.servers().front().error.has_value());
    ASSERT_EQ(onDisk().size(), 1u);
    EXPECT_EQ(onDisk().front().id, id);
    EXPECT_EQ(gate->stored(id), u"orvek-test-password"_s);
}

TEST_F(StudioKeyring, AKeyringThatRefusesIsShownInTheForm) {
    ConnectionFormSheet* sheet = openFilledForm();
    ASSERT_NE(sheet, nullptr);
    gate->setFailure(u"Cannot create an item in a locked collection"_s);
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !app.studio->connections().isBusy(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(explorerView()->presented(), sheet);
    EXPECT_TRUE(sheet->statusArea()->isVisible());
    EXPECT_EQ(sheet->statusLabel()->text(), u"Cannot create an item in a locked collection"_s);
    EXPECT_TRUE(sheet->primaryButton()->isEnabled());
    EXPECT_TRUE(onDisk().empty());
}

// A saved server connected from the explorer while the keyring holds its password: the window answers,
// the explorer shows it connecting with Stop, Stop ends the wait, and the keyring's late answer neither
// connects nor adds the server; the next Connect, answered, connects.
TEST_F(StudioKeyring, AnExplorerConnectWaitingForTheKeyringStops) {
    ConnectionFormSheet* sheet = openFilledForm();
    ASSERT_NE(sheet, nullptr);
    const QUuid id = app.studio->connections().draft().id;
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ObjectExplorerModel& explorer = app.studio->explorer();
    ASSERT_TRUE(
        test::waitUntil([&] { return explorer.servers().size() == 1 && explorer.connecting().empty(); }));
    QCoro::waitFor(explorer.disconnect(id));
    ASSERT_TRUE(explorer.servers().empty());

    const auto connectFromTheMenu = [&] {
        QMenu menu;
        explorerView()->fillConnectMenu(&menu);
        for (QAction* a : menu.actions())
            if (a->menu())
                for (QAction* item : a->menu()->actions())
                    if (item->text() == u"Connect"_s) item->trigger();
    };
    gate->close();
    connectFromTheMenu();
    ASSERT_TRUE(test::waitUntil([&] { return gate->held() == 1; }));
    EXPECT_TRUE(windowAnswers());
    EXPECT_EQ(explorer.connecting(), std::vector<QUuid>{id});
    ASSERT_TRUE(explorerView()->stopConnectingButton()->isVisible());
    QTest::mouseClick(explorerView()->stopConnectingButton(), Qt::LeftButton);
    EXPECT_TRUE(explorer.connecting().empty());
    EXPECT_FALSE(explorerView()->connectingIndicator()->isVisible());

    gate->open();
    PasswordCalls::queue().waitForDone();
    for (int pass = 0; pass < 20; ++pass)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(explorer.servers().empty());
    EXPECT_FALSE(explorer.hasSession(id));

    connectFromTheMenu();
    ASSERT_TRUE(
        test::waitUntil([&] { return explorer.servers().size() == 1 && explorer.connecting().empty(); }));
    EXPECT_FALSE(explorer.servers().front().error.has_value());
}

} // namespace
} // namespace orvek::apptest
