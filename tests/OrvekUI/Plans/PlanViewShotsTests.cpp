// Pictures of the plan pane in each mode, light and dark, for a person to look at: written only when
// ORVEK_PLAN_SHOTS names a folder. The pixels themselves are checked by the other tests.

#include "PlanPaneServer.h"

#include "OrvekUI/Plans/IndexSuggestionCard.h"
#include "OrvekUI/Plans/IndexSuggestionsSection.h"
#include "OrvekUI/Plans/PlanDiagramArea.h"
#include "OrvekUI/Plans/PlanDiffView.h"
#include "OrvekUI/Plans/PlanLegend.h"
#include "SQLKit/Advisor/PlanIndexAdvice.h"

#include <QDir>
#include <QPalette>
#include <QPushButton>
#include <QStyleFactory>

namespace orvek::testing {
namespace {

QPalette planDarkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    p.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    p.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xe8));
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x7d, 0xe1));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x5a, 0xa9, 0xff));
    p.setColor(QPalette::ToolTipBase, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ToolTipText, QColor(0xe8, 0xe8, 0xe8));
    return p;
}

class PlanViewShots : public PlanPaneServerTest {};

TEST_F(PlanViewShots, EachModeLightAndDark) {
    const QString folder = qEnvironmentVariable("ORVEK_PLAN_SHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "ORVEK_PLAN_SHOTS names no folder";
    QDir().mkpath(folder);
    const auto documents = capture(
        {{u"SELECT c.Region, SUM(o.Total) FROM dbo.Orders o JOIN dbo.Customers c ON c.CustomerID = o.CustomerID GROUP BY c.Region"_s,
          planFixture(u"plans/actual_parallel.sqlplan"_s)},
         {u"SELECT OrderDate, Total FROM dbo.Orders WHERE CustomerID = @c"_s,
          planFixture(u"advisor/lookup.sqlplan"_s)},
         {u"SELECT COUNT(*) FROM dbo.Orders"_s, planFixture(u"plans/two_statements.sqlplan"_s)}},
        true);
    const QPalette light = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? planDarkPalette() : light);
        const QString theme = dark ? u"dark"_s : u"light"_s;
        auto& p = makePane({documents,
                            [](const PlanDocument&) {},
                            [] {},
                            [](const QString&) {},
                            PlanView::Mode::diagram,
                            {},
                            documents,
                            [](const std::vector<PlanDocument>&) {}},
                           {1280, 860});
        p.setSelected(PlanSelection{0, 0, 3});
        QApplication::processEvents();
        p.grab().save(folder + u"/diagram-"_s + theme + u".png"_s);
        p.setMode(PlanView::Mode::tree);
        QApplication::processEvents();
        p.grab().save(folder + u"/tree-"_s + theme + u".png"_s);
        p.setMode(PlanView::Mode::operators);
        QApplication::processEvents();
        p.grab().save(folder + u"/operators-"_s + theme + u".png"_s);
        p.toggleLegend();
        QApplication::processEvents();
        p.legend()->grab().save(folder + u"/legend-"_s + theme + u".png"_s);
        p.toggleLegend();
        PlanDiffView* diff = p.showComparison();
        QApplication::processEvents();
        diff->grab().save(folder + u"/compare-"_s + theme + u".png"_s);
        diff->close();
        p.setMode(PlanView::Mode::diagram);
        auto* card = p.diagramArea()->sections()[1].index()->cards().empty()
                         ? nullptr
                         : p.diagramArea()->sections()[1].index()->cards()[0];
        if (card) {
            card->existingButton()->click();
            QApplication::processEvents();
            card->existingPopup()->grab().save(folder + u"/existing-"_s + theme + u".png"_s);
            card->existingPopup()->close();
        }
        pane.reset();

        // A long plan as it opens, its diagram still being laid out on the pool.
        const PlanDocument& two = documents[2];
        PlanView opening(PlanView::Inputs{{PlanDocument(
            two.id, two.text() + u"<!--"_s + QString(PlanIndexAdvice::longPlanText, u' ') + u"-->"_s,
            two.statements)}});
        opening.resize(1280, 500);
        opening.grab().save(folder + u"/long-opening-"_s + theme + u".png"_s);
    }
    QApplication::setPalette(light);
}

} // namespace
} // namespace orvek::testing
