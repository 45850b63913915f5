#pragma once
#include "QStringPrinting.h"
#include "RecordingAnalyses.h"
#include "RecordingDesktop.h"
#include "RecordingNavigation.h"
#include "RecordingSidebars.h"
#include "RecordingWindows.h"
// An editor window's models over a saved connection to the TDS test server, with the hub the
// editor views share, a shown window for sheets, and the Modal test host cleared.

#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/FormatProfileStore.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/EditorWindowServices.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Modal/Modal.h"
#include "Persistence/ConnectionStore.h"
#include "Persistence/PasswordStore.h"
#include "Persistence/UserDefaults.h"
#include "SQLClient/FreeTDSConnection.h"
#include "StudioUI/Hubs/AIHub.h"
#include "StudioUI/Hubs/EditorContextMenus.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/EditorValidation.h"
#include "TextKit/ManualTimeSource.h"
#include "support/EventLoopWait.h"
#include "support/SentBatches.h"
#include "support/TdsTestServer.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace orvek::testing {

using namespace Qt::Literals::StringLiterals;
using namespace orvek::test;

struct StoredPassword : PasswordStore {
    std::optional<QString> stored;
    std::expected<void, StoreError> setPassword(const QString& password, const QUuid&) override {
        stored = password;
        return {};
    }
    std::expected<std::optional<QString>, StoreError> password(const QUuid&) override { return stored; }
    std::expected<void, StoreError> deletePassword(const QUuid&) override {
        stored.reset();
        return {};
    }
};

class EditorServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<TdsTestServer>();
        server->addRule({u"^SET ANSI_NULLS ON;"_s, true, {}});
        for (int spid = 51; spid < 120; ++spid) {
            TdsResultSet set;
            set.columns = {{u"spid"_s, TdsType::SmallInt}};
            set.rows = {{QVariant(qlonglong(spid))}};
            server->addRule({u"SELECT @@SPID AS spid"_s, false, {set}, 1});
        }
        ASSERT_TRUE(server->start()) << server->lastError().toStdString();
        passwords->stored = server->options().password;
        saved.push_back(SavedConnection(QUuid::createUuid(), u"Local"_s, u"127.0.0.1"_s, server->port(),
                                        server->options().user, std::nullopt, false, false, std::nullopt,
                                        ConnectionColorTag::development));
        ASSERT_TRUE(store->save(saved).has_value());

        makeModel(services());
        window = std::make_unique<QWidget>();
        window->resize(900, 640);
        window->show();
        hub->setWindow(window.get());
        Modal::clearShown();
        Modal::clearAnswers();
    }

    void TearDown() override {
        Modal::clearAnswers();
        window.reset(); // the views first: they follow the hub and the model
        hub.reset();
        model.reset();
        settle(); // lets stopped checks and runs finish their coroutines
    }

    // The window's services over the test's stores and the real connection layer.
    EditorWindowServices services() {
        EditorWindowServices s{.env = {.time = time}};
        s.env.connect = FreeTDSConnection::connectFunction();
        s.env.installID = u"INSTALL"_s;
        s.env.passwords = passwords;
        s.env.connectionStore = store;
        s.defaults = defaults;
        s.actualPlan = &actualPlan;
        s.statistics = &statistics;
        return s;
    }
    // The window model and its hub, with no editor delays nor check debounce.
    void makeModel(EditorWindowServices s) {
        model = std::make_unique<EditorWindowModel>(std::move(s));
        remakeHub({});
    }
    // The hub anew over the same window model, given the services the composition gives it (the
    // test's index advice, assistant or ER tabs; the window's menu groups, as the studio gives them,
    // unless the test gives its own), which a hub takes only when it is made; it keeps the window
    // the old one attached its sheets to.
    void remakeHub(EditorHubServices services) {
        QWidget* attached = hub ? hub->window() : nullptr;
        if (!services.formatProfiles) services.formatProfiles = &formatProfiles;
        if (!services.menuGroups) services.menuGroups = &EditorContextMenus::windowGroups;
        hub = std::make_unique<EditorHub>(*model, desktop, windows, analyses, objectNavigation, sidebars,
                                          defaults, &keys, std::move(services));
        hub->controllers().delays = EditorDelays{0, 0};
        hub->validation().debounce = std::chrono::milliseconds(0);
        hub->setWindow(attached);
    }

    // What an assistant reaches in this window, as the studio gives it: the model's tabs, the
    // test's windows, and the window and editors of the hub of the moment.
    AIHub::Services assistantServices() {
        return {
            .tabs = *model,
            .windows = windows,
            .window = [this]() -> QWidget* { return hub ? hub->window() : nullptr; },
            .editor = [this](const QUuid& id) -> SQLEditorController* {
                return hub ? hub->controllers().existing(id) : nullptr;
            },
        };
    }

    const SavedConnection& local() const { return saved.front(); }

    EditorTabModel* newTab(const QString& text, bool connected = true) {
        return model->newTab(connected ? std::optional<QUuid>(local().id) : std::nullopt, std::nullopt, text);
    }
    SQLEditorController& editor(EditorTabModel& tab) { return *hub->controllers().controller(tab); }

    void addRule(const QString& text, std::vector<TdsAction> actions, bool regex = false, int uses = -1) {
        server->addRule({text, regex, std::move(actions), uses});
    }

    // Every batch the server received on the tabs' sessions (not those of the live checks), without
    // the logins' own.
    std::vector<QString> sent() const {
        std::vector<QString> out;
        for (const auto& session : server->sessions()) {
            if (std::any_of(session.requests.begin(), session.requests.end(),
                            [](const TdsRequest& r) { return r.text.contains(u"PARSEONLY"); }))
                continue;
            for (const QString& text : sentBatches(session))
                out.push_back(text.trimmed());
        }
        return out;
    }
    bool wasSent(const QString& part) const {
        for (const QString& s : sent())
            if (s.contains(part)) return true;
        return false;
    }

    static std::vector<QString> messages(const QueryRunModel& run) {
        std::vector<QString> out;
        for (const auto& m : run.messages())
            out.push_back(m.text);
        return out;
    }

    static void settle(int rounds = 5) {
        for (int i = 0; i < rounds; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QTest::qWait(5);
        }
    }
    static bool idle(EditorTabModel& tab) {
        return waitUntil([&] { return !tab.runModel()->isRunning(); });
    }

    std::unique_ptr<TdsTestServer> server;
    // The window's clocks and timers: the live ones unless a test sets its own before SetUp.
    std::shared_ptr<TimeSource> time = TimeSource::live();
    QTemporaryDir dir;
    std::shared_ptr<ConnectionStore> store =
        std::make_shared<ConnectionStore>(dir.path(), TimeSource::live());
    std::shared_ptr<StoredPassword> passwords = std::make_shared<StoredPassword>();
    std::shared_ptr<UserDefaults> defaults =
        std::make_shared<UserDefaults>(dir.path() + u"/defaults.json"_s, TimeSource::live());
    std::vector<SavedConnection> saved;
    PersistedToggle actualPlan{u"editorIncludeActualPlan"_s, nullptr, false};
    PersistedToggle statistics{u"editorStatisticsIOTime"_s, nullptr, false};
    KeymapStore keys{nullptr};
    // The toolbar's formatting profiles, in the test's defaults.
    FormatProfileStore formatProfiles{*defaults};
    std::unique_ptr<EditorWindowModel> model;
    RecordingDesktop desktop;
    RecordingWindows windows;
    RecordingAnalyses analyses;
    RecordingNavigation objectNavigation;
    RecordingSidebars sidebars;
    std::unique_ptr<EditorHub> hub;
    std::unique_ptr<QWidget> window;
};

} // namespace orvek::testing
