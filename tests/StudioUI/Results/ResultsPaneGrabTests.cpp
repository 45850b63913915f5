// Grabs the results pane, its find bar, a selection, data bars, the messages list and the collapsed
// strips in light and dark palettes and checks each follows its palette; the PNG files, for people
// to look at, are written when ORVEK_GRAB_DIR names a folder.

#include "../GrabPalette.h"
#include "../Support/PaneServer.h"

#include "AppLogic/Layout/PaneLayout.h"
#include "AppLogic/TestDefaults.h"
#include "StudioUI/Results/FindInResultsBar.h"
#include "StudioUI/Results/ResultsBar.h"
#include "StudioUI/Sidebar/ExplorerStrip.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyleFactory>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(37, 37, 40));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(28, 28, 30));
    p.setColor(QPalette::AlternateBase, QColor(40, 40, 44));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Button, QColor(50, 50, 54));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::Highlight, QColor(10, 132, 255));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(140, 140, 145));
    p.setColor(QPalette::Mid, QColor(70, 70, 74));
    p.setColor(QPalette::Link, QColor(64, 156, 255));
    return p;
}

class ResultsPaneGrab : public PaneServerTest {};

TEST_F(ResultsPaneGrab, LightAndDark) {
    GrabPairs grabs;
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    const QPalette light = QApplication::style()->standardPalette();
    addRule(u"SELEC 2"_s, {TdsMessage{137, 1, 15, 2, u"Must declare the scalar variable \"@id\"."_s, {}},
                           TdsDone{std::nullopt, true}});
    for (const auto& [name, palette] : {std::pair{u"light"_s, light}, std::pair{u"dark"_s, darkPalette()}}) {
        QApplication::setPalette(palette);
        FakeClock clock;
        PaneLayout layout(nullptr, clock.time());
        ResultsPaneInputs in;
        in.panes = &layout;
        in.onHide = [] {};
        in.onDeclare = [](QString, std::optional<int>) {};
        model = makeModel();
        auto& p = makePane(std::move(in));
        p.resize(860, 300);
        runPeople();
        click(0, 0);
        click(2, 2, Qt::ShiftModifier);
        grabs.keep(p.grab(), u"pane-selection-"_s + name);
        dataBars.setIsOn(true);
        p.setShowFind(true);
        QTest::keyClicks(p.findBar()->field(), u"ada"_s);
        QApplication::processEvents();
        p.findBar()->nextButton()->click();
        QApplication::processEvents();
        grabs.keep(p.grab(), u"pane-find-bars-"_s + name);
        dataBars.setIsOn(false);
        runScript(*model, u"SELEC 2"_s);
        QApplication::processEvents();
        grabs.keep(p.grab(), u"pane-messages-"_s + name);
        // Exact numbers and every date and time type as the server holds them.
        TdsResultSet values;
        values.columns = {{u"amount"_s, TdsType::Decimal, 0, 38, 10},
                          {u"price"_s, TdsType::Money},
                          {u"day"_s, TdsType::Date},
                          {u"at"_s, TdsType::DateTime},
                          {u"clock"_s, TdsType::Time, 0, 0, 7},
                          {u"zoned"_s, TdsType::DateTimeOffset, 0, 0, 7}};
        values.rows = {{u"12345678901234567890.1234567890"_s, u"922337203685477.5807"_s, u"2023-01-01"_s,
                        u"2023-01-03T08:15:00"_s, u"08:15:00.1234567"_s,
                        u"2023-01-03T08:15:00.1234567+02:00"_s},
                       {u"-12.5"_s, u"-0.5"_s, u"0001-01-01"_s, u"1753-01-01T00:00:00"_s, u"00:00:00"_s,
                        u"0001-01-01T00:00:00-08:00"_s},
                       {u"0.0000000001"_s, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}};
        addRule(u"SELECT * FROM ledger"_s, {values});
        runScript(*model, u"SELECT * FROM ledger"_s);
        QApplication::processEvents();
        p.resize(1200, 300);
        QApplication::processEvents();
        grabs.keep(p.grab(), u"pane-values-"_s + name);

        QWidget strips;
        auto* row = new QHBoxLayout(&strips);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new ExplorerStrip(&layout, {}));
        auto* bar = new ResultsBar(&layout, clock.time());
        bar->setTitles({u"Result"_s, u"Messages"_s});
        bar->setBadge(u"⚠ 4 rows"_s, true);
        row->addWidget(bar, 1, Qt::AlignBottom);
        strips.resize(500, 360);
        strips.show();
        QApplication::processEvents();
        grabs.keep(strips.grab(), u"strips-"_s + name);
        pane.reset();
    }
    QApplication::setPalette(light);
}

} // namespace
} // namespace orvek::testing
