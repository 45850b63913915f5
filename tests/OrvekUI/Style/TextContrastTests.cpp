#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/TextContrast.h"
#include "StudioUI/GrabPalette.h"

#include <QApplication>
#include <QPalette>

#include <gtest/gtest.h>

using namespace orvek;

namespace {

// A dark theme as some platform themes make it: the main colours turned dark one by one, the
// placeholder left as the light theme had it.
QPalette halfDarkenedPalette() {
    QPalette p = QApplication::palette();
    const QColor window(0x32, 0x32, 0x32), base(0x24, 0x24, 0x24), text(0xee, 0xee, 0xee);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Window, window);
        p.setColor(g, QPalette::WindowText, text);
        p.setColor(g, QPalette::Base, base);
        p.setColor(g, QPalette::Text, text);
        p.setColor(g, QPalette::Button, window);
        p.setColor(g, QPalette::ButtonText, text);
        p.setColor(g, QPalette::PlaceholderText, QColor(0, 0, 0, 128));
    }
    return p;
}

} // namespace

TEST(TextContrast, RatiosFollowRelativeLuminance) {
    struct ContrastCase {
        QColor text, background;
        double ratio;
    };
    const ContrastCase cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::white, 1.0},
        {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},            // the lightest grey that reads on white
        {QColor(0, 0, 0, 128), QColor(0x32, 0x32, 0x32), 1.37}, // translucent black on a dark field
        {QColor(255, 255, 255, 153), QColor(0x2b, 0x2b, 0x2e), 6.1},
    };
    for (const ContrastCase& c : cases) {
        EXPECT_NEAR(TextContrast::ratio(c.text, c.background), c.ratio, 0.05)
            << c.text.name(QColor::HexArgb).toStdString();
    }
}

// Every text role, quiet ones included, against the background it is drawn on, in the light theme,
// the dark one the views are grabbed in, and a dark theme that left its placeholder light.
TEST(TextContrast, EveryTextReadsInLightAndDark) {
    struct ThemeCase {
        const char* name;
        QPalette palette;
    };
    const ThemeCase themes[] = {
        {"light", QApplication::palette()},
        {"dark", orvek::testing::grabDarkPalette()},
        {"dark, placeholder left light", halfDarkenedPalette()},
    };
    for (const ThemeCase& theme : themes) {
        SCOPED_TRACE(theme.name);
        const QPalette p = TextContrast::readablePalette(theme.palette);
        struct RoleCase {
            const char* role;
            QColor text, background;
        };
        const RoleCase roles[] = {
            {"window text", p.color(QPalette::WindowText), p.color(QPalette::Window)},
            {"field text", p.color(QPalette::Text), p.color(QPalette::Base)},
            {"button text", p.color(QPalette::ButtonText), p.color(QPalette::Button)},
            {"selected text", p.color(QPalette::HighlightedText), p.color(QPalette::Highlight)},
            {"placeholder on a field", p.color(QPalette::PlaceholderText), p.color(QPalette::Base)},
            {"quiet label on the window", p.color(QPalette::PlaceholderText), p.color(QPalette::Window)},
            {"secondary on the window", ExplorerColors::secondary(p), p.color(QPalette::Window)},
            {"secondary on a field", ExplorerColors::secondary(p), p.color(QPalette::Base)},
            {"tertiary on the window", ExplorerColors::tertiary(p), p.color(QPalette::Window)},
            {"tertiary on a field", ExplorerColors::tertiary(p), p.color(QPalette::Base)},
            {"error on the window", ExplorerColors::errorText(p), p.color(QPalette::Window)},
            {"error on a field", ExplorerColors::errorText(p), p.color(QPalette::Base)},
            {"link on a field", p.color(QPalette::Link), p.color(QPalette::Base)},
            {"link on the window", p.color(QPalette::Link), p.color(QPalette::Window)},
        };
        for (const RoleCase& r : roles)
            EXPECT_GE(TextContrast::ratio(r.text, r.background), TextContrast::least)
                << r.role << ": " << r.text.name(QColor::HexArgb).toStdString() << " on "
                << r.background.name().toStdString();
        // Quiet text stays quieter than the main text where the theme leaves room for it.
        EXPECT_LT(TextContrast::ratio(ExplorerColors::secondary(p), p.color(QPalette::Window)),
                  TextContrast::ratio(p.color(QPalette::WindowText), p.color(QPalette::Window)));
    }
    // The half-darkened theme as the platform gave it is the fault being mended.
    EXPECT_LT(TextContrast::ratio(halfDarkenedPalette().color(QPalette::PlaceholderText),
                                  halfDarkenedPalette().color(QPalette::Base)),
              2.0);
}

TEST(TextContrast, ReadableKeepsAColourThatAlreadyReads) {
    const QColor grey(0x60, 0x60, 0x60);
    EXPECT_EQ(TextContrast::readable(grey, Qt::black, {Qt::white}), grey);
    // Too faint: moved towards the strongest colour only as far as needed.
    const QColor faint(0xc0, 0xc0, 0xc0);
    const QColor mended = TextContrast::readable(faint, Qt::black, {Qt::white});
    EXPECT_GE(TextContrast::ratio(mended, Qt::white), TextContrast::least);
    EXPECT_LT(TextContrast::ratio(mended, Qt::white), 6.0);
    EXPECT_EQ(mended.alpha(), 255);
    // Whole 8-bit channels: a pixel drawn in it reads back as the same colour.
    EXPECT_EQ(mended, QColor(mended.rgb()));
    EXPECT_EQ(TextContrast::readable(QColor(0, 0, 0, 100), Qt::black, {Qt::white}),
              QColor(TextContrast::readable(QColor(0, 0, 0, 100), Qt::black, {Qt::white}).rgb()));
}
