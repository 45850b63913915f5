// Index suggestions in the plan pane over the test server's catalog: the check as it runs, finishes
// or fails, the cards with their reasons, scripts and existing indexes, the optimizer's hints, the
// badges and the details line; then the texts themselves.

#include "PlanPaneServer.h"

#include "../../StudioUI/GrabPalette.h"
#include "OrvekUI/Plans/IndexSuggestionBadges.h"
#include "OrvekUI/Plans/IndexSuggestionCard.h"
#include "OrvekUI/Plans/IndexSuggestionText.h"
#include "OrvekUI/Plans/IndexSuggestionsSection.h"
#include "OrvekUI/Plans/PlanDiagramArea.h"
#include "OrvekUI/Plans/PlanNodeDetails.h"
#include "OrvekUI/Plans/PlanTreeView.h"
#include "OrvekUI/Plans/PlanValueText.h"
#include "SQLKit/Plans/PlanLayout.h"

#include <QClipboard>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace orvek::testing {
namespace {

// plans() captures these two queries in this order, so throughout the tests documents[0] is the
// lookup plan and documents[1] the scan that carries the optimizer's hints.
const QString lookupText = u"SELECT OrderDate, Total FROM dbo.Orders WHERE CustomerID = @c"_s;
const QString hintText =
    u"SELECT OrderID, Total FROM dbo.Orders WHERE CustomerID = 42 AND OrderDate > '20240101'"_s;

// Fixture for suggestions worked out over a catalog the test server plays. A test adds its rule
// for the catalog query first, then calls useServerCatalog(), then makes the pane, because showing
// a section is what starts the read and the answer must be waiting by then.
class IndexSuggestions : public PlanPaneServerTest {
protected:
    std::vector<PlanDocument> plans() {
        return capture({{lookupText, planFixture(u"advisor/lookup.sqlplan"_s)},
                        {hintText, planFixture(u"advisor/hint_scan.sqlplan"_s)}},
                       false);
    }
    // Answers the index query with the four columns of Orders and its one existing index,
    // PK_Orders. The rule knows the query by its opening words, and indexReads below counts
    // requests by the same words, so a change to how that query begins has to be made in both
    // places.
    void answerCatalog() {
        server->addRule({u"^WITH t AS \\("_s,
                         true,
                         {catalogSet({catalogColumn(u"Orders"_s, u"OrderID"_s, 1, u"int"_s, 4, 50000),
                                      catalogColumn(u"Orders"_s, u"CustomerID"_s, 2, u"int"_s, 4, 50000),
                                      catalogColumn(u"Orders"_s, u"OrderDate"_s, 3, u"datetime"_s, 8, 50000),
                                      catalogColumn(u"Orders"_s, u"Total"_s, 4, u"money"_s, 8, 50000),
                                      catalogIndex(u"Orders"_s, 1, u"PK_Orders"_s, 1, u"OrderID"_s, 1)})}});
    }
    // True in any state but checking, so a read that failed counts as settled just as a successful
    // one does. A test that cares about the outcome has to compare the state or the label
    // afterwards.
    static bool settled(IndexAdviceProvider& p, const PlanDocument& d) {
        return p.advice(d).check.state != PlanIndexAdvice::Check::State::checking;
    }
};

// A long plan's advice is worked out on the pool: the pane opens at once with its section saying
// so, and the cards come when the advice is ready.
TEST_F(IndexSuggestions, ALongPlansSuggestionsComeAfterThePaneIsShown) {
    const auto documents = plans();
    ASSERT_EQ(documents.size(), 2u);
    const PlanDocument& hint = documents[1];
    // The padding is an XML comment of longPlanText spaces added to the captured text, so the
    // document is longer than that bound whatever its value, while its id and statements stay
    // those of the hint plan.
    const PlanDocument longPlan(
        hint.id, hint.text() + u"<!--"_s + QString(PlanIndexAdvice::longPlanText, u' ') + u"-->"_s,
        hint.statements);
    // Read as the pane is made, before any event is handled.
    PlanView pane(PlanView::Inputs{{longPlan}});
    const auto& s = pane.diagramArea()->sections()[0];
    EXPECT_EQ(s.index()->checkLabel()->text(), u"Looking for index suggestions…"_s);
    EXPECT_TRUE(s.index()->cards().empty());
    ASSERT_TRUE(waitUntil([&] { return !s.index()->cards().empty(); }));
    // The pane was given no provider, so finished advice ends as not checked; nothing here would
    // start a read on the server.
    EXPECT_EQ(s.index()->checkLabel()->text(), u"Not checked against the database"_s);
}

// One pane is carried through the whole test, and the steps build on each other: the check must
// have settled before the cards are compared. Expected names and scripts are taken from the
// provider's own advice, so this test holds the widgets to the advice and does not fix the wording
// of a script.
TEST_F(IndexSuggestions, ASectionChecksItsTablesOnTheServerAndItsCardsActOnTheScript) {
    const auto documents = plans();
    ASSERT_EQ(documents.size(), 2u);
    answerCatalog();
    useServerCatalog();
    // Collects what the pane passes to its open-script callback. The callback holds it by
    // reference, so it has to stay alive as long as cards can be clicked.
    std::vector<QString> opened;
    auto& p = makePane({documents,
                        {},
                        {},
                        [&](const QString& s) { opened.push_back(s); },
                        PlanView::Mode::diagram,
                        provider.get()});
    const auto& section = p.diagramArea()->sections()[0];
    ASSERT_TRUE(section.index()->isVisible());
    // The read starts when the section is first shown, and the header says so while it runs.
    EXPECT_EQ(section.index()->checkLabel()->text(), u"Checking the tables' indexes…"_s);
    // isVisibleTo asks whether the widget would show if the pane did, so the answer depends on the
    // section's own hiding and showing and not on the state of the pane's window.
    EXPECT_TRUE(section.index()->progress()->isVisibleTo(&p));
    ASSERT_TRUE(waitUntil([&] { return settled(*provider, documents[0]); }));
    // The wait above watches the provider, not the widgets. Handling the pending events lets the
    // section catch up before its labels are read.
    QApplication::processEvents();
    EXPECT_EQ(provider->advice(documents[0]).check, PlanIndexAdvice::Check::checked());
    EXPECT_FALSE(section.index()->checkLabel()->isVisibleTo(&p));
    EXPECT_FALSE(section.index()->progress()->isVisibleTo(&p));
    // Read once per plan text, whatever the number of sections that showed it. The second
    // document's read may still be on its way.
    const auto indexReads = [&] {
        // Goes over the requests of all sessions, since the two documents' reads need not share
        // one. A request may carry the query as its statement or as its text; the test yields 0 or
        // 1, so one that matches in both is still counted once.
        int reads = 0;
        for (const auto& s : server->sessions())
            for (const auto& r : s.requests)
                reads += r.statement.startsWith(u"WITH t AS ("_s) || r.text.startsWith(u"WITH t AS ("_s);
        return reads;
    };
    (void)waitUntil([&] { return indexReads() >= 2; });
    // The wait's result is dropped because this comparison covers it: a second read that never
    // came shows as 1, and a repeated read as 3.
    EXPECT_EQ(indexReads(), 2); // one per document

    const auto suggestions = provider->advice(documents[0]).suggestions(0);
    ASSERT_FALSE(suggestions.empty());
    EXPECT_EQ(section.index()->header()->text(),
              u"Index suggestions ("_s + QString::number(suggestions.size()) + u")"_s);
    EXPECT_TRUE(section.index()->isOpen()); // roomy and untouched
    // Cards stand in the order of the suggestions, which is what lets card 0 be compared with
    // suggestions[0] from here on.
    ASSERT_EQ(section.index()->cards().size(), suggestions.size());
    IndexSuggestionCard* card = section.index()->cards()[0];
    EXPECT_EQ(card->toolTip().contains(u"CREATE"_s), true);
    card->copyScriptButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), suggestions[0].script);
    card->openScriptButton()->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], suggestions[0].script);
    // The popup is looked up only after this click, and closed again below so that it is not left
    // over the pane for the mouse click that follows.
    card->existingButton()->click();
    ASSERT_NE(card->existingPopup(), nullptr);
    QStringList popup;
    for (const QLabel* l : card->existingPopup()->findChildren<QLabel*>())
        popup << l->text();
    // value(0) gives an empty string when the popup has no labels, so that case fails the
    // comparison where an index out of range would end the run.
    EXPECT_EQ(popup.value(0), u"Indexes on "_s + suggestions[0].table);
    EXPECT_TRUE(popup.contains(u"PK_Orders"_s)) << popup.join(u'|').toStdString();
    card->existingPopup()->close();

    // A step link in a reason selects its operator; the badges, summary and details agree.
    const auto links = card->reasonLabels();
    // A reason without a step mention is plain text, so the first label that holds a link is
    // searched for.
    const auto linked =
        std::find_if(links.begin(), links.end(), [](QLabel* l) { return l->text().contains(u"href"_s); });
    ASSERT_NE(linked, links.end());
    const qsizetype at = (*linked)->text().indexOf(u"orvek-plan://"_s);
    const QString href = (*linked)->text().mid(at, (*linked)->text().indexOf(u'"', at) - at);
    // Emitting the label's signal stands in for a click on the link, whose position inside the
    // wrapped text would otherwise have to be worked out.
    Q_EMIT(*linked)->linkActivated(href);
    ASSERT_TRUE(p.selected().has_value());
    // Building the link again from the selection must give back the same address, so this covers
    // both reading and writing it.
    EXPECT_EQ(PlanDiagramText::link(*p.selected()), href);
    EXPECT_TRUE(section.summary()->text().contains(u"index suggestion"_s));
    ASSERT_FALSE(section.badges()->shownPoints().empty());
    const auto& badge = section.badges()->shownPoints()[0];
    EXPECT_EQ(badge.names, QStringList{suggestions[0].name});
    p.setSelected(PlanSelection{0, 0, badge.node});
    ASSERT_NE(p.details()->indexLine(), nullptr);
    EXPECT_TRUE(p.details()->indexLine()->text().endsWith(suggestions[0].name + u" (see above)"_s));
    // A click on the badge reaches the canvas below it.
    p.setSelected(std::nullopt);
    // The selection has just been cleared, so only this click can bring it back. The badge's point
    // is used as it stands, in the canvas's coordinates.
    QTest::mouseClick(section.canvas(), Qt::LeftButton, {}, badge.point.toPoint());
    EXPECT_EQ(p.selected(), (PlanSelection{0, 0, badge.node}));

    // The optimizer's own hints: "hints" for several; the impact with one decimal; Copy takes the
    // whole script while the row shows its one statement.
    const auto& hinted = p.diagramArea()->sections()[1];
    const auto& missing = documents[1].statements[0].missingIndexes;
    ASSERT_GE(missing.size(), 2u);
    ASSERT_NE(hinted.index()->hintsButton(), nullptr);
    EXPECT_EQ(hinted.index()->hintsButton()->text().toStdString(), "SQL Server's own hints");
    const auto hints = hinted.index()->hintLabels();
    ASSERT_EQ(hints.size(), qsizetype(missing.size()));
    EXPECT_TRUE(hints[0]->text().startsWith(u"Missing Index (Impact 87.3): CREATE NONCLUSTERED INDEX"_s))
        << hints[0]->text().toStdString();
    // Takes the first push button found under the hints, so a second one added there could be
    // pressed in place of Copy.
    hinted.index()->hints()->findChild<QPushButton*>()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), documents[1].statements[0].missingIndexes[0].createScript());
}

TEST_F(IndexSuggestions, AFailedReadGivesItsReasonAndNoProviderLeavesTheAdviceUnchecked) {
    const auto documents = plans();
    // Matches the same query as answerCatalog() but replies with an error message, so the server
    // is reached and it is the read itself that fails.
    server->addRule(
        {u"^WITH t AS \\("_s,
         true,
         {TdsMessage{
              916,
              1,
              14,
              1,
              u"The server principal \"orvek\" is not able to access the database \"Shop\" under the current security context."_s,
              {}},
          TdsDone{std::nullopt, true}}});
    useServerCatalog();
    auto& p = makePane({documents, {}, {}, {}, PlanView::Mode::tree, provider.get()});
    ASSERT_TRUE(waitUntil([&] { return settled(*provider, documents[0]); }));
    QApplication::processEvents();
    IndexSuggestionsSection* section = p.treeView()->sections()[0];
    // The text is made of three layers: the check's own line, the reader's account of what it
    // couldn't do, and the server's error number with its message. All of them must reach the
    // user.
    EXPECT_EQ(
        section->checkLabel()->text().toStdString(),
        u"Not checked against the database: Couldn't read the tables' indexes: SQL Server error 916: The server principal \"orvek\" is not able to access the database \"Shop\" under the current security context."_s
            .toStdString());
    EXPECT_TRUE(section->isOpen()); // the tree is always roomy
    // The reason is longer than the section is wide: the line wraps and shows all of it, inside
    // the section.
    QLabel* check = section->checkLabel();
    ASSERT_TRUE(check->isVisibleTo(&p));
    // Makes sure the case is a real one: on a single line the text would be wider than the label.
    // If it fitted, the height check below would prove nothing about wrapping.
    EXPECT_GT(check->fontMetrics().horizontalAdvance(check->text()), check->width());
    EXPECT_TRUE(check->wordWrap());
    EXPECT_GE(check->height(), check->heightForWidth(check->width()));
    EXPECT_LE(check->mapTo(section, QPoint(check->width(), 0)).x(), section->width());
    // With ORVEK_GRAB_DIR set: the section as drawn, light and dark, for a person to look at.
    if (const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR"); !out.isEmpty()) {
        // The palette belongs to the whole application, so it is kept here and put back after the
        // grabs; otherwise later tests would run in the dark one.
        const QPalette before = QApplication::palette();
        for (const auto& [look, palette] :
             {std::pair{u"light"_s, before}, std::pair{u"dark"_s, grabDarkPalette()}}) {
            QApplication::setPalette(palette);
            QApplication::processEvents();
            section->grab().save(out + u"/plan-index-check-"_s + look + u".png"_s);
        }
        QApplication::setPalette(before);
        QApplication::processEvents();
    }

    // Without a provider the pane computes the advice itself, unchecked; cards have no Open Script.
    auto& local = makePane({documents}, {1100, 400});
    const auto& s = local.diagramArea()->sections()[0];
    EXPECT_EQ(s.index()->checkLabel()->text(), u"Not checked against the database"_s);
    ASSERT_FALSE(s.index()->cards().empty());
    EXPECT_EQ(s.index()->cards()[0]->openScriptButton(), nullptr);
    s.index()->cards()[0]->existingButton()->click();
    QStringList popup;
    for (const QLabel* l : s.index()->cards()[0]->existingPopup()->findChildren<QLabel*>())
        popup << l->text();
    EXPECT_TRUE(popup.contains(u"Not checked against the database."_s));
    s.index()->cards()[0]->existingPopup()->close();
    // Untouched, a section follows the room it has; the user's choice wins once made.
    EXPECT_FALSE(s.index()->isOpen());
    // At a height of 400 the section was closed; at 700 it opens without a click.
    local.resize(1100, 700);
    QApplication::processEvents();
    EXPECT_TRUE(s.index()->isOpen());
    s.index()->header()->click();
    EXPECT_FALSE(s.index()->isOpen());
    // More room than the 700 that opened it before, yet the section stays closed, because the
    // click on its header now decides.
    local.resize(1100, 800);
    QApplication::processEvents();
    EXPECT_FALSE(s.index()->isOpen());
    // A statement with only the optimizer's hint shows a closed section counting 0.
    const auto& hinted = local.diagramArea()->sections()[1];
    // Holds only when the advice finds nothing of its own for this statement; otherwise the two
    // checks are skipped. The pane is 800 high by now, so it is the lack of suggestions and not of
    // room that keeps the section closed.
    if (local.indexAdvice(documents[1].id)->suggestions(0).empty()) {
        EXPECT_EQ(hinted.index()->header()->text(), u"Index suggestions (0)"_s);
        EXPECT_FALSE(hinted.index()->isOpen());
    }
}

TEST(IndexSuggestionText, StepMentionsBecomeLinksWhileTheStepExists) {
    PlanNode root(10, u"Nested Loops"_s, u"Inner Join"_s);
    // Children are numbered before their parent, so the root comes last. With ids from 10 up, a
    // link that carried the step number in place of the node id could not pass.
    root.children = {PlanNode(11, u"Index Seek"_s, u"Index Seek"_s),
                     PlanNode(12, u"Key Lookup"_s, u"Key Lookup"_s)};
    const PlanSteps steps(root); // 11 is step 1, 12 step 2, 10 step 3
    using IndexSuggestionText::Run;
    // The 4 and 1 here are the same ones handed to reason() below, which passes them on into each
    // link.
    auto link = [](qint64 node) { return std::optional<PlanSelection>(PlanSelection{4, 1, node}); };
    struct Case {
        QString text;
        std::vector<Run> runs;
    };
    // A mention is "Step" or "step", one space and a number from 1 to 3, with no letter after it.
    // Anything else stays text and joins its neighbours in one run, as "step 0, Step 4 and " does.
    // The twenty digits do not fit a 64-bit integer and must not wrap round to a real step. The
    // clef takes two UTF-16 units, so a position counted in characters would cut the mention one
    // unit off.
    const Case cases[] = {
        {u"Step 1 feeds step 2."_s,
         {{u"Step 1"_s, link(11)},
          {u" feeds "_s, std::nullopt},
          {u"step 2"_s, link(12)},
          {u"."_s, std::nullopt}}},
        {u"step 0, Step 4 and step 3"_s, {{u"step 0, Step 4 and "_s, std::nullopt}, {u"step 3"_s, link(10)}}},
        {u"STEP 1, Step  2, Step 2a"_s, {{u"STEP 1, Step  2, Step 2a"_s, std::nullopt}}},
        {u"Step 2 again Step 2"_s,
         {{u"Step 2"_s, link(12)}, {u" again "_s, std::nullopt}, {u"Step 2"_s, link(12)}}},
        {u"Step 99999999999999999999"_s, {{u"Step 99999999999999999999"_s, std::nullopt}}},
        {u"𝄞 Step 1"_s, {{u"𝄞 "_s, std::nullopt}, {u"Step 1"_s, link(11)}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IndexSuggestionText::reason(c.text, steps, 4, 1), c.runs) << c.text.toStdString();
    // Without steps nothing can be linked, even a mention that would otherwise be valid.
    EXPECT_EQ(IndexSuggestionText::reason(u"Step 1"_s, std::nullopt, 4, 1),
              (std::vector<Run>{{u"Step 1"_s, std::nullopt}}));
    // Text is escaped; hrefs carry integers only.
    EXPECT_EQ(
        IndexSuggestionText::html({{u"<b>&"_s, std::nullopt}, {u"Step 1"_s, link(11)}}),
        u"<span style=\"white-space:pre-wrap\">&lt;b&gt;&amp;</span><a href=\"orvek-plan://select/4/1/11\">"
        u"<span style=\"white-space:pre-wrap\">Step 1</span></a>"_s);
}

TEST(IndexSuggestionText, CountsTooltipsDetailsChecksAndExistingRows) {
    // Zero gives no part at all, so a caller must not take the first one without looking.
    EXPECT_TRUE(IndexSuggestionText::summaryParts(0).empty());
    EXPECT_EQ(IndexSuggestionText::summaryParts(1)[0].text, u" 1 index suggestion."_s);
    EXPECT_EQ(IndexSuggestionText::summaryParts(2)[0].text, u" 2 index suggestions."_s);

    IndexSuggestion a;
    a.name = u"IX_Orders_Customer"_s;
    // Node 3 is listed twice, and b repeats a's name on node 5. Each tip must still give a name
    // once: node 3 gets one name and the singular, node 5 has three suggestions but two names, a's
    // and c's, and the plural.
    a.nodeIDs = {3, 3, 5};
    IndexSuggestion b = a;
    b.nodeIDs = {5};
    IndexSuggestion c;
    c.name = u"IX_Orders_Date"_s;
    c.nodeIDs = {5};
    const auto tips = IndexSuggestionText::badgeTips({a, b, c});
    EXPECT_EQ(
        tips.value(3),
        u"Index suggestion: IX_Orders_Customer. See Index suggestions above the diagram for the script."_s);
    EXPECT_EQ(
        tips.value(5),
        u"Index suggestions: IX_Orders_Customer, IX_Orders_Date. See Index suggestions above the diagram for the script."_s);
    EXPECT_EQ(IndexSuggestionText::detailLine(3, {a}), u"Index suggestion: IX_Orders_Customer (see above)"_s);
    // No suggestion touches node 9, which gives no line rather than an empty one.
    EXPECT_EQ(IndexSuggestionText::detailLine(9, {a}), std::nullopt);

    using Check = PlanIndexAdvice::Check;
    EXPECT_EQ(IndexSuggestionText::check(Check::notChecked()), u"Not checked against the database"_s);
    // An empty reason is not the same as none: the colon is still written.
    EXPECT_EQ(IndexSuggestionText::check(Check::notChecked(u""_s)), u"Not checked against the database: "_s);
    EXPECT_EQ(IndexSuggestionText::check(Check::checking()), u"Checking the tables' indexes…"_s);
    // A finished check has nothing to say, in keeping with the label being hidden once the read
    // succeeds.
    EXPECT_EQ(IndexSuggestionText::check(Check::checked()), std::nullopt);
    EXPECT_EQ(IndexSuggestionText::check(Check::working()), u"Looking for index suggestions…"_s);

    using K = ExistingIndex::Kind;
    const std::vector<ExistingIndex> indexes{
        ExistingIndex(QString(), K::heap, false, false, false, {}, {}, {}, false),
        ExistingIndex(u"PK_Orders"_s, K::clustered, true, true, false, {{u"OrderID"_s, false}}, {}, {},
                      false),
        ExistingIndex(u"UQ_Code"_s, K::nonclustered, true, false, true, {{u"Code"_s, true}}, {u"Total"_s}, {},
                      true),
    };
    const auto rows = IndexSuggestionText::existingRows(indexes);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (IndexSuggestionText::ExistingRow{u"(heap)"_s, u"Heap · (no clustered index)"_s}));
    EXPECT_EQ(rows[1].detail, u"Clustered · primary key · ([OrderID])"_s);
    EXPECT_EQ(rows[2].detail,
              u"Nonclustered · unique constraint · disabled · ([Code] DESC) INCLUDE ([Total])"_s);

    // One badge per node, sized with the zoom.
    PlanNode root(1, u"Nested Loops"_s, u"Inner Join"_s);
    root.children = {PlanNode(3, u"Index Scan"_s, u"Index Scan"_s),
                     PlanNode(5, u"Key Lookup"_s, u"Key Lookup"_s)};
    const auto points = IndexSuggestionBadges::points(PlanLayout::layout(root), {a, b, c}, 2);
    // The suggestions name nodes five times in all, but only nodes 3 and 5 are meant, so there are
    // two badges; the root is named by none and has no badge.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].node, 3);
    // Before zooming the point is (395, 47); at zoom 2 the whole of it doubles, offsets included,
    // to (790, 94).
    EXPECT_EQ(points[0].point, QPointF((16 + 224 + 168 - 13) * 2, (16 + 31) * 2));
    EXPECT_TRUE(IndexSuggestionBadges::points(PlanLayout::layout(root), {}, 1).empty());
    // Sizes do not follow the zoom all the way down. From zoom 2 to 0.5 the font goes from 18 to
    // 7, where a plain quarter would be 4.5, and the padding from 5 to 2, not 1.25, so a badge
    // keeps a readable size in a small diagram.
    EXPECT_DOUBLE_EQ(IndexSuggestionBadges::fontSize(0.5), 7);
    EXPECT_DOUBLE_EQ(IndexSuggestionBadges::padding(0.5), 2);
    EXPECT_DOUBLE_EQ(IndexSuggestionBadges::fontSize(2), 18);
    EXPECT_DOUBLE_EQ(IndexSuggestionBadges::padding(2), 5);
}

} // namespace
} // namespace orvek::testing
