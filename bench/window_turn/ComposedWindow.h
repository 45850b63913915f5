#pragma once
// The application as main composes it (Studio, launched as main launches it), for the window-turn
// benchmark: a temporary support folder with its own connection and password stores, the real
// connection layer (FreeTDS), the application's keymap and its real tick. `addServer` saves a
// connection to a TDS test server on loopback, which answers the version probe every login makes.

#include "App/Studio.h"
#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/LocalHistory/LocalHistoryQueue.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "Persistence/ConnectionStore.h"
#include "Persistence/FilePasswordStore.h"
#include "Persistence/SavedConnection.h"
#include "Persistence/SetupStore.h"
#include "SQLClient/FreeTDSConnection.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Studio/AppDelegate.h"
#include "StudioUI/Studio/StudioScenes.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "StudioUI/Window/EditorWindow.h"
#include "TextKit/TimeSource.h"
#include "TurnWatch.h"
#include "support/TdsTestServer.h"

#include <QTest>

#include <QTemporaryDir>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace orvek::bench {

class ComposedWindow {
public:
    // `adjust` changes the options main's defaults are replaced with (a password store, a tick).
    explicit ComposedWindow(std::function<void(StudioOptions&)> adjust = {})
        : m_adjust(std::move(adjust)) {}
    // The local history's queue may still be recording into the folder, and would make it again
    // once gone: the folder goes only when the queue is done.
    ~ComposedWindow() {
        studio.reset();
        LocalHistoryQueue::shared().sync();
    }

    const QString& folder() const { return m_folder; }

    EditorWindow& start() {
        StudioOptions o;
        o.supportDirectory = m_folder;
        AppEnvironment env{.time = TimeSource::live()};
        env.connect = FreeTDSConnection::connectFunction();
        env.installID = QStringLiteral("WINDOW-TURN-BENCH");
        env.passwords = passwords;
        env.connectionStore = connections;
        env.setupStore = std::make_shared<SetupStore>(m_folder, TimeSource::live());
        o.env = env;
        if (m_adjust) m_adjust(o);
        studio = std::make_unique<Studio>(std::move(o));
        studio->delegate().finishLaunching();
        EditorWindow* w = window();
        w->resize(1280, 900);
        w->show();
        return *w;
    }
    EditorWindow* window() const {
        return studio ? qobject_cast<EditorWindow*>(studio->scenes().editorWindow()) : nullptr;
    }
    EditorWindowModel& model() const { return studio->model(); }

    // The first group's view once it shows `tab` (with its run model, for a tab on a server); null
    // when it did not within `seconds`.
    EditorTabView* shownTab(EditorTabModel* tab, int seconds = 60) const {
        auto view = [&] {
            EditorWindow* w = window();
            return w ? qobject_cast<EditorTabView*>(w->groupsArea()->groupView(0)->content()) : nullptr;
        };
        const bool shown = turnUntil(
            [&] { return view() && view()->tab() == tab && (!tab->connectionID() || tab->runModel()); },
            seconds);
        return shown ? view() : nullptr;
    }

    // A new tab holding `text` with its editor focused in the active window and the caret at the
    // text's end, where a paste goes in; null when it did not show.
    EditorTabView* focusedNewTab(const QString& text) {
        EditorWindow& shown = start();
        EditorTabView* view = shownTab(model().newTab(std::nullopt, std::nullopt, text));
        if (!view) return nullptr;
        SQLEditorController& editor = view->controller();
        shown.activateWindow();
        (void)QTest::qWaitForWindowActive(&shown);
        editor.view()->setFocus();
        editor.setSelection({editor.text().size(), editor.text().size()});
        settle(20);
        return view;
    }

    // A new query tab on `saved` holding `query`, once the first group shows it with its run model and
    // the window has settled; null when it did not show.
    EditorTabView* queryTab(const SavedConnection& saved, const QString& query) const {
        EditorTabView* view = shownTab(model().newTab(saved.id, std::nullopt, query));
        if (view) settle(20);
        return view;
    }

    // The keymap's run chord pressed in the view's editor, as a user runs a script.
    void pressRun(EditorTabView& view) const {
        const auto chord = window()->hub().keys().chord(KeyCommand::runScript);
        const auto keys = chord->qtKeyCombination();
        SQLTextView* editor = qobject_cast<SQLTextView*>(view.controller().view());
        editor->setFocus();
        QTest::keyClick(editor, keys->key(), keys->keyboardModifiers());
    }

    // A saved connection to `server` (its login and password), for tabs to run on; `encrypt` as the
    // connection form's Encrypt box, the server's own certificate trusted.
    SavedConnection addServer(const test::TdsTestServer& server, bool encrypt = false) {
        return addServer(server.port(), server.options(), encrypt);
    }
    // A server in a process of its own, listening on `port` with `options`' login.
    SavedConnection addServer(quint16 port, const test::TdsServerOptions& options, bool encrypt = false) {
        SavedConnection saved(QUuid::createUuid(), QStringLiteral("Bench Server"),
                              QStringLiteral("127.0.0.1"), port, options.user, std::nullopt, encrypt,
                              encrypt);
        std::vector<SavedConnection> all = connections->load().value_or(std::vector<SavedConnection>{});
        all.push_back(saved);
        (void)connections->save(all);
        (void)passwords->setPassword(options.password, saved.id);
        return saved;
    }

    // The version probe a login makes, as a server of today answers it.
    static void answerVersionProbe(test::TdsTestServer& server) {
        test::TdsResultSet set;
        for (const char* name : {"version", "edition", "engine", "agent", "ssisdb", "distributor", "login"})
            set.columns.push_back({QString::fromLatin1(name), test::TdsType::NVarChar, 400});
        set.rows = {{QStringLiteral("16.0.1000.6"), QStringLiteral("Developer Edition (64-bit)"),
                     QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"),
                     server.options().user}};
        server.addRule({QStringLiteral("SERVERPROPERTY\\('ProductVersion'\\)"), true, {std::move(set)}});
    }

    std::unique_ptr<Studio> studio;

private:
    std::function<void(StudioOptions&)> m_adjust;
    QTemporaryDir m_dir;
    QString m_folder = m_dir.path();

public:
    std::shared_ptr<FilePasswordStore> passwords = std::make_shared<FilePasswordStore>(m_folder);
    std::shared_ptr<ConnectionStore> connections =
        std::make_shared<ConnectionStore>(m_folder, TimeSource::live());
};

} // namespace orvek::bench
