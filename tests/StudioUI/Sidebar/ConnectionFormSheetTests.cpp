#include "../GrabPalette.h"
#include "SidebarTestSupport.h"

#include "AppLogic/Trace/TraceRegistry.h"
#include "OrvekUI/Style/TextContrast.h"
#include "Persistence/ConnectionStore.h"
#include "StudioUI/Sidebar/ConnectionFormSheet.h"
#include "StudioUI/Trace/ProfilerLauncher.h"
#include "TextKit/TimeSource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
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
    ASSERT_TRUE(QCoro::waitFor(connections->deleteConnection(saved.id)).has_value());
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
    // The sheet waits for the connection and closes once it is made.
    ASSERT_TRUE(waitUntil([&] { return view->presented() == nullptr; }));
    EXPECT_FALSE(view->connectionSheet().has_value());

    // Saved through the stores: the file and the development password file.
    const auto stored = ConnectionStore(dir.path(), TimeSource::live()).load();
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
    EXPECT_EQ(ConnectionStore(dir.path(), TimeSource::live()).load().value().front(), saved);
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
    empty.connectionStore = std::make_shared<ConnectionStore>(dir.path() + u"/empty"_s, TimeSource::live());
    ConnectionsViewModel none(empty, TraceRegistry::shared());
    Modal::clearShown();
    ProfilerLauncher::chooseAndStart(none, [&](const TraceWindowRequest& r) { opened.push_back(r); });
    ASSERT_EQ(Modal::shown().size(), 1u);
    EXPECT_EQ(std::get<ModalAlert>(Modal::shown().front()).text, u"No saved connections"_s);
}

// What a user reads after each road through the real form against the test server: whether the
// login got in comes first, and a server's own "Login failed…" is said once.
TEST_F(ConnectionFormSheetTest, theStatusLineSaysWhetherTheLoginConnectedAndQuotesTheServerOnce) {
    makeView();
    struct FormStatusCase {
        const char* name;
        QString password;  // empty: the saved one
        QString firstLine; // how the first line starts
    };
    const FormStatusCase cases[] = {
        {"the saved password", QString(), u"Connected."_s},
        {"a wrong password", u"wrong"_s, u"Login failed for user 'orvek'."_s},
    };
    for (const FormStatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        view->setConnectionSheet(std::nullopt);
        settle(1);
        view->setConnectionSheet(ConnectionFormMode::edit(saved.id));
        ConnectionFormSheet* sheet = presentedSheet();
        ASSERT_NE(sheet, nullptr);
        if (!c.password.isEmpty()) retype(sheet->passwordField(), c.password);
        QTest::mouseClick(sheet->testButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !connections->isBusy(); }));
        settle(1);
        const QString shown = sheet->statusLabel()->text();
        EXPECT_TRUE(shown.section(u'\n', 0, 0).startsWith(c.firstLine)) << shown.toStdString();
        EXPECT_FALSE(shown.contains(u"Login failed: Login failed"_s)) << shown.toStdString();
        EXPECT_FALSE(shown.startsWith(u"This login can't"_s)) << shown.toStdString();
    }
}

// A message arriving or growing never moves a button, and the longest text is there in full.
TEST_F(ConnectionFormSheetTest, theButtonsKeepTheirPlaceAndALongMessageShowsWhole) {
    makeView();
    view->setConnectionSheet(ConnectionFormMode::edit(saved.id));
    ConnectionFormSheet* sheet = presentedSheet();
    ASSERT_NE(sheet, nullptr);
    settle(2);
    auto places = [&] {
        std::vector<QRect> out;
        for (QPushButton* b : {sheet->cancelButton(), sheet->testButton(), sheet->primaryButton()})
            out.emplace_back(b->mapTo(sheet, QPoint(0, 0)), b->size());
        return out;
    };
    const std::vector<QRect> before = places();
    EXPECT_FALSE(sheet->statusLabel()->isVisible());

    const QString reason =
        u"Unable to connect to sql.example.com,1433. The secure connection could not be set up: the "
        "server's certificate was issued by an authority that is not trusted, its name does not match "
        "the server name typed in the form, and it expired before the connection was made. If the "
        "server uses a self-signed certificate, turn on Trust server certificate; otherwise ask the "
        "server's administrator for a certificate that names this server."_s;
    struct FormMessageCase {
        const char* name;
        QString text;
        bool scrolls;
    };
    const FormMessageCase cases[] = {
        {"one line", u"Connecting\u2026"_s, false},
        {"longer than three lines", reason, false},
        {"longer than the lines shown", (reason + u"\n"_s).repeated(6) + u"The end."_s, true},
    };
    for (const FormMessageCase& c : cases) {
        SCOPED_TRACE(c.name);
        connections->setStatusMessage(c.text);
        settle(2);
        EXPECT_EQ(places(), before);
        QLabel* label = sheet->statusLabel();
        ASSERT_TRUE(label->isVisible());
        EXPECT_EQ(label->text(), c.text);
        QScrollArea* area = sheet->statusArea();
        // The status is drawn inside the sheet, never past its lower edge.
        EXPECT_TRUE(sheet->rect().contains(QRect(area->mapTo(sheet, QPoint(0, 0)), area->size())));
        QScrollBar* bar = area->verticalScrollBar();
        if (c.scrolls) {
            // Scrolled to the end, the last line is in view.
            EXPECT_GT(bar->maximum(), 0);
            bar->setValue(bar->maximum());
            settle(1);
            EXPECT_GE(area->viewport()->height() + bar->value(), label->heightForWidth(label->width()) - 1);
        } else {
            // Nothing cut: the label is as tall as its wrapped text and fully in view.
            EXPECT_EQ(bar->maximum(), 0);
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
            EXPECT_GE(area->viewport()->height(), label->heightForWidth(label->width()));
            if (c.text == reason) { // the case really is longer than the three lines that used to show
                EXPECT_GT(label->heightForWidth(label->width()),
                          QFontMetrics(label->font()).lineSpacing() * 3);
            }
        }
    }
    // A second click where Test was still hits Test, never Cancel: the edits stay.
    retype(sheet->nameField(), u"Renamed"_s);
    const QPoint testCentre = sheet->testButton()->mapTo(sheet, sheet->testButton()->rect().center());
    EXPECT_EQ(sheet->childAt(testCentre), sheet->testButton());
    EXPECT_EQ(presentedSheet(), sheet);
    EXPECT_EQ(connections->draft().name, u"Renamed"_s);
}

// Connect saves, then connects; when the connection fails the form stays with what was typed and
// the reason, and a corrected password connects and closes it.
TEST_F(ConnectionFormSheetTest, aFailedConnectKeepsTheFormOpenWithEverythingTyped) {
    ASSERT_TRUE(QCoro::waitFor(connections->deleteConnection(saved.id)).has_value());
    makeView();
    view->setConnectionSheet(ConnectionFormMode::newConnection());
    ConnectionFormSheet* sheet = presentedSheet();
    ASSERT_NE(sheet, nullptr);
    retype(sheet->nameField(), u"Typed Server"_s);
    retype(sheet->serverField(), u"127.0.0.1"_s);
    retype(sheet->portField(), QString::number(server->port()));
    retype(sheet->usernameField(), server->options().user);
    retype(sheet->passwordField(), u"not-the-password"_s);
    sheet->encryptToggle()->setChecked(false);
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    EXPECT_TRUE(sheet->busyIndicator()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return sheet->primaryButton()->isEnabled(); }));
    settle(1);
    ASSERT_EQ(presentedSheet(), sheet);
    EXPECT_EQ(sheet->nameField()->text(), u"Typed Server"_s);
    EXPECT_EQ(sheet->portField()->text(), QString::number(server->port()));
    EXPECT_EQ(sheet->usernameField()->text(), server->options().user);
    EXPECT_EQ(sheet->passwordField()->text(), u"not-the-password"_s);
    EXPECT_TRUE(sheet->statusLabel()->isVisible());
    EXPECT_TRUE(sheet->statusLabel()->text().startsWith(
        u"Couldn't connect to Typed Server: Login failed for user 'orvek'"_s))
        << sheet->statusLabel()->text().toStdString();
    EXPECT_FALSE(sheet->busyIndicator()->isVisible());

    retype(sheet->passwordField(), server->options().password);
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->presented() == nullptr; }));
    const auto stored = ConnectionStore(dir.path(), TimeSource::live()).load();
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->size(), 1u); // the second Connect saved the same connection again
    EXPECT_EQ(explorer->connectionState(stored->front().id), ConnectionState::connected());
}

// The form with a long failure, drawn in light and dark: the status reads well on the sheet and,
// with ORVEK_GRAB_DIR set, is saved to be looked at.
TEST_F(ConnectionFormSheetTest, theFormDrawsItsStatusReadablyInLightAndDark) {
    makeView();
    for (const auto& [name, palette] :
         {std::pair{u"light"_s, TextContrast::readablePalette(QApplication::palette())},
          std::pair{u"dark"_s, orvek::testing::grabDarkPalette()}}) {
        SCOPED_TRACE(name.toStdString());
        view->setConnectionSheet(std::nullopt);
        settle(1);
        view->setConnectionSheet(ConnectionFormMode::edit(saved.id));
        ConnectionFormSheet* sheet = presentedSheet();
        ASSERT_NE(sheet, nullptr);
        sheet->setPalette(palette);
        connections->setStatusMessage(
            u"Connected.\nThis login can't create traces. Ask a DBA to grant ALTER ANY EVENT SESSION and "
            "VIEW SERVER STATE to orvek, or connect with a login that has them."_s);
        settle(2);
        QLabel* status = sheet->statusLabel();
        const QColor text = status->palette().color(status->foregroundRole());
        EXPECT_GE(TextContrast::ratio(text, sheet->palette().color(QPalette::Window)), TextContrast::least);
        const QImage image = sheet->grab().toImage();
        ASSERT_FALSE(image.isNull());
        if (const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR"); !out.isEmpty())
            image.save(out + u"/connection-form-"_s + name + u".png"_s);
    }
}
