// Runs in a query tab of the composed application, against the tds-test-server program: the restore
// script the Restore sheet writes, run on a production connection, asks as a DROP there would and
// sends nothing unless the database name is typed; and a result stopped by Cancel says so in the
// results pane's header, where a complete one of a single row reads "1 row".

#include "App/Studio.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/AppDefaults.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Settings/LastFolder.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "SQLKit/Maintenance/RestoreScript.h"
#include "StudioScriptedServer.h"
#include "StudioTestHarness.h"
#include "StudioUI/Results/ResultGridView.h"
#include "StudioUI/Results/ResultsPane.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

const QString restoredText = u"RESTORE DATABASE successfully processed 458 pages in 0.051 seconds."_s;

// The server's answer to a restore: its closing message, which reaches Messages only if it ran.
QJsonObject restoreRule() {
    const QJsonObject message{{u"number"_s, 3014}, {u"state"_s, 1},           {u"severity"_s, 0},
                              {u"line"_s, 3},      {u"text"_s, restoredText}, {u"procedure"_s, u""_s}};
    return {{u"pattern"_s, u"RESTORE DATABASE"_s},
            {u"regex"_s, true},
            {u"uses"_s, -1},
            {u"actions"_s, QJsonArray{QJsonObject{{u"message"_s, message}}}}};
}

// `count` rows of one text column; then, with `stall`, the rows flushed to the client and a pause far
// longer than any test runs, which only a cancel ends.
QJsonObject numbersRule(const QString& pattern, int count, bool stall) {
    QJsonArray rows;
    for (int i = 1; i <= count; ++i)
        rows.append(QJsonArray{QString::number(i)});
    QJsonArray actions{
        QJsonObject{{u"resultSet"_s,
                     QJsonObject{{u"columns"_s, QJsonArray{textColumnRule(u"n"_s)}}, {u"rows"_s, rows}}}}};
    if (stall) {
        actions.append(QJsonObject{{u"flush"_s, true}});
        actions.append(QJsonObject{{u"delayMs"_s, 3600000}, {u"answersAttention"_s, true}});
    }
    return {{u"pattern"_s, pattern}, {u"regex"_s, false}, {u"uses"_s, -1}, {u"actions"_s, actions}};
}

class StudioRunRoads : public ::testing::Test {
protected:
    void SetUp() override {
        server.rules = {versionProbeRule(), restoreRule(), numbersRule(u"SELECT n FROM stalled"_s, 32, true),
                        numbersRule(u"SELECT n FROM single"_s, 1, false)};
        ASSERT_TRUE(server.start()) << server.errors().toStdString();
        const SavedConnection prod(QUuid::createUuid(), u"Prod"_s, u"127.0.0.1"_s, server.port, u"orvek"_s,
                                   std::nullopt, false, false, std::nullopt, ConnectionColorTag::production);
        ASSERT_TRUE(app.connections->save({prod}));
        ASSERT_TRUE(app.passwords->setPassword(u"orvek-test-password"_s, prod.id));
        connection = prod.id;
        app.start();
    }

    EditorTabView* tabView() {
        EditorWindow* w = app.window();
        return w ? qobject_cast<EditorTabView*>(w->groupsArea()->groupView(0)->content()) : nullptr;
    }
    ResultsPane* pane() { return tabView() ? qobject_cast<ResultsPane*>(tabView()->results()) : nullptr; }

    // A tab on the production connection holding `text`, shown, with its run model ready.
    EditorTabModel* openTab(const QString& text, std::optional<QString> database = std::nullopt) {
        EditorTabModel* tab = app.model().newTab(connection, std::move(database), text);
        [&] {
            ASSERT_NE(tab, nullptr);
            ASSERT_TRUE(
                test::waitUntil([&] { return tabView() && tabView()->tab() == tab && tab->runModel(); }));
        }();
        return tab;
    }

    void press(KeyCommand command) {
        const auto chord = app.window()->hub().keys().chord(command);
        ASSERT_TRUE(chord && chord->qtKeyCombination());
        app.press(tabView()->controller().view(), *chord->qtKeyCombination());
    }

    static bool said(const QueryRunModel& run, const QString& text) {
        for (const RunMessage& m : run.messages())
            if (m.text.contains(text)) return true;
        return false;
    }

    StudioHarness app;
    StudioScriptedServer server{app.folder()};
    QUuid connection;
};

// The Restore sheet's Script hands this text to a tab; Run there asks exactly as the sheet's own
// Restore does, and goes ahead only with the name of the database it overwrites typed: not the
// tab's own database (master, where a restore runs from).
TEST_F(StudioRunRoads, ARestoreScriptWithReplaceAsksBeforeItRunsOnProduction) {
    RestoreOptions options = RestoreOptions::make(u"/var/opt/mssql/backup/Shop.bak"_s, 1, u"Shop"_s,
                                                  {{u"Shop"_s, u"/var/opt/mssql/data/Shop.mdf"_s}});
    options.replace = true;
    EditorTabModel* tab = openTab(RestoreScript::script(options), u"master"_s);
    ASSERT_FALSE(HasFatalFailure());
    QueryRunModel& run = *tab->runModel();

    struct Case {
        ModalAnswer answer;
        bool runs;
    };
    const int runButton = ModalAnswer::firstButton;
    const Case cases[] = {
        {ModalAnswer{runButton + 1, false, u"Shop"_s}, false}, // Cancel
        {ModalAnswer{runButton, false, u"Sho"_s}, false},      // not the name
        {ModalAnswer{runButton, false, u"master"_s}, false},   // the tab's database, not the one restored
        {ModalAnswer{runButton, false, u"[shop]"_s}, true},
    };
    for (const Case& c : cases) {
        Modal::clearShown();
        Modal::queueAnswer(c.answer);
        press(KeyCommand::runScript);
        ASSERT_TRUE(test::waitUntil([&] { return Modal::shown().size() == 1u && !run.isRunning(); }))
            << server.errors().toStdString();
        ASSERT_TRUE(test::waitUntil([&] { return said(run, c.runs ? restoredText : u"Not run."_s); }))
            << c.answer.text.toStdString();
        const auto* asked = std::get_if<ModalAlert>(&Modal::shown().front());
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(asked->style, ModalAlert::Style::critical);
        EXPECT_EQ(asked->text, u"Run destructive statements on Prod / master (Production)?"_s);
        EXPECT_TRUE(asked->informativeText.startsWith(u"\u2022 RESTORE DATABASE [Shop] WITH REPLACE\n"_s))
            << asked->informativeText.toStdString();
        EXPECT_EQ(asked->textFieldPlaceholder, u"Shop"_s);
        EXPECT_TRUE(asked->informativeText.endsWith(u"Type Shop to run it."_s))
            << asked->informativeText.toStdString();
        ASSERT_TRUE(asked->textAccepted.accepts);
        EXPECT_TRUE(asked->textAccepted.accepts(u"Shop"_s));
        EXPECT_FALSE(asked->textAccepted.accepts(u"master"_s));
        EXPECT_EQ(said(run, restoredText), c.runs) << c.answer.text.toStdString();
    }
}

// Cancel while the rows stall: the 32 that came stay, and the header says the set was cut short.
TEST_F(StudioRunRoads, AResultStoppedByCancelSaysSoInItsHeader) {
    struct Case {
        QString query;
        bool cancel;
        QString header; // how the results pane's header begins
    };
    const Case cases[] = {
        {u"SELECT n FROM stalled"_s, true, u"32 rows, cancelled \u00B7 "_s},
        {u"SELECT n FROM single"_s, false, u"1 row \u00B7 "_s},
    };
    for (const Case& c : cases) {
        EditorTabModel* tab = openTab(c.query);
        ASSERT_FALSE(HasFatalFailure());
        QueryRunModel& run = *tab->runModel();
        press(KeyCommand::runScript);
        const int rows = c.cancel ? 32 : 1;
        ASSERT_TRUE(test::waitUntil([&] {
            return pane() && pane()->grid() && pane()->grid()->model()->rowCount() == rows;
        })) << server.errors().toStdString();
        if (c.cancel) {
            ASSERT_TRUE(run.isRunning());
            press(KeyCommand::cancelQuery);
        }
        ASSERT_TRUE(test::waitUntil([&] { return !run.isRunning(); }));
        QCoreApplication::processEvents();
        ASSERT_EQ(run.results().size(), 1u);
        EXPECT_EQ(run.results().front().cutByCancel, c.cancel);
        EXPECT_EQ(said(run, u"Query cancelled."_s), c.cancel);
        const QString header = pane()->statusLabel()->text();
        EXPECT_TRUE(header.startsWith(c.header)) << header.toStdString();
        EXPECT_TRUE(pane()->statusLabel()->isVisible());
    }
}

// A result stopped by Cancel is part of a result, as one cut at the grid's cap is: Export as CSV
// says so before the chooser and in the notice after, never "Export complete", and the file holds
// the rows that came.
TEST_F(StudioRunRoads, ExportingACancelledResultSaysTheFileHoldsOnlyThePartThatCame) {
    struct Restore {
        ~Restore() { AppDefaults::shared().remove(LastFolder::key()); }
    } restore;
    EditorTabModel* tab = openTab(u"SELECT n FROM stalled"_s);
    ASSERT_FALSE(HasFatalFailure());
    QueryRunModel& run = *tab->runModel();
    press(KeyCommand::runScript);
    ASSERT_TRUE(test::waitUntil([&] {
        return pane() && pane()->grid() && pane()->grid()->model()->rowCount() == 32;
    })) << server.errors().toStdString();
    press(KeyCommand::cancelQuery);
    ASSERT_TRUE(test::waitUntil([&] { return !run.isRunning(); }));
    QCoreApplication::processEvents();

    const auto alerts = [] {
        std::vector<ModalAlert> out;
        for (const auto& shown : Modal::shown())
            if (const auto* a = std::get_if<ModalAlert>(&shown)) out.push_back(*a);
        return out;
    };
    const QString path = app.folder() + u"/cancelled.csv"_s;
    Modal::clearShown();
    Modal::clearAnswers();
    Modal::queueAnswer(ModalAnswer::firstButton); // Export, at the question
    Modal::setChosenPaths({path});
    Modal::queueAnswer(ModalAnswer::ok);
    Modal::queueAnswer(ModalAnswer::firstButton + 2); // Done
    QMenu* menu = pane()->exportButton()->menu();
    ASSERT_NE(menu, nullptr);
    QAction* csv = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == u"Export as CSV…"_s) csv = a;
    ASSERT_NE(csv, nullptr);
    csv->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return alerts().size() == 2u; }));
    QCoreApplication::processEvents();
    Modal::setChosenPaths({});
    const auto shown = alerts();
    EXPECT_EQ(shown[0].text, u"The file will hold the first 32 rows (the query was cancelled)."_s);
    EXPECT_TRUE(shown[0].informativeText.contains(u"The query was cancelled before it sent the rest"_s))
        << shown[0].informativeText.toStdString();
    EXPECT_EQ(shown[0].buttons, (QStringList{u"Export"_s, u"Cancel"_s}));
    EXPECT_EQ(shown[1].text, u"Export finished: the first 32 rows (the query was cancelled)"_s);
    EXPECT_EQ(shown[1].style, ModalAlert::Style::warning);
    EXPECT_TRUE(shown[1].checkBoxText.isEmpty()) << "a part is always told";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().split('\n').size(), 1 + 32 + 1)
        << "the header, the rows that came, the last line's end";
}

} // namespace
} // namespace orvek::apptest
