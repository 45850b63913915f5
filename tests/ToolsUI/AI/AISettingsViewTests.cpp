/*
 * Exercises the AI settings pane over real settings objects whose password store and transport are
 * test doubles. Edits go from the widgets to the settings and changes in the settings come back to
 * the widgets, so tests drive either side and check the other. Keyring calls run in the
 * background; a test that depends on one waits for it to settle, or uses a gated store to hold it
 * and look at the pane meanwhile. Dialogs are answered from a queue shared by the whole process,
 * which has to be filled before the click that opens the dialog.
 */
#include "ToolsUI/AI/AISettingsView.h"

#include "OrvekUI/Modal/Modal.h"
#include "StudioUI/GrabPalette.h"

#include "AppLogic/AI/AISettings.h"
#include "AssistantTestSupport.h"
#include "support/GatedPasswordStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace orvek::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The view works on the rig's settings by reference. It is declared after the rig and so destroyed
// before it.
struct AISettingsRig : ::testing::Test {
    AssistantSettingsRig rig;
    std::unique_ptr<AISettingsView> view;

    // The Modal records, answers and chosen paths are static and would carry over between tests,
    // so they are cleared on both sides of each one.
    void SetUp() override {
        Modal::clearShown();
        Modal::clearAnswers();
        Modal::setChosenPaths({});
        view = std::make_unique<AISettingsView>(*rig.settings);
        view->resize(820, 1200);
        view->show();
    }
    void TearDown() override {
        Modal::clearShown();
        Modal::clearAnswers();
        Modal::setChosenPaths({});
    }
    // The menu is filled when it is about to show, so the signal is sent by hand and no popup
    // opens. This rebuilds the entries, so an action from an earlier call on the same button must
    // not be used afterwards. Gives null when no entry has the text.
    static QAction* menuEntry(QToolButton& button, const QString& text) {
        Q_EMIT button.menu()->aboutToShow();
        for (QAction* a : button.menu()->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
    // Treats a hidden label as an empty status, so one comparison checks both the text and that it
    // is shown.
    QString status() const {
        return view->statusLabel()->isVisibleTo(view.get()) ? view->statusLabel()->text() : QString();
    }
};

} // namespace

TEST_F(AISettingsRig, FieldsSaveOnEveryKeystrokeAndTheKeyGoesOnlyToTheKeyring) {
    view->baseURLField()->setFocus();
    QTest::keyClicks(view->baseURLField(), u"http://127.0.0.1:9/v"_s);
    EXPECT_EQ(rig.settings->baseURL(), u"http://127.0.0.1:9/v"_s);
    QTest::keyClicks(view->modelField(), u"m1"_s);
    EXPECT_EQ(rig.settings->model(), u"m1"_s);
    EXPECT_EQ(view->keyField()->echoMode(), QLineEdit::Password);
    QTest::keyClicks(view->keyField(), u"sk-secret"_s);
    EXPECT_EQ(rig.settings->apiKey(), u"sk-secret"_s);
    // The settings have the key at once, but the keyring is written in the background, so the
    // store is looked at only after it settles.
    ASSERT_TRUE(keyringSettled(*rig.settings));
    // Nine keystrokes leave a single entry holding the whole key, not one for each saved prefix.
    ASSERT_EQ(rig.passwords->passwords.size(), 1);
    EXPECT_EQ(rig.passwords->passwords.begin().value(), u"sk-secret"_s);
    // The ordinary saved settings must not contain the key. If nothing was saved under that name,
    // an empty array is searched instead.
    EXPECT_FALSE(rig.defaults->bytes(u"aiAssistant"_s).value_or(QByteArray()).contains("sk-secret"));
    // Loopback: no warning. Another host over http with a key: the warning.
    EXPECT_FALSE(view->insecureLabel()->isVisibleTo(view.get()));
    // Set on the settings and not typed, to show that the field and the warning follow changes
    // made elsewhere.
    rig.settings->setBaseURL(u"http://db-box.example.invalid/v1"_s);
    EXPECT_EQ(view->baseURLField()->text(), u"http://db-box.example.invalid/v1"_s);
    EXPECT_TRUE(view->insecureLabel()->isVisibleTo(view.get()));
    EXPECT_EQ(view->insecureLabel()->text(), *rig.settings->insecureWarning());

    QAction* ollama = menuEntry(*view->presetsButton(), AIAssistantSettings::presets()[2].title);
    ASSERT_TRUE(ollama);
    ollama->trigger();
    EXPECT_EQ(rig.settings->baseURL(), AIAssistantSettings::presets()[2].url.toString());
    // A preset replaces the base URL alone; the model and key already entered stay.
    EXPECT_EQ(rig.settings->model(), u"m1"_s);
    EXPECT_EQ(rig.settings->apiKey(), u"sk-secret"_s);
}

TEST_F(AISettingsRig, TheStatusFollowsTestAndTheOnOffState) {
    EXPECT_EQ(status(), u"Not tested"_s);
    // With both fields empty the test ends in a message about what to fill in, with no answer
    // scripted on the transport.
    view->testButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return rig.settings->testState().kind != AIAssistantSettings::TestState::Kind::testing; }));
    EXPECT_EQ(status(), u"Fill in a base URL (http:// or https://, usually ending in /v1) and a model."_s);
    EXPECT_EQ(view->statusLabel()->textInteractionFlags() & Qt::TextSelectableByMouse,
              Qt::TextSelectableByMouse);

    rig.settings->setBaseURL(u"http://127.0.0.1:9/v1"_s);
    rig.settings->setModel(u"m"_s);
    // The scripted reply's text comes back in the status between curly quotes, which shows that
    // the status uses the server's words.
    rig.transport->answer = [](const HTTPRequest&) { return ScriptedTransport::reply("Hello there"); };
    view->testButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return rig.settings->testState().kind == AIAssistantSettings::TestState::Kind::passed; }));
    EXPECT_EQ(status(), u"The server answered \u201cHello there\u201d."_s);
    EXPECT_TRUE(view->testButton()->isEnabled());

    EXPECT_EQ(view->onOffButton()->text(), u"Turn Off"_s);
    EXPECT_EQ(view->onOffButton()->toolTip(), u"Hide the AI assistant; the settings and key are kept"_s);
    view->onOffButton()->click();
    EXPECT_FALSE(rig.settings->isEnabled());
    EXPECT_EQ(view->onOffButton()->text(), u"Turn On"_s);
    EXPECT_EQ(view->onOffButton()->toolTip(), u"Show the AI assistant again"_s);

    // Clear: asked first; Cancel keeps everything, Clear Settings forgets server, model and key.
    Modal::queueAnswer(ModalAnswer::cancel);
    // The cancel answer was queued beforehand and is used up within this click. Each later click
    // that asks needs an answer of its own.
    view->clearButton()->click();
    ASSERT_EQ(Modal::shown().size(), 1u);
    const ModalAlert asked = std::get<ModalAlert>(Modal::shown()[0]);
    EXPECT_EQ(asked.text, u"Forget the AI settings?"_s);
    EXPECT_EQ(asked.buttons.front(), u"Clear Settings"_s);
    EXPECT_EQ(rig.settings->model(), u"m"_s);
    Modal::queueAnswer(ModalAnswer::firstButton);
    view->clearButton()->click();
    EXPECT_TRUE(rig.settings->model().isEmpty());
    EXPECT_TRUE(view->modelField()->text().isEmpty());
    EXPECT_TRUE(view->baseURLField()->text().isEmpty());
    // The assistant was turned off earlier in this test, so this shows that clearing turns it back
    // on as well as emptying the fields.
    EXPECT_TRUE(rig.settings->isEnabled());
    EXPECT_EQ(status(), u"Not tested"_s);
    rig.settings->setEnabled(false);
    // With nothing configured the status is plain "Off"; the wording about kept settings belongs
    // to a setup that passed its test.
    EXPECT_EQ(status(), u"Off"_s);
}

TEST_F(AISettingsRig, AtTheNextStartTheIdleStatusSaysWhatIsKept) {
    ASSERT_TRUE(rig.makeReady());
    // A passed label stays until the next Test or Clear, even when turned off.
    rig.settings->setEnabled(false);
    EXPECT_TRUE(status().startsWith(u"The server answered"_s));
    struct IdleStatusCase {
        bool enabled;
        bool keepTest;
        QString status;
    };
    // The order matters, because the cases share one store. The first two rely on the passed test;
    // the third changes the model, which undoes it for good, so the fourth sees "Off" and not "Off
    // (settings kept)".
    for (const IdleStatusCase& c :
         {IdleStatusCase{false, true, u"Off (settings kept)"_s}, IdleStatusCase{true, true, u"Ready"_s},
          IdleStatusCase{true, false, u"Not tested"_s}, IdleStatusCase{false, false, u"Off"_s}}) {
        rig.settings->setEnabled(c.enabled);
        if (!c.keepTest) rig.settings->setModel(u"changed"_s);
        // New settings over the same stores stand for a restart: what was saved survives, while
        // the status text of the running session doesn't.
        AIAssistantSettings restarted(rig.defaults, rig.passwords, rig.transport);
        ASSERT_TRUE(keyringSettled(restarted));
        AISettingsView fresh(restarted);
        // Read straight from the label, since this view is never shown.
        EXPECT_EQ(fresh.statusLabel()->text(), c.status);
    }
}

// Takes the models menu through its three states: not yet asked, failed for want of a base URL,
// and filled from a server's list.
TEST_F(AISettingsRig, RefreshListsTheModelsOrTellsWhy) {
    QAction* hint = menuEntry(*view->modelsButton(), u"Press Refresh to list the server's models"_s);
    ASSERT_TRUE(hint);
    EXPECT_FALSE(hint->isEnabled());
    // Each opening rebuilds the menu: take the entry from the last one.
    QAction* refresh = menuEntry(*view->modelsButton(), u"Refresh"_s);
    ASSERT_TRUE(refresh);
    refresh->trigger();
    ASSERT_TRUE(waitUntil([&] { return rig.settings->modelsError().has_value(); }));
    EXPECT_TRUE(view->modelsErrorLabel()->isVisibleTo(view.get()));
    EXPECT_EQ(view->modelsErrorLabel()->text(), u"Fill in the base URL first."_s);
    // After a failed refresh the menu no longer suggests pressing Refresh but says that nothing is
    // listed.
    EXPECT_TRUE(menuEntry(*view->modelsButton(), u"No models listed"_s));

    rig.settings->setBaseURL(u"http://127.0.0.1:9/v1"_s);
    // The ids come as "zeta", "alpha" on purpose: the menu below has to show them sorted, with
    // Refresh last.
    rig.transport->answer = [](const HTTPRequest&) {
        return std::expected<HTTPData, AIError>(
            HTTPData{R"({"data":[{"id":"zeta"},{"id":"alpha"}]})", HTTPResponse{200}});
    };
    menuEntry(*view->modelsButton(), u"Refresh"_s)->trigger();
    ASSERT_TRUE(waitUntil([&] { return rig.settings->models().size() == 2; }));
    // A refresh that succeeds also takes away the error of the one before.
    EXPECT_FALSE(view->modelsErrorLabel()->isVisibleTo(view.get()));
    QStringList titles;
    Q_EMIT view->modelsButton()->menu()->aboutToShow();
    for (QAction* a : view->modelsButton()->menu()->actions())
        if (!a->isSeparator()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{u"alpha"_s, u"zeta"_s, u"Refresh"_s}));
    menuEntry(*view->modelsButton(), u"zeta"_s)->trigger();
    EXPECT_EQ(rig.settings->model(), u"zeta"_s);
    EXPECT_EQ(view->modelField()->text(), u"zeta"_s);
}

TEST_F(AISettingsRig, TemperatureScopeAndRules) {
    EXPECT_EQ(view->temperatureLabel()->text(), u"Temperature 0.2"_s);
    // The slider counts in tenths, so position 7 is stored as 0.7 and the label shows the same
    // value.
    view->temperatureSlider()->setValue(7);
    EXPECT_DOUBLE_EQ(rig.settings->temperature(), 0.7);
    EXPECT_EQ(view->temperatureLabel()->text(), u"Temperature 0.7"_s);

    QComboBox* scope = view->scopePicker();
    EXPECT_EQ(scope->count(), 2);
    // A scope of named schemas has no fixed entry, so the picker gains a third one that spells
    // them out.
    rig.settings->setSchemaScope(AISchemaScope::inSchemas({u"dbo"_s, u"Sales"_s}));
    ASSERT_EQ(scope->count(), 3);
    EXPECT_EQ(scope->currentText(), u"Schemas: dbo, Sales"_s);
    // activated() is what a user's pick sends; setting the index from code would not. Picking the
    // entry for the current schemas leaves the scope unchanged.
    Q_EMIT scope->activated(2);
    EXPECT_EQ(rig.settings->schemaScope(), AISchemaScope::inSchemas({u"dbo"_s, u"Sales"_s}));
    Q_EMIT scope->activated(1);
    EXPECT_EQ(rig.settings->schemaScope(), AISchemaScope::database());
    // Once another scope is picked the extra entry goes, so index 2 is no longer valid.
    EXPECT_EQ(scope->count(), 2);

    // Rule files: new paths appended once, in order; a cancelled chooser changes nothing.
    Modal::clearShown();
    // The second choice repeats one path of the first. Four chosen paths therefore give three
    // files: team.md, more.txt, last.md.
    for (const QStringList& chosen :
         {QStringList{u"/r/team.md"_s, u"/r/more.txt"_s}, QStringList{u"/r/more.txt"_s, u"/r/last.md"_s}}) {
        Modal::setChosenPaths(chosen);
        Modal::queueAnswer(ModalAnswer::ok);
        view->addRuleFilesButton()->click();
    }
    // The chosen paths are still set from the loop, so it is the lack of a queued answer that
    // keeps them from being added.
    view->addRuleFilesButton()->click(); // unanswered: cancelled
    EXPECT_EQ(rig.settings->rules().files, (QStringList{u"/r/team.md"_s, u"/r/more.txt"_s, u"/r/last.md"_s}));
    ASSERT_EQ(Modal::shown().size(), 3u);
    for (const Modal::Shown& asked : Modal::shown()) {
        const ModalFileRequest request = std::get<ModalFileRequest>(asked);
        EXPECT_EQ(request.kind, ModalFileRequest::Kind::openFiles);
        EXPECT_EQ(request.title, u"Choose your team's SQL rules (Markdown or text)"_s);
    }
    // Pending events run before the rows are looked at, here and after the removal, so the rows
    // match the new list of files.
    QApplication::processEvents();
    ASSERT_EQ(view->ruleFileRows().size(), 3);
    // Row 1 is more.txt, the middle file, so the check after the click also shows that the
    // neighbours keep their order.
    auto* remove = view->ruleFileRows()[1]->findChild<QToolButton*>(u"aiRuleFileRemove"_s);
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->toolTip(), u"Stop using this file"_s);
    remove->click();
    QApplication::processEvents();
    EXPECT_EQ(rig.settings->rules().files, (QStringList{u"/r/team.md"_s, u"/r/last.md"_s}));
    EXPECT_EQ(view->ruleFileRows().size(), 2);

    // Turning the rules off doesn't lock their text: the field still takes typing and the settings
    // still save it.
    view->rulesSwitch()->click();
    EXPECT_FALSE(rig.settings->rules().enabled);
    view->rulesField()->setFocus();
    QTest::keyClicks(view->rulesField(), u"No SELECT *."_s);
    EXPECT_EQ(rig.settings->rules().text, u"No SELECT *."_s);
}

TEST_F(AISettingsRig, GrabsLightAndDark) {
    const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR");
    const QPalette before = QApplication::palette();
    rig.settings->setBaseURL(u"http://db-box.example.invalid/v1"_s);
    rig.settings->setApiKey(u"k"_s);
    // The key kept, as the pane shows it once the keyring has answered.
    ASSERT_TRUE(waitUntil([&] {
        // Two steps are needed: the background calls have to finish, and then waitUntil lets the
        // event loop bring their results to the settings.
        PasswordCalls::queue().waitForDone();
        return !rig.settings->isWaitingForKeyring();
    }));
    // And a pane whose keyring keeps the key waiting for its unlock prompt.
    auto gate = std::make_shared<test::GatedPasswordStore>();
    // The key is stored while the gate is open; closing it afterwards holds the read that the new
    // settings start with.
    gate->put(AppSettings::aiKeyID(), u"sk-stored"_s);
    gate->close();
    AIAssistantSettings waiting(rig.defaults, gate, rig.transport);
    // Makes sure the read has reached the gate, so the pictures show the waiting state and not the
    // moment before it.
    ASSERT_TRUE(waitUntil([&] { return gate->held() == 1; }));
    for (const auto& [name, palette] :
         {std::pair{u"light"_s, before}, std::pair{u"dark"_s, grabDarkPalette()}}) {
        QApplication::setPalette(palette);
        // Two states in two palettes give four pictures. A new view is built for each, after the
        // palette is set. Without the output directory they are checked for being non-null and not
        // written.
        for (const auto& [state, settings] :
             {std::pair{QString(), rig.settings.get()}, std::pair{u"keyring-"_s, &waiting}}) {
            AISettingsView v(*settings);
            v.resize(820, 1250);
            v.show();
            QApplication::processEvents();
            const QImage image = v.grab().toImage();
            ASSERT_FALSE(image.isNull());
            if (!out.isEmpty()) image.save(out + u"/aisettings-"_s + state + name + u".png"_s);
        }
    }
    QApplication::setPalette(before);
    // The gate opens before the wait, since waitForDone() would otherwise wait on the very call
    // the gate holds. The settings are local, so their read has to end before the test does.
    gate->open();
    ASSERT_TRUE(waitUntil([&] {
        PasswordCalls::queue().waitForDone();
        return !waiting.isWaitingForKeyring();
    }));
}

// While the keyring is asked for the key, or to keep a new one, the line under the key says so with
// Cancel, and Test waits for the key; Cancel ends the wait at once and the keyring's late answer
// changes nothing shown or kept. A keyring that refuses says why on that line.
TEST_F(AISettingsRig, TheKeyringWaitShowsUnderTheKeyAndCancelEndsIt) {
    auto gate = std::make_shared<test::GatedPasswordStore>();
    gate->put(AppSettings::aiKeyID(), u"sk-stored"_s);
    gate->close();
    AIAssistantSettings settings(rig.defaults, gate, rig.transport);
    AISettingsView pane(settings);
    pane.resize(820, 1200);
    pane.show();
    // The wait counts as shown only when the line is visible, has the waiting text and offers
    // Cancel; a refusal uses the same line with another text.
    const auto waitShown = [&] {
        return pane.keyringLabel()->isVisibleTo(&pane) &&
               pane.keyringLabel()->text() == AIAssistantSettings::keyringWaitText() &&
               pane.keyringCancelButton()->isVisibleTo(&pane);
    };
    // Lets the held call through and waits until its answer has been handled, so the checks after
    // it see the effect of a late answer. It leaves the gate open, so a later step that wants a
    // call held must close it again.
    const auto answer = [&] {
        gate->open();
        ASSERT_TRUE(waitUntil([&] {
            PasswordCalls::queue().waitForDone();
            return !settings.isWaitingForKeyring();
        }));
        QApplication::processEvents();
    };

    // The read at start.
    ASSERT_TRUE(waitUntil([&] { return gate->held() == 1; }));
    EXPECT_TRUE(waitShown());
    EXPECT_FALSE(pane.testButton()->isEnabled());
    QTest::mouseClick(pane.keyringCancelButton(), Qt::LeftButton);
    // Checked with the gate still closed: Cancel ends the wait itself and doesn't need the keyring
    // to reply.
    EXPECT_FALSE(pane.keyringLabel()->isVisibleTo(&pane));
    EXPECT_TRUE(pane.testButton()->isEnabled());
    answer();
    // The keyring did hold a key and has now delivered it, but the read was cancelled, so the
    // field stays empty.
    EXPECT_EQ(pane.keyField()->text(), QString());

    // A typed key.
    gate->close();
    pane.keyField()->setFocus();
    QTest::keyClicks(pane.keyField(), u"sk-new"_s);
    // The six typed characters leave one call at the gate, not six.
    ASSERT_TRUE(waitUntil([&] { return gate->held() == 1; }));
    EXPECT_TRUE(waitShown());
    EXPECT_EQ(pane.keyField()->text(), u"sk-new"_s);
    QTest::mouseClick(pane.keyringCancelButton(), Qt::LeftButton);
    EXPECT_FALSE(pane.keyringLabel()->isVisibleTo(&pane));
    EXPECT_EQ(pane.keyField()->text(), QString()); // what the keyring was known to hold: nothing yet
    answer();
    // The cancelled key never replaces the stored one, even though the held call was let through
    // afterwards.
    EXPECT_EQ(gate->stored(AppSettings::aiKeyID()), u"sk-stored"_s);

    // A refusing keyring.
    gate->setFailure(u"The keyring is locked."_s);
    // The gate is open by now, so this write is refused with the set reason instead of being held.
    QTest::keyClicks(pane.keyField(), u"x"_s);
    answer();
    EXPECT_TRUE(pane.keyringLabel()->isVisibleTo(&pane));
    EXPECT_EQ(pane.keyringLabel()->text(), u"The keyring didn't keep the API key: The keyring is locked."_s);
    // A refusal is final, so there is nothing left to cancel. The typed key stays in the field, as
    // the next check shows.
    EXPECT_FALSE(pane.keyringCancelButton()->isVisibleTo(&pane));
    EXPECT_EQ(pane.keyField()->text(), u"x"_s);
    gate->setFailure(std::nullopt);
}
