// The SQL Search window over the explorer's catalog session: which server it searches, the search
// view's field, options, results, preview, row menu and footer, against a test server holding two
// databases (one the login can't open) and two Agent jobs.
#include "../GrabPalette.h"
#include "../Sidebar/SidebarTestSupport.h"

#include "AppLogic/Tools/SQLSearchModel.h"
#include "SQLKit/Search/SQLSearch.h"
#include "StudioUI/Tools/HighlightedTextView.h"
#include "StudioUI/Tools/SQLSearchHub.h"
#include "StudioUI/Tools/SQLSearchWindow.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

#include <mutex>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// Runs the search window against a scripted server. The base fixture supplies the server,
// explorer, editor and saved connection; this one adds a rule that answers the search's own SQL
// and a hub that holds the search models. A test makes a window with makeWindow(), drives it
// through search() or single clicks, and reads the outcome from the view, its model, or the lists
// that the window's actions fill in.
class SQLSearchWindowTest : public SidebarTest {
protected:
    // The base goes first, because the rule is added to its server and the hub is built on its
    // explorer.
    void SetUp() override {
        SidebarTest::SetUp();
        TdsRule rule;
        rule.respond = [](const TdsStatement& s) { return searchAnswer(s.text); };
        server->addRule(std::move(rule));
        hubHolder = std::make_unique<SQLSearchHub>(*explorer);
    }
    void TearDown() override {
        SidebarTest::TearDown();
        hubHolder.reset();
    }

    static TdsColumn searchName(const QString& name) { return {name, TdsType::NVarChar, 256}; }
    // A result of one row and one column. The stamps passed in are constants, so asking again
    // within a test gives the same value.
    static std::vector<TdsAction> searchStamp(const QString& stamp) {
        TdsResultSet set;
        set.columns = {{u"stamp"_s, TdsType::NVarChar, 102}};
        set.rows = {{stamp}};
        return {set};
    }
    // Sales holds a table and a procedure reading it; the login can't open Secret.
    static std::optional<std::vector<TdsAction>> searchAnswer(const QString& sql) {
        // Takes the database name out of a per-database query: "FROM [Sales].sys.objects" gives
        // Sales. The capture stops at the first closing bracket, so it suits names without one,
        // such as the two used here.
        static const QRegularExpression inDb(u"FROM \\[([^\\]]+)\\]\\.sys\\.objects"_s);
        // The queries that don't depend on a database are compared as whole texts. The others
        // contain the database's name, so they are recognised by the pattern further down.
        if (sql == SQLSearch::databasesQuery()) {
            TdsResultSet set;
            set.columns = {searchName(u"name"_s)};
            set.rows = {{u"Sales"_s}, {u"Secret"_s}};
            return std::vector<TdsAction>{set};
        }
        if (sql == SQLSearch::jobsStampQuery()) return searchStamp(u"1|2026-12-01T10:00:00"_s);
        if (sql == SQLSearch::jobsIndexQuery()) {
            TdsResultSet set;
            set.columns = {searchName(u"n"_s), searchName(u"step"_s), {u"d"_s, TdsType::NVarChar, -1}};
            set.rows = {{u"Nightly orders"_s, u"Archive"_s, u"EXEC dbo.usp_ListOrders;"_s}};
            return std::vector<TdsAction>{set};
        }
        const auto m = inDb.match(sql);
        // No value means this rule has no answer for the statement.
        if (!m.hasMatch()) return std::nullopt;
        const QString name = m.captured(1);
        // Checked before the name, so Secret also gets a stamp and it is the reading of its
        // objects that fails.
        if (sql.startsWith(u"SELECT CAST(COUNT_BIG"_s)) return searchStamp(u"2|2026-12-01T10:00:00"_s);
        if (name == u"Secret") {
            // SQL Server's error 916 in place of rows. It is what makes the footer count one
            // database that couldn't be searched, with "Secret: " at the start of the tooltip.
            TdsMessage denied;
            denied.number = 916;
            denied.severity = 14;
            denied.text =
                u"The server principal \"orvek\" is not able to access the database \"Secret\" under "
                u"the current security context."_s;
            return std::vector<TdsAction>{denied, TdsDone{std::nullopt, true}};
        }
        TdsResultSet set;
        set.columns = {{u"k"_s, TdsType::NVarChar, 2}, searchName(u"s"_s), searchName(u"n"_s),
                       {u"t"_s, TdsType::VarChar, 2},  searchName(u"c"_s), {u"ct"_s, TdsType::NVarChar, 600},
                       {u"d"_s, TdsType::NVarChar, -1}};
        // The first column tells the kinds of row apart: "o" is an object by name, "c" adds a
        // column with its type, and "m" carries a definition. usp_ListOrders therefore appears
        // twice, and a search for "Orders" can find it both by name and by definition, as two
        // separate hits.
        set.rows = {
            {u"o"_s, u"dbo"_s, u"Orders"_s, u"U"_s, {}, {}, {}},
            {u"c"_s, u"dbo"_s, u"Orders"_s, u"U"_s, u"OrderDate"_s, u"datetime2 NOT NULL"_s, {}},
            {u"o"_s, u"dbo"_s, u"usp_ListOrders"_s, u"P"_s, {}, {}, {}},
            {u"m"_s,
             u"dbo"_s,
             u"usp_ListOrders"_s,
             u"P"_s,
             {},
             {},
             u"CREATE PROCEDURE dbo.usp_ListOrders\nAS\n-- every order of the day\nSELECT * FROM dbo.Orders;"_s}};
        return std::vector<TdsAction>{set};
    }

    // Stands for the number of searches that reached the server: it is 0 while typing waits and 1
    // after Return.
    int searchListings() const { return countSent(*server, SQLSearch::databasesQuery()); }

    // Builds a window whose actions only record what they were asked to do. The callbacks capture
    // the fixture, so a window must not outlive it; the tests keep theirs in a local variable.
    std::unique_ptr<SQLSearchWindow> makeWindow() {
        SQLSearchWindowContext c;
        c.hub = hubHolder.get();
        c.explorer = explorer.get();
        c.editor = editor.get();
        // Typing never starts a search within a test's life: only Return and the options do.
        c.debounce = std::chrono::hours(1);
        c.actions.showEditor = [this] { ++editorShown; };
        c.actions.openDefinition = [this](const DBObjectName& o, const QUuid&) { definitions << o.name; };
        c.actions.reveal = [this](const DBObjectName& o, const QString& code, const QUuid&) {
            // Joined into one string so that a test can compare name and type code at once, as in
            // "Orders:U".
            revealed << o.name + u':' + code;
        };
        c.actions.usages = [this](const DBObjectName& o, const QUuid&) { usages << o.name; };
        c.actions.openText = [this](const QUuid&, const QString& db, const QString& text,
                                    const QString& title) { texts << db + u'|' + text + u'|' + title; };
        auto w = std::make_unique<SQLSearchWindow>(std::move(c));
        w->show();
        settle(2);
        return w;
    }
    // Searches `term` at once, as Return does, and waits for the results.
    void search(SQLSearchView& view, const QString& term) {
        view.field()->setFocus();
        // Selecting the old text first makes the typed term replace it instead of being added to
        // it.
        view.field()->selectAll();
        QTest::keyClicks(view.field(), term);
        QTest::keyClick(view.field(), Qt::Key_Return);
        // Both conditions are needed. The model is also idle before the new search starts, and the
        // searched term shows that the idle state belongs to this search and not to an earlier
        // one. A failed ASSERT leaves only this helper, so the calling test carries on.
        ASSERT_TRUE(
            waitUntil([&] { return !view.model().isSearching() && view.model().searchedTerm() == term; }));
        settle(2);
    }
    // Gives the hit's index, which the tests also use as its table row, so the table has to list
    // the hits in the model's order. `match` is the hit's description, such as "Name",
    // "Definition" or "Step Archive". Without a match the result is -1, which has to be ruled out
    // before it is used as a row.
    int rowOf(SQLSearchView& view, const QString& name, const QString& match) {
        const auto& hits = view.model().hits();
        for (std::size_t i = 0; i < hits.size(); ++i)
            if (hits[i].name == name && hits[i].matchDescription() == match) return int(i);
        return -1;
    }

    // Held by the fixture and not by a window, so the searches in it survive when a test closes
    // one window and opens another.
    std::unique_ptr<SQLSearchHub> hubHolder;
    int editorShown = 0;
    QStringList definitions, revealed, usages, texts;
};

} // namespace

TEST_F(SQLSearchWindowTest, WithoutAConnectedServerItSaysSoAndFollowsTheFirstOneConnected) {
    auto w = makeWindow();
    EXPECT_EQ(w->windowTitle(), u"SQL Search"_s);
    EXPECT_EQ(w->view(), nullptr);
    EXPECT_TRUE(w->emptyState()->isVisible());
    // The button leads to the editor window through the showEditor action, which is counted here.
    w->openExplorerButton()->click();
    EXPECT_EQ(editorShown, 1);

    connectLocal();
    ASSERT_TRUE(waitUntil([&] { return w->view() != nullptr; }));
    EXPECT_EQ(w->view()->serverID(), saved.id);
    EXPECT_FALSE(w->pickedServer().has_value()) << "following the first server isn't a pick";
    // Before any search the results say what can be searched.
    EXPECT_EQ(w->view()->emptyTitle()->text(), u"Search Local"_s);
    EXPECT_EQ(w->view()->previewNote()->text(), u"Select a result to preview it."_s);
    EXPECT_EQ(w->view()->field()->placeholderText(), u"Search names, columns, definitions and Agent jobs"_s);
    EXPECT_TRUE(w->view()->field()->hasFocus());

    // waitFor runs an event loop until the disconnect has finished. The window must then drop its
    // view and return to the empty state, as it was before the first connection.
    QCoro::waitFor(explorer->disconnect(saved.id));
    settle(2);
    EXPECT_EQ(w->view(), nullptr);
    EXPECT_TRUE(w->emptyState()->isVisible());
}

TEST_F(SQLSearchWindowTest, TheEditorsTabPicksTheServerAndEachServerKeepsItsSearch) {
    connectLocal();
    // The tab is opened before the window is made, because the window takes its server from the
    // editor's tab. Here that counts as a pick, unlike following the first server to connect.
    editor->newTab(saved.id, u"Sales"_s, QString());
    auto w = makeWindow();
    EXPECT_EQ(w->pickedServer(), std::optional<QUuid>(saved.id));
    ASSERT_NE(w->view(), nullptr);
    search(*w->view(), u"Orders"_s);
    // The address is kept past the window's life so that it can be compared with the second
    // window's model. Equal addresses mean the model was kept, not rebuilt with the same contents.
    SQLSearchModel* kept = &w->view()->model();
    w.reset();
    settle();
    // A new window finds the server's model as it was.
    auto again = makeWindow();
    ASSERT_NE(again->view(), nullptr);
    EXPECT_EQ(&again->view()->model(), kept);
    EXPECT_EQ(again->view()->field()->text(), u"Orders"_s);
    EXPECT_FALSE(again->view()->model().hits().empty());
    // The second window reused the server's entry, so the hub still holds one.
    EXPECT_EQ(hubHolder->count(), 1u);
}

TEST_F(SQLSearchWindowTest, TypingWaitsForAPauseWhileReturnAndOptionsSearchAtOnce) {
    connectLocal();
    auto w = makeWindow();
    SQLSearchView& view = *w->view();
    QTest::keyClicks(view.field(), u"Order"_s);
    EXPECT_TRUE(view.searchPending());
    // The model gets the term at once; it is the search that waits for the pause. With the pause
    // set to an hour, settling can't run it out.
    EXPECT_EQ(view.model().term(), u"Order"_s);
    settle(2);
    EXPECT_EQ(searchListings(), 0) << "nothing searched while the pause runs";

    QTest::keyClick(view.field(), Qt::Key_Return);
    EXPECT_FALSE(view.searchPending());
    // An idle model alone would prove nothing, since it is idle before the search begins too. The
    // hits show that the search has run.
    ASSERT_TRUE(waitUntil([&] { return !view.model().isSearching() && !view.model().hits().empty(); }));
    EXPECT_EQ(searchListings(), 1);

    // An option starts a search without delay. On a busy machine the search may also have ended
    // before the click returns (its work is done by the time it is awaited), so the start is read
    // off the signal rather than the state.
    QSignalSpy searching(&view.model(), &SQLSearchModel::isSearchingChanged);
    view.matchCase()->click();
    EXPECT_TRUE(view.model().options().matchCase);
    // At least one, because the signal can come for the start and again for the end before this
    // line is reached.
    EXPECT_GE(searching.count(), 1);
    ASSERT_TRUE(waitUntil([&] { return !view.model().isSearching(); }));

    search(view, u"Zebra"_s);
    EXPECT_EQ(view.emptyTitle()->text(), u"No matches for \u201CZebra\u201D"_s);
    EXPECT_EQ(view.emptyDescription()->text(), u"Try fewer words, or turn off Whole word or Match case."_s);
}

TEST_F(SQLSearchWindowTest, ResultsPreviewWithEveryMatchMarkedAndTheFooterCountsProblems) {
    connectLocal();
    auto w = makeWindow();
    SQLSearchView& view = *w->view();
    search(view, u"Orders"_s);
    EXPECT_EQ(view.table()->model()->rowCount(), int(view.model().hits().size()));
    EXPECT_EQ(view.table()->model()->headerData(0, Qt::Horizontal).toString(), u"Object"_s);
    EXPECT_EQ(view.statusLabel()->text(), view.model().status());
    EXPECT_TRUE(view.problemsLabel()->isVisible());
    EXPECT_EQ(view.problemsLabel()->text(), u"1 couldn't be searched"_s);
    EXPECT_TRUE(view.problemsLabel()->toolTip().startsWith(u"Secret: "_s));

    const int module = rowOf(view, u"usp_ListOrders"_s, u"Definition"_s);
    ASSERT_GE(module, 0);
    view.table()->setCurrentIndex(view.table()->model()->index(module, 0));
    settle(1);
    ASSERT_TRUE(view.previewShown());
    EXPECT_TRUE(view.previewText()->toPlainText().startsWith(u"CREATE PROCEDURE dbo.usp_ListOrders"_s));
    // The definition contains "Orders" twice, in usp_ListOrders and in dbo.Orders. The comment's
    // "every order of" lacks the s and isn't marked.
    EXPECT_EQ(view.previewText()->marks().size(), 2u);
    // Each mark is bold on a background, not colour alone; the text between stays plain.
    const auto mark = view.previewText()->marks().front();
    QTextCursor inside(view.previewText()->document());
    // A cursor's charFormat describes the character before its position, so one past the mark's
    // start reads the mark's first letter. For the same reason position 1 below reads the C of
    // CREATE, which is outside both marks.
    inside.setPosition(int(mark.location + 1));
    EXPECT_EQ(view.previewText()->toPlainText().mid(mark.location, mark.length), u"Orders"_s);
    EXPECT_EQ(inside.charFormat().fontWeight(), int(QFont::Bold));
    EXPECT_TRUE(inside.charFormat().background().style() != Qt::NoBrush);
    QTextCursor outside(view.previewText()->document());
    outside.setPosition(1);
    EXPECT_NE(outside.charFormat().fontWeight(), int(QFont::Bold));

    // Ranges past the end of the text are skipped.
    view.previewText()->show(u"short"_s, {{0, 5}, {3, 10}});
    // The text has 5 characters. {0, 5} just fits and stays; {3, 10} would end at 13 and is
    // dropped whole, not shortened.
    EXPECT_EQ(view.previewText()->marks().size(), 1u);
}

TEST_F(SQLSearchWindowTest, TheRowMenuOpensRevealsFindsUsagesAndCopiesTheName) {
    connectLocal();
    auto w = makeWindow();
    SQLSearchView& view = *w->view();
    search(view, u"Orders"_s);
    const SQLSearchHit table = view.model().hits().at(std::size_t(rowOf(view, u"Orders"_s, u"Name"_s)));
    QMenu menu;
    view.fillMenu(&menu, table);
    // menuTitles gives a separator as "-".
    EXPECT_EQ(menuTitles(&menu), (QStringList{u"Open Definition"_s, u"Select in Object Explorer"_s,
                                              u"Find Usages"_s, u"-"_s, u"Copy Name"_s}));
    menuAction(&menu, u"Select in Object Explorer"_s)->trigger();
    menuAction(&menu, u"Find Usages"_s)->trigger();
    menuAction(&menu, u"Open Definition"_s)->trigger();
    EXPECT_EQ(revealed, QStringList{u"Orders:U"_s});
    EXPECT_EQ(usages, QStringList{u"Orders"_s});
    EXPECT_EQ(definitions, QStringList{u"Orders"_s});
    // Each of the three actions also brings up the editor window. The count is read before Copy
    // Name, which isn't part of it.
    EXPECT_EQ(editorShown, 3);
    menuAction(&menu, u"Copy Name"_s)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"[dbo].[Orders]"_s);

    const int jobRow = rowOf(view, u"Nightly orders"_s, u"Step Archive"_s);
    ASSERT_GE(jobRow, 0);
    const SQLSearchHit job = view.model().hits().at(std::size_t(jobRow));
    QMenu jobMenu;
    view.fillMenu(&jobMenu, job);
    EXPECT_EQ(menuTitles(&jobMenu), (QStringList{u"Open Step in Editor"_s, u"-"_s, u"Copy Name"_s}));
    // The step's command must already be in the model, as the double click below opens that text.
    ASSERT_TRUE(view.model().preview(job).has_value()) << "the job's step text";
    // Double-clicking the step opens its command on msdb.
    const QModelIndex cell = view.table()->model()->index(jobRow, 0);
    // Scrolls the row into view first, so that its rectangle lies inside the viewport. The mouse
    // events go to the viewport because that is the widget an item view receives them on.
    view.table()->scrollTo(cell);
    // As the window system delivers a double click: press, release, double click, release.
    const QPoint at = view.table()->visualRect(cell).center();
    QTest::mouseClick(view.table()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view.table()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view.table()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(texts, QStringList{u"msdb|EXEC dbo.usp_ListOrders;|Nightly orders \u2014 Step Archive"_s});
}

TEST_F(SQLSearchWindowTest, CopiedNamesAreBracketedWithClosingBracketsDoubled) {
    struct Case {
        SQLSearchObjectType type;
        QString schema, name, copied;
    };
    // Schema and name are bracketed separately, with each inner closing bracket doubled: we]ird
    // becomes [we]]ird]. An Agent job has no schema and is copied as it stands, brackets included.
    for (const Case& c :
         {Case{SQLSearchObjectType::table, u"dbo"_s, u"Orders"_s, u"[dbo].[Orders]"_s},
          Case{SQLSearchObjectType::view, u"we]ird"_s, u"a]b"_s, u"[we]]ird].[a]]b]"_s},
          Case{SQLSearchObjectType::agentJob, QString(), u"Nightly [x]"_s, u"Nightly [x]"_s}}) {
        SQLSearchHit hit;
        hit.type = c.type;
        hit.schema = c.schema;
        hit.name = c.name;
        EXPECT_EQ(SQLSearchView::copyName(hit), c.copied);
    }
}

TEST_F(SQLSearchWindowTest, TheLastTickedTypeStaysAndAllTypesTicksThemAll) {
    connectLocal();
    auto w = makeWindow();
    SQLSearchView& view = *w->view();
    EXPECT_EQ(view.typesButton()->text(), u"All object types"_s);
    QMenu* menu = view.typesButton()->menu();
    // All types start ticked, so triggering these five unticks them and leaves Agent jobs alone.
    for (const QString& title : {u"Tables"_s, u"Views"_s, u"Procedures"_s, u"Functions"_s, u"Triggers"_s})
        menuAction(menu, title)->trigger();
    EXPECT_EQ(view.model().types(), QSet<SQLSearchObjectType>{SQLSearchObjectType::agentJob});
    EXPECT_EQ(view.typesButton()->text(), u"1 object types"_s);
    QAction* jobs = menuAction(menu, u"Agent jobs"_s);
    // A checkable action flips its own tick when triggered. The model refuses to lose its last
    // type, so the tick has to be set back to agree with it.
    jobs->trigger();
    EXPECT_EQ(view.model().types(), QSet<SQLSearchObjectType>{SQLSearchObjectType::agentJob});
    EXPECT_TRUE(jobs->isChecked());
    menuAction(menu, u"All Types"_s)->trigger();
    EXPECT_EQ(view.typesButton()->text(), u"All object types"_s);
    EXPECT_TRUE(menuAction(menu, u"Tables"_s)->isChecked());
}

TEST_F(SQLSearchWindowTest, GrabsLightAndDark) {
    GrabPairs grabs;
    auto empty = makeWindow();
    grabs.keep(empty->grab(), u"sql-search-empty-light"_s);
    connectLocal();
    // The same window is used throughout: once the server connects, it swaps its empty state for
    // the search view.
    ASSERT_TRUE(waitUntil([&] { return empty->view() != nullptr; }));
    SQLSearchView& view = *empty->view();
    search(view, u"Orders"_s);
    view.table()->setCurrentIndex(
        view.table()->model()->index(rowOf(view, u"usp_ListOrders"_s, u"Definition"_s), 0));
    settle(2);
    grabs.keep(empty->grab(), u"sql-search-light"_s);
    // The palette is set on this window and not on the application, so nothing has to be restored
    // afterwards.
    empty->setPalette(grabDarkPalette());
    settle(2);
    grabs.keep(empty->grab(), u"sql-search-dark"_s);
}
