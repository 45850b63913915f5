#include "SidebarTestSupport.h"

#include "Persistence/ConnectionStore.h"
#include "StudioUI/Connections/ConnectionFormSheet.h"
#include "StudioUI/Connections/ProfilerLauncher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

using namespace orvek;
using namespace orvek::testing;

class ConnectionFormSheetTest : public SidebarTest {
protected:
    ConnectionFormSheet* presentedSheet() const {
        return qobject_cast<ConnectionFormSheet*>(view->presented());
    }
    static void retype(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
};

TEST_F(ConnectionFormSheetTest, aNewConnectionIsSavedThroughTheRealStoresAndConnected) {
    ASSERT_TRUE(connections->deleteConnection(saved.id).has_value());
    makeView();
    QMenu menu;
    view->fillConnectMenu(&menu);
    EXPECT_EQ(menuTitles(&menu), QStringList{u"New Connection\u2026"_s});
    menuAction(&menu, u"New Connection\u2026"_s)->trigger();
    ConnectionFormSheet* sheet = presentedSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->titleLabel()->text(), u"New Connection"_s);
    EXPECT_EQ(sheet->serverField()->text(), u"localhost"_s);
    EXPECT_EQ(sheet->portField()->text(), u"1433"_s);
    EXPECT_TRUE(sheet->usernameField()->text().isEmpty());
    EXPECT_EQ(sheet->environmentPicker()->currentText(), u"None"_s);
    EXPECT_TRUE(sheet->encryptToggle()->isChecked());
    EXPECT_FALSE(sheet->trustToggle()->isChecked());
    EXPECT_EQ(sheet->passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(sheet->primaryButton()->text(), u"Connect"_s);
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    EXPECT_TRUE(sheet->testButton()->isEnabled());

    retype(sheet->nameField(), u"Test Server"_s);
    retype(sheet->serverField(), u"127.0.0.1"_s);
    retype(sheet->portField(), u"12x"_s); // not a whole number: the draft keeps its port
    EXPECT_EQ(connections->draft().port, 12);
    retype(sheet->portField(), QString::number(server->port()));
    retype(sheet->usernameField(), server->options().user);
    retype(sheet->passwordField(), server->options().password);
    retype(sheet->databaseField(), u"Sales"_s);
    retype(sheet->databaseField(), QString());
    sheet->environmentPicker()->setCurrentIndex(4);
    Q_EMIT sheet->environmentPicker()->activated(4);
    sheet->encryptToggle()->setChecked(false);
    EXPECT_TRUE(sheet->primaryButton()->isEnabled());
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    settle(1);
    EXPECT_EQ(view->presented(), nullptr);
    EXPECT_FALSE(view->connectionSheet().has_value());

    // Saved through the stores: the file and the development password file.
    const auto stored = ConnectionStore(dir.path()).load();
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->size(), 1u);
    const SavedConnection& made = stored->front();
    EXPECT_EQ(made.name, u"Test Server"_s);
    EXPECT_EQ(made.port, server->port());
    EXPECT_EQ(made.database, std::nullopt); // typed and deleted: no database, not an empty one
    EXPECT_EQ(made.colorTag, ConnectionColorTag::production);
    EXPECT_FALSE(made.encrypt);
    EXPECT_EQ(FilePasswordStore(dir.path()).password(made.id).value(),
              std::optional(server->options().password));
    EXPECT_EQ(edited, std::vector<QUuid>{made.id});
    // "Connect": the explorer opens the new server.
    ASSERT_TRUE(
        waitUntil([&] { return explorer->server(made.id).has_value() && explorer->connecting().empty(); }));
    settle(2);
    EXPECT_EQ(explorer->connectionState(made.id), ConnectionState::connected());
    EXPECT_GE(rowOf(ExplorerIds::server(made.id)), 0);
}

TEST_F(ConnectionFormSheetTest, anEditShowsSavedValuesAndRefusesAChangedServerWithoutItsPassword) {
    makeView();
    view->setConnectionSheet(ConnectionFormMode::edit(saved.id));
    ConnectionFormSheet* sheet = presentedSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleLabel()->text(), u"Edit Connection"_s);
    EXPECT_EQ(sheet->primaryButton()->text(), u"Save"_s);
    EXPECT_EQ(sheet->serverField()->text(), u"127.0.0.1"_s);
    EXPECT_TRUE(sheet->passwordField()->text().isEmpty());
    EXPECT_EQ(sheet->passwordField()->placeholderText(), u"Saved"_s);
    EXPECT_EQ(sheet->environmentPicker()->currentText(), u"Development"_s);

    // Clearing the user name disables only the primary button; clearing the server both.
    retype(sheet->usernameField(), QString());
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    EXPECT_TRUE(sheet->testButton()->isEnabled());
    retype(sheet->usernameField(), u"other"_s);
    // The password no longer fits a changed login: the placeholder goes and saving is refused.
    EXPECT_TRUE(sheet->passwordField()->placeholderText().isEmpty());
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    settle(1);
    ASSERT_EQ(presentedSheet(), sheet);
    EXPECT_TRUE(sheet->statusLabel()->isVisible());
    EXPECT_EQ(sheet->statusLabel()->text(), ConnectionsViewModel::passwordNeededText());
    EXPECT_EQ(sheet->statusLabel()->textFormat(), Qt::PlainText);
    retype(sheet->serverField(), QString());
    EXPECT_FALSE(sheet->testButton()->isEnabled());
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());

    // Cancel keeps the saved connection; opening again shows the saved values.
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    settle(1);
    EXPECT_EQ(ConnectionStore(dir.path()).load().value().front(), saved);
    view->setConnectionSheet(ConnectionFormMode::edit(saved.id));
    EXPECT_EQ(presentedSheet()->usernameField()->text(), saved.username);
}

TEST_F(ConnectionFormSheetTest, testShowsBusyThenTheOutcomeInTheStatusLine) {
    makeView();
    view->setConnectionSheet(ConnectionFormMode::edit(saved.id));
    ConnectionFormSheet* sheet = presentedSheet();
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->testButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->testButton()->isEnabled());
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    EXPECT_TRUE(sheet->busyIndicator()->isVisible());
    EXPECT_TRUE(sheet->cancelButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !connections->isBusy(); }));
    settle(1);
    EXPECT_FALSE(sheet->busyIndicator()->isVisible());
    EXPECT_TRUE(sheet->statusLabel()->isVisible());
    EXPECT_FALSE(sheet->statusLabel()->text().isEmpty());
    EXPECT_TRUE(sheet->testButton()->isEnabled());
}

TEST_F(ConnectionFormSheetTest, savingAnEditOfTheFailedConnectionConnectsItAgain) {
    makeView();
    SavedConnection broken = saved;
    broken.port = 1;
    ASSERT_TRUE(env.connectionStore->save({broken}).has_value());
    connections->reload();
    QCoro::waitFor(explorer->connect(broken));
    ASSERT_EQ(explorer->failedConnectionID(), std::optional(saved.id));
    ASSERT_FALSE(explorer->server(saved.id).has_value());
    view->bannerEditButton()->click();
    ConnectionFormSheet* sheet = presentedSheet();
    ASSERT_NE(sheet, nullptr);
    retype(sheet->portField(), QString::number(server->port()));
    retype(sheet->passwordField(), server->options().password);
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return explorer->server(saved.id).has_value() && explorer->connecting().empty(); }));
    EXPECT_EQ(explorer->connectionState(saved.id), ConnectionState::connected());
}

TEST_F(ConnectionFormSheetTest, theProfilerLauncherAlertsWithTheModelsReason) {
    SavedConnection broken = saved;
    broken.port = 1;
    ASSERT_TRUE(env.connectionStore->save({broken}).has_value());
    connections->reload();
    std::vector<TraceWindowRequest> opened;
    ProfilerLauncher::start(saved.id, ProfilerTemplate::tsql, *connections,
                            [&](const TraceWindowRequest& r) { opened.push_back(r); });
    ASSERT_TRUE(waitUntil([&] { return !Modal::shown().empty(); }));
    const auto& alert = std::get<ModalAlert>(Modal::shown().back());
    EXPECT_EQ(alert.text, u"Couldn't start the profiler"_s);
    EXPECT_EQ(alert.informativeText, connections->statusMessage().value_or(QString()));
    EXPECT_FALSE(alert.informativeText.isEmpty());
    EXPECT_TRUE(opened.empty());

    AppEnvironment empty = env;
    QDir(dir.path()).mkpath(u"empty"_s);
    empty.connectionStore = std::make_shared<ConnectionStore>(dir.path() + u"/empty"_s);
    ConnectionsViewModel none(empty);
    Modal::clearShown();
    ProfilerLauncher::chooseAndStart(none, [&](const TraceWindowRequest& r) { opened.push_back(r); });
    ASSERT_EQ(Modal::shown().size(), 1u);
    EXPECT_EQ(std::get<ModalAlert>(Modal::shown().front()).text, u"No saved connections"_s);
}
