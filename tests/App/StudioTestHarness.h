#pragma once
// The application as main composes it (Studio, launched the way main launches it), with only its
// environment pointed at the test: a temporary support folder, its own connection, password and
// setup stores there, the real connection layer (FreeTDS), the application's keymap and a clock
// the test moves. The editor window's tick is a day long, so no test waits on it; a test calls the
// window's tick itself. The end of the process, once a quit's questions say yes, is only counted:
// the studio announces it and asks the application's event loop to quit, which a test never runs.

#include "../support/EventLoopWait.h"
#include "App/Studio.h"
#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Validation/LiveValidator.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "Keymaps/KeyCommand.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Modal/Modal.h"
#include "Persistence/ConnectionStore.h"
#include "Persistence/FilePasswordStore.h"
#include "Persistence/SetupStore.h"
#include "SQLClient/FreeTDSConnection.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/EditorValidation.h"
#include "StudioUI/Studio/AppDelegate.h"
#include "StudioUI/Studio/StudioScenes.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "StudioUI/Window/EditorWindow.h"
#include "TextKit/ManualTimeSource.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace orvek::apptest {

using namespace Qt::Literals::StringLiterals;

class StudioHarness {
public:
    StudioHarness() {
        Modal::clearShown();
        Modal::clearAnswers();
        clock = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    }
    ~StudioHarness() { stop(); }

    const QString& folder() const { return m_folder; }

    // The options main's defaults are replaced with; the same folder on every start.
    StudioOptions options() {
        StudioOptions o;
        o.supportDirectory = m_folder;
        AppEnvironment env{
            .time = time ? time : std::make_shared<testing::WallClockSource>([this] { return clock; })};
        env.connect = connect ? connect : FreeTDSConnection::connectFunction();
        env.installID = u"STUDIO-TEST"_s;
        env.passwords = passwords;
        env.connectionStore = connections;
        env.setupStore = std::make_shared<SetupStore>(m_folder, TimeSource::live());
        o.env = env;
        o.tick = std::chrono::hours(24);
        o.serverCheck = std::chrono::hours(24); // a test asks the explorer's servers itself
        o.validationDebounce = std::chrono::milliseconds(0);
        return o;
    }

    // What main does after the window system is up: the studio, then the launch.
    EditorWindow& start() {
        studio = std::make_unique<Studio>(options());
        QObject::connect(studio.get(), &Studio::ended, [this] { ++ended; });
        studio->delegate().finishLaunching();
        auto* window = qobject_cast<EditorWindow*>(studio->scenes().editorWindow());
        [&] { ASSERT_NE(window, nullptr); }();
        // Activation is asked for, not required: press() activates the window again before each key.
        (void)QTest::qWaitForWindowActive(window);
        QCoreApplication::processEvents();
        return *window;
    }
    void stop() {
        // The tabs' server checks finish first, so none is left suspended when the studio goes.
        if (studio)
            test::waitUntil([this] {
                for (EditorTabModel* tab : studio->model().tabs())
                    if (LiveValidator* v = studio->hub().validation().validator(tab->id());
                        v && v->hasPendingCheck())
                        return false;
                return true;
            });
        studio.reset();
        QCoreApplication::processEvents();
    }
    EditorWindow* window() const {
        return studio ? qobject_cast<EditorWindow*>(studio->scenes().editorWindow()) : nullptr;
    }
    EditorWindowModel& model() const { return studio->model(); }

    // The menu bar's item of a menu and title, as the user sees them.
    QAction* menuItem(const QString& menu, const QString& title) const {
        EditorWindow* w = window();
        if (!w) return nullptr;
        for (QAction* top : w->menuBar()->actions()) {
            if (!top->menu() || top->text().remove(u'&') != menu) continue;
            Q_EMIT top->menu()->aboutToShow(); // enablement follows the window, as on opening
            for (QAction* a : top->menu()->actions())
                if (a->text() == title) return a;
        }
        return nullptr;
    }
    QStringList menuTitles() const {
        QStringList titles;
        if (EditorWindow* w = window())
            for (QAction* top : w->menuBar()->actions())
                if (top->menu()) titles << top->text().remove(u'&');
        return titles;
    }

    // A chord pressed in the window, as the keyboard sends it: the shortcut map decides.
    void press(QWidget* target, QKeyCombination keys) {
        if (QApplication::activeWindow() != window()) {
            window()->activateWindow();
            // A key sent to an inactive window still reaches its target; the wait only lets focus follow.
            (void)QTest::qWaitForWindowActive(window());
        }
        QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
        QCoreApplication::processEvents();
    }

    // The first group's tab view as it shows now; null before the window shows one.
    EditorTabView* frontTabView() const {
        EditorWindow* w = window();
        return w ? qobject_cast<EditorTabView*>(w->groupsArea()->groupView(0)->content()) : nullptr;
    }
    // `command`'s chord in the user's keymap, pressed in the front tab's editor.
    void pressCommand(KeyCommand command) {
        const auto chord = window()->hub().keys().chord(command);
        ASSERT_TRUE(chord && chord->qtKeyCombination());
        press(frontTabView()->controller().view(), *chord->qtKeyCombination());
    }

    QDateTime clock;
    // When set before start, the clocks and timers of the whole application in place of `clock` over
    // the live monotonic clock and timers (a test that moves the monotonic clock too).
    std::shared_ptr<TimeSource> time;
    // When set before start, the connect function in place of the real connection layer's own (a
    // test that sets up the FreeTDS connections it opens).
    ConnectFunction connect;
    // How many times the studio announced its end.
    int ended = 0;
    std::unique_ptr<Studio> studio;

private:
    QTemporaryDir m_dir;
    QString m_folder = m_dir.path();

public:
    // A test may put a store of its own here before start().
    std::shared_ptr<PasswordStore> passwords = std::make_shared<FilePasswordStore>(m_folder);
    std::shared_ptr<ConnectionStore> connections =
        std::make_shared<ConnectionStore>(m_folder, TimeSource::live());
};

} // namespace orvek::apptest
