#pragma once
// Trace windows as the user opens them: a saved connection of a small shop's server in a temporary
// folder, the application's connections model over it, live sessions scripted by the test (each
// start recorded with its setup and the password it was given), time that moves only when the test
// says, and the editor, windows and menus the window reaches recorded. Live and document hosts
// are opened, shown and laid out on the offscreen platform, with Modal answering from its queue.

#include "AppLogic/Trace/TraceRegistry.h"
#include "TracePanelFixture.h"

#include "../Support/RecordingDesktop.h"
#include "../Support/RecordingEditorDoors.h"
#include "../Support/RecordingWindowMenus.h"
#include "../Support/RecordingWindows.h"

#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/Environment/PasswordCalls.h"
#include "AppLogic/Trace/HighlightRules.h"
#include "AppLogic/Trace/OpenDocuments.h"
#include "AppLogic/Trace/TraceViewModel.h"
#include "OrvekUI/Modal/Modal.h"
#include "Persistence/SetupStore.h"
#include "StudioUI/Trace/TraceDocumentHost.h"
#include "StudioUI/Trace/TraceWindow.h"
#include "StudioUI/Trace/TraceWindowHost.h"
#include "StudioUI/Trace/TraceWindowToolbar.h"
#include "TextKit/TimeSource.h"
#include "support/EventLoopWait.h"

#include <QAction>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace orvek::testing {

class TraceWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Modal::clearShown();
        Modal::clearAnswers();
        env.installID = u"0a1b2c3d"_s;
        env.passwords = passwords;
        env.connectionStore = std::make_shared<ConnectionStore>(dir.path(), TimeSource::live());
        env.setupStore = std::make_shared<SetupStore>(dir.path(), TimeSource::live());
        env.makeTrace = [this](ConnectionConfig config, TraceSetup setup, QString) {
            auto session = std::make_shared<ScriptedSession>(u"orvek_0a1b2c3d_0000000"_s +
                                                             QString::number(sessions.size()));
            session->holdStart = holdStarts;
            sessions.push_back(session);
            startedSetups.push_back(std::move(setup));
            sentPasswords.push_back(config.password);
            return std::shared_ptr<TraceSessionProtocol>(session);
        };
        passwords->passwords.insert(connection.id, u"s3cret"_s);
        saveConnections({connection});
    }

    void TearDown() override {
        // Closed as the user closes them: each stops its trace, and the models go once stopped,
        // before the time and sessions they use. A window holding unsaved events asks first: the
        // user lets them go.
        Modal::clearAnswers();
        for (const QPointer<QMainWindow>& h : hosts) {
            if (!h) continue;
            if (auto* live = qobject_cast<TraceWindowHost*>(h.data());
                live && live->model() && live->model()->hasUnsavedEvents())
                Modal::queueAnswer(ModalAnswer::firstButton + 1);
            h->close();
        }
        hosts.clear();
        EXPECT_TRUE(test::waitUntil([this] {
            return std::all_of(models.begin(), models.end(), [](const auto& m) { return m.isNull(); });
        })) << "a trace model outlived its window";
        Modal::clearShown();
        Modal::clearAnswers();
        drainEvents();
    }

    // Stores the list and reads it into a fresh connections model, as the application does at start.
    void saveConnections(const std::vector<SavedConnection>& list) {
        ASSERT_TRUE(env.connectionStore->save(list));
        connections = std::make_unique<ConnectionsViewModel>(env, TraceRegistry::shared());
    }

    TraceWindowContext context() {
        AppEnvironment timed = env; // the models' delays and clock, and the event table's column save
        timed.time = time.source;
        return {.env = timed,
                .editor = editor,
                .windows = windows,
                .menus = menus,
                .desktop = desktop,
                .highlightRules = HighlightRulesNotifier::shared(),
                .documents = OpenDocuments::shared()};
    }

    TraceWindowRequest request(std::optional<TraceGoal> goal = std::nullopt,
                               std::optional<QString> templateName = std::nullopt,
                               std::optional<TraceGoalOptions> options = std::nullopt) const {
        return TraceWindowRequest(connection.id, QUuid::createUuid(), std::move(templateName), goal,
                                  std::move(options));
    }

    TraceWindowHost& openLive(TraceWindowRequest r) {
        auto* h = new TraceWindowHost(std::move(r), *connections, context());
        hosts.push_back(h);
        h->show();
        settle();
        models.push_back(h->model());
        return *h;
    }
    TraceDocumentHost& openDocument(const QUuid& id) {
        auto* h = new TraceDocumentHost(TraceDocumentRequest{id}, context());
        hosts.push_back(h);
        h->show();
        settle();
        models.push_back(h->model());
        return *h;
    }
    static QUuid parkShopTrace() {
        return OpenDocuments::shared().add(tracePanelDocument(), u"Shop trace"_s, u"/tmp/shop.orvektrace"_s);
    }

    // Events of the newest session reach the model and the grid's next reload.
    void arrive(std::vector<TraceEvent> events) {
        ASSERT_FALSE(sessions.empty());
        sessions.back()->send(TraceUpdate::eventsOf(std::move(events)));
        drainEvents();
        time.advance(TraceWindowHost::throttle);
        settle();
    }

    // What a change set off has run, the saved password's read on the password thread included (the
    // test keyring answers at once): the window's model made, a capture started. Never while a gated
    // keyring holds a call; `turn` then.
    static void settle(int rounds = 3) {
        do {
            PasswordCalls::queue().waitForDone();
            turn(rounds);
        } while (PasswordCalls::queue().activeThreadCount() > 0);
    }
    static void turn(int rounds = 3) {
        for (int i = 0; i < rounds; ++i)
            QApplication::processEvents();
        drainEvents();
    }
    static void press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, key, modifiers);
        settle();
    }
    static void click(TraceWindowToolbar* bar, QAction* action) {
        ASSERT_NE(action, nullptr);
        QToolButton* button = bar->buttonOf(action);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible()) << action->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    std::optional<TraceSetup> storedLastSetup() const {
        const auto list = env.connectionStore->load();
        return list && !list->empty() ? list->front().lastSetup : std::nullopt;
    }
    static TraceViewModel::State::Kind kindOf(const TraceViewModel& model) { return model.state().kind; }
    // The alerts Modal was asked to show, by their message.
    static QStringList askedTexts() {
        QStringList texts;
        for (const Modal::Shown& shown : Modal::shown())
            if (const auto* alert = std::get_if<ModalAlert>(&shown)) texts << alert->text;
        return texts;
    }

    TracePanelLocale locale;
    QTemporaryDir dir;
    ManualTime time;
    AppEnvironment env{.time = TimeSource::live()};
    std::shared_ptr<MemoryPasswordStore> passwords =
        std::make_shared<MemoryPasswordStore>(QStringLiteral("Locked."));
    SavedConnection connection = shopConnection();
    std::unique_ptr<ConnectionsViewModel> connections;
    bool holdStarts = false;
    std::vector<std::shared_ptr<ScriptedSession>> sessions;
    std::vector<TraceSetup> startedSetups;
    std::vector<QString> sentPasswords;
    RecordingEditorDoors editor;
    RecordingWindows windows;
    RecordingWindowMenus menus;
    RecordingDesktop desktop;
    std::vector<QPointer<QMainWindow>> hosts;
    std::vector<QPointer<TraceViewModel>> models;
};

} // namespace orvek::testing
