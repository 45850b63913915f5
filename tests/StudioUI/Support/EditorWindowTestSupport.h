#pragma once
// The editor window over the test server's models, with the history, favourites and session kept
// in the test's folder.

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/EditorWindowServices.h"
#include "AppLogic/Workspace/FavoritesStore.h"
#include "AppLogic/Workspace/HistoryStore.h"
#include "EditorTestSupport.h"
#include "StudioUI/Window/EditorWindow.h"
#include "TextKit/ManualTimeSource.h"

#include <QFile>

namespace orvek {
class EditorTabModel;
} // namespace orvek

namespace orvek::testing {

class EditorWindowTest : public EditorServerTest {
protected:
    void SetUp() override {
        EditorServerTest::SetUp();
        remakeWindowModel();
    }
    // A window model anew over the stores in the test's folder, as at the next start; the window,
    // when shown, is closed first.
    void remakeWindowModel() {
        main.reset();
        hub.reset();
        model.reset();
        EditorWindowServices s = services();
        s.sessionStore = std::make_shared<EditorSessionStore>(dir.path());
        s.history = std::make_shared<HistoryStore>(dir.path(), 10000);
        s.favorites = std::make_shared<FavoritesStore>(dir.path(), testing::ManualTimeSource::make());
        s.snippets = std::make_shared<SnippetStore>(dir.path(), testing::ManualTimeSource::make());
        makeModel(std::move(s));
        hub->setWindow(window.get());
    }

    void TearDown() override {
        main.reset();
        EditorServerTest::TearDown();
    }

    // The window, shown and active.
    EditorWindow& open(EditorWindowOptions options = {}) {
        main = std::make_unique<EditorWindow>(*hub, std::move(options));
        main->resize(1280, 820);
        main->show();
        main->activateWindow();
        settle(2);
        return *main;
    }

    void record(const QString& sql, const QString& connection, std::optional<QString> database = {},
                int secondsAgo = 60) {
        QueryHistoryEntry e;
        e.id = QUuid::createUuid();
        e.date = model->env().timeSource()->now().toUTC().addSecs(-secondsAgo);
        e.connectionName = connection;
        e.database = std::move(database);
        e.sql = sql;
        e.durationMs = 34;
        e.rows = 12;
        model->history()->record(e);
    }

    // A file in the test's folder, and it opened as a tab.
    QString writeFile(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    EditorTabModel* openFile(const QString& path) {
        auto opened = QCoro::waitFor(model->openFile(path));
        EXPECT_TRUE(opened.has_value());
        return opened ? opened->tab : nullptr;
    }

    std::unique_ptr<EditorWindow> main;
};

} // namespace orvek::testing
