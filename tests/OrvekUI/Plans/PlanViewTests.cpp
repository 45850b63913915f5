// The plan pane driven as a user would, over plans a run captured from the TDS test server: one
// selection made by a card, a step link, a table row or a tree row and followed everywhere; zoom
// and fit; sorting and folding; the details; the comparison after a second run; the toolbar.

#include "PlanPaneServer.h"

#include "OrvekUI/Plans/IndexSuggestionBadges.h"
#include "OrvekUI/Plans/PlanDiagramArea.h"
#include "OrvekUI/Plans/PlanDiffView.h"
#include "OrvekUI/Plans/PlanLegend.h"
#include "OrvekUI/Plans/PlanNodeDetails.h"
#include "OrvekUI/Plans/PlanOperatorTable.h"
#include "OrvekUI/Plans/PlanScroller.h"
#include "OrvekUI/Plans/PlanTreeView.h"
#include "SQLKit/Advisor/PlanIndexAdvice.h"
#include "SQLKit/Plans/PlanExplainer.h"
#include "SQLKit/Plans/PlanLayout.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QToolTip>

#include <QScopeGuard>

#include "support/EventLoopWait.h"

#include <cmath>

namespace orvek::testing {
namespace {

const QString joinText =
    u"SELECT c.Region, SUM(o.Total) FROM dbo.Orders o JOIN dbo.Customers c ON c.CustomerID = o.CustomerID GROUP BY c.Region"_s;
const QString countText = u"SELECT COUNT(*) FROM dbo.Orders"_s;

class PlanPane : public PlanPaneServerTest {
protected:
    // An actual plan of one statement (document 0) and a plan of two statements (document 1).
    // The join's larger input was estimated at 400 rows and gave 50,000.
    static QString misjudged() {
        // Changes the fixture's text before it is served. The 400 against 50,000 actual rows is
        // what gives the factor of 125 that the table test expects. If the fixture no longer held
        // this exact attribute, nothing would be replaced and those expectations would fail.
        QString xml = planFixture(u"plans/actual_parallel.sqlplan"_s);
        xml.replace(u"EstimateRows=\"50000\""_s, u"EstimateRows=\"400\""_s);
        return xml;
    }
    // The order of the pairs sets the document numbers that selections and row ids such as 1-0-1
    // use: document, statement, node.
    std::vector<PlanDocument> twoRuns() {
        return capture({{joinText, misjudged()}, {countText, planFixture(u"plans/two_statements.sqlplan"_s)}},
                       true);
    }

    // Gives null when the document, the statement or the node of the selection is not found.
    static const PlanNode* find(const std::vector<PlanDocument>& documents, const PlanSelection& s) {
        const auto found = PlanNodeDetails::resolve(documents, s);
        return found ? found->first : nullptr;
    }

    // What every view shows for the pane's selection.
    void expectFollowed(PlanView& p, const PlanSelection& s) {
        // A failed ASSERT leaves only this helper, and the calling test goes on with its next
        // step. The selection is checked first because the remaining checks look things up by it.
        ASSERT_EQ(p.selected(), s);
        const PlanDocument* d = p.document(s.document);
        ASSERT_NE(d, nullptr);
        const PlanNode* node = find(p.documents(), s);
        ASSERT_NE(node, nullptr);
        const PlanStatement& statement = d->statements[size_t(s.statement)];
        // The expected title is worked out again from the resolved operator, so this check holds
        // the details to the right operator and not to a certain wording.
        EXPECT_EQ(p.details()->titleLabel()->text(),
                  PlanExplainer::explain(*node, statement, PlanSteps(*statement.nodes)).title);
        // A section whose canvas is not made yet has nothing to compare. On the others, just the
        // canvas of the selected statement may show a selection. Node numbers start again in each
        // statement, so without the check for no selection elsewhere a node 1 marked in two
        // diagrams would go unnoticed.
        for (const auto& section : p.diagramArea()->sections()) {
            if (!section.canvas()) continue;
            const bool mine = section.document == s.document && section.statement == s.statement;
            EXPECT_EQ(section.canvas()->selected(), mine ? std::optional<qint64>(s.node) : std::nullopt)
                << section.document << "/" << section.statement;
        }
        // The row is compared by the ids of its entry because its position depends on the sort
        // order. The table fills when it is first shown, so a test has to visit the operators mode
        // once before it calls this helper, or no row is selected here.
        const auto rows = p.operatorTable()->selectionModel()->selectedRows();
        ASSERT_EQ(rows.size(), 1);
        const auto& entry = p.operatorTable()->shownEntries()[size_t(rows[0].row())];
        EXPECT_EQ(PlanSelection({entry.document, entry.statement, entry.nodeID()}), s);
    }
};

TEST_F(PlanPane, ACardAStepLinkATableRowAndATreeRowSelectOneOperatorThatEveryModeFollows) {
    const auto documents = twoRuns();
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_TRUE(documents[0].isActual);
    ASSERT_EQ(documents[1].statements.size(), 2u);
    auto& p = makePane({documents});
    EXPECT_EQ(p.mode(), PlanView::Mode::diagram);
    // The table is built when first shown; from then on it follows the selection in every mode.
    EXPECT_EQ(p.operatorTable()->model()->rowCount(), 0);
    // A visit to the operators mode fills the table, which expectFollowed needs even for the cases
    // that stay in the diagram. The visit itself must select nothing, as the details show next.
    p.setMode(PlanView::Mode::operators);
    p.setMode(PlanView::Mode::diagram);
    EXPECT_EQ(p.details()->texts(),
              QStringList{u"Select an operator to see what it does and its details."_s});

    enum class Way { card, stepLink, tableRow, treeRow };
    struct Case {
        Way way;
        PlanSelection expected;
    };
    // The cases run on one pane, and each expects another operator than the one before, so a
    // selection left over from the last case cannot pass. The tree row comes last, and its
    // operator is the one still expected after the loop.
    const Case cases[] = {{Way::card, {0, 0, 3}},
                          {Way::stepLink, {1, 1, 1}},
                          {Way::tableRow, {1, 0, 1}},
                          {Way::treeRow, {0, 0, 2}}};
    for (const Case& c : cases) {
        PlanSelection s = c.expected;
        switch (c.way) {
        case Way::card: {
            p.setMode(PlanView::Mode::diagram);
            const auto* section = p.diagramArea()->section(s.document, s.statement);
            ASSERT_NE(section, nullptr);
            // The frame is in the diagram's own units, before zoom. Its centre is multiplied by
            // the zoom to get the point on the canvas.
            const QRectF frame = *section->canvas()->diagram()->frame(s.node);
            QTest::mouseClick(section->canvas(), Qt::LeftButton, {}, (frame.center() * p.zoom()).toPoint());
            break;
        }
        case Way::stepLink: {
            // The summary's own link to the operator, as a click on it hands it over.
            const auto* section = p.diagramArea()->section(s.document, s.statement);
            // The link runs up to the closing quote of its attribute. The summary decides which
            // operator it names first, so the case fixes just the document and the statement, and
            // the node is taken from the link for the check that follows. The label's signal is
            // emitted directly, which saves finding the link's place in the rich text.
            const QString text = section->summary()->text();
            const qsizetype at = text.indexOf(u"orvek-plan://select/"_s);
            ASSERT_GE(at, 0) << text.toStdString();
            const QString href = text.mid(at, text.indexOf(u'"', at) - at);
            const auto named = PlanDiagramText::selection(href);
            ASSERT_TRUE(named.has_value()) << href.toStdString();
            EXPECT_EQ(named->document, s.document);
            EXPECT_EQ(named->statement, s.statement);
            s = *named;
            Q_EMIT section->summary()->linkActivated(href);
            break;
        }
        case Way::tableRow: {
            p.setMode(PlanView::Mode::operators);
            auto* table = p.operatorTable();
            const auto& entries = table->shownEntries();
            // The row is looked up by id, since the table opens sorted by cost and the operator's
            // place in it is not known here.
            const auto it = std::find_if(entries.begin(), entries.end(),
                                         [](const auto& e) { return e.id() == u"1-0-1"_s; });
            ASSERT_NE(it, entries.end());
            const QModelIndex index = table->model()->index(int(it - entries.begin()), 1);
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
            break;
        }
        case Way::treeRow: {
            p.setMode(PlanView::Mode::tree);
            PlanOutline* outline = p.treeView()->outline(s.document, s.statement);
            ASSERT_NE(outline, nullptr);
            // Rows list parents first: Parallelism, Hash Match, then its first input (node 2).
            ASSERT_EQ(outline->rows()[2].node->id, s.node);
            const QRect row = outline->visualRect(outline->model()->index(2, 0));
            QTest::mouseClick(outline->viewport(), Qt::LeftButton, {},
                              QPoint(row.right() - 60, row.center().y()));
            break;
        }
        }
        SCOPED_TRACE(int(c.way));
        expectFollowed(p, s);
    }
    // Changing the mode keeps the selection; deselecting the row in the table clears it everywhere.
    p.setMode(PlanView::Mode::diagram);
    expectFollowed(p, {0, 0, 2});
    p.setMode(PlanView::Mode::operators);
    p.operatorTable()->clearSelection();
    EXPECT_EQ(p.selected(), std::nullopt);
    EXPECT_EQ(p.details()->texts(),
              QStringList{u"Select an operator to see what it does and its details."_s});
    // A web link is no plan link: the pane does not take it.
    EXPECT_FALSE(p.followLink(u"https://example.com/select/1/1/1"_s));
    EXPECT_EQ(p.selected(), std::nullopt);
}

TEST_F(PlanPane, DocumentHeadersTitlesAndSectionsOfSeveralStatements) {
    const auto documents = twoRuns();
    std::vector<PlanDocument> saved;
    auto& p = makePane({documents, [&](const PlanDocument& d) { saved.push_back(d); }});
    const auto headers = p.diagramArea()->headers();
    ASSERT_EQ(headers.size(), 2);
    EXPECT_EQ(headers[0]->findChild<QLabel*>(u"kind"_s)->text(), u"Actual execution plan"_s);
    EXPECT_EQ(headers[1]->findChild<QLabel*>(u"place"_s)->text(), u"2 of 2"_s);
    const auto& sections = p.diagramArea()->sections();
    // One statement in the first document and two in the second give three sections in a row, with
    // no gap for the headers. Section 1 is therefore the first statement of the second document,
    // and its number starts at 1 again.
    ASSERT_EQ(sections.size(), 3u);
    // Query numbers restart in each document.
    EXPECT_EQ(sections[1].title()->text(),
              u"Query 1: Query cost (relative to the batch): "_s +
                  QString::number(qRound(documents[1].statements[0].costPercent)) + u"%"_s);
    EXPECT_TRUE(sections[2].title()->text().startsWith(u"Query 2: "_s));
    EXPECT_EQ(sections[2].text()->text(), documents[1].statements[1].text());
    headers[1]->findChild<QPushButton*>(u"save"_s)->click();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].text(), documents[1].text());

    // One document: no place and, without a save action, no save button.
    auto& one = makePane({{documents[0]}});
    EXPECT_EQ(one.diagramArea()->headers()[0]->findChild<QLabel*>(u"place"_s), nullptr);
    EXPECT_EQ(one.diagramArea()->headers()[0]->findChild<QPushButton*>(u"save"_s), nullptr);
}

TEST_F(PlanPane, ZoomStepsKeepTheLimitsAndFitTakesTheLargestDiagramAndTheArea) {
    using Z = PlanView::ZoomCommand;
    struct Case {
        Z::Kind kind;
        int times;
        QStringList shown;
    };
    const Case cases[] = {
        {Z::Kind::zoomIn, 6, {u"125%"_s, u"156%"_s, u"195%"_s, u"244%"_s, u"300%"_s, u"300%"_s}},
        {Z::Kind::zoomOut,
         10,
         {u"80%"_s, u"64%"_s, u"51%"_s, u"41%"_s, u"33%"_s, u"26%"_s, u"21%"_s, u"20%"_s, u"20%"_s,
          u"20%"_s}},
    };
    // Each step multiplies or divides by 1.25 and hands on the exact value; only the text is
    // rounded. Going up, 1.25, 1.5625, 1.953 and 2.441 read 125, 156, 195 and 244%, and the next,
    // 3.05, is held at 300%. Going down, 0.21 would become 0.168 and is held at 20%. More clicks
    // at a limit change nothing.
    for (const Case& c : cases) {
        double zoom = 1;
        QStringList shown;
        for (int i = 0; i < c.times; ++i) {
            zoom = PlanView::zoomed(zoom, {c.kind}, {}, {});
            shown << PlanView::percentText(zoom);
        }
        EXPECT_EQ(shown, c.shown);
    }
    // The widest diagram decides: 0.5 gives the 1600 wide one 800 of the 824 and leaves 24 free.
    // In the low area the result is the lower limit. With no diagram, or an area without size,
    // there is nothing to fit and the zoom of 1.5 stays. Not-a-number has to be caught on its own,
    // because comparisons with it are false and a plain clamp would let it through.
    const std::vector<QSizeF> sizes{{1600, 250}, {300, 120}};
    EXPECT_DOUBLE_EQ(PlanView::zoomed(1, {Z::Kind::fit}, sizes, {824, 620}), 0.5);
    EXPECT_DOUBLE_EQ(PlanView::zoomed(1, {Z::Kind::fit}, sizes, {824, 100}), 0.2);
    EXPECT_DOUBLE_EQ(PlanView::zoomed(1.5, {Z::Kind::fit}, {}, {824, 620}), 1.5);
    EXPECT_DOUBLE_EQ(PlanView::zoomed(1.5, {Z::Kind::fit}, sizes, {0, 0}), 1.5);
    EXPECT_DOUBLE_EQ(PlanView::zoomed(1, {Z::Kind::scale, std::nan("")}, {}, {}), 0.2);

    // The real pane: buttons, canvases and badges at the new size, the scroller a turn later.
    const auto documents = capture({{joinText, planFixture(u"plans/actual_parallel.sqlplan"_s)}}, false);
    auto& p = makePane({documents}, {900, 500});
    const auto& section = p.diagramArea()->sections()[0];
    // The layout is worked out here once more to get the size at 100%. After two clicks the canvas
    // must be 1.25 times 1.25, or 1.5625, times that size, and not 1.56 times as the label reads.
    const QSizeF laidOut = PlanLayout::layout(*documents[0].statements[0].nodes).size;
    EXPECT_EQ(section.canvas()->size(), laidOut.toSize());
    p.zoomInButton()->click();
    p.zoomInButton()->click();
    EXPECT_EQ(p.zoomLabel()->text(), u"156%"_s);
    EXPECT_EQ(section.canvas()->size(), (laidOut * 1.5625).toSize());
    EXPECT_EQ(section.badges()->size(), section.canvas()->size());
    QApplication::processEvents();
    EXPECT_TRUE(p.scroller()->moreRight()); // wider than the area now
    EXPECT_TRUE(p.diagramArea()->moreButton()->isVisible());
    p.fitButton()->click();
    // Fit leaves room for the column's margins and a scroll bar beside the diagram, and for what
    // stands above it in its box (a third of the area at least is the diagram's).
    const QSizeF area = p.viewport();
    const double above = section.canvas()->y();
    const double side = p.diagramArea()->sideRoom();
    // The smaller of the two ratios wins, so the diagram fits both ways, and the result is held
    // between 20% and 300%. The margins are measured on the live pane rather than written as fixed
    // numbers.
    const double fit =
        std::clamp(std::min((area.width() - side) / laidOut.width(),
                            std::max(area.height() - 24 - above, area.height() / 3) / laidOut.height()),
                   0.2, 3.0);
    EXPECT_DOUBLE_EQ(p.zoom(), fit);
    // The zoom controls show only in the diagram and keep their zoom.
    p.setMode(PlanView::Mode::tree);
    EXPECT_FALSE(p.zoomLabel()->isVisible());
    p.setMode(PlanView::Mode::diagram);
    EXPECT_TRUE(p.zoomLabel()->isVisible());
    EXPECT_EQ(p.zoomLabel()->text(), PlanView::percentText(fit));
}

TEST_F(PlanPane, TheOperatorTableSortsByAListOfKeysAndWritesItsCells) {
    // A default QLocale is a copy of the current default, kept so that the guard can put it back
    // even when an ASSERT leaves the test early. The cell texts below need the US form, with a
    // comma for thousands and a point for decimals.
    const QLocale system;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(system); });
    const auto documents = twoRuns();
    auto& p = makePane({documents});
    p.setMode(PlanView::Mode::operators);
    auto* table = p.operatorTable();
    using C = PlanView::Column;
    auto column = [&](C c) {
        QStringList out;
        for (int r = 0; r < table->model()->rowCount(); ++r)
            out << table->cellText(r, c);
        return out;
    };
    auto ids = [&] {
        QStringList out;
        for (const auto& e : table->shownEntries())
            out << e.id();
        return out;
    };
    // Four operators in the first document and two in each of the second one's two statements.
    ASSERT_EQ(table->model()->rowCount(), 8);
    // Cost share descending at first: three statements, so steps read statement·step.
    QStringList costs = column(C::costPercent);
    for (int r = 1; r < costs.size(); ++r)
        EXPECT_GE(QLocale().toDouble(costs[r - 1]), QLocale().toDouble(costs[r]));
    EXPECT_TRUE(column(C::step).contains(u"2·1"_s));

    auto clickHeader = [&](C c) {
        QHeaderView* h = table->horizontalHeader();
        // The press lands ten pixels inside the section, clear of the edge where a header takes a
        // press as the start of resizing.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(int(c)) + 10, h->height() / 2));
    };
    // Actual rows ascending: rows without a count (-1) first, in their earlier order.
    clickHeader(C::actualRows);
    EXPECT_EQ(p.operatorSort().front(), (PlanView::SortKey{C::actualRows, false}));
    const QStringList actual = column(C::actualRows);
    EXPECT_EQ(actual.mid(0, 4), QStringList(4, QString()));
    EXPECT_EQ(actual.mid(4), (QStringList{u"12"_s, u"12"_s, u"1,000"_s, u"50,000"_s}));
    // Step then: statement position first, then step; the two documents' first statements tie on
    // it and the earlier key (actual rows ascending) breaks the tie.
    clickHeader(C::step);
    // Steps count inputs first, so node 2 is step 1 of its statement and the root is the last
    // step. In the first statements, 1-0-1 and 0-0-2 are both step 1, and 1-0-0 and 0-0-3 both
    // step 2. In both ties the row without an actual count goes first, as the earlier click left
    // it.
    EXPECT_EQ(ids(), (QStringList{u"1-0-1"_s, u"0-0-2"_s, u"1-0-0"_s, u"0-0-3"_s, u"0-0-1"_s, u"0-0-0"_s,
                                  u"1-1-1"_s, u"1-1-0"_s}))
        << ids().join(u' ').toStdString();
    clickHeader(C::step); // flips
    EXPECT_EQ(ids().front(), u"1-1-0"_s);
    // A second click on the leading column turns its direction and adds no key. The three keys are
    // the step, the actual rows and the cost share that the table started with.
    EXPECT_EQ(p.operatorSort().size(), 3u);
    // Unsortable columns leave the order as it is.
    const QStringList before = ids();
    clickHeader(C::object);
    EXPECT_EQ(ids(), before);

    // Cells: three significant digits with zeros kept; the misestimate badge and its tooltip.
    struct Digits {
        double value;
        QString text;
    };
    for (const Digits& d : {Digits{0.000158125, u"0.000158"_s}, Digits{1, u"1.00"_s},
                            Digits{12.345, u"12.3"_s}, Digits{0, u"0.00"_s}, Digits{2.5, u"2.50"_s}})
        EXPECT_EQ(PlanOperatorTable::significant(d.value), d.text) << d.value;
    const auto& entries = table->shownEntries();
    const auto scan =
        std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.id() == u"0-0-3"_s; });
    ASSERT_NE(scan, entries.end());
    // The entries are in the order of the rows, so a position in the list is also the table's row.
    // Another sort would make this number stale.
    const int row = int(scan - entries.begin());
    EXPECT_EQ(table->cellText(row, C::name), u"Clustered Index Scan"_s);
    EXPECT_EQ(table->cellText(row, C::cpu), u"1.00"_s);
    EXPECT_EQ(table->cellText(row, C::io), u"8.00"_s);
    EXPECT_EQ(table->cellText(row, C::elapsed), u"22"_s);
    EXPECT_EQ(table->cellText(row, C::estimatedRows), u"400"_s);
    // The badge is kept in the cell's user role, apart from the text: 50,000 actual against 400
    // estimated rows is 125 times. The join's count raises no badge, so its role is empty.
    EXPECT_EQ(table->model()->index(row, int(C::actualRows)).data(Qt::UserRole).toString(), u"×125"_s);
    EXPECT_EQ(table->model()->index(row, int(C::actualRows)).data(Qt::ToolTipRole).toString().toStdString(),
              "The estimate is off by 125×: statistics or a predicate the optimizer can't see");
    const int join =
        int(std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.id() == u"0-0-1"_s; }) -
            entries.begin());
    EXPECT_EQ(table->model()->index(join, int(C::actualRows)).data(Qt::UserRole).toString(), QString());
}

TEST_F(PlanPane, TheTreeFoldsPerRowForgetsFoldsBelowAndUnfoldsWhenLeft) {
    const auto documents = twoRuns();
    auto& p = makePane({documents});
    p.setMode(PlanView::Mode::tree);
    PlanOutline* outline = p.treeView()->outline(0, 0);
    ASSERT_NE(outline, nullptr);
    // Writes each visible row as depth and node id, so 2:3 is node 3 two levels below the root. A
    // folded row's descendants are missing from the list rather than marked in it.
    auto names = [&] {
        QStringList out;
        for (const auto& r : outline->rows())
            out << QString::number(r.depth) + u":"_s + QString::number(r.node->id);
        return out;
    };
    EXPECT_EQ(names(), (QStringList{u"0:0"_s, u"1:1"_s, u"2:2"_s, u"2:3"_s}));
    auto clickChevron = [&](int row) {
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->chevronRect(row).center());
    };
    // Folding the join hides nodes 2 and 3. Folding the root above it then drops the join's own
    // fold, which is why opening the root brings back four rows and not two. None of these presses
    // may select an operator, as the check after them shows.
    clickChevron(1); // fold the join
    EXPECT_EQ(names(), (QStringList{u"0:0"_s, u"1:1"_s}));
    clickChevron(0); // fold the root: only the root is left
    EXPECT_EQ(names(), QStringList{u"0:0"_s});
    clickChevron(0); // unfolding shows everything below unfolded
    EXPECT_EQ(names(), (QStringList{u"0:0"_s, u"1:1"_s, u"2:2"_s, u"2:3"_s}));
    clickChevron(3); // a leaf has no chevron to press
    EXPECT_EQ(outline->rows().size(), 4u);
    EXPECT_EQ(p.selected(), std::nullopt);
    // Folds the join once more, so that leaving the tree and coming back has something to undo.
    clickChevron(1);
    p.setMode(PlanView::Mode::diagram);
    p.setMode(PlanView::Mode::tree);
    EXPECT_EQ(outline->rows().size(), 4u);

    // The row of an operator 50 times off its estimate is tinted red until it is selected.
    const auto* scan = outline->rows()[3].node;
    ASSERT_TRUE(scan->rowEstimateIsOff());
    // Samples one pixel just inside the row's left edge, at half its height, from a picture of the
    // viewport. The colours are then compared as the gap between red and blue, against another row
    // or an earlier state, so the checks need no fixed colours.
    auto tint = [&](int row) {
        const QRect r = outline->visualRect(outline->model()->index(row, 0));
        return outline->viewport()->grab().toImage().pixelColor(r.left() + 2, r.center().y());
    };
    const QColor base = tint(0);
    const QColor off = tint(3);
    EXPECT_GT(off.red() - off.blue(), base.red() - base.blue() + 5) << off.name().toStdString();
    p.setSelected(PlanSelection{0, 0, scan->id});
    const QColor selected = tint(3);
    EXPECT_GT(selected.blue() - selected.red(), off.blue() - off.red() + 10) << selected.name().toStdString();
    EXPECT_EQ(outline->model()->index(3, 0).data(Qt::ToolTipRole).toString(),
              u"Actual rows are more than 10× off the estimate"_s);
}

TEST_F(PlanPane, EachMarkOfATreeRowHasItsOwnTooltip) {
    // The plan is put together by hand so that its two rows carry different marks. The root is
    // parallel, has two warnings and meets its estimate of 100; the scan gave 5,000 rows for an
    // estimate of 10. The second warning holds markup characters to show that the tooltip escapes
    // them.
    PlanNode root(0, u"Parallelism"_s, u"Gather Streams"_s);
    root.editExtras().isParallel = true;
    root.warnings = {u"Columns With No Statistics: [t].[Key]"_s, u"Spill level < 2 & <b>more</b>"_s};
    root.estimatedRows = 100;
    root.actualRows = 100;
    root.actualExecutions = 1;
    PlanNode scan(1, u"Index Scan"_s, u"Index Scan"_s);
    scan.estimatedRows = 10;
    scan.actualRows = 5000;
    scan.actualExecutions = 1;
    scan.object = u"[Shop].[dbo].[Orders].[IX_Orders_Date] [o]"_s;
    // The child is copied here, and the root is copied into the statement below. What is set on
    // either after its copy would not reach the plan, so the fields are filled in first.
    root.children.push_back(scan);
    PlanStatement statement(u"SELECT COUNT(*) FROM dbo.Orders"_s, u"SELECT"_s, 1.0);
    statement.nodes = root;
    std::vector<PlanDocument> documents;
    documents.emplace_back(0, u"<marks/>"_s, std::vector<PlanStatement>{statement});
    documents[0].isActual = true;
    auto& p = makePane({documents});
    p.setMode(PlanView::Mode::tree);
    PlanOutline* outline = p.treeView()->outline(0, 0);
    ASSERT_NE(outline, nullptr);
    ASSERT_EQ(outline->rows().size(), 2u);
    const QString misestimate = u"Actual rows are more than 10× off the estimate"_s;

    // Across each row, left to right, the marks' tooltips and nothing between them.
    auto tips = [&](int row) {
        const QRect r = outline->visualRect(outline->model()->index(row, 0));
        const QString rowsTip = outline->model()->index(row, 0).data(Qt::ToolTipRole).toString();
        QStringList out;
        for (int x = r.left(); x <= r.right(); ++x) {
            const auto tip = PlanOutline::markTip(outline->rows()[size_t(row)], r, outline->fontMetrics(),
                                                  {x, r.center().y()}, rowsTip);
            const QString text = tip ? tip->first : QString();
            if (!text.isEmpty() && (out.isEmpty() || out.back() != text)) out << text;
        }
        return out;
    };
    // The two warnings share one tooltip, a line each. It is rich text, so the paragraph style
    // keeps the line break and the characters of the warnings are escaped.
    const QString warnings =
        u"<p style=\"white-space:pre-wrap\">Columns With No Statistics: [t].[Key]\nSpill level &lt; 2 &amp; &lt;b&gt;more&lt;/b&gt;</p>"_s;
    EXPECT_EQ(tips(0), (QStringList{u"Parallel"_s, warnings})); // its count is on the estimate: no tip
    EXPECT_EQ(tips(1), QStringList{misestimate});

    // A tooltip event on the viewport shows the mark's own text.
    auto shown = [&](int row, const QString& wanted) {
        const QRect r = outline->visualRect(outline->model()->index(row, 0));
        const QString rowsTip = outline->model()->index(row, 0).data(Qt::ToolTipRole).toString();
        for (int x = r.left(); x <= r.right(); ++x) {
            const QPoint at(x, r.center().y());
            const auto tip =
                PlanOutline::markTip(outline->rows()[size_t(row)], r, outline->fontMetrics(), at, rowsTip);
            if (!tip || tip->first != wanted) continue;
            QHelpEvent help(QEvent::ToolTip, at, outline->viewport()->mapToGlobal(at));
            QApplication::sendEvent(outline->viewport(), &help);
            return QToolTip::text();
        }
        return QString();
    };
    EXPECT_EQ(shown(0, u"Parallel"_s), u"Parallel"_s);
    EXPECT_EQ(shown(0, warnings), warnings);
    EXPECT_EQ(shown(1, misestimate), misestimate);
    QToolTip::hideText();
}

TEST_F(PlanPane, StatementsFarBelowAreMadeAsTheyScrollIntoView) {
    // Twenty statements of three operators each; the one selected before it is made shows selected.
    std::vector<PlanStatement> statements;
    // The plans are made in memory, so the text given to the document below is only a placeholder
    // next to the finished statements. Twenty equal statements take 5% of the batch each, the
    // share the last title shows.
    for (int i = 0; i < 20; ++i) {
        PlanNode root(0, u"Hash Match"_s, u"Inner Join"_s);
        root.children.push_back(PlanNode(1, u"Index Seek"_s, u"Index Seek"_s));
        root.children.push_back(PlanNode(2, u"Clustered Index Scan"_s, u"Clustered Index Scan"_s));
        PlanStatement statement(u"SELECT "_s + QString::number(i), u"SELECT"_s, 1.0);
        statement.costPercent = 5;
        statement.nodes = root;
        statements.push_back(std::move(statement));
    }
    std::vector<PlanDocument> documents;
    documents.emplace_back(0, u"<many/>"_s, std::move(statements));
    auto& p = makePane({documents}, {1100, 500});
    PlanDiagramArea* area = p.diagramArea();
    ASSERT_EQ(area->sections().size(), 20u);
    const auto& last = area->sections().back();
    EXPECT_TRUE(area->sections().front().built);
    EXPECT_FALSE(last.built);
    EXPECT_EQ(last.canvas(), nullptr);
    // The zoom changes while the last box has no canvas, so that canvas has to take the pane's
    // current zoom when it is made. The check further down compares the two.
    p.applyZoom({PlanView::ZoomCommand::Kind::zoomOut});
    QScrollBar* bar = area->scrollArea()->verticalScrollBar();
    // Each step down makes what comes near; the column grows as boxes take their real size.
    for (int i = 0; i < 40 && !area->sections().back().built; ++i) {
        bar->setValue(bar->maximum());
        QApplication::processEvents();
    }
    const auto& made = area->sections().back();
    ASSERT_TRUE(made.built);
    ASSERT_NE(made.canvas(), nullptr);
    // A selection names the made canvas's operator. (Selecting it before would have made the box at
    // once, to bring the operator into view.)
    p.setSelected(PlanSelection{0, 19, 2});
    EXPECT_EQ(made.canvas()->selected(), std::optional<qint64>(2));
    EXPECT_DOUBLE_EQ(made.canvas()->zoom(), p.zoom());
    EXPECT_EQ(made.title()->text(), u"Query 20: Query cost (relative to the batch): 5%"_s);
    QApplication::processEvents();
    EXPECT_TRUE(made.canvas()->isVisible());

    // The tree makes its cards the same way (with nothing selected, which it would bring into view).
    p.setSelected(std::nullopt);
    p.setMode(PlanView::Mode::tree);
    QApplication::processEvents();
    EXPECT_LT(p.treeView()->outlines().size(), 20u);
    EXPECT_EQ(p.treeView()->outline(0, 19), nullptr);
    QScrollBar* treeBar = p.treeView()->verticalScrollBar();
    for (int i = 0; i < 40 && !p.treeView()->outline(0, 19); ++i) {
        treeBar->setValue(treeBar->maximum());
        QApplication::processEvents();
    }
    PlanOutline* outline = p.treeView()->outline(0, 19);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->rows().size(), 3u);
}

// A long document is shaped on the pool: the pane opens at once, each box saying its plan is being
// laid out, and draws the same diagram and summary as a short document once the shapes come. A
// selection made meanwhile shows when its canvas is drawn.
TEST_F(PlanPane, ALongDocumentsDiagramsAreLaidOutOffTheMainThreadAndThenDrawn) {
    const std::vector<PlanDocument> documents = twoRuns();
    const PlanDocument& two = documents[1];
    ASSERT_EQ(two.statements.size(), 2u);
    // What a finished section shows, reduced to values that can be compared after the pane they
    // were read from is gone.
    struct Drawn {
        QSize size;
        QString name, summary;
        bool operator==(const Drawn&) const = default;
    };
    const auto drawn = [](const PlanDiagramArea::Section& s) {
        return Drawn{s.canvas()->size(), s.canvas()->accessibleName(), s.summary()->text()};
    };
    // The short document gives the expected result. It has the same statements as the long one, so
    // the two must match in size, name and summary.
    std::vector<Drawn> expected;
    for (const auto& s : makePane({{two}}).diagramArea()->sections())
        expected.push_back(drawn(s));
    const PlanDocument longDocument(
        two.id, two.text() + u"<!--"_s + QString(PlanIndexAdvice::longPlanText, u' ') + u"-->"_s,
        two.statements);
    // Read as the pane is made, before any event is handled.
    PlanView p(PlanView::Inputs{{longDocument}});
    const auto& sections = p.diagramArea()->sections();
    ASSERT_EQ(sections.size(), 2u);
    for (const auto& s : sections) {
        ASSERT_TRUE(s.built);
        EXPECT_TRUE(s.shaping);
        EXPECT_EQ(s.summary()->text(), u"Laying out the plan…"_s);
        EXPECT_EQ(s.canvas()->diagram(), nullptr);
    }
    // The node comes from a layout made here, because the canvas has no diagram to ask yet. The
    // selection is set while the shapes are still being worked out, and the last check finds it on
    // the finished canvas.
    const qint64 node = PlanLayout::layout(*two.statements[1].nodes).nodes.back().id;
    p.setSelected(PlanSelection{two.id, 1, node});

    // The wait handles events until both sections are done. It is an ASSERT because the lines
    // after it dereference the diagrams, which are null until then.
    ASSERT_TRUE(waitUntil([&] { return !sections[0].shaping && !sections[1].shaping; }));
    for (size_t i = 0; i < sections.size(); ++i) {
        ASSERT_NE(sections[i].canvas()->diagram(), nullptr);
        EXPECT_EQ(*sections[i].canvas()->diagram(), PlanLayout::layout(*two.statements[i].nodes));
        EXPECT_TRUE(drawn(sections[i]) == expected[i]) << sections[i].summary()->text().toStdString();
    }
    EXPECT_EQ(sections[1].canvas()->selected(), std::optional<qint64>(node));
}

TEST_F(PlanPane, TheDetailsResolveTheSelectionAndListTheOperatorsProperties) {
    const auto documents = twoRuns();
    // One selection that resolves and three that fail at one level each: the document, the
    // statement, the node.
    struct Miss {
        PlanSelection selection;
        bool resolves;
    };
    for (const Miss& m :
         {Miss{{0, 0, 3}, true}, Miss{{7, 0, 3}, false}, Miss{{0, 4, 3}, false}, Miss{{0, 0, 99}, false}})
        EXPECT_EQ(PlanNodeDetails::resolve(documents, m.selection).has_value(), m.resolves)
            << m.selection.document;

    // Two rebinds and the first execution make three estimated executions, and 10 rows in each
    // make 30. The actual 5,000 are far off those 30 and show in red. The cost is cut to six
    // significant digits, a share of 0.2% reads as less than 1%, and the predicate keeps the
    // column's short alias form in place of its full name.
    PlanNode node(5, u"Index Seek"_s, u"Index Seek"_s);
    node.estimatedRows = 10;
    node.editExtras().estimatedRebinds = 2;
    node.actualRows = 5000;
    node.actualExecutions = 3;
    node.editExtras().actualElapsedMs = 1234;
    node.estimatedCost = 12.3456789;
    node.operatorCostPercent = 0.2;
    node.editExtras().avgRowSize = 11;
    node.editExtras().seekPredicate = u"[Shop].[dbo].[Orders].[CustomerID] as [o].[CustomerID]=(5)"_s;
    node.editExtras().outputColumns = {u"[o].[Total]"_s, u"[o].[CustomerID]"_s};
    QStringList shown;
    for (const auto& b : PlanNodeDetails::blocks(node))
        shown << b.label + u"="_s + b.value + (b.red ? u" (red)"_s : QString());
    EXPECT_EQ(shown, (QStringList{u"Logical operation=Index Seek"_s, u"Estimated rows per execution=10"_s,
                                  u"Estimated rows, all executions=30"_s, u"Actual rows=5,000 (red)"_s,
                                  u"Actual executions=3"_s, u"Estimated executions=3"_s,
                                  u"Actual elapsed time=1,234 ms"_s, u"Estimated subtree cost=12.3457"_s,
                                  u"Operator cost=<1%"_s, u"Estimated row size=11 B"_s, u"Parallel=No"_s,
                                  u"Seek predicate=[o].[CustomerID]=(5)"_s,
                                  u"Output list=[o].[Total], [o].[CustomerID]"_s}));

    auto& p = makePane({documents});
    p.setSelected(PlanSelection{0, 0, 3});
    const QStringList texts = p.details()->texts();
    // Steps count inputs first: node 2 is step 1, node 3 step 2, the join step 3 and the root step
    // 4.
    EXPECT_TRUE(texts.contains(u"Step 2 of 4 (NodeId 3)"_s)) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(u"50,000"_s));
    // A selection that no longer resolves shows the invitation and stays as it is.
    p.setDocuments({documents[1]});
    EXPECT_EQ(p.details()->texts(),
              QStringList{u"Select an operator to see what it does and its details."_s});
    EXPECT_EQ(p.selected(), (PlanSelection{0, 0, 3}));
}

TEST(PlanNodeDetailsOutOfLine, DetailsHeldApartFromTheOperatorStillShowOnItsCopies) {
    // The object and predicates live outside the operator's record; a copy has its own, and the
    // property sheet lists them for the copy as for the original.
    PlanNode node(1, u"Clustered Index Scan"_s, u"Clustered Index Scan"_s);
    node.object = u"[Shop].[dbo].[Orders].[PK_Orders] [o]"_s;
    node.predicate = u"[Shop].[dbo].[Orders].[Total] as [o].[Total]>(100)"_s;
    // Copied before the original changes. The predicate is then removed and the object's text is
    // changed in place, so storage shared between the two would show up in the copy.
    PlanNode copy = node;
    node.predicate = std::nullopt;
    node.object->append(u" (changed)"_s);
    ASSERT_TRUE(copy.predicate.has_value());
    EXPECT_EQ(*copy.object, u"[Shop].[dbo].[Orders].[PK_Orders] [o]"_s);
    EXPECT_FALSE(copy == node);
    QStringList shown;
    for (const auto& b : PlanNodeDetails::blocks(copy))
        shown << b.label + u"="_s + b.value;
    EXPECT_TRUE(shown.contains(u"Object=[Shop].[dbo].[Orders].[PK_Orders] [o]"_s))
        << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(u"Predicate=[o].[Total]>(100)"_s)) << shown.join(u'|').toStdString();
    QStringList original;
    for (const auto& b : PlanNodeDetails::blocks(node))
        original << b.label;
    EXPECT_FALSE(original.contains(u"Predicate"_s));
}

TEST_F(PlanPane, TheComparisonAfterASecondRunPairsStatementsWithPlans) {
    const auto first = capture({{joinText, planFixture(u"plans/actual_parallel.sqlplan"_s)}}, true);
    // Both runs send the same statement text but need different plans, so the server's rules are
    // cleared, the set-up is run again and a new model is made before the second capture.
    server->clearRules();
    RunServerTest::SetUp();
    // Two edits to the same fixture give the differences checked below: another join operator, and
    // a statement cost of 6.25 after 12.5, which is the -50%.
    QString faster = planFixture(u"plans/actual_parallel.sqlplan"_s);
    faster.replace(u"PhysicalOp=\"Hash Match\""_s, u"PhysicalOp=\"Merge Join\""_s);
    faster.replace(u"StatementSubTreeCost=\"12.5\""_s, u"StatementSubTreeCost=\"6.25\""_s);
    model = makeModel();
    const auto second = capture({{joinText, faster}}, true);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);

    // The first input is the current run and the last one the run before it. That earlier run is
    // what makes the compare button show.
    auto& p = makePane({second, {}, {}, {}, PlanView::Mode::diagram, {}, first});
    ASSERT_TRUE(p.compareButton()->isVisible());
    p.compareButton()->click();
    PlanDiffView* diff = p.comparison();
    ASSERT_NE(diff, nullptr);
    EXPECT_TRUE(diff->isVisible());
    EXPECT_EQ(diff->windowModality(), Qt::WindowModal);
    EXPECT_EQ(diff->cardCount(), 1);
    const QStringList texts = diff->texts();
    EXPECT_TRUE(texts.contains(u"Statement 1"_s));
    EXPECT_TRUE(texts.contains(u"-50%"_s)) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(u"⇄ Hash Match → Merge Join"_s)) << texts.join(u'|').toStdString();
    QTest::keyClick(diff, Qt::Key_Return);
    EXPECT_FALSE(diff->isVisible());

    // The measure cells: "–" for a missing side, no change for 0 or a missing base.
    using Tint = PlanDiffView::Cell::Tint;
    struct Case {
        PlanDiff::Metric metric;
        std::optional<bool> lower;
        PlanDiffView::Cell cell;
    };
    // The flag says whether a smaller number is the better one. From 0.5 to 0.75 is +50% and
    // worse, from 2 to 1 is -50% and better. Without a flag the change is shown but not tinted. A
    // base of 0 gives no percentage, since nothing can be divided by it, and equal values show
    // none either.
    const Case cases[] = {
        {{0.5, 0.75}, true, {u"0.500"_s, u"0.750"_s, u"+50%"_s, Tint::worse}},
        {{2, 1}, true, {u"2"_s, u"1"_s, u"-50%"_s, Tint::better}},
        {{100, 200}, std::nullopt, {u"100"_s, u"200"_s, u"+100%"_s, Tint::none}},
        {{std::nullopt, 1234}, true, {u"–"_s, u"1,234"_s, QString(), Tint::none}},
        {{0, 3}, true, {u"0"_s, u"3"_s, QString(), Tint::none}},
        {{3, 3}, false, {u"3"_s, u"3"_s, QString(), Tint::none}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlanDiffView::metric(c.metric, c.lower), c.cell) << c.cell.after.toStdString();
    // Nothing with a plan on one side: the message and no cards.
    PlanDiffView empty({}, second);
    EXPECT_NE(empty.emptyLabel(), nullptr);
    EXPECT_EQ(empty.cardCount(), 0);
}

TEST_F(PlanPane, TheToolbarShowsOnlyWhatTheHostCanDoAndTheLegendListsEveryFamily) {
    const auto documents = twoRuns();
    std::vector<std::vector<PlanDocument>> asked;
    int opened = 0;
    // The inputs go by position: the third is the action for opening, the eighth the one for
    // asking. No earlier run is given, so the compare button must stay hidden while the other two
    // show.
    auto& p = makePane({documents,
                        {},
                        [&] { ++opened; },
                        {},
                        PlanView::Mode::tree,
                        {},
                        {},
                        [&](const std::vector<PlanDocument>& d) { asked.push_back(d); }});
    EXPECT_EQ(p.mode(), PlanView::Mode::tree);
    EXPECT_TRUE(p.modeButton(PlanView::Mode::tree)->isChecked());
    EXPECT_FALSE(p.compareButton()->isVisible());
    p.askAIButton()->click();
    p.openButton()->click();
    // One click hands over the whole list of documents in a single call, not one call for each
    // document.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].size(), 2u);
    EXPECT_EQ(opened, 1);
    QTest::mouseClick(p.modeButton(PlanView::Mode::operators), Qt::LeftButton);
    EXPECT_EQ(p.mode(), PlanView::Mode::operators);
    // Looks a mode up by name. A name that belongs to no mode gives nothing rather than a default,
    // so the caller has to choose one.
    EXPECT_EQ(PlanView::mode(u"Top Operators"_s), PlanView::Mode::operators);
    EXPECT_EQ(PlanView::mode(u"Table"_s), std::nullopt);
    // The details column: 280 at first, between 220 and 420.
    EXPECT_EQ(p.splitter()->sizes()[1], 280);
    EXPECT_EQ(p.details()->minimumWidth(), 220);
    EXPECT_EQ(p.details()->maximumWidth(), 420);

    auto& bare = makePane({documents});
    EXPECT_FALSE(bare.askAIButton()->isVisible());
    EXPECT_FALSE(bare.openButton()->isVisible());
    bare.legendButton()->click();
    ASSERT_NE(bare.legend(), nullptr);
    EXPECT_TRUE(bare.legend()->isVisible());
    EXPECT_EQ(bare.legend()->width(), 380);
    const QStringList described = bare.legend()->descriptions();
    // Six entries stand ahead of the fifteen operator families, so index 6 is the first family.
    // The catch-all for other operators closes the list.
    ASSERT_EQ(described.size(), 6 + 15);
    EXPECT_EQ(described[6], u"Scan: reads a whole table or index"_s);
    EXPECT_EQ(described.back(), u"Any other operator"_s);
    bare.legendButton()->click();
    EXPECT_FALSE(bare.legend()->isVisible());
}

} // namespace
} // namespace orvek::testing
