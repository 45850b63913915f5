// The chrome every tool view shares: the phase banner, the header and the empty state.

#include "../Support/ToolViewTestSupport.h"

#include "ToolsUI/Tools/ToolEmptyState.h"
#include "ToolsUI/Tools/ToolHeader.h"
#include "ToolsUI/Tools/ToolLabel.h"
#include "ToolsUI/Tools/ToolPhaseBanner.h"

#include <QProgressBar>
#include <QPushButton>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// A single banner goes through the phases in order, so each step also checks that the widgets of
// the phase before are hidden again, such as the spinner when loading turns into failure.
TEST(ToolPhaseBannerView, ShowsLoadingAndFailureOnlyAndTakesNoRoomOtherwise) {
    struct Case {
        ToolPhase phase;
        bool shown, spinner, failure;
        QString text;
    };
    const Case cases[] = {
        {ToolPhase::idle(), false, false, false, QString()},
        {ToolPhase::loaded(), false, false, false, QString()},
        {ToolPhase::loading(u"Reading rows\u2026"_s), true, true, false, u"Reading rows\u2026"_s},
        {ToolPhase::failed(u"Login failed for user 'sa'."_s), true, false, true,
         u"Login failed for user 'sa'."_s},
    };
    // The banner needs a shown parent, because isVisible() is false for any widget with a hidden
    // ancestor. Without it the cases that expect something visible could not pass.
    QWidget window;
    auto* banner = new ToolPhaseBanner(&window);
    window.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        banner->setPhase(c.phase);
        EXPECT_EQ(banner->isVisible(), c.shown);
        EXPECT_EQ(banner->spinner()->isVisible(), c.spinner);
        EXPECT_EQ(banner->failureLabel()->isVisible(), c.failure);
        // A label's text is compared only in the phase that shows it; what a hidden label still
        // holds is left open.
        if (c.spinner) {
            EXPECT_EQ(banner->loadingLabel()->text(), c.text);
        }
        if (c.failure) {
            EXPECT_EQ(banner->failureLabel()->text(), c.text) << "verbatim";
            EXPECT_TRUE(banner->failureLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
            EXPECT_EQ(banner->failureLabel()->symbol(), u"exclamationmark.triangle.fill"_s);
            // The expected colour is computed from the window's palette, so the test holds under
            // any theme and pins the tone, not a fixed colour.
            EXPECT_EQ(banner->failureLabel()->palette().color(QPalette::WindowText),
                      ToolLabel::colour(ToolLabel::Tone::failure, window.palette()));
        }
    }
}

TEST(ToolHeaderView, IdleShowsOnlyTheTitleRowAndFollowsThePhase) {
    ToolHeader header(u"Index Maintenance: Shop"_s, u"Prod \u2014 Shop"_s);
    auto* button = new QPushButton(u"Refresh"_s);
    header.addAction(button);
    header.resize(600, 80);
    header.show();
    // Sizes and positions mean something only after the layout has run, so this comes before the
    // height and geometry are read, and again after a phase change.
    settleTools();
    EXPECT_FALSE(header.banner()->isVisible());
    // The baseline for the loading phase: the header must grow when the banner appears, which also
    // shows that a hidden banner reserves no height.
    const int idleHeight = header.sizeHint().height();
    EXPECT_EQ(header.titleLabel()->text(), u"Index Maintenance: Shop"_s);
    EXPECT_TRUE(header.titleLabel()->font().bold());
    EXPECT_GT(header.titleLabel()->font().pointSizeF(), header.subtitleLabel()->font().pointSizeF());
    EXPECT_EQ(header.subtitleLabel()->palette().color(QPalette::WindowText),
              ToolLabel::colour(ToolLabel::Tone::secondary, header.palette()));
    EXPECT_GT(button->geometry().left(), header.subtitleLabel()->geometry().left())
        << "actions sit at the right";

    header.setPhase(ToolPhase::loading(u"Reading index fragmentation\u2026"_s));
    settleTools();
    EXPECT_TRUE(header.banner()->isVisible());
    EXPECT_GT(header.sizeHint().height(), idleHeight);
    grabTool(header, u"tool-header-loading"_s);
    header.setPhase(ToolPhase::failed(u"Invalid object name 'sys.dm_db_index_physical_stats'."_s));
    grabTool(header, u"tool-header-failed"_s);
    header.setPhase(ToolPhase::loaded());
    settleTools();
    EXPECT_FALSE(header.banner()->isVisible());
}

// The subtitle's colour is derived from the palette, so a palette set later on the header must
// make the label work it out again. A colour computed once at construction would leave both values
// equal and fail.
TEST(ToolHeaderView, TonesFollowADarkPalette) {
    ToolHeader header(u"Title"_s, u"Subtitle"_s);
    const QColor light = header.subtitleLabel()->palette().color(QPalette::WindowText);
    header.setPalette(grabDarkPalette());
    const QColor dark = header.subtitleLabel()->palette().color(QPalette::WindowText);
    EXPECT_NE(light, dark);
    EXPECT_EQ(dark, ToolLabel::colour(ToolLabel::Tone::secondary, grabDarkPalette()));
}

// Checks the text through its accessor and the drawing through pixels of a grab, since a symbol
// that fails to load would leave the text intact.
TEST(ToolEmptyStateView, CentresItsSymbolAndText) {
    ToolEmptyState empty(u"This database has no indexes to measure."_s, u"wrench.and.screwdriver"_s);
    empty.resize(500, 300);
    empty.show();
    settleTools();
    EXPECT_EQ(empty.text(), u"This database has no indexes to measure."_s);
    // The symbol is drawn: some pixel of the middle differs from the background.
    const QImage image = empty.grab().toImage();
    // A point close to the corner, away from the centred content, serves as the background colour.
    const QColor background = image.pixelColor(2, 2);
    bool drawn = false;
    // Scans a strip 40 pixels wide around the middle over the full height, so x runs from 230 to
    // 269 in an image 500 pixels wide, and stops at the first pixel that differs.
    for (int y = 0; y < image.height() && !drawn; ++y)
        for (int x = image.width() / 2 - 20; x < image.width() / 2 + 20 && !drawn; ++x)
            drawn = image.pixelColor(x, y) != background;
    EXPECT_TRUE(drawn);
    grabTool(empty, u"tool-empty-state"_s);
}

} // namespace
