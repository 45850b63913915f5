// Server report tabs in the editor window: "Analyze Server…" run against the test server and shown
// in its tab, exported byte for byte, tried again after a failure, followed into a reused tab, and
// a finished one-statement report with its cards, chips and scripts.

#include "../GrabPalette.h"
#include "../Support/EditorWindowTestSupport.h"
#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/ServerAnalysis/ServerReportModel.h"
#include "AppLogic/Trace/TraceRegistry.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "StudioUI/ActivityMonitor/FindingCard.h"
#include "StudioUI/ActivityMonitor/MonitorActions.h"
#include "StudioUI/ActivityMonitor/ServerReportView.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "TextKit/TimeSource.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

using namespace orvek;
using namespace orvek::testing;

namespace {

// Fills in only the number, severity and text; the other fields keep their defaults. Given to a
// rule as its action, it makes the matching statement fail with that error.
TdsMessage reportServerError(int number, const QString& text, int severity) {
    TdsMessage m;
    m.number = number;
    m.severity = severity;
    m.text = text;
    return m;
}

// The row must hold one value per column, in the same order, because nothing here checks the two
// against each other.
TdsResultSet reportOneRow(std::vector<TdsColumn> columns, std::vector<QVariant> row) {
    TdsResultSet set;
    set.columns = std::move(columns);
    set.rows = {std::move(row)};
    return set;
}

// Adds a connections model and canned analysis answers to the editor window fixture. A test sets
// its rules first, then calls open(), analyze() and done(), and only then reads the report.
class ServerReportViewTest : public EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        // Built after the base SetUp because the password and connection stores come from that
        // fixture. The connect function is the real FreeTDS one, so statements travel to the test
        // server over TDS.
        AppEnvironment env{.time = TimeSource::live()};
        env.connect = FreeTDSConnection::connectFunction();
        env.installID = u"INSTALL"_s;
        env.passwords = passwords;
        env.connectionStore = store;
        connections = std::make_unique<ConnectionsViewModel>(env, TraceRegistry::shared());
    }
    void TearDown() override {
        // The base goes first so that the window and its tabs are torn down while the connections
        // model they were given still exists.
        EditorWindowTest::TearDown();
        connections.reset();
    }

    // The uses argument caps how often the rule answers. The default of -1 sets no limit, which a
    // repeated analysis relies on; the failure test passes 1 so that only the first attempt is
    // refused.
    void rule(const QString& regex, std::vector<TdsAction> actions, int uses = -1) {
        server->addRule({regex, true, std::move(actions), uses});
    }

    // A login without VIEW SERVER STATE: the configuration checks it can still make, and notes for
    // the rest.
    void serveAnalysis() {
        // Shared by three rules. With the plan and backup refusals below, five statements fail,
        // and the export test expects five notes.
        const TdsMessage refused = reportServerError(
            300, u"VIEW SERVER STATE permission was denied on object 'server', database 'master'."_s, 14);
        rule(u"orvek:analyze-singleuse"_s, {refused});
        rule(u"orvek:analyze-plans"_s,
             {reportServerError(297, u"The user does not have permission to perform this action."_s, 16)});
        rule(u"orvek:analyze-server"_s, {refused});
        rule(u"orvek:analyze-numa"_s, {refused});
        rule(u"orvek:analyze-backups"_s,
             {reportServerError(229, u"The SELECT permission was denied on the object 'backupset'."_s, 14)});
        // These are SQL Server's default settings. The cost threshold of 5 matters most here,
        // since it produces the finding whose fix script the card test opens.
        TdsResultSet config;
        config.columns = {{u"name"_s, TdsType::NVarChar, 70}, {u"value"_s, TdsType::BigInt}};
        config.rows = {{u"max degree of parallelism"_s, 0},
                       {u"cost threshold for parallelism"_s, 5},
                       {u"max server memory (MB)"_s, 2147483647},
                       {u"optimize for ad hoc workloads"_s, 0}};
        rule(u"orvek:analyze-config"_s, {config});
        TdsResultSet databases;
        databases.columns = {{u"name"_s, TdsType::NVarChar, 256},
                             {u"database_id"_s, TdsType::Int},
                             {u"shrink"_s, TdsType::Int},
                             {u"autoclose"_s, TdsType::Int},
                             {u"page_verify"_s, TdsType::NVarChar, 120},
                             {u"compatibility_level"_s, TdsType::Int},
                             {u"data_mb"_s, TdsType::Float},
                             {u"log_mb"_s, TdsType::Float},
                             {u"checkdb"_s, TdsType::VarChar, 19},
                             {u"checkdb_days"_s, TdsType::Int}};
        // The two rows contrast. master has shrink off, CHECKSUM and a check four days old. Sales
        // has shrink on, torn page detection, a log four times its data (4096 against 1024 MB) and
        // the 1900 date SQL Server gives when CHECKDB has never run.
        databases.rows = {{u"master"_s, 1, 0, 0, u"CHECKSUM"_s, 160, 6.0, 2.0, u"2026-12-10 02:00:00"_s, 4},
                          {u"Sales"_s, 5, 1, 0, u"TORN_PAGE_DETECTION"_s, 150, 1024.0, 4096.0,
                           u"1900-01-01 00:00:00"_s, 46000}};
        rule(u"orvek:analyze-databases"_s, {databases});
        rule(u"orvek:analyze-tempdb"_s, {reportOneRow({{u"n"_s, TdsType::Int}}, {1})});
        rule(u"orvek:analyze-version"_s, {reportOneRow({{u"major"_s, TdsType::Int}}, {15})});
    }

    // The port is read from the running server, so expected titles and file names have to be built
    // at run time.
    QString serverText() const { return u"Local (127.0.0.1,"_s + QString::number(server->port()) + u')'; }

    // Gives null when the first group shows some other kind of content, so callers assert on the
    // result before using it.
    ServerReportView* shownReport() {
        return qobject_cast<ServerReportView*>(main->groupsArea()->groupView(0)->content());
    }

    // Starts the analysis and lets events run briefly, but doesn't wait for the end. Callers
    // follow it with done() before reading results.
    void analyze() {
        MonitorActions::analyzeServer(local().id, *model, *connections, IndexNamingConfig{});
        settle(1);
    }

    // Also true for a run that failed, since it only asks whether a model is present and has
    // stopped. The caller must still check the report or the page shown.
    static bool done(ServerReportView* view) {
        return waitUntil([view] { return view->model() && !view->model()->isRunning(); });
    }

    // Returns the first card of the category, or null when the report has none.
    static FindingCard* card(ServerReportView* view, FindingCategory category) {
        for (FindingCard* c : view->cards())
            if (c->finding().category == category) return c;
        return nullptr;
    }

    // The text must match exactly, including the single ellipsis character in the menu titles.
    static QAction* exportItem(ServerReportView* view, const QString& text) {
        for (QAction* a : view->exportMenu()->actions())
            if (a->text() == text) return a;
        return nullptr;
    }

    std::unique_ptr<ConnectionsViewModel> connections;
};

TEST_F(ServerReportViewTest, AnalyzeServerRunsInItsTabAndExportsTheMarkdownWhole) {
    serveAnalysis();
    open();
    const auto tabsBefore = model->tabs().size();
    analyze();
    EditorTabModel* tab = model->selectedTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->kind(), EditorTabKind::serverReport);
    EXPECT_EQ(tab->title(), u"Analyze: "_s + serverText());
    EXPECT_EQ(model->tabs().size(), tabsBefore + 1);
    // No query tab stands in for the report.
    for (const EditorTabModel* t : model->tabs())
        EXPECT_FALSE(t->text().contains(u"isn't available"_s));
    ServerReportView* view = shownReport();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->titleLabel()->text(), u"Analyze: "_s + serverText());
    ASSERT_TRUE(done(view));
    settle(1);
    // Kept as a copy, so the cards, chips, notes and exported bytes below are all compared with
    // the same report.
    const std::optional<ServerReport> report = view->model()->report();
    ASSERT_TRUE(report) << view->model()->state().text.toStdString();
    EXPECT_EQ(view->stateArea()->currentWidget(), view->reportPage());
    EXPECT_TRUE(view->dateLabel()->isVisible());
    EXPECT_TRUE(view->dateLabel()->text().startsWith(u"\u00B7 "_s));
    EXPECT_TRUE(view->runAgainButton()->isVisible());
    EXPECT_TRUE(view->runAgainButton()->isEnabled());
    EXPECT_TRUE(view->exportButton()->isEnabled());
    EXPECT_EQ(view->cards().size(), qsizetype(report->findings.size()));

    // The chips count every severity; the notes are listed under their heading.
    QStringList chips;
    // Chips are found by object name and read through their accessible name, which carries both
    // the count and the severity word.
    for (QWidget* chip : view->reportPage()->widget()->findChildren<QWidget*>(u"severityChip"_s))
        chips << chip->accessibleName();
    const auto counts = report->counts();
    EXPECT_EQ(chips, (QStringList{QString::number(counts[FindingSeverity::high]) + u" High"_s,
                                  QString::number(counts[FindingSeverity::medium]) + u" Medium"_s,
                                  QString::number(counts[FindingSeverity::low]) + u" Low"_s,
                                  QString::number(counts[FindingSeverity::pass]) + u" Pass"_s}));
    QStringList notes;
    for (QLabel* note : view->reportPage()->widget()->findChildren<QLabel*>(u"reportNote"_s))
        notes << note->text();
    EXPECT_EQ(notes, report->notes);
    EXPECT_EQ(notes.size(), 5);

    // Exported through the save chooser, byte for byte.
    const QString path = dir.filePath(u"report.md"_s);
    // Modal's record is shared, so it is emptied before the count below. The path and the answer
    // are set before the trigger because the chooser is answered while the action runs.
    Modal::clearShown();
    Modal::setChosenPaths({path});
    Modal::queueAnswer(ModalAnswer::ok);
    QAction* markdown = exportItem(view, u"Markdown\u2026"_s);
    ASSERT_NE(markdown, nullptr);
    markdown->trigger();
    ASSERT_EQ(Modal::shown().size(), 1u);
    const auto* request = std::get_if<ModalFileRequest>(&Modal::shown().front());
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->kind, ModalFileRequest::Kind::save);
    EXPECT_EQ(request->suggestedName, u"Server analysis - "_s + serverText() + u".md"_s);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_EQ(bytes, report->markdown().toUtf8());
    // Those three bytes are the UTF-8 byte order mark, which the export must not put in front of
    // the text.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    // Cancel writes nothing and says nothing.
    QFile::remove(path);
    Modal::clearShown();
    // No answer is queued this time, so the chooser counts as cancelled. The earlier file was
    // removed first; otherwise its presence would hide whether anything was written.
    exportItem(view, u"HTML\u2026"_s)->trigger();
    ASSERT_EQ(Modal::shown().size(), 1u);
    EXPECT_EQ(std::get<ModalFileRequest>(Modal::shown().front()).suggestedName,
              u"Server analysis - "_s + serverText() + u".html"_s);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ServerReportViewTest, CardsOpenTheirFixUnrunAndTheTabKeepsItsChoices) {
    serveAnalysis();
    open();
    analyze();
    ServerReportView* view = shownReport();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(done(view));
    settle(1);
    EditorTabModel* reportTab = model->selectedTab();

    // "Show passed checks" hides the passes from the sections, never from the chips.
    const QList<FindingCard*> allCards = view->cards();
    const auto passes = std::count_if(allCards.begin(), allCards.end(), [](FindingCard* c) {
        return c->finding().severity == FindingSeverity::pass;
    });
    // Without at least one pass, the visibility loop below would hold even if the box did nothing.
    ASSERT_GT(passes, 0);
    view->showPassedBox()->click();
    EXPECT_FALSE(view->showPassed());
    // cards() goes on listing hidden cards, so visibility is checked card by card and not by the
    // length of the list.
    for (FindingCard* c : view->cards())
        EXPECT_EQ(c->isVisible(), c->finding().severity != FindingSeverity::pass)
            << c->finding().title.toStdString();
    // Nothing could be read from the plan cache: that section has nothing to report.
    const auto empties = view->reportPage()->widget()->findChildren<QLabel*>(u"nothingToReport"_s);
    // Each of the two sections has its own label whether or not it is needed; only the visibility
    // tells which section is empty. The plan cache comes first.
    ASSERT_EQ(empties.size(), 2);
    EXPECT_TRUE(empties[0]->isVisible());
    EXPECT_FALSE(empties[1]->isVisible());

    FindingCard* cost = card(view, FindingCategory::costThreshold);
    ASSERT_NE(cost, nullptr);
    ASSERT_NE(cost->openFixButton(), nullptr);
    EXPECT_EQ(cost->openFixButton()->toolTip(),
              u"Opens the script in a new query tab on this server. It doesn't run."_s);
    cost->scriptToggle()->click();
    EXPECT_EQ(cost->scriptToggle()->text(), u"Hide Script"_s);
    EXPECT_TRUE(cost->scriptLabel()->isVisible());
    EXPECT_EQ(cost->scriptLabel()->text(), *cost->finding().fixScript);
    // Puts other text on the clipboard so that the comparison can't pass on something left there
    // earlier.
    QGuiApplication::clipboard()->setText(u"something else"_s);
    cost->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), *cost->finding().fixScript);

    const auto tabs = model->tabs().size();
    cost->openFixButton()->click();
    settle(1);
    EditorTabModel* fix = model->selectedTab();
    ASSERT_EQ(model->tabs().size(), tabs + 1);
    EXPECT_EQ(fix->title(), u"Fix: "_s + cost->finding().title);
    EXPECT_EQ(fix->text(), *cost->finding().fixScript);
    EXPECT_EQ(fix->connectionID(), local().id);
    // Looks for the setting together with its new value, so a statement that merely names the
    // setting doesn't count as the fix having run.
    EXPECT_FALSE(wasSent(u"cost threshold for parallelism', 50"_s));
    EXPECT_FALSE(wasSent(u"RECONFIGURE"_s));

    // Back to the report: the same view, with the choices as they were.
    model->select(reportTab->id(), 0);
    settle(1);
    // Compares pointers: the tab must bring back the same view object, since a rebuilt one would
    // lose the hidden passes and the opened script.
    EXPECT_EQ(shownReport(), view);
    EXPECT_FALSE(view->showPassed());
    EXPECT_TRUE(cost->showsScript());

    // Analysing the same server again reuses the tab and its view, which follows the new run.
    const auto before = view->model();
    // The log of sent statements keeps growing, so the pings so far are counted now and the second
    // run must add exactly one.
    const int pings = [&] {
        int n = 0;
        for (const QString& s : sent())
            n += s.contains(u"orvek:analyze-ping"_s) ? 1 : 0;
        return n;
    }();
    analyze();
    EXPECT_EQ(model->selectedTab(), reportTab);
    EXPECT_EQ(model->tabs().size(), tabs + 1);
    EXPECT_EQ(shownReport(), view);
    // The view stays but its model is replaced, so a model pointer taken before a new run no
    // longer describes what is shown.
    EXPECT_NE(view->model(), before);
    ASSERT_TRUE(done(view));
    settle(1);
    EXPECT_EQ(view->stateArea()->currentWidget(), view->reportPage());
    EXPECT_FALSE(view->showPassed());
    int after = 0;
    for (const QString& s : sent())
        after += s.contains(u"orvek:analyze-ping"_s) ? 1 : 0;
    EXPECT_EQ(after, pings + 1);
}

TEST_F(ServerReportViewTest, AFailedAnalysisCanBeTriedAgain) {
    // Answers one ping only. serveAnalysis has no rule for the ping, so the second attempt gets
    // the server's ordinary reply and succeeds.
    rule(u"orvek:analyze-ping"_s,
         {reportServerError(
             4060, u"Cannot open database \"master\" requested by the login. The login failed."_s, 11)},
         1);
    serveAnalysis();
    open();
    analyze();
    ServerReportView* view = shownReport();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(done(view));
    EXPECT_EQ(view->stateArea()->currentWidget(), view->failedPage());
    EXPECT_TRUE(view->failureLabel()->text().contains(u"Cannot open database"_s))
        << view->failureLabel()->text().toStdString();
    EXPECT_FALSE(view->exportButton()->isEnabled());
    EXPECT_FALSE(view->dateLabel()->isVisible());
    ASSERT_TRUE(view->tryAgainButton()->isVisible());
    view->tryAgainButton()->click();
    // Checked straight after the click, before events run again; the retry could otherwise finish
    // and the running page be gone.
    EXPECT_EQ(view->stateArea()->currentWidget(), view->runningPage());
    EXPECT_FALSE(view->runAgainButton()->isEnabled());
    ASSERT_TRUE(done(view));
    EXPECT_EQ(view->stateArea()->currentWidget(), view->reportPage());
    EXPECT_TRUE(view->exportButton()->isEnabled());
}

TEST_F(ServerReportViewTest, NoSavedConnectionBeepsAndOpensNothing) {
    open();
    const auto tabs = model->tabs().size();
    // The beep count adds up across calls, so only its growth is compared.
    const int beeps = Modal::beeps();
    // A fresh id matches no saved connection, which is refused before any tab is made.
    MonitorActions::analyzeServer(QUuid::createUuid(), *model, *connections, IndexNamingConfig{});
    EXPECT_EQ(Modal::beeps(), beeps + 1);
    EXPECT_EQ(model->tabs().size(), tabs);
}

TEST_F(ServerReportViewTest, AnExportThatCantBeWrittenSaysSoAndLeavesTheOldFile) {
    ServerReport report;
    report.server = u"srv/inst:1"_s;
    report.generatedAt = QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);
    // The slash and the colon each become a hyphen, so srv/inst:1 turns into srv-inst-1. The flag
    // picks the ending: true for HTML, false for Markdown.
    EXPECT_EQ(MonitorActions::suggestedExportName(report, true), u"Server analysis - srv-inst-1.html"_s);
    EXPECT_EQ(MonitorActions::suggestedExportName(report, false), u"Server analysis - srv-inst-1.md"_s);

    Modal::clearShown();
    // The folder doesn't exist, so the file can't be opened for writing even though the chooser is
    // answered with OK.
    Modal::setChosenPaths({dir.filePath(u"missing/folder/report.html"_s)});
    Modal::queueAnswer(ModalAnswer::ok);
    MonitorActions::exportReport(report, true, window.get());
    // First the save chooser, then the alert, which is why the alert is taken from the back.
    ASSERT_EQ(Modal::shown().size(), 2u);
    const auto* alert = std::get_if<ModalAlert>(&Modal::shown().back());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text, u"Couldn't export the report"_s);
    EXPECT_FALSE(alert->informativeText.isEmpty());
}

// One high finding with every part filled in and one pass with only a title and text, so a single
// report covers both the fullest and the barest card.
ServerReport oneStatementReport() {
    ServerReport r;
    r.server = u"SELECT o.OrderID FROM dbo.Orders AS o WHERE o.Status = 3;"_s;
    r.generatedAt = QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);
    QStringList longEvidence;
    // The repeated phrase has 10 characters, so this adds 800, a line long enough to exercise the
    // card's height limit.
    longEvidence << (u"Scan of [Sales].[dbo].[Orders] reading "_s + QString(u"every row "_s).repeated(80));
    r.findings.push_back(
        ServerFinding(FindingSection::planCache, FindingCategory::missingIndex, FindingSeverity::high,
                      u"Missing index on dbo.Orders"_s, u"The plan scans the whole table for Status."_s,
                      u"An index on Status lets it seek."_s, longEvidence,
                      u"CREATE INDEX IX_Orders_Status ON dbo.Orders (Status);"_s, u"Sales"_s));
    r.findings.push_back(ServerFinding(FindingSection::planCache, FindingCategory::planWarning,
                                       FindingSeverity::pass, u"No warnings"_s,
                                       u"The plan has no warnings."_s, QString(), {}));
    return r;
}

TEST_F(ServerReportViewTest, AFinishedReportShowsItsCardsAndCannotRunAgain) {
    // The empty second argument goes with a report that is already made: there is nothing to run,
    // so neither button is offered.
    auto finished = std::make_shared<ServerReportModel>(u"Analyze: SELECT o.OrderID…"_s, std::nullopt,
                                                        oneStatementReport());
    ServerReportView view(*model, finished);
    view.resize(900, 700);
    view.show();
    settle(1);
    EXPECT_FALSE(view.runAgainButton()->isVisible());
    EXPECT_FALSE(view.tryAgainButton()->isVisible());
    // Cards come in the order of the findings, so the high one is first and the pass second.
    ASSERT_EQ(view.cards().size(), 2);
    FindingCard* high = view.cards()[0];
    FindingCard* pass = view.cards()[1];
    // A card of header and text only: no why, evidence or script.
    EXPECT_EQ(pass->openFixButton(), nullptr);
    EXPECT_TRUE(pass->evidenceLabels().isEmpty());
    EXPECT_EQ(pass->findChild<QLabel*>(u"findingWhy"_s), nullptr);
    // A long evidence line stops after four lines.
    ASSERT_EQ(high->evidenceLabels().size(), 1);
    QLabel* evidence = high->evidenceLabels().front();
    EXPECT_TRUE(evidence->text().startsWith(u"\u2022 "_s));
    // The limit is worked out from the label's own font, so it holds whatever font the platform
    // supplies.
    EXPECT_LE(evidence->height(), QFontMetrics(evidence->font()).lineSpacing() * 4);
    const QList<QLabel*> labels = view.findChildren<QLabel*>();
    EXPECT_TRUE(
        std::none_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == u"Notes"_s; }));

    // The high card's outline is red, the pass card's the separator; the high chip is tinted red.
    const QImage highImage = high->grab().toImage();
    // The middle of the top row lies on the outline and well away from the corners.
    const QColor border = highImage.pixelColor(highImage.width() / 2, 0);
    EXPECT_GT(border.red(), border.green() + 40);
    const QImage passImage = pass->grab().toImage();
    const QColor passBorder = passImage.pixelColor(passImage.width() / 2, 0);
    // A neutral grey has nearly equal channels, so a small gap between red and green rules out the
    // red outline.
    EXPECT_LT(std::abs(passBorder.red() - passBorder.green()), 30);
    QWidget* chip = view.reportPage()->widget()->findChildren<QWidget*>(u"severityChip"_s).front();
    const QImage chipImage = chip->grab().toImage();
    // Four pixels from the left edge, to sample the chip's fill and not its text.
    const QColor tint = chipImage.pixelColor(4, chipImage.height() / 2);
    EXPECT_GT(tint.red(), tint.blue());

    // An empty report: four zero chips and nothing to report in both sections.
    auto empty = std::make_shared<ServerReportModel>(u"Analyze: empty"_s, std::nullopt, ServerReport{});
    // Replaces the model in a live view. The chip list below must then hold the four new chips and
    // none from the previous report.
    view.setModel(empty);
    settle(1);
    QStringList chips;
    for (QWidget* c : view.reportPage()->widget()->findChildren<QWidget*>(u"severityChip"_s))
        chips << c->accessibleName();
    EXPECT_EQ(chips, (QStringList{u"0 High"_s, u"0 Medium"_s, u"0 Low"_s, u"0 Pass"_s}));
    int nothing = 0;
    // The labels exist even while hidden, so only the visible ones are counted.
    for (QLabel* l : view.reportPage()->widget()->findChildren<QLabel*>(u"nothingToReport"_s))
        nothing += l->isVisible() ? 1 : 0;
    EXPECT_EQ(nothing, 2);
}

TEST_F(ServerReportViewTest, GrabLightAndDark) {
    GrabPairs grabs;
    serveAnalysis();
    open();
    analyze();
    ServerReportView* view = shownReport();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(done(view));
    settle(2);
    // Opens the script so that the pictures include it; without such a card the grab simply goes
    // on.
    if (FindingCard* cost = card(view, FindingCategory::costThreshold)) cost->scriptToggle()->click();
    settle(2);
    grabs.keep(main->grab(), u"server-report-light"_s);
    // Set only after the light picture is kept. Events must run before the next grab so that the
    // widgets take up the new palette.
    main->setPalette(grabDarkPalette());
    settle(2);
    grabs.keep(main->grab(), u"server-report-dark"_s);
    auto finished = std::make_shared<ServerReportModel>(u"Analyze: SELECT o.OrderID…"_s, std::nullopt,
                                                        oneStatementReport());
    // A window of its own, not a child of the main one, so it starts out light although the main
    // window is now dark.
    ServerReportView alone(*model, finished);
    alone.resize(900, 520);
    alone.show();
    settle(2);
    grabs.keep(alone.grab(), u"server-report-card-light"_s);
    alone.setPalette(grabDarkPalette());
    settle(2);
    grabs.keep(alone.grab(), u"server-report-card-dark"_s);
}

} // namespace
