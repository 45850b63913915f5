// A keyring that keeps every call waiting about three seconds, as a locked one does while its unlock
// prompt waits for the user: a new connection saved with Connect in the connection form (the password
// stored, then read again as the explorer connects), then a query tab on it whose run reads the
// password once more, then the assistant's settings pane, whose key is read at start and a new one
// typed and kept. The window must go on turning while the keyring waits.
#include "Cases.h"
#include "ComposedWindow.h"
#include "TurnWatch.h"

#include "AIClient/NetworkTransport.h"
#include "AppLogic/AI/AIAssistantSettings.h"
#include "AppLogic/AI/AISettings.h"
#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "Persistence/UserDefaults.h"
#include "StudioUI/Sidebar/ConnectionFormSheet.h"
#include "StudioUI/Sidebar/EditorSidebar.h"
#include "StudioUI/Sidebar/ObjectExplorerView.h"
#include "TextKit/TimeSource.h"
#include "ToolsUI/AI/AISettingsView.h"

#include <QCheckBox>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace orvek::bench {

namespace {

// Every call sleeps before it answers from memory.
class SlowKeyring final : public PasswordStore {
public:
    // Waits before it takes the lock, as the other two overrides do: wait() locks the same mutex,
    // which is not recursive, so the other order would deadlock. The password is stored only after
    // the sleep, so whoever sees it through held() knows that a full three seconds have passed.
    std::expected<void, StoreError> setPassword(const QString& password, const QUuid& id) override {
        wait();
        const std::lock_guard lock(m_mutex);
        m_passwords.insert(id, password);
        return {};
    }
    // An id with no password is a success holding an empty optional, not a StoreError, so a first
    // read of a key never stored does not count as a failure.
    std::expected<std::optional<QString>, StoreError> password(const QUuid& id) override {
        wait();
        const std::lock_guard lock(m_mutex);
        if (!m_passwords.contains(id)) return std::optional<QString>();
        return std::optional<QString>(m_passwords.value(id));
    }
    std::expected<void, StoreError> deletePassword(const QUuid& id) override {
        wait();
        const std::lock_guard lock(m_mutex);
        m_passwords.remove(id);
        return {};
    }
    int calls() const {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // Looks at the store without wait(): it neither sleeps nor adds to the count, so the window's
    // thread can poll it between turns without making the long turn being measured.
    std::optional<QString> held(const QUuid& id) const {
        const std::lock_guard lock(m_mutex);
        if (!m_passwords.contains(id)) return std::nullopt;
        return m_passwords.value(id);
    }

private:
    // The call is counted before the sleep, so calls() includes those still waiting. The inner
    // block gives the lock back first; were it held through the sleep, held() and calls() would
    // block for up to three seconds and overlapping calls would queue up.
    void wait() {
        {
            const std::lock_guard lock(m_mutex);
            ++m_calls;
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    mutable std::mutex m_mutex;
    QHash<QUuid, QString> m_passwords;
    int m_calls = 0;
};

// Goes through key events, so the field sees what a user's typing would send. Whatever it held is
// selected and deleted first, so the new text replaces a default instead of being added to it.
void typeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

} // namespace

// Returns the longest turn in milliseconds, or -1 if a step did not finish. The server is declared
// before the window and so outlives it. A failed connection skips the query run, but the key's
// part still goes ahead and the figures are printed.
double composedLockedKeyring(TurnWatch& watch) {
    test::TdsTestServer server;
    ComposedWindow::answerVersionProbe(server);
    test::TdsResultSet one;
    one.columns = {{QStringLiteral("n"), test::TdsType::Int}};
    one.rows = {{QVariant(qlonglong(1))}};
    server.addRule({QStringLiteral("SELECT 1 AS n"), false, {std::move(one)}});
    if (!server.start()) {
        std::fprintf(stderr, "test server: %s\n", qPrintable(server.lastError()));
        return -1;
    }
    // One keyring serves both the window and the assistant's settings further down, so its count
    // covers the whole case.
    const auto keyring = std::make_shared<SlowKeyring>();
    ComposedWindow app([keyring](StudioOptions& o) { o.env->passwords = keyring; });
    EditorWindow& window = app.start();
    settle(20);

    auto* sidebar = qobject_cast<EditorSidebar*>(window.sidebar());
    ObjectExplorerView* explorer = sidebar ? sidebar->explorerView() : nullptr;
    if (!explorer) return -1;
    QMenu menu;
    explorer->fillConnectMenu(&menu);
    for (QAction* a : menu.actions())
        if (a->text() == QStringLiteral("New Connection\u2026")) a->trigger();
    auto* sheet = qobject_cast<ConnectionFormSheet*>(explorer->presented());
    if (!sheet) return -1;
    typeInto(sheet->nameField(), QStringLiteral("Locked Keyring"));
    typeInto(sheet->serverField(), QStringLiteral("127.0.0.1"));
    typeInto(sheet->portField(), QString::number(server.port()));
    typeInto(sheet->usernameField(), server.options().user);
    typeInto(sheet->passwordField(), server.options().password);
    sheet->encryptToggle()->setChecked(false);
    settle(20);

    ObjectExplorerModel& servers = app.studio->explorer();
    QElapsedTimer whole;
    whole.start();
    watch.start();
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    // All three are needed: the sheet gone, the server listed, and no connection still under way,
    // since a listed server may still be connecting.
    const bool connected = turnUntil(
        [&] {
            return explorer->presented() == nullptr && servers.servers().size() == 1 &&
                   servers.connecting().empty();
        },
        60);
    const double formMs = msSince(whole);

    // A query tab on the new connection: its run reads the password again.
    bool ran = false;
    double runMs = 0;
    if (connected && !app.studio->connections().connections().empty()) {
        EditorTabModel* tab = app.model().newTab(app.studio->connections().connections().front().id,
                                                 std::nullopt, QStringLiteral("SELECT 1 AS n"));
        if (turnUntil([&] { return tab->runModel() != nullptr; }, 30)) {
            QueryRunModel& run = *tab->runModel();
            QElapsedTimer running;
            running.start();
            (void)run.run(QStringLiteral("SELECT 1 AS n"), std::nullopt, 0, RunMode::script);
            // The start is awaited before the end: isRunning() may still be false just after
            // run(), and waiting for that alone could pass at once. The results tell a run that
            // returned a set from one that ended without any.
            ran = turnUntil([&] { return run.isRunning(); }, 30) &&
                  turnUntil([&] { return !run.isRunning(); }, 60) && !run.results().empty();
            runMs = msSince(running);
        }
    }

    // The assistant's settings over the same keyring, its pane shown: the key read at start, then a key
    // typed into the pane and kept.
    bool keyKept = false;
    double keyMs = 0;
    // Stopped and started again so that each half has its own longest turn.
    const double connectionLongest = watch.stop();
    watch.start();
    {
        // Declared first in the block, the folder is removed last, after the pane, the settings
        // and the defaults kept in it.
        QTemporaryDir folder;
        const auto defaults = std::make_shared<UserDefaults>(folder.filePath(QStringLiteral("defaults.json")),
                                                             TimeSource::live());
        QElapsedTimer keying;
        keying.start();
        AIAssistantSettings assistant(defaults, keyring, std::make_shared<NetworkTransport>());
        AISettingsView pane(assistant);
        pane.show();
        settle(5);
        pane.keyField()->setFocus();
        // Typed without waiting for the read made at start to be answered, so the two may overlap.
        QTest::keyClicks(pane.keyField(), QStringLiteral("sk-locked-keyring"));
        // The model no longer waiting is not enough, as it may not have begun to store the key;
        // the keyring itself must hold the whole text. While it holds none, the empty optional
        // compares unequal.
        keyKept = turnUntil(
            [&] {
                return !assistant.isWaitingForKeyring() &&
                       keyring->held(AppSettings::aiKeyID()) == QStringLiteral("sk-locked-keyring");
            },
            60);
        keyMs = msSince(keying);
    }
    settle(20);
    const double keyLongest = watch.stop();
    // A keyring call made on the window's own thread would show here as a turn of at least 3000
    // ms.
    const double longest = std::max(connectionLongest, keyLongest);
    std::printf(
        "locked keyring (3 s a call, %d calls): form's Connect to a connected server in %.0f ms, a tab's "
        "run in %.0f ms, the AI key read and a typed one kept in %.0f ms, longest turn %.1f ms (%.1f ms "
        "before the AI key, %.1f ms after)%s\n",
        keyring->calls(), formMs, runMs, keyMs, longest, connectionLongest, keyLongest,
        connected && ran && keyKept ? "" : " (did not finish)");
    return connected && ran && keyKept ? longest : -1;
}

} // namespace orvek::bench
