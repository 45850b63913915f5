// The plan pane over plans shaped like real ones: every text fits the box it is drawn in at 100 %
// and at Fit, Fit fits what stands above the diagram, and a selection made anywhere brings its
// operator into view in the diagram and the tree. Pictures of each case, light and dark, are
// written when ORVEK_GRAB_DIR names a folder.

#include "PlanRealShapes.h"

#include "../../StudioUI/GrabPalette.h"
#include "AppLogic/IndexCatalog/IndexAdviceProvider.h"
#include "OrvekUI/Plans/IndexSuggestionCard.h"
#include "OrvekUI/Plans/IndexSuggestionsSection.h"
#include "OrvekUI/Plans/PlanDiagramArea.h"
#include "OrvekUI/Plans/PlanDiagramCanvas.h"
#include "OrvekUI/Plans/PlanDiffView.h"
#include "OrvekUI/Plans/PlanLabels.h"
#include "OrvekUI/Plans/PlanLegend.h"
#include "OrvekUI/Plans/PlanNodeDetails.h"
#include "OrvekUI/Plans/PlanOperatorTable.h"
#include "OrvekUI/Plans/PlanScroller.h"
#include "OrvekUI/Plans/PlanStatementText.h"
#include "OrvekUI/Plans/PlanTreeView.h"
#include "OrvekUI/Plans/PlanValueText.h"
#include "OrvekUI/Plans/PlanView.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/TextContrast.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace orvek::testing {
namespace {

class PlanRealLayout : public ::testing::Test {
protected:
    void TearDown() override {
        pane.reset();
        QApplication::setPalette(lightPalette);
    }

    PlanView& open(QSize size = {1280, 860}, PlanView::Mode mode = PlanView::Mode::diagram) {
        PlanView::Inputs in;
        in.documents = realShapeDocuments();
        in.onSave = [](const PlanDocument&) {};
        in.onOpenScript = [](const QString&) {};
        in.initialMode = mode;
        pane = std::make_unique<PlanView>(std::move(in));
        pane->resize(size);
        pane->show();
        settle();
        return *pane;
    }

    static void settle() {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }

    void shoot(const QString& name) {
        if (!pane) return;
        if (shots) return shots->keep(pane->grab(), u"plan-real-"_s + name);
        const QString dir = qEnvironmentVariable("ORVEK_GRAB_DIR");
        if (!dir.isEmpty()) pane->grab().save(dir + u"/plan-real-"_s + name + u".png"_s);
    }
    // Where the grab test keeps its pictures, to check them as well as save them.
    GrabPairs* shots = nullptr;

    // Each grab taken in the light palette and again in the dark one.
    template <typename Body>
    void inBothThemes(Body body) {
        for (const bool dark : {false, true}) {
            // As the application draws: every text readable on its background.
            QApplication::setPalette(TextContrast::readablePalette(dark ? grabDarkPalette() : lightPalette));
            pane.reset();
            body(dark ? u"dark"_s : u"light"_s);
        }
        QApplication::setPalette(lightPalette);
    }

    const QPalette lightPalette = QApplication::palette();
    std::unique_ptr<PlanView> pane;
};

// Every visible widget of a box lies inside its parent, and every wrapped text has the height its
// lines need at the width it got: nothing is cut at the bottom or the right.
void expectFits(QWidget* root, const QString& where) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || qobject_cast<QScrollBar*>(w)) continue;
        QWidget* parent = w->parentWidget();
        if (!parent || parent->isWindow() || qobject_cast<QScrollArea*>(parent) ||
            parent->inherits("QAbstractScrollArea") || parent->objectName() == u"qt_scrollarea_viewport"_s)
            continue;
        const QRect inside = parent->rect();
        EXPECT_TRUE(inside.contains(w->geometry()))
            << where.toStdString() << ": " << w->metaObject()->className() << " "
            << w->objectName().toStdString() << " at " << w->geometry().x() << "," << w->geometry().y() << " "
            << w->width() << "x" << w->height() << " in " << parent->metaObject()->className() << " "
            << parent->width() << "x" << parent->height();
        if (auto* label = qobject_cast<QLabel*>(w);
            label && label->hasHeightForWidth() && !label->text().isEmpty()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << where.toStdString() << ": " << label->text().left(60).toStdString();
        }
    }
}

// No blank bands in an index section: its cards follow its header and each other at the
// section's spacing, not at heights asked at another width.
void expectSectionTight(const IndexSuggestionsSection& section, const QString& where) {
    if (!section.isOpen()) return;
    int last = -1;
    QWidget* content = nullptr;
    for (IndexSuggestionCard* card : section.cards()) {
        content = card->parentWidget();
        if (last >= 0) {
            EXPECT_LE(card->y() - last, 9) << where.toStdString();
        } else {
            EXPECT_LE(card->y(), 5) << where.toStdString();
        }
        last = card->geometry().bottom();
    }
    if (content) {
        EXPECT_LE(content->y() - 0, section.height()) << where.toStdString();
        EXPECT_LE(content->height() - last, 60) << where.toStdString();
    }
}

void expectBoxesApart(const PlanDiagramArea& area, const QString& where) {
    int bottom = -1;
    for (const auto& s : area.sections()) {
        EXPECT_GT(s.box->y(), bottom) << where.toStdString() << " statement " << s.statement;
        bottom = s.box->geometry().bottom();
    }
}

TEST_F(PlanRealLayout, EveryTextFitsItsBoxAt100AndAtFitInAWideAndANarrowPane) {
    for (const QSize size : {QSize(1280, 860), QSize(760, 560)}) {
        auto& p = open(size);
        const QString at = QString::number(size.width()) + u" wide"_s;
        auto* area = p.diagramArea();
        ASSERT_EQ(area->sections().size(), 3u);
        for (const auto& s : area->sections())
            ASSERT_TRUE(s.built);
        expectFits(area->column(), at + u" at 100 %"_s);
        expectBoxesApart(*area, at + u" at 100 %"_s);
        expectSectionTight(*area->sections()[0].index(), at + u" at 100 %"_s);
        p.applyZoom({PlanView::ZoomCommand::Kind::fit});
        settle();
        expectFits(area->column(), at + u" at Fit"_s);
        expectBoxesApart(*area, at + u" at Fit"_s);
        expectSectionTight(*area->sections()[0].index(), at + u" at Fit"_s);
        // The statement text: at most two lines, each drawn whole, the last one cut with "…".
        auto* text = static_cast<PlanStatementText*>(area->sections()[0].text());
        const QStringList lines = text->shownLines(text->width());
        ASSERT_EQ(lines.size(), 2) << at.toStdString();
        EXPECT_TRUE(lines.last().endsWith(u"…"_s));
        for (const QString& line : lines)
            EXPECT_LE(text->fontMetrics().horizontalAdvance(line), text->contentsRect().width());
        EXPECT_EQ(text->height(), 2 * text->fontMetrics().lineSpacing());
        // The tree's cards hold their texts, cards and outline too.
        p.setMode(PlanView::Mode::tree);
        settle();
        expectFits(p.treeView()->viewport(), at + u" tree"_s);
        for (const IndexSuggestionsSection* section : p.treeView()->sections())
            expectSectionTight(*section, at + u" tree"_s);
    }
}

TEST_F(PlanRealLayout, AStatementWithoutAPlanSaysSoOnceInABoxThatHoldsIt) {
    auto& p = open();
    const auto& none = p.diagramArea()->sections()[1];
    ASSERT_EQ(none.canvas(), nullptr);
    ASSERT_NE(none.noPlan(), nullptr);
    EXPECT_FALSE(none.summary()->isVisible());
    int said = 0;
    for (const QLabel* l : none.box->findChildren<QLabel*>())
        if (l->isVisible() && l->text().contains(u"No plan for this statement."_s)) ++said;
    EXPECT_EQ(said, 1);
    EXPECT_LE(none.noPlan()->geometry().bottom(), none.box->height());
    EXPECT_GE(none.noPlan()->height(), none.noPlan()->sizeHint().height());
}

TEST_F(PlanRealLayout, TheSummaryDoesNotSayNothingIsWrongAboveTheStatementsWarnings) {
    auto& p = open();
    const auto& first = p.diagramArea()->sections()[0];
    ASSERT_FALSE(p.documents()[0].statements[0].warnings.isEmpty());
    EXPECT_FALSE(first.summary()->text().contains(u"No problems found."_s));
}

TEST_F(PlanRealLayout, FitMakesRoomForWhatStandsAboveTheDiagramAndForTheScrollBar) {
    auto& p = open();
    p.applyZoom({PlanView::ZoomCommand::Kind::fit});
    settle();
    auto* area = p.diagramArea();
    const auto& first = area->sections()[0];
    QScrollArea* scroll = area->scrollArea();
    // The widest diagram ends inside the view: no "More" hint over its last operator.
    EXPECT_LE(first.canvas()->mapTo(scroll->viewport(), QPoint(first.canvas()->width(), 0)).x(),
              scroll->viewport()->width());
    EXPECT_FALSE(p.scroller()->moreRight());
    EXPECT_FALSE(area->moreButton()->isVisible());
    // The first statement's box, from its title to the diagram's last row, fits the view.
    const QPoint top = first.box->mapTo(scroll->viewport(), QPoint(0, 0));
    const QPoint bottom = first.canvas()->mapTo(scroll->viewport(), QPoint(0, first.canvas()->height()));
    EXPECT_GE(top.y(), 0);
    EXPECT_LE(bottom.y(), scroll->viewport()->height());

    // The rule itself, over sizes at 100 %.
    struct Case {
        QSizeF viewport;
        std::vector<QSizeF> sizes;
        std::vector<double> above;
        double side;
        double zoom;
    };
    const Case cases[] = {
        // Width decides: (1100 - 40) / 2650.
        {{1100, 700}, {{2650, 164}}, {300}, 40, 1060.0 / 2650},
        // Height decides, with 400 above: (700 - 24 - 400) / 300.
        {{1100, 700}, {{600, 300}}, {400}, 40, 276.0 / 300},
        // More above than the area holds: a third of the area is kept for the diagram.
        {{1100, 600}, {{600, 400}}, {590}, 40, 200.0 / 400},
        // Every diagram fits: the smaller statement's room decides.
        {{1000, 700}, {{400, 200}, {500, 500}}, {100, 50}, 24, 626.0 / 500},
        // Small diagrams stop at 300 %.
        {{1000, 700}, {{100, 50}}, {60}, 24, 3.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PlanView::zoomed(1, {PlanView::ZoomCommand::Kind::fit}, c.sizes, c.viewport,
                                     PlanView::FitRoom{c.above, c.side}),
                    c.zoom, 1e-9)
            << c.viewport.width() << "x" << c.viewport.height();
}

// The operator's card lies inside the diagram's view, or its row inside the tree's.
void expectCardInView(PlanView& p, qint64 node) {
    auto* area = p.diagramArea();
    const auto* s = area->section(0, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->canvas(), nullptr);
    for (const PlanDiagram::Node& n : s->canvas()->diagram()->nodes) {
        if (n.id != node) continue;
        const QRect card = QRectF(n.frame.topLeft() * p.zoom(), n.frame.size() * p.zoom()).toRect();
        const QRect shown(s->canvas()->mapTo(area->scrollArea()->viewport(), card.topLeft()), card.size());
        EXPECT_TRUE(area->scrollArea()->viewport()->rect().contains(shown))
            << node << " at " << shown.x() << "," << shown.y();
        return;
    }
    ADD_FAILURE() << "no card " << node;
}

void expectRowInView(PlanView& p, qint64 node) {
    PlanTreeView* tree = p.treeView();
    PlanOutline* outline = tree->outline(0, 0);
    ASSERT_NE(outline, nullptr);
    const int row = outline->rowOf(node);
    ASSERT_GE(row, 0);
    const QRect r = outline->visualRect(outline->model()->index(row, 0));
    const QRect shown(outline->viewport()->mapTo(tree->viewport(), r.topLeft()), r.size());
    // Rows are as wide as the card: their start and their whole height show.
    EXPECT_GE(shown.top(), 0) << node;
    EXPECT_LE(shown.bottom(), tree->viewport()->height()) << node << " at " << shown.y();
    EXPECT_GE(shown.left(), 0) << node;
    EXPECT_LT(shown.left(), tree->viewport()->width()) << node;
}

TEST_F(PlanRealLayout, AnOperatorChosenByAStepLinkACardLinkOrTheTableComesIntoView) {
    auto& p = open({1100, 700});
    auto* scroll = p.diagramArea()->scrollArea();
    // A summary's step link, far to the right of the view.
    p.openLink(u"orvek-plan://select/0/0/10"_s);
    settle();
    expectCardInView(p, 10);
    EXPECT_GT(scroll->horizontalScrollBar()->value(), 0);
    // An index card's step link.
    scroll->horizontalScrollBar()->setValue(0);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    const auto& cards = p.diagramArea()->sections()[0].index()->cards();
    ASSERT_FALSE(cards.empty());
    Q_EMIT cards[0]->reasonLabels().front()->linkActivated(u"orvek-plan://select/0/0/9"_s);
    settle();
    expectCardInView(p, 9);
    // A table row, then back to the diagram.
    scroll->horizontalScrollBar()->setValue(0);
    p.setMode(PlanView::Mode::operators);
    settle();
    PlanOperatorTable* table = p.operatorTable();
    const auto& entries = table->shownEntries();
    const auto at = std::find_if(entries.begin(), entries.end(),
                                 [](const auto& e) { return e.statement == 0 && e.nodeID() == 8; });
    ASSERT_NE(at, entries.end());
    table->selectRow(int(at - entries.begin()));
    settle();
    p.setMode(PlanView::Mode::diagram);
    settle();
    expectCardInView(p, 8);
    // The tree shows it too, and a link followed there scrolls it as well.
    p.setMode(PlanView::Mode::tree);
    settle();
    expectRowInView(p, 8);
    p.treeView()->verticalScrollBar()->setValue(p.treeView()->verticalScrollBar()->maximum());
    p.openLink(u"orvek-plan://select/0/0/0"_s);
    settle();
    expectRowInView(p, 0);
}

TEST_F(PlanRealLayout, CountsAreShownWholeInTheTreeTheTableAndTheCards) {
    auto& p = open({1280, 860}, PlanView::Mode::tree);
    PlanOutline* outline = p.treeView()->outline(0, 0);
    ASSERT_NE(outline, nullptr);
    // The sort passed none of 7,368,560 estimated rows: its row is marked, its count drawn semibold
    // in a place wide enough for it, digits grouped.
    const auto& row = outline->rows()[0];
    ASSERT_TRUE(row.node->rowEstimateIsOff());
    EXPECT_EQ(PlanLabels::groupedRows(*row.node), u"0 of 7,368,560 est."_s);
    const QRect r = outline->visualRect(outline->model()->index(0, 0));
    const auto tip =
        PlanOutline::markTip(row, r, outline->fontMetrics(), QPoint(r.right() - 6, r.center().y()), u"off"_s);
    ASSERT_TRUE(tip);
    QFont semibold = outline->font();
    semibold.setWeight(QFont::DemiBold);
    EXPECT_GE(tip->second.width(),
              QFontMetrics(semibold).horizontalAdvance(PlanLabels::groupedRows(*row.node)));

    // The table: three significant digits in the exponent form past seven digits, in columns wide
    // enough; every count right-aligned.
    struct Digits {
        double value;
        QString text;
    };
    for (const Digits& d :
         {Digits{1.77585e38, u"1.78e+38"_s}, Digits{2e-07, u"2.00e-07"_s}, Digits{1234567, u"1230000"_s},
          Digits{12345678, u"1.23e+07"_s}, Digits{0.0001234, u"0.000123"_s}, Digits{-2e-07, u"-2.00e-07"_s}})
        EXPECT_EQ(PlanOperatorTable::significant(d.value), d.text) << d.value;
    p.setMode(PlanView::Mode::operators);
    settle();
    PlanOperatorTable* table = p.operatorTable();
    using C = PlanView::Column;
    for (int r2 = 0; r2 < table->model()->rowCount(); ++r2)
        for (const C c : {C::cpu, C::io, C::estimatedRows, C::actualRows, C::elapsed}) {
            const QString text = table->cellText(r2, c);
            EXPECT_LT(table->fontMetrics().horizontalAdvance(text), table->columnWidth(int(c)) - 4)
                << text.toStdString();
            EXPECT_EQ(table->model()->index(r2, int(c)).data(Qt::TextAlignmentRole).toInt() &
                          Qt::AlignHorizontal_Mask,
                      int(Qt::AlignRight));
        }

    // Card lines: cut after a whole word, never inside a number.
    const QFontMetricsF metrics(QFont(u"Sans"_s, 10));
    struct Line {
        QString text;
        double room;
        QString shown;
    };
    const Line lines[] = {
        {u"7,368,556 of 7,368,560 (100%)"_s, metrics.horizontalAdvance(u"7,368,556 of 7,368,560"_s) + 1,
         u"7,368,556 of 7,368,560"_s},
        {u"7,368,556 of 7,368,560 (100%)"_s, metrics.horizontalAdvance(u"7,368,556 of"_s) + 1,
         u"7,368,556"_s},
        {u"7,368,556 of 7,368,560 (100%)"_s, 1000, u"7,368,556 of 7,368,560 (100%)"_s},
    };
    for (const Line& l : lines)
        EXPECT_EQ(PlanDiagramCanvas::fittedRows(l.text, metrics, l.room), l.shown) << l.room;
    const QString reads = u"Reads all 8,530,000 rows of [dbo].[SalesOrderHeaderArchive]"_s;
    for (const double room : {40.0, 90.0, 140.0, 200.0}) {
        const QString shown = PlanDiagramCanvas::wordElided(reads, metrics, room);
        EXPECT_LE(metrics.horizontalAdvance(shown), room);
        if (shown.contains(u"8,"_s)) {
            EXPECT_TRUE(shown.contains(u"8,530,000"_s)) << shown.toStdString();
        }
    }
}

TEST_F(PlanRealLayout, IndexCardsKeepLongNamesInsideAndTheirBadgeReadable) {
    inBothThemes([&](const QString& theme) {
        auto& p = open({900, 860});
        const auto& section = *p.diagramArea()->sections()[0].index();
        ASSERT_EQ(section.cards().size(), 3u) << theme.toStdString();
        for (IndexSuggestionCard* card : section.cards()) {
            expectFits(card, theme + u" card"_s);
            QLabel* badge = card->confidenceLabel();
            // Nothing of the header runs under the badge.
            for (QLabel* l : card->findChildren<QLabel*>())
                if (l != badge && l->isVisible() && l->y() < badge->geometry().bottom() &&
                    l->geometry().bottom() > badge->y()) {
                    EXPECT_LE(l->geometry().right(), badge->x()) << l->text().toStdString();
                }
            // The capsule: its colour at 18 % over the card, itself the text colour at 7 % over the field.
            const QPalette& pal = card->palette();
            const auto over = [](QColor top, double alpha, const QColor& under) {
                return QColor::fromRgbF(float(top.redF() * alpha + under.redF() * (1 - alpha)),
                                        float(top.greenF() * alpha + under.greenF() * (1 - alpha)),
                                        float(top.blueF() * alpha + under.blueF() * (1 - alpha)));
            };
            const auto confidence = card->suggestion().confidence;
            const QColor tint = confidence == IndexSuggestion::Confidence::high
                                    ? ExplorerColors::hue(ExplorerColors::Hue::green, pal)
                                : confidence == IndexSuggestion::Confidence::medium
                                    ? ExplorerColors::hue(ExplorerColors::Hue::orange, pal)
                                    : ExplorerColors::secondary(pal);
            const QColor capsule =
                over(tint, 0.18, over(pal.color(QPalette::WindowText), 0.07, pal.color(QPalette::Base)));
            EXPECT_GE(TextContrast::ratio(badge->palette().color(QPalette::WindowText), capsule), 4.5)
                << theme.toStdString() << " " << badge->text().toStdString();
        }
        // A lower-confidence card with a name longer than its width, as the advisor writes for joins
        // and sorts.
        IndexSuggestion lower = section.cards()[2]->suggestion();
        lower.confidence = IndexSuggestion::Confidence::lower;
        lower.name += u"_Including_Translated_Description_Text_And_Culture"_s;
        QWidget holder;
        holder.resize(420, 400);
        auto* card = new IndexSuggestionCard(lower, std::nullopt, 0, 0, std::nullopt, {}, {}, &holder);
        card->setGeometry(
            0, 0, 420, card->heightForWidth(420) > 0 ? card->heightForWidth(420) : card->sizeHint().height());
        holder.show();
        settle();
        expectFits(card, theme + u" lower card"_s);
        const QPalette& pal = card->palette();
        const QColor capsule = [&] {
            auto over = [](QColor top, double alpha, const QColor& under) {
                return QColor::fromRgbF(float(top.redF() * alpha + under.redF() * (1 - alpha)),
                                        float(top.greenF() * alpha + under.greenF() * (1 - alpha)),
                                        float(top.blueF() * alpha + under.blueF() * (1 - alpha)));
            };
            return over(ExplorerColors::secondary(pal), 0.18,
                        over(pal.color(QPalette::WindowText), 0.07, pal.color(QPalette::Base)));
        }();
        EXPECT_EQ(card->confidenceLabel()->text(), u"Lower confidence"_s);
        EXPECT_GE(
            TextContrast::ratio(card->confidenceLabel()->palette().color(QPalette::WindowText), capsule), 4.5)
            << theme.toStdString();
        EXPECT_LE(card->confidenceLabel()->geometry().right(), card->width());
    });
}

TEST_F(PlanRealLayout, TheDetailsWrapLongValuesInsideTheColumn) {
    auto& p = open();
    // The index scan: its explanation names the index, its predicate converts a four-part column.
    p.setSelected(PlanSelection{0, 0, 10});
    settle();
    PlanNodeDetails* details = p.details();
    QWidget* page = details->widget();
    ASSERT_NE(page, nullptr);
    EXPECT_LE(page->width(), details->viewport()->width());
    EXPECT_TRUE(details->texts().join(u'\n').contains(u"CONVERT_IMPLICIT(nvarchar(4000)"_s));
    for (QWidget* value : details->valueLabels()) {
        EXPECT_LE(value->geometry().right(), page->width());
        EXPECT_GE(value->height(), value->heightForWidth(value->width()) - 1);
    }
    expectFits(page, u"details"_s);
}

// Advice already read: one suggestion with a name of a hundred characters on the index scan.
class LongNameAdvice final : public IndexAdviceProvider {
public:
    PlanIndexAdvice advice(const PlanDocument&) override {
        IndexSuggestion s;
        s.table = u"[Sales].[SalesOrderHeaderArchive]"_s;
        s.name = u"IX_SalesOrderHeaderArchive_CustomerAccountNumber_OrderPlacedAtUtc_Region_"
                 u"INCLUDE_TotalDue_Freight_ShipMethodID"_s;
        s.keys = {{u"CustomerAccountNumber"_s, false}};
        s.nodeIDs = {10};
        s.steps = {1};
        s.reasons = {u"Step 1 reads every row."_s};
        s.script = u"CREATE INDEX x ON y (z);"_s;
        PlanIndexAdvice advice;
        advice.statements = {{s}};
        advice.check = PlanIndexAdvice::Check::checked();
        return advice;
    }
    QCoro::Task<> load(PlanDocument) override { co_return; }
};

TEST_F(PlanRealLayout, TheDetailsWrapProseAndBreakALongIndexNameWithNothingToScrollSideways) {
    LongNameAdvice advice;
    inBothThemes([&](const QString& theme) {
        PlanView::Inputs in;
        in.documents = realShapeDocuments();
        in.indexAdvice = &advice;
        pane = std::make_unique<PlanView>(std::move(in));
        pane->resize(760, 560);
        pane->show();
        settle();
        pane->setSelected(PlanSelection{0, 0, 10});
        settle();
        PlanNodeDetails* details = pane->details();
        QWidget* page = details->widget();
        ASSERT_NE(page, nullptr);
        ASSERT_NE(details->indexLine(), nullptr);
        EXPECT_TRUE(details->indexLine()->text().contains(u"ShipMethodID (see above)"_s));
        EXPECT_EQ(details->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_LE(page->width(), details->viewport()->width()) << theme.toStdString();
        // The name broke over lines inside the column, and so did the explanation and tips.
        QWidget* line = details->indexLine();
        EXPECT_LE(line->mapTo(page, QPoint(line->width(), 0)).x(), page->width());
        EXPECT_GT(line->height(), 2 * line->fontMetrics().lineSpacing());
        for (PlanValueText* text : page->findChildren<PlanValueText*>()) {
            EXPECT_LE(text->mapTo(page, QPoint(text->width(), 0)).x(), page->width())
                << text->text().left(60).toStdString();
            EXPECT_GE(text->height(), text->heightForWidth(text->width()) - 1)
                << text->text().left(60).toStdString();
        }
        expectFits(page, u"details"_s);
        if (const QString dir = qEnvironmentVariable("ORVEK_GRAB_DIR"); !dir.isEmpty())
            details->grab().save(dir + u"/plan-real-details-long-name-"_s + theme + u".png"_s);
    });
}

TEST_F(PlanRealLayout, TheCardsTheComparisonAndTheLegendDrawFromThePalette) {
    PlanView::Inputs in;
    in.documents = realShapeDocuments();
    in.previous = realShapeDocuments();
    pane = std::make_unique<PlanView>(std::move(in));
    pane->resize(1100, 700);
    pane->show();
    settle();
    auto noSheets = [](QWidget* root) {
        if (!root) return;
        EXPECT_TRUE(root->styleSheet().isEmpty()) << root->metaObject()->className();
        for (const QWidget* w : root->findChildren<QWidget*>())
            EXPECT_TRUE(w->styleSheet().isEmpty())
                << w->metaObject()->className() << " " << w->objectName().toStdString();
    };
    noSheets(pane.get());
    pane->toggleLegend();
    settle();
    noSheets(pane->legend());
    pane->toggleLegend();
    PlanDiffView* diff = pane->showComparison();
    settle();
    noSheets(diff);
    // Its cards hold their texts, the long statement's in two whole lines.
    expectFits(diff, u"comparison"_s);
    diff->close();
}

TEST(PlanStatementTextLines, WrapAtTheWidthGivenCutAfterWholeLinesAndKeepLineFeeds) {
    struct Case {
        QString text;
        int maxLines;
        qsizetype lines;
        bool cut;
    };
    const QString words = u"SELECT a, b, c FROM dbo.T WHERE a = 1 AND b = 2 "_s.repeated(20);
    const Case cases[] = {
        {u"SELECT 1"_s, 2, 1, false},
        {words, 2, 2, true},
        {words, 4, 4, true},
        // One long word wraps anywhere rather than running past the edge.
        {u"CONVERT_IMPLICIT(nvarchar(4000),"_s + u"x"_s.repeated(400) + u")"_s, 3, 3, true},
        // Line feeds break where they stand.
        {u"SELECT a\nFROM t\nWHERE b = 1"_s, 4, 3, false},
        // The last line holds the rest, its line feeds read as blanks.
        {u"SELECT a\nFROM t\nWHERE b = 1"_s, 2, 2, false},
        // A procedure of many thousand characters is laid out only as far as it shows.
        {u"EXEC dbo.p;\n"_s.repeated(5000), 4, 4, true},
    };
    QWidget holder;
    for (const Case& c : cases) {
        PlanStatementText label(c.maxLines, &holder);
        label.setText(c.text);
        const QStringList lines = label.shownLines(300);
        EXPECT_EQ(lines.size(), c.lines) << c.text.left(40).toStdString();
        EXPECT_EQ(lines.last().endsWith(u"…"_s), c.cut) << c.text.left(40).toStdString();
        for (const QString& line : lines)
            EXPECT_LE(label.fontMetrics().horizontalAdvance(line), 300) << line.toStdString();
        EXPECT_EQ(label.heightForWidth(300), int(c.lines) * label.fontMetrics().lineSpacing());
        // A cut between words ends after a whole one: what the last line shows is followed by a blank.
        if (c.cut && lines.last().size() > 1 && c.text.contains(u' ')) {
            QString flat = c.text;
            flat.replace(u'\n', u' ');
            const QString head = lines.last().chopped(1);
            const qsizetype at = flat.indexOf(head);
            ASSERT_GE(at, 0) << head.toStdString();
            EXPECT_TRUE(at + head.size() < flat.size() && flat[at + head.size()] == u' ')
                << head.toStdString();
        }
    }
}

TEST_F(PlanRealLayout, Grabs) {
    GrabPairs grabs;
    shots = &grabs;
    inBothThemes([&](const QString& theme) {
        for (const QSize size : {QSize(1280, 860), QSize(760, 560)}) {
            const QString at = size.width() < 1000 ? u"narrow-"_s : QString();
            auto& p = open(size);
            shoot(at + u"diagram-"_s + theme);
            // The cards at 100 %, whole: counts, long objects and the explanations' summaries.
            if (at.isEmpty())
                grabs.keep(p.diagramArea()->sections()[0].canvas()->grab(), u"plan-real-cards-"_s + theme);
            p.applyZoom({PlanView::ZoomCommand::Kind::fit});
            settle();
            shoot(at + u"fit-"_s + theme);
            p.openLink(u"orvek-plan://select/0/0/10"_s);
            settle();
            shoot(at + u"selected-"_s + theme);
            p.setMode(PlanView::Mode::tree);
            settle();
            shoot(at + u"tree-"_s + theme);
            p.setMode(PlanView::Mode::operators);
            settle();
            shoot(at + u"operators-"_s + theme);
        }
        // The legend and the comparison, which draw from the palette too.
        PlanView::Inputs in;
        in.documents = realShapeDocuments();
        in.previous = realShapeDocuments();
        pane = std::make_unique<PlanView>(std::move(in));
        pane->resize(1100, 700);
        pane->show();
        settle();
        const QString dir = qEnvironmentVariable("ORVEK_GRAB_DIR");
        pane->toggleLegend();
        settle();
        pane->legend()->grab().save(dir + u"/plan-real-legend-"_s + theme + u".png"_s);
        pane->toggleLegend();
        PlanDiffView* diff = pane->showComparison();
        settle();
        diff->grab().save(dir + u"/plan-real-compare-"_s + theme + u".png"_s);
        diff->close();
    });
}

} // namespace
} // namespace orvek::testing
