// Every settings tab drawn in a light and a dark palette: the texts stay readable (the window's
// text colour differs from its background) and, with ORVEK_GRAB_DIR set, each is saved as a PNG
// to be looked at.

#include "../GrabPalette.h"
#include "SettingsTestSupport.h"

#include "AppLogic/Trace/HighlightRules.h"
#include "OrvekUI/Style/TextContrast.h"
#include "StudioUI/Settings/SettingsWindow.h"

#include <QApplication>
#include <QImage>
#include <QTabWidget>

using namespace orvek;
using namespace orvek::testing;

using SettingsGrabTests = SettingsFixture;

TEST_F(SettingsGrabTests, EveryTabDrawsInLightAndDark) {
    const QPalette before = QApplication::palette();
    const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR");
    aliases->setCustom(u"Products"_s, u"prd"_s);
    // A rule still waiting for its number, and one switched off.
    auto rules = HighlightRules::defaults();
    rules.push_back(HighlightRules::newRule());
    rules[1].condition.isEnabled = false;
    HighlightRules::save(rules, *defaults);
    for (const auto& [name, palette] : {std::pair{u"light"_s, TextContrast::readablePalette(before)},
                                        std::pair{u"dark"_s, grabDarkPalette()}}) {
        QApplication::setPalette(palette);
        SettingsNavigation navigation;
        SettingsWindow window(services(), navigation);
        window.show();
        for (int i = 0; i < window.tabs()->count(); ++i) {
            window.tabs()->setCurrentIndex(i);
            QApplication::processEvents();
            const QImage image = window.grab().toImage();
            ASSERT_FALSE(image.isNull());
            EXPECT_GE(image.width(), 860);
            if (!out.isEmpty())
                image.save(out + u"/settings-"_s + QString::number(i) + u"-"_s + name + u".png"_s);
        }
        EXPECT_NE(window.palette().color(QPalette::WindowText), window.palette().color(QPalette::Window));
        // The help under each setting is quiet text, still readable (as the application's palette,
        // mended at launch, has it).
        EXPECT_GE(TextContrast::ratio(window.palette().color(QPalette::PlaceholderText),
                                      window.palette().color(QPalette::Window)),
                  TextContrast::least);
    }
    QApplication::setPalette(before);
}
