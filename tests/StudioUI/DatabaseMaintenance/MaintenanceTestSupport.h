#pragma once
// The backup and restore sheets over the explorer's small TDS catalog: the sidebar's fixture (a saved
// connection to the test server, the editor window model scripts open in, a shown window), the test
// server answering the sheets' statements as SQL Server does, and a docker controller replaying what
// a test gives it. Sheets are presented by the explorer view, as its menus present them.

#include "../Sidebar/SidebarTestSupport.h"
#include "AppLogic/DatabaseMaintenance/MaintenanceServer.h"

#include "AppLogic/DatabaseMaintenance/BackupDatabaseModel.h"
#include "AppLogic/DatabaseMaintenance/RestoreDatabaseModel.h"
#include "StudioUI/DatabaseMaintenance/BackupDatabaseSheet.h"
#include "StudioUI/DatabaseMaintenance/MaintenanceSheet.h"
#include "StudioUI/DatabaseMaintenance/RestoreDatabaseSheet.h"
#include "StudioUI/DatabaseMaintenance/RunStatus.h"
#include "StudioUI/DatabaseMaintenance/ServerFolderBrowser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

#include <condition_variable>
#include <mutex>

namespace orvek::testing {

// The shapes SQL Server answers the sheets with, shared with the models' own tests.
struct MaintenanceShapes : MaintenanceServerTest {
    using MaintenanceServerTest::dirtree;
    using MaintenanceServerTest::error;
    using MaintenanceServerTest::fileList;
    using MaintenanceServerTest::header;
    using MaintenanceServerTest::info;
    using MaintenanceServerTest::text;
};

// Holds the answer of the statements it matches until released, so a step stays running while a
// test looks at the sheet; released (or after ten seconds) it answers with `actions`.
struct MaintenanceGate {
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;

    void release() {
        {
            std::lock_guard g(lock);
            open = true;
        }
        opened.notify_all();
    }
    TdsRule rule(const QString& regex, std::vector<TdsAction> actions) {
        TdsRule r{regex, true, {}};
        r.respond = [this, actions](const TdsStatement&) -> std::optional<std::vector<TdsAction>> {
            std::unique_lock g(lock);
            opened.wait_for(g, std::chrono::seconds(10), [this] { return open; });
            return actions;
        };
        return r;
    }
};

class MaintenanceSheetTest : public SidebarTest {
protected:
    void SetUp() override {
        SidebarTest::SetUp();
        docker = std::make_shared<FakeDocker>();
    }
    void TearDown() override {
        gate.release();
        SidebarTest::TearDown();
    }

    void answer(const QString& regex, std::vector<TdsAction> actions, int uses = -1) {
        server->addRule({regex, true, std::move(actions), uses});
    }
    void serveDefaults(QVariant backupPath = u"/var/opt/mssql/backup"_s,
                       QVariant edition = u"Developer Edition (64-bit)"_s, int engine = 3) {
        TdsResultSet set;
        set.columns = {MaintenanceShapes::text(u"data_path"_s, 4000),
                       MaintenanceShapes::text(u"log_path"_s, 4000),
                       MaintenanceShapes::text(u"backup_path"_s, 4000),
                       MaintenanceShapes::text(u"edition"_s),
                       {u"engine"_s, TdsType::Int}};
        set.rows = {{u"/var/opt/mssql/data/"_s, u"/var/opt/mssql/data/"_s, backupPath, edition, engine}};
        answer(u"^SELECT CAST\\(SERVERPROPERTY\\('InstanceDefaultDataPath'\\)"_s, {set});
    }
    void serveRecoveryModel(const QString& database, const QString& model) {
        TdsResultSet set;
        set.columns = {MaintenanceShapes::text(u"recovery_model_desc"_s, 60)};
        set.rows = {{model}};
        answer(u"^SELECT recovery_model_desc FROM sys\\.databases WHERE name = N'"_s + database + u"';"_s,
               {set});
    }
    void serveDatabaseNames(const QStringList& names) {
        TdsResultSet set;
        set.columns = {{u"name"_s, TdsType::NVarChar, 256, 0, 0, false}};
        for (const QString& n : names)
            set.rows.push_back({n});
        answer(u"^SELECT name FROM sys\\.databases;$"_s, {set});
    }
    // docker lists a container publishing the test server's port.
    void serveContainer(const QString& name = u"sql1"_s) {
        docker->listing =
            FakeDocker::Result<QString>(name + u" 0.0.0.0:%1->1433/tcp\n"_s.arg(server->port()));
    }

    // The explorer view, its backup and restore sheets given the fake docker and the test's
    // settings.
    ObjectExplorerView* makeMaintenanceView(EditorWindowModel* editorModel = nullptr) {
        ObjectExplorerContext c = explorerContext();
        if (editorModel) c.editor = editorModel;
        c.defaults = defaults.get();
        c.docker = docker;
        view = new ObjectExplorerView(c, window.get());
        view->resize(window->size());
        view->show();
        settle(2);
        return view;
    }
    MaintenanceSheet* present(MaintenanceRequest request) {
        if (!view) makeMaintenanceView();
        view->setMaintenance(std::move(request));
        settle(2);
        return qobject_cast<MaintenanceSheet*>(view->presented());
    }
    BackupDatabaseSheet* presentBackup(const QString& database = u"Sales"_s) {
        MaintenanceSheet* host = present(MaintenanceRequest::backup(database, saved.id));
        EXPECT_TRUE(host && host->backupSheet());
        return host ? host->backupSheet() : nullptr;
    }
    RestoreDatabaseSheet* presentRestore() {
        MaintenanceSheet* host = present(MaintenanceRequest::restore(saved.id));
        EXPECT_TRUE(host && host->restoreSheet());
        return host ? host->restoreSheet() : nullptr;
    }

    // The batches every session sent, without each login's own.
    std::vector<QString> sheetSent() const {
        std::vector<QString> out;
        for (const auto& s : server->sessions()) {
            for (const auto& r : s.requests)
                if (!r.text.startsWith(u"SET ANSI_NULLS"_s) && !r.text.startsWith(u"SELECT @@SPID"_s) &&
                    !r.text.startsWith(u"set textsize"_s, Qt::CaseInsensitive))
                    out.push_back(r.text);
        }
        return out;
    }
    int sentMatching(const QString& prefix) const {
        int n = 0;
        for (const QString& t : sheetSent())
            if (t.startsWith(prefix)) ++n;
        return n;
    }

    // A click on a check box's box, which sits at its leading edge however wide the row is.
    static void clickToggle(QAbstractButton* box) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }

    std::shared_ptr<FakeDocker> docker;
    MaintenanceGate gate;
};

} // namespace orvek::testing
