// Pictures of the plan pane in each mode, light and dark: each is checked to follow its palette, and
// written for a person to look at when ORVEK_GRAB_DIR names a folder. The pixels themselves are
// checked by the other tests.

#include "../../StudioUI/GrabPalette.h"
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

// Setting a colour without naming a group sets it for active, inactive and disabled widgets alike,
// so a disabled button's text is as bright here as an enabled one's.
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
    // Saved in ORVEK_GRAB_DIR when that is set, as every grab is.
    GrabPairs grabs;
    // Captured once, ahead of the loop, so both themes show the same data. The order counts: the
    // single statement of the first document is section 0, which makes the lookup plan section 1,
    // and the last document is the one lengthened below.
    const auto documents = capture(
        {{u"SELECT c.Region, SUM(o.Total) FROM dbo.Orders o JOIN dbo.Customers c ON c.CustomerID = o.CustomerID GROUP BY c.Region"_s,
          planFixture(u"plans/actual_parallel.sqlplan"_s)},
         {u"SELECT OrderDate, Total FROM dbo.Orders WHERE CustomerID = @c"_s,
          planFixture(u"advisor/lookup.sqlplan"_s)},
         {u"SELECT COUNT(*) FROM dbo.Orders"_s, planFixture(u"plans/two_statements.sqlplan"_s)}},
        true);
    // The palette belongs to the whole application, so the one found at the start is kept and put
    // back at the end for the tests that run later.
    const QPalette light = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? planDarkPalette() : light);
        const QString theme = dark ? u"dark"_s : u"light"_s;
        // The callbacks do nothing but have to be there, since the pane hides the buttons for
        // opening and asking when the host gives no action. The same documents stand in as the
        // earlier run, so the comparison has pairs to show.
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
        grabs.keep(p.grab(), u"plan-diagram-"_s + theme);
        p.setMode(PlanView::Mode::tree);
        QApplication::processEvents();
        grabs.keep(p.grab(), u"plan-tree-"_s + theme);
        p.setMode(PlanView::Mode::operators);
        QApplication::processEvents();
        grabs.keep(p.grab(), u"plan-operators-"_s + theme);
        // The legend is shown just for its own picture and toggled away again, so that it does not
        // stay open while the next ones are taken.
        p.toggleLegend();
        QApplication::processEvents();
        grabs.keep(p.legend()->grab(), u"plan-legend-"_s + theme);
        p.toggleLegend();
        PlanDiffView* diff = p.showComparison();
        QApplication::processEvents();
        grabs.keep(diff->grab(), u"plan-compare-"_s + theme);
        diff->close();
        p.setMode(PlanView::Mode::diagram);
        // The section may have no suggestion card. The picture of existing indexes is then left
        // out in this theme and the rest goes on.
        auto* card = p.diagramArea()->sections()[1].index()->cards().empty()
                         ? nullptr
                         : p.diagramArea()->sections()[1].index()->cards()[0];
        if (card) {
            card->existingButton()->click();
            QApplication::processEvents();
            grabs.keep(card->existingPopup()->grab(), u"plan-existing-"_s + theme);
            card->existingPopup()->close();
        }
        // The pane goes before the next palette is set. The references and the card pointer taken
        // from it are dead from here on.
        pane.reset();

        // A long plan as it opens, its diagram still being laid out on the pool.
        const PlanDocument& two = documents[2];
        // Spaces in an XML comment make the text long without changing a statement. No events are
        // handled between making this view and grabbing it, because the finished shapes could then
        // replace the opening state.
        PlanView opening(PlanView::Inputs{{PlanDocument(
            two.id, two.text() + u"<!--"_s + QString(PlanIndexAdvice::longPlanText, u' ') + u"-->"_s,
            two.statements)}});
        opening.resize(1280, 500);
        grabs.keep(opening.grab(), u"plan-long-opening-"_s + theme);
    }
    QApplication::setPalette(light);
}

} // namespace
} // namespace orvek::testing
