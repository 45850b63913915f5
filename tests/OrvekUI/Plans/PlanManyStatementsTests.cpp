// A plan of thousands of statements, as a saved plan of a long script holds: the diagram column and
// the tree make only the boxes and cards near the view and place each where its statement belongs
// as it scrolls,
// selection and keys work on what is made, and a long plan's Top Operators, gathered on the pool,
// shows the rows a short one shows at once.

#include "OrvekUI/Plans/PlanDiagramArea.h"
#include "OrvekUI/Plans/PlanDiagramCanvas.h"
#include "OrvekUI/Plans/PlanNodeDetails.h"
#include "OrvekUI/Plans/PlanOperatorTable.h"
#include "OrvekUI/Plans/PlanStatementText.h"
#include "OrvekUI/Plans/PlanTreeView.h"
#include "OrvekUI/Plans/PlanView.h"
#include "SQLKit/Advisor/PlanIndexAdvice.h"
#include "SQLKit/Plans/PlanDocument.h"

#include "support/EventLoopWait.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

// `count` statements: a hash join of a seek and a scan, every seventh a SET without a plan. A
// long text makes the pane shape the statements on the pool, as it does for a large plan file.
PlanDocument manyStatements(int count, bool longText) {
    std::vector<PlanStatement> statements;
    statements.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        if (i % 7 == 6) {
            statements.emplace_back(u"SET NOCOUNT ON"_s, u"SET ON/OFF"_s, 0.0);
            continue;
        }
        PlanNode root(0, u"Hash Match"_s, u"Inner Join"_s);
        root.editExtras().estimateCPU = 0.01 * (i % 13);
        root.children.push_back(PlanNode(1, u"Index Seek"_s, u"Index Seek"_s));
        root.children.push_back(PlanNode(2, u"Clustered Index Scan"_s, u"Clustered Index Scan"_s));
        root.children.back().estimatedRows = 10.0 * i;
        PlanStatement statement(u"SELECT Total FROM dbo.Orders WHERE OrderID = "_s + QString::number(i),
                                u"SELECT"_s, 1.0);
        statement.costPercent = 100.0 / count;
        statement.nodes = root;
        statements.push_back(std::move(statement));
    }
    QString xml = u"<ShowPlanXML/>"_s;
    if (longText) xml += u"<!--"_s + QString(PlanIndexAdvice::longPlanText, u' ') + u"-->"_s;
    return PlanDocument(0, xml, std::move(statements));
}

struct ManyStatementsPane {
    explicit ManyStatementsPane(PlanDocument document, QSize size = {1100, 600}, bool settle = true) {
        pane = std::make_unique<PlanView>(PlanView::Inputs{{std::move(document)}});
        pane->resize(size);
        pane->show();
        if (settle) QApplication::processEvents();
    }
    PlanDiagramArea& area() const { return *pane->diagramArea(); }
    QScrollBar& bar() const { return *area().scrollArea()->verticalScrollBar(); }
    QWidget& column() const { return *area().column(); }
    // The statement boxes on the column, shown or not.
    qsizetype boxes() const {
        return column().findChildren<QWidget*>(u"statementBox"_s, Qt::FindDirectChildrenOnly).size();
    }
    // Scrolls as a dragged scroll bar does, until what comes into view is made and placed.
    void scrollTo(int value) const {
        bar().setValue(value);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    std::unique_ptr<PlanView> pane;
};

TEST(PlanManyStatements, OnlyTheStatementsInSightAreMadeAndEachScrollsIntoItsPlace) {
    constexpr int count = 3000;
    ManyStatementsPane p(manyStatements(count, true));
    PlanDiagramArea& area = p.area();
    ASSERT_EQ(area.sections().size(), size_t(count));
    ASSERT_TRUE(test::waitUntil([&] { return !area.sections().back().shaping; }));
    QApplication::processEvents();

    // Opened: the first boxes, and no widget at all for the thousands below.
    EXPECT_TRUE(area.sections().front().built);
    EXPECT_FALSE(area.sections()[100].built);
    EXPECT_EQ(area.sections()[100].box, nullptr);
    EXPECT_LE(area.madeCount(), 24);
    EXPECT_EQ(p.boxes(), area.madeCount());
    EXPECT_GT(area.contentHeight(), qint64(count) * 100);
    EXPECT_EQ(p.bar().maximum(), area.contentHeight() - p.column().height());
    EXPECT_TRUE(p.bar().isVisible());

    // Far down: the statement whose place the view moved to is made, at the top of the view, with
    // its own title, text and diagram.
    for (const int statement : {2000, 1234, count - 1}) {
        p.scrollTo(int(area.statementTop(0, statement)));
        const auto& s = area.sections()[size_t(statement)];
        ASSERT_TRUE(s.built) << statement;
        EXPECT_TRUE(s.box->isVisible()) << statement;
        const int top = s.box->mapTo(&p.column(), QPoint(0, 0)).y();
        EXPECT_EQ(top, area.statementTop(0, statement) - p.bar().value()) << statement;
        if (statement != count - 1) {
            EXPECT_EQ(top, 0) << statement;
        }
        EXPECT_TRUE(s.title()->text().startsWith(u"Query "_s + QString::number(statement + 1) + u": "_s));
        EXPECT_EQ(s.text()->text(), p.pane->documents()[0].statements[size_t(statement)].text());
        EXPECT_EQ(s.canvas() != nullptr, statement % 7 != 6) << statement;
        // What is made lies in statement order, box after box, none over another.
        int bottom = std::numeric_limits<int>::min();
        for (const auto& made : area.sections()) {
            if (!made.built || !made.box->isVisible()) continue;
            EXPECT_GT(made.box->y(), bottom) << made.statement;
            bottom = made.box->geometry().bottom();
        }
        EXPECT_LE(p.boxes(), PlanDiagramArea::keptMade + 24);
    }
    // The last statement ends the column.
    p.scrollTo(p.bar().maximum());
    const auto& last = area.sections().back();
    ASSERT_TRUE(last.built);
    EXPECT_EQ(last.box->mapTo(&p.column(), QPoint(0, last.box->height())).y() + PlanDiagramArea::margin,
              p.column().height());

    // Back at the start: the first box where it was, and the far ones put away as the view moves
    // through a long plan, so the made boxes stay few.
    for (int statement = 0; statement < count; statement += 250)
        p.scrollTo(int(area.statementTop(0, statement)));
    p.scrollTo(0);
    EXPECT_TRUE(area.sections().front().built);
    EXPECT_EQ(p.bar().value(), 0);
    EXPECT_EQ(area.sections().front().box->mapTo(&p.column(), QPoint(0, 0)).y(), area.statementTop(0, 0));
    EXPECT_EQ(area.headers()[0]->mapTo(&p.column(), QPoint(0, 0)).y(), PlanDiagramArea::margin);
    EXPECT_FALSE(area.sections()[1500].built);
    EXPECT_LE(area.madeCount(), PlanDiagramArea::keptMade + 24);
    EXPECT_EQ(p.boxes(), area.madeCount());
}

// Each statement shows its text as the plan writes it, read as XML reads it (entities, characters
// past the basic plane, line breaks written as references; semicolons around it trimmed): on one
// line in its diagram box, whole in the box's tooltip and on its tree card.
TEST(PlanManyStatements, TextsShowAsThePlanWritesThem) {
    const std::pair<const char*, QString> texts[] = {
        {"SELECT Value FROM dbo.Settings WHERE Id = 1", u"SELECT Value FROM dbo.Settings WHERE Id = 1"_s},
        {"SELECT N'caf\xC3\xA9 \xF0\x9F\x98\x80' AS x;", u"SELECT N'café \U0001F600' AS x"_s},
        {"SELECT a FROM t WHERE a &lt; 2 AND b = N&apos;&amp;&apos;",
         u"SELECT a FROM t WHERE a < 2 AND b = N'&'"_s},
        {"SELECT 1&#xD;&#xA;SELECT 2&#x1F600;", u"SELECT 1\r\nSELECT 2\U0001F600"_s},
        {"", QString()},
    };
    QByteArray xml = "<ShowPlanXML><BatchSequence><Batch><Statements>";
    for (const auto& [written, shown] : texts)
        xml += QByteArray("<StmtSimple StatementText=\"") + written + "\" StatementType=\"SELECT\"/>";
    xml += "</Statements></Batch></BatchSequence></ShowPlanXML>";
    const auto document = PlanDocument::parseUtf8(0, xml);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->statements.size(), std::size(texts));

    ManyStatementsPane p(*document, {1100, 1400});
    PlanDiagramArea& area = p.area();
    ASSERT_TRUE(test::waitUntil([&] { return !area.sections().back().shaping; }));
    QApplication::processEvents();
    QStringList cards;
    for (size_t i = 0; i < std::size(texts); ++i) {
        const QString& shown = texts[i].second;
        const auto& section = area.sections()[i];
        ASSERT_TRUE(section.built) << i;
        EXPECT_EQ(section.text()->text(), QString(shown).replace(u'\n', u' ')) << i;
        EXPECT_EQ(section.text()->toolTip(), shown.toHtmlEscaped().replace(u'\n', u"<br>"_s)) << i;
        cards << shown;
    }
    p.pane->setMode(PlanView::Mode::tree);
    QApplication::processEvents();
    QStringList made;
    for (const PlanStatementText* text : p.pane->treeView()->findChildren<PlanStatementText*>()) {
        made << text->text();
        EXPECT_EQ(text->toolTip(), text->text().toHtmlEscaped().replace(u'\n', u"<br>"_s));
    }
    cards.sort();
    made.sort();
    EXPECT_EQ(made, cards);
}

// A statement that is a script of megabytes: each view decodes, measures and draws only the start
// its lines show, its tooltip is the start too, and Copy from its menu gives the whole text.
TEST(PlanManyStatements, AStatementOfMegabytesShowsItsStartWhileCopyGivesItWhole) {
    QByteArray written = "INSERT INTO dbo.Notes (Id, Note) VALUES";
    QString whole = u"INSERT INTO dbo.Notes (Id, Note) VALUES"_s;
    for (int r = 0; written.size() < 3 * 1024 * 1024; ++r) {
        const QByteArray row = "(" + QByteArray::number(r) + ", N'caf\xC3\xA9 \xF0\x9F\x98\x80'),";
        written += "&#xD;&#xA;" + row;
        whole += u"\r\n"_s + QString::fromUtf8(row);
    }
    const QByteArray xml = "<ShowPlanXML><BatchSequence><Batch><Statements><StmtSimple StatementText=\"" +
                           written +
                           "\" StatementType=\"INSERT\"/></Statements></Batch></BatchSequence></ShowPlanXML>";
    const auto document = PlanDocument::parseUtf8(0, xml);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->statements.size(), 1u);
    ASSERT_EQ(document->statements[0].text(), whole);

    ManyStatementsPane p(*document, {1100, 900});
    PlanDiagramArea& area = p.area();
    ASSERT_TRUE(test::waitUntil([&] { return !area.sections().back().shaping; }));
    QApplication::processEvents();
    auto* diagramText = static_cast<PlanStatementText*>(area.sections()[0].text());
    p.pane->setMode(PlanView::Mode::tree);
    QApplication::processEvents();
    const auto inTree = p.pane->treeView()->findChildren<PlanStatementText*>();
    ASSERT_EQ(inTree.size(), 1);
    for (PlanStatementText* text : {diagramText, inTree.front()}) {
        SCOPED_TRACE(text->maxLines());
        // The diagram's box shows it on one line; the tree as written.
        const QString asShown = text == diagramText ? QString(whole).replace(u'\n', u' ') : whole;
        EXPECT_TRUE(asShown.startsWith(text->text()));
        EXPECT_LT(text->text().size(), 20000);
        const QStringList lines = text->shownLines(text->width());
        EXPECT_EQ(lines.size(), text->maxLines());
        EXPECT_TRUE(lines.last().endsWith(u"…"_s)) << lines.last().toStdString();
        EXPECT_LT(text->toolTip().size(), 40000);
        EXPECT_TRUE(text->toolTip().endsWith(u"…"_s));
        // Copy, as the label's context menu offers it: the whole statement.
        ASSERT_EQ(text->contextMenuPolicy(), Qt::ActionsContextMenu);
        ASSERT_TRUE(text->actions().contains(text->copyAction()));
        QApplication::clipboard()->clear();
        text->copyAction()->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), whole);
    }
}

TEST(PlanManyStatements, ACardOfAStatementFarDownSelectsAndTheKeysPanTheColumn) {
    ManyStatementsPane p(manyStatements(2000, true));
    PlanDiagramArea& area = p.area();
    ASSERT_TRUE(test::waitUntil([&] { return !area.sections().back().shaping; }));
    p.scrollTo(int(area.statementTop(0, 1500)));
    const auto& s = area.sections()[1500];
    ASSERT_TRUE(s.built && s.canvas() && s.canvas()->diagram());

    // A click on a card selects its operator, and the details follow.
    const QRectF frame = *s.canvas()->diagram()->frame(2);
    QTest::mouseClick(s.canvas(), Qt::LeftButton, {}, (frame.center() * p.pane->zoom()).toPoint());
    EXPECT_EQ(p.pane->selected(), std::optional(PlanSelection{0, 1500, 2}));
    EXPECT_EQ(s.canvas()->selected(), std::optional<qint64>(2));
    EXPECT_EQ(p.pane->details()->titleLabel()->text().isEmpty(), false);

    // The arrow keys pan the column from the focused canvas.
    s.canvas()->setFocus();
    const int before = p.bar().value();
    QTest::keyClick(s.canvas(), Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(p.bar().value(), before + int(PlanDiagramCanvas::arrowStep));

    // Far away and back (through a long plan's worth of boxes), the selection's box is kept.
    for (int statement = 0; statement < 2000; statement += 200)
        p.scrollTo(int(area.statementTop(0, statement)));
    EXPECT_TRUE(area.sections()[1500].built);
    EXPECT_FALSE(area.sections()[1000].built);

    // A selection made elsewhere (a step link, the table) brings its statement into view, made.
    p.scrollTo(0);
    p.pane->setSelected(PlanSelection{0, 1800, 1});
    QApplication::processEvents();
    const auto& chosen = area.sections()[1800];
    ASSERT_TRUE(chosen.built);
    const QRectF card = *chosen.canvas()->diagram()->frame(1);
    const QPoint at = chosen.canvas()->mapTo(&p.column(), (card.center() * p.pane->zoom()).toPoint());
    EXPECT_TRUE(p.column().rect().contains(at)) << at.x() << "," << at.y();
}

TEST(PlanManyStatements, TheTreeMakesOnlyTheCardsInSightAndEachScrollsIntoItsPlace) {
    constexpr int count = 3000;
    ManyStatementsPane p(manyStatements(count, true));
    p.pane->setMode(PlanView::Mode::tree);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    PlanTreeView& tree = *p.pane->treeView();
    QScrollBar& bar = *tree.verticalScrollBar();
    QWidget& column = *tree.viewport();
    const auto cards = [&] {
        return column.findChildren<QWidget*>(u"statementCard"_s, Qt::FindDirectChildrenOnly).size();
    };
    const auto scrollTo = [&](qint64 value) {
        bar.setValue(int(value));
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    };

    // Shown: the first cards, and no widget at all for the thousands below; the scroll range
    // holds them all.
    EXPECT_EQ(tree.widget(), nullptr);
    EXPECT_NE(tree.outline(0, 0), nullptr);
    EXPECT_EQ(tree.outline(0, 100), nullptr);
    EXPECT_LE(tree.madeCount(), 24);
    EXPECT_EQ(cards(), tree.madeCount());
    EXPECT_LE(qsizetype(tree.outlines().size()), tree.madeCount());
    EXPECT_GT(tree.contentHeight(), qint64(count) * 60);
    EXPECT_EQ(bar.maximum(), tree.contentHeight() - column.height());

    // Far down: the statement the view moved to is made at the top of the view, with its own
    // heading and outline.
    for (const int statement : {2000, 1234}) {
        scrollTo(tree.statementTop(0, statement));
        PlanOutline* outline = tree.outline(0, statement);
        ASSERT_NE(outline, nullptr) << statement;
        QWidget* card = outline->parentWidget();
        EXPECT_TRUE(card->isVisible()) << statement;
        EXPECT_EQ(card->mapTo(&column, QPoint(0, 0)).y(), tree.statementTop(0, statement) - bar.value())
            << statement;
        EXPECT_EQ(card->mapTo(&column, QPoint(0, 0)).y(), 0) << statement;
        EXPECT_EQ(outline->rows().size(), 3u);
        const auto headings = card->findChildren<QLabel*>();
        ASSERT_FALSE(headings.isEmpty());
        EXPECT_TRUE(
            headings.front()->text().startsWith(u"Query "_s + QString::number(statement + 1) + u": "_s));
        // Every made card lies where its statement belongs.
        for (PlanOutline* made : tree.outlines())
            EXPECT_EQ(made->parentWidget()->y(), tree.statementTop(0, made->statement()) - bar.value())
                << made->statement();
        EXPECT_LE(cards(), PlanDiagramArea::keptMade + 24);
        EXPECT_EQ(cards(), tree.madeCount());
    }
    // The last statement ends the column.
    scrollTo(bar.maximum());
    PlanOutline* last = tree.outline(0, count - 1);
    ASSERT_NE(last, nullptr);
    QWidget* lastCard = last->parentWidget();
    EXPECT_EQ(lastCard->mapTo(&column, QPoint(0, lastCard->height())).y() + PlanTreeView::margin,
              column.height());

    // A selection far from the view makes its card and brings its row into view.
    scrollTo(0);
    p.pane->setSelected(PlanSelection{0, 2500, 2});
    QApplication::processEvents();
    PlanOutline* chosen = tree.outline(0, 2500);
    ASSERT_NE(chosen, nullptr);
    const QRect row = chosen->visualRect(chosen->model()->index(chosen->rowOf(2), 0));
    const QPoint at = chosen->viewport()->mapTo(&column, row.center());
    EXPECT_TRUE(column.rect().contains(at)) << at.x() << "," << at.y();

    // Back at the start: the far cards were put away as the view moved, so the made ones stay few.
    for (int statement = 0; statement < count; statement += 250)
        scrollTo(tree.statementTop(0, statement));
    scrollTo(0);
    EXPECT_NE(tree.outline(0, 0), nullptr);
    EXPECT_EQ(tree.outline(0, 1500), nullptr);
    EXPECT_LE(tree.madeCount(), PlanDiagramArea::keptMade + 24);
    EXPECT_EQ(cards(), tree.madeCount());
}

TEST(PlanManyStatements, ALongPlansTopOperatorsAreGatheredOnThePoolAndMatchAShortPlans) {
    const auto rows = [](PlanView& pane) {
        std::vector<QStringList> out;
        PlanOperatorTable& table = *pane.operatorTable();
        for (int r = 0; r < table.model()->rowCount(); ++r) {
            QStringList cells{table.shownEntries()[size_t(r)].id()};
            for (int c = 0; c < PlanOperatorTable::columnCount; ++c)
                cells << table.cellText(r, PlanView::Column(c));
            out.push_back(cells);
        }
        return out;
    };
    const auto widths = [](PlanView& pane) {
        std::vector<int> out;
        for (int c = 0; c < PlanOperatorTable::columnCount; ++c)
            out.push_back(pane.operatorTable()->columnWidth(c));
        return out;
    };
    ManyStatementsPane shortPlan(manyStatements(60, false));
    shortPlan.pane->setMode(PlanView::Mode::operators);
    ASSERT_GT(shortPlan.pane->operatorTable()->model()->rowCount(), 0);

    ManyStatementsPane longPlan(manyStatements(60, true));
    longPlan.pane->setMode(PlanView::Mode::operators);
    PlanOperatorTable& table = *longPlan.pane->operatorTable();
    EXPECT_TRUE(table.preparing());
    ASSERT_TRUE(test::waitUntil([&] { return !table.preparing(); }));
    EXPECT_EQ(rows(*longPlan.pane), rows(*shortPlan.pane));
    EXPECT_EQ(widths(*longPlan.pane), widths(*shortPlan.pane));

    // Another sort is gathered the same way, and a row chosen meanwhile stays chosen.
    longPlan.pane->setSelected(PlanSelection{0, 12, 2});
    shortPlan.pane->setSelected(PlanSelection{0, 12, 2});
    for (PlanView* pane : {shortPlan.pane.get(), longPlan.pane.get()})
        pane->setOperatorSort({{PlanView::Column::estimatedRows, false}, {PlanView::Column::step, true}});
    ASSERT_TRUE(test::waitUntil([&] { return !table.preparing(); }));
    EXPECT_EQ(rows(*longPlan.pane), rows(*shortPlan.pane));
    const auto selected = table.selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(table.shownEntries()[size_t(selected[0].row())].id(), u"0-12-2"_s);
}

} // namespace
} // namespace orvek

namespace orvek {
namespace {

// Fit as it reads every statement one by one: each diagram's size with the height above it in its
// box, as the column holds them now.
double fitOverEveryStatement(PlanView& pane) {
    PlanDiagramArea& area = *pane.diagramArea();
    std::vector<QSizeF> sizes;
    PlanView::FitRoom room;
    room.side = area.sideRoom();
    for (const PlanDocument& d : pane.documents())
        for (qsizetype i = 0; i < qsizetype(d.statements.size()); ++i) {
            if (!d.statements[size_t(i)].nodes) continue;
            sizes.push_back(area.section(d.id, i)->diagramSize);
            room.above.push_back(area.aboveDiagram(d.id, i));
        }
    return PlanView::zoomed(pane.zoom(), {PlanView::ZoomCommand::Kind::fit}, sizes, pane.viewport(), room);
}

// Statements of one to three operators laid in a row, so their diagrams differ in width; one in
// `tall` statements has a join over a join, taller than the rest.
PlanDocument variedStatements(int count, int tall, bool longText) {
    std::vector<PlanStatement> statements;
    for (int i = 0; i < count; ++i) {
        if (i % 5 == 4) {
            statements.emplace_back(u"SET NOCOUNT ON"_s, u"SET ON/OFF"_s, 0.0);
            continue;
        }
        PlanNode root(0, u"Nested Loops"_s, u"Inner Join"_s);
        PlanNode* at = &root;
        for (int depth = 1; depth <= i % 3; ++depth) {
            at->children.push_back(PlanNode(depth, u"Index Seek"_s, u"Index Seek"_s));
            at = &at->children.back();
        }
        if (i % tall == tall - 1) {
            root.children.push_back(PlanNode(10, u"Hash Match"_s, u"Inner Join"_s));
            root.children.back().children.push_back(PlanNode(11, u"Table Scan"_s, u"Table Scan"_s));
            root.children.back().children.push_back(PlanNode(12, u"Table Scan"_s, u"Table Scan"_s));
        }
        PlanStatement statement(u"SELECT Qty FROM dbo.Lines WHERE LineID = "_s + QString::number(i),
                                u"SELECT"_s, 1.0);
        statement.nodes = root;
        statements.push_back(std::move(statement));
    }
    QString xml = u"<ShowPlanXML/>"_s;
    if (longText) xml += u"<!--"_s + QString(PlanIndexAdvice::longPlanText, u' ') + u"-->"_s;
    return PlanDocument(0, xml, std::move(statements));
}

// Fit reads each document's statements never made as one widest and tallest diagram: the zoom it
// gives is the one every statement read one by one gives, for a short plan, for a long one after
// boxes were made and put away, and for a long one asked while its statements were being shaped
// (applied when the shapes come).
TEST(PlanManyStatements, FitGivesTheZoomOfEveryStatementReadOneByOne) {
    struct Case {
        const char* name;
        int count;
        bool longText;
        bool whileShaping;
        std::vector<int> scrolledTo; // statements the view was moved to before Fit
    };
    const std::vector<Case> cases{
        {"a short plan of several statements", 9, false, false, {}},
        {"a short plan scrolled", 40, false, false, {30, 0}},
        {"a long plan, boxes made and put away", 600, true, false, {300, 599, 120, 0}},
        {"a long plan while shaping", 600, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // While shaping, Fit is asked before the event loop turns: the shapes made on the pool can
        // only arrive through it.
        ManyStatementsPane p(variedStatements(c.count, 7, c.longText), {900, 700}, !c.whileShaping);
        PlanDiagramArea& area = p.area();
        if (c.whileShaping) {
            ASSERT_TRUE(area.sections().front().shaping);
            const double before = p.pane->zoom();
            p.pane->applyZoom({PlanView::ZoomCommand::Kind::fit});
            EXPECT_EQ(p.pane->zoom(), before); // nothing laid out yet: it waits for the shapes
        }
        ASSERT_TRUE(test::waitUntil(
            [&] { return std::ranges::none_of(area.sections(), [](const auto& s) { return s.shaping; }); }));
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        for (const int statement : c.scrolledTo)
            p.scrollTo(int(area.statementTop(0, statement)));
        // Asked while shaping, Fit was applied when the shapes came.
        if (c.whileShaping) {
            EXPECT_NE(p.pane->zoom(), 1.0);
        }
        const double expected = fitOverEveryStatement(*p.pane);
        p.pane->applyZoom({PlanView::ZoomCommand::Kind::fit});
        EXPECT_DOUBLE_EQ(p.pane->zoom(), expected);
        EXPECT_NE(p.pane->zoom(), 1.0);
    }
}

// A jump far through a long plan makes what comes into sight in that turn, and the screens above
// and below it in the turns after; the diagram column and the tree alike.
TEST(PlanManyStatements, AJumpMakesWhatIsInSightAtOnceAndTheScreensAroundItAfter) {
    ManyStatementsPane p(manyStatements(3000, true));
    PlanDiagramArea& area = p.area();
    ASSERT_TRUE(test::waitUntil([&] { return !area.sections().back().shaping; }));
    QApplication::processEvents();
    const auto madeBetween = [&](int from, int to) {
        int made = 0;
        for (int s = from; s <= to; ++s)
            made += area.sections()[size_t(s)].built ? 1 : 0;
        return made;
    };
    p.bar().setValue(int(area.statementTop(0, 2000)));
    // In this very turn: the statement at the top of the view, and those below it in sight.
    EXPECT_TRUE(area.sections()[2000].built);
    EXPECT_TRUE(area.sections()[2001].built);
    const int atOnce = madeBetween(1980, 2030);
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    // Then the screens around it, a few a turn.
    EXPECT_GT(madeBetween(1980, 2030), atOnce);
    EXPECT_TRUE(area.sections()[1999].built);

    p.pane->setMode(PlanView::Mode::tree);
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    PlanTreeView& tree = *p.pane->treeView();
    tree.verticalScrollBar()->setValue(int(tree.statementTop(0, 1500)));
    EXPECT_NE(tree.outline(0, 1500), nullptr);
    EXPECT_EQ(tree.outline(0, 1499), nullptr);
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    EXPECT_NE(tree.outline(0, 1499), nullptr);
    EXPECT_EQ(tree.outline(0, 1500)->parentWidget()->mapTo(tree.viewport(), QPoint(0, 0)).y(), 0);
}

// A long plan's operators are counted on the pool for the tree's held cards: once counted, the
// column is as long as the same statements' in a short plan, counted at once.
TEST(PlanManyStatements, TheTreeOfALongPlanHoldsEachCardsPlaceByItsCountedOperators) {
    const auto treeHeight = [](bool longText) {
        ManyStatementsPane p(variedStatements(900, 4, longText));
        p.pane->setMode(PlanView::Mode::tree);
        PlanTreeView& tree = *p.pane->treeView();
        const qint64 first = tree.contentHeight();
        qint64 last = first;
        // Counted on the pool: the height settles once the counts come.
        test::waitUntil([&] {
            QApplication::processEvents();
            return (last = tree.contentHeight()) != first || !longText;
        });
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        return tree.contentHeight();
    };
    const qint64 counted = treeHeight(false);
    EXPECT_EQ(treeHeight(true), counted);
    EXPECT_GT(counted, 900 * 60);
}

} // namespace
} // namespace orvek
