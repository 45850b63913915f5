#include "ToolsUI/AI/AssistantPanel.h"

#include "AppLogic/AI/AIPanelModel.h"
#include "AppLogic/AI/AISettings.h"
#include "AppLogic/Environment/PasswordCalls.h"
#include "StudioUI/GrabPalette.h"
#include "ToolsUI/AI/AIChatView.h"

#include "AssistantTestSupport.h"
#include "support/GatedPasswordStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace orvek::test;
using namespace Qt::Literals::StringLiterals;

namespace {

struct PanelRig : ::testing::Test {
    AssistantSettingsRig rig;
    AIPanelModel panelModel;
    ManualStreamer streamer;
    std::vector<AIAction> runs;
    QStringList sent;
    int settingsOpened = 0;
    std::vector<std::shared_ptr<AIChatModel>> tabbed;
    std::vector<bool> pinCalls;
    QStringList schemaNames;
    bool pinned = true;

    AIPanelActions actions() {
        AIPanelActions a;
        a.run = [this](AIAction action) { runs.push_back(action); };
        a.send = [this](const QString& q) { sent << q; };
        a.contextSummary = [] { return u"3 tables"_s; };
        a.schemas = [this] { return schemaNames; };
        a.openSettings = [this] { ++settingsOpened; };
        a.openInTab = [this](std::shared_ptr<AIChatModel> chat) { tabbed.push_back(std::move(chat)); };
        return a;
    }
    std::unique_ptr<AssistantPanel> make() {
        auto panel = std::make_unique<AssistantPanel>(
            &panelModel, rig.settings.get(), AIChatRoutes{}, actions(), pinned,
            [this](bool on) { pinCalls.push_back(on); }, [] {});
        panel->resize(340, 620);
        panel->show();
        return panel;
    }
    std::shared_ptr<AIChatModel> chat() {
        return AIChatModel::make(AIAction::explain,
                                 {ChatMessage(ChatMessage::Role::system, u"s"_s),
                                  ChatMessage(ChatMessage::Role::user, u"Explain"_s)},
                                 QUuid::createUuid(), std::nullopt, std::nullopt, streamer.streamer());
    }
    static QAction* entry(QMenu& menu, const QString& text) {
        Q_EMIT menu.aboutToShow();
        for (QAction* a : menu.actions())
            if (a->text() == text) return a;
        return nullptr;
    }
};

} // namespace

// A tested assistant whose key the keyring still holds says it waits for the keyring, not that it
// needs setting up, and is ready once the key comes, an empty one (a local server's) included.
TEST_F(PanelRig, WhileTheKeyringGivesTheKeyThePanelSaysItWaits) {
    for (const QString& key : {u"sk-kept"_s, QString()}) {
        AISettings stored;
        stored.baseURL = u"http://127.0.0.1:9/v1"_s;
        stored.model = u"local-model"_s;
        stored.verified = AIAssistantSettings::fingerprint(stored.baseURL, stored.model, key);
        AppSettings::setAISettings(stored, *rig.defaults);
        auto gate = std::make_shared<test::GatedPasswordStore>();
        if (!key.isEmpty()) gate->put(AppSettings::aiKeyID(), key);
        gate->close();
        AIAssistantSettings settings(rig.defaults, gate, rig.transport);
        ASSERT_TRUE(waitUntil([&] { return gate->held() == 1; })) << key.toStdString();
        AssistantPanel panel(
            &panelModel, &settings, AIChatRoutes{}, actions(), true, [](bool) {}, [] {});
        panel.resize(340, 620);
        panel.show();
        QApplication::processEvents();
        EXPECT_EQ(panel.state(), u"notReady"_s) << key.toStdString();
        EXPECT_EQ(panel.notReadyLabel()->text(), AIAssistantSettings::keyringWaitText()) << key.toStdString();
        if (const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR"); !out.isEmpty() && !key.isEmpty()) {
            const QPalette before = QApplication::palette();
            for (const auto& [name, palette] :
                 {std::pair{u"light"_s, before}, std::pair{u"dark"_s, grabDarkPalette()}}) {
                QApplication::setPalette(palette);
                QApplication::processEvents();
                panel.grab().toImage().save(out + u"/aipanel-keyring-"_s + name + u".png"_s);
            }
            QApplication::setPalette(before);
        }

        gate->open();
        ASSERT_TRUE(waitUntil([&] {
            PasswordCalls::queue().waitForDone();
            return !settings.isWaitingForKeyring();
        }));
        // The settings turn ready first and the panel shows its starter page when told of it, a
        // turn later on a busy machine: what counts is the page the user sees.
        EXPECT_TRUE(waitUntil([&] {
            return panel.state() == u"starter"_s && panel.actionButton(AIAction::explain)->isVisible();
        })) << key.toStdString();
    }
}

TEST_F(PanelRig, OffOrNotSetUpOffersTheOneStepThatHelps) {
    ASSERT_TRUE(rig.makeReady());
    rig.settings->setEnabled(false);
    const auto panel = make();
    EXPECT_EQ(panel->state(), u"notReady"_s);
    EXPECT_EQ(panel->notReadyLabel()->text(), u"The AI assistant is turned off."_s);
    EXPECT_EQ(panel->notReadyButton()->text(), u"Turn On"_s);
    // A test had passed for the same server, model and key: ready at once.
    panel->notReadyButton()->click();
    EXPECT_TRUE(rig.settings->isEnabled());
    EXPECT_EQ(panel->state(), u"starter"_s);

    // Any edit after the test returns to not ready, with the way to the settings.
    rig.settings->setModel(u"other"_s);
    EXPECT_EQ(panel->state(), u"notReady"_s);
    EXPECT_TRUE(panel->notReadyLabel()->text().startsWith(u"Set up an OpenAI-compatible endpoint"_s));
    EXPECT_EQ(panel->notReadyButton()->text(), u"Open Settings \u25b8 AI"_s);
    panel->notReadyButton()->click();
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_FALSE(panel->actionButton(AIAction::explain)->isVisible());
}

TEST_F(PanelRig, QuickActionsRunInGridOrderWithTheirHelp) {
    ASSERT_TRUE(rig.makeReady());
    const auto panel = make();
    const std::vector<std::pair<AIAction, QString>> expected{{AIAction::explain, u"Explain"_s},
                                                             {AIAction::optimize, u"Optimize"_s},
                                                             {AIAction::reviewPlan, u"Review Plan"_s},
                                                             {AIAction::fixError, u"Fix Error"_s},
                                                             {AIAction::write, u"Write SQL"_s}};
    int previousY = -1;
    for (size_t i = 0; i < expected.size(); ++i) {
        QPushButton* b = panel->actionButton(expected[i].first);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->text(), expected[i].second);
        EXPECT_EQ(b->toolTip(), AIActions::title(expected[i].first) +
                                    u" \u2014 on the selection, or the statement at the cursor"_s);
        if (i % 2 == 0) {
            EXPECT_GT(b->y(), previousY);
            previousY = b->y();
        } else {
            EXPECT_EQ(b->y(), previousY);
        }
        QTest::mouseClick(b, Qt::LeftButton);
    }
    EXPECT_EQ(runs, (std::vector<AIAction>{AIAction::explain, AIAction::optimize, AIAction::reviewPlan,
                                           AIAction::fixError, AIAction::write}));
    EXPECT_EQ(panel->contextLabel()->text(), u"3 tables"_s);
}

TEST_F(PanelRig, AQuestionIsSentTrimmedAndABlankOneNever) {
    ASSERT_TRUE(rig.makeReady());
    const auto panel = make();
    QPlainTextEdit* field = panel->questionField();
    EXPECT_EQ(field->placeholderText(), u"Ask anything\u2026"_s);
    field->setFocus();
    QTest::keyClicks(field, u"   "_s);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_FALSE(panel->sendButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(sent.isEmpty());

    field->clear();
    QTest::keyClicks(field, u"  which index?  "_s);
    EXPECT_EQ(panelModel.draft(), u"  which index?  "_s);
    EXPECT_TRUE(panel->sendButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(sent, QStringList{u"which index?"_s});
    EXPECT_TRUE(field->toPlainText().isEmpty());
    EXPECT_TRUE(panelModel.draft().isEmpty());

    // A host that declines puts the question back.
    panelModel.setDraft(u"again"_s);
    EXPECT_EQ(field->toPlainText(), u"again"_s);
    QTest::mouseClick(panel->sendButton(), Qt::LeftButton);
    EXPECT_EQ(sent.size(), 2);

    QTest::mouseClick(panel->includeQueryBox(), Qt::LeftButton, {},
                      QPoint(6, panel->includeQueryBox()->height() / 2));
    EXPECT_FALSE(panelModel.includeQuery());
}

TEST_F(PanelRig, NewChatCancelsAndOpenInTabHandsTheStreamingChatOver) {
    ASSERT_TRUE(rig.makeReady());
    const auto panel = make();
    EXPECT_FALSE(panel->newChatButton()->isEnabled());
    EXPECT_FALSE(panel->openInTabButton()->isEnabled());
    EXPECT_FALSE(panel->chatView());

    const auto first = chat();
    panelModel.show(first, true);
    EXPECT_EQ(panel->state(), u"conversation"_s);
    ASSERT_TRUE(panel->chatView());
    EXPECT_TRUE(panel->chatView()->isCompact());
    EXPECT_EQ(panel->chatView()->chat(), first);
    EXPECT_TRUE(panel->newChatButton()->isEnabled());
    panel->newChatButton()->click();
    EXPECT_FALSE(panelModel.chat());
    // The reply was cancelled: it ends without any piece and without an error.
    ASSERT_TRUE(waitUntil([&] { return !first->isStreaming(); }));
    EXPECT_EQ(first->error(), std::nullopt);
    EXPECT_EQ(first->visible().size(), 1u);
    EXPECT_EQ(panel->state(), u"starter"_s);

    const auto second = chat();
    panelModel.show(second, true);
    panel->openInTabButton()->click();
    ASSERT_EQ(tabbed.size(), 1u);
    EXPECT_EQ(tabbed[0], second);
    EXPECT_TRUE(second->isStreaming());
    EXPECT_EQ(panel->state(), u"starter"_s);
    EXPECT_FALSE(panel->openInTabButton()->isEnabled());
    second->stop();
    ASSERT_TRUE(waitUntil([&] { return !second->isStreaming(); }));
}

TEST_F(PanelRig, EitherPinEntryFlipsThePinnedStateOnce) {
    const auto panel = make();
    QMenu* menu = panel->optionsMenu();
    QAction* docked = entry(*menu, u"Pinned (Docked)"_s);
    ASSERT_TRUE(docked);
    EXPECT_TRUE(docked->isChecked());
    EXPECT_FALSE(entry(*menu, u"Auto-Hide"_s)->isChecked());
    entry(*menu, u"Pinned (Docked)"_s)->trigger();
    entry(*menu, u"Auto-Hide"_s)->trigger();
    EXPECT_EQ(pinCalls, (std::vector<bool>{false, false}));
    panel->setPinned(false);
    EXPECT_FALSE(entry(*menu, u"Pinned (Docked)"_s)->isChecked());
    EXPECT_TRUE(entry(*menu, u"Auto-Hide"_s)->isChecked());
    entry(*menu, u"Auto-Hide"_s)->trigger();
    EXPECT_EQ(pinCalls.back(), true);
    EXPECT_EQ(panel->hideButton()->toolTip(), u"Hide the AI assistant (Ctrl+Shift+A)"_s);
    EXPECT_EQ(panel->optionsButton()->toolTip(), u"Options"_s);
}

TEST(AssistantPanelScope, ToggledFollowsTheChoice) {
    struct ScopeToggleCase {
        AISchemaScope scope;
        QString name;
        bool on;
        AISchemaScope expected;
    };
    const std::vector<ScopeToggleCase> cases{
        {AISchemaScope::inSchemas({u"dbo"_s}), u"dbo"_s, false, AISchemaScope::query()},
        {AISchemaScope::database(), u"sales"_s, true, AISchemaScope::inSchemas({u"sales"_s})},
        {AISchemaScope::query(), u"sales"_s, true, AISchemaScope::inSchemas({u"sales"_s})},
        {AISchemaScope::inSchemas({u"a"_s, u"b"_s, u"a"_s}), u"a"_s, true,
         AISchemaScope::inSchemas({u"b"_s, u"a"_s})},
        {AISchemaScope::inSchemas({u"gone"_s, u"b"_s}), u"b"_s, false, AISchemaScope::inSchemas({u"gone"_s})},
        {AISchemaScope::database(), u"x"_s, false, AISchemaScope::query()},
    };
    for (const ScopeToggleCase& c : cases)
        EXPECT_EQ(AssistantPanel::toggled(c.scope, c.name, c.on), c.expected) << c.name.toStdString();
}

TEST_F(PanelRig, TheScopeMenuListsTheSchemasWithTheirMarks) {
    ASSERT_TRUE(rig.makeReady());
    const auto panel = make();
    QMenu* menu = panel->scopeMenu();
    Q_EMIT menu->aboutToShow();
    EXPECT_EQ(menu->actions().size(), 2); // no divider or heading without schemas
    EXPECT_EQ(panel->scopeButton()->text(), u"Tables in the query"_s);

    schemaNames = {u"dbo"_s, u"Sales"_s};
    entry(*menu, u"Whole database"_s)->trigger();
    EXPECT_EQ(rig.settings->schemaScope(), AISchemaScope::database());
    EXPECT_EQ(panel->scopeButton()->text(), u"Whole database"_s);
    QAction* sales = entry(*menu, u"Sales"_s);
    ASSERT_TRUE(sales);
    EXPECT_FALSE(sales->isChecked());
    sales->trigger();
    EXPECT_EQ(rig.settings->schemaScope(), AISchemaScope::inSchemas({u"Sales"_s}));
    EXPECT_EQ(panel->scopeButton()->text(), u"Schemas: Sales"_s);
    EXPECT_TRUE(entry(*menu, u"Sales"_s)->isChecked());
    EXPECT_FALSE(entry(*menu, u"dbo"_s)->isChecked());
    entry(*menu, u"Sales"_s)->trigger();
    EXPECT_EQ(rig.settings->schemaScope(), AISchemaScope::query());
}

TEST_F(PanelRig, TheRulesBoxFollowsTheRules) {
    ASSERT_TRUE(rig.makeReady());
    const auto panel = make();
    QCheckBox* box = panel->rulesBox();
    EXPECT_EQ(box->text(), u"Use SQL rules (None)"_s);
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->toolTip(), u"Add rule files or text in Settings \u25b8 AI"_s);
    AIRules rules;
    rules.text = u"Qualify tables."_s;
    rules.files = {u"/tmp/a.md"_s};
    rig.settings->setRules(rules);
    EXPECT_EQ(box->text(), u"Use SQL rules (1 file and your text)"_s);
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(box->toolTip(), u"Send your team's SQL rules with every request"_s);
    box->click();
    EXPECT_FALSE(rig.settings->rules().enabled);
    EXPECT_EQ(box->text(), u"Use SQL rules (Off)"_s);
}

TEST_F(PanelRig, ItsSymbolsFollowAThemeSwitchedWhileItLives) {
    ASSERT_TRUE(rig.makeReady());
    const QPalette before = QApplication::palette();
    const auto panel = make();
    const auto brightest = [&] {
        const QImage image = panel->hideButton()->icon().pixmap(16).toImage();
        int most = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor c = image.pixelColor(x, y); c.alpha() > 128)
                    most = std::max(most, c.lightness());
        return most;
    };
    const int inLight = brightest();
    QApplication::setPalette(grabDarkPalette());
    QApplication::processEvents();
    EXPECT_GT(brightest(), inLight + 100); // light glyphs on the dark header
    QApplication::setPalette(before);
    QApplication::processEvents();
    EXPECT_EQ(brightest(), inLight);
}

TEST_F(PanelRig, GrabsLightAndDark) {
    const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR");
    const QPalette before = QApplication::palette();
    ASSERT_TRUE(rig.makeReady());
    for (const auto& [name, palette] :
         {std::pair{u"light"_s, before}, std::pair{u"dark"_s, grabDarkPalette()}}) {
        QApplication::setPalette(palette);
        for (const QString& state : {u"starter"_s, u"conversation"_s, u"notReady"_s}) {
            rig.settings->setEnabled(state != u"notReady"_s);
            std::shared_ptr<AIChatModel> c;
            if (state == u"conversation"_s) {
                c = chat();
                panelModel.show(c, true);
                streamer.last().push(u"It reads **every** row.\n```sql\nSELECT id FROM dbo.Orders;\n```"_s);
                ASSERT_TRUE(waitUntil([&] { return c->visible().back().content.contains(u"SELECT"_s); }));
            }
            const auto panel = make();
            QApplication::processEvents();
            const QImage image = panel->grab().toImage();
            ASSERT_FALSE(image.isNull());
            if (!out.isEmpty()) image.save(out + u"/aipanel-"_s + state + u"-"_s + name + u".png"_s);
            panelModel.reset();
            if (c) {
                ASSERT_TRUE(waitUntil([&] { return !c->isStreaming(); }));
            }
        }
    }
    rig.settings->setEnabled(true);
    QApplication::setPalette(before);
}
