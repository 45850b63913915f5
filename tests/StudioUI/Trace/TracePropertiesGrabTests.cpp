// Draws the properties sheet on each of its tabs in the light and dark palettes and checks what
// the eye would: drawn, dark where asked, the failure line in a red, the filter mark in the tint.
// With ORVEK_GRAB_DIR set the images are kept.
#include "TracePropertiesTestSupport.h"

#include "../GrabPalette.h"
#include "StudioUI/Trace/TraceFiltersTab.h"
#include "StudioUI/Trace/TracePropertiesSheet.h"

#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QTabWidget>

using namespace orvek;
using namespace orvek::testing;

namespace {

void keepTracePropertiesGrab(const QImage& image, const QString& name) {
    const QByteArray dir = qgetenv("ORVEK_GRAB_DIR");
    if (!dir.isEmpty()) image.save(QString::fromLocal8Bit(dir) + u'/' + name + u".png"_s);
}

double tracePropertiesLightness(const QImage& image) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < image.height(); y += 5)
        for (int x = 0; x < image.width(); x += 5, ++n)
            sum += image.pixelColor(x, y).lightnessF();
    return n ? sum / n : 0;
}

// Whether the image holds a pixel close to `color` (thin anti-aliased strokes come out lighter).
bool tracePropertiesHolds(const QImage& image, const QColor& color) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                    std::abs(c.blue() - color.blue()) <
                90)
                return true;
        }
    return false;
}

using TracePropertiesGrabTest = TracePropertiesFixture;

TEST_F(TracePropertiesGrabTest, TheSheetDrawsEachTabInLightAndDark) {
    TraceSetup setup = TraceSetup::defaultSetup();
    setup.filters = {
        ColumnFilter{FilterColumn::applicationName, {TextCondition{TextOp::like, u"MyApp%"_s}}, true},
        ColumnFilter{FilterColumn::duration, {NumberCondition{NumberOp::greaterOrEqual, -250}}, false}};
    connection.lastSetup = setup;
    ASSERT_TRUE(setupStore->save({NamedSetup{QUuid::createUuid(), u"Slow queries"_s, setup}}));
    TracePropertiesSheet sheet(makeModel(), PropertiesTab::events, {});
    sheet.resize(760, 560);
    sheet.show();
    settleTraceProperties();

    const QString names[] = {u"trace-properties-events"_s, u"trace-properties-columns"_s,
                             u"trace-properties-filters"_s};
    for (int tab = 0; tab < 3; ++tab) {
        sheet.tabs()->setCurrentIndex(tab);
        for (const bool dark : {false, true}) {
            const QPalette palette = dark ? grabDarkPalette() : QApplication::style()->standardPalette();
            sheet.setPalette(palette);
            settleTraceProperties();
            const QImage image = sheet.grab().toImage();
            keepTracePropertiesGrab(image, names[tab] + (dark ? u"-dark"_s : u"-light"_s));
            EXPECT_EQ(tracePropertiesLightness(image) < 0.4, dark) << names[tab].toStdString();
            // The message says the filter number is negative, in the failure red of this palette.
            ASSERT_EQ(sheet.message(), u"Filter numbers can't be negative."_s);
            const QImage line = sheet.messageLabel()->grab().toImage();
            EXPECT_TRUE(
                tracePropertiesHolds(line, sheet.messageLabel()->palette().color(QPalette::WindowText)));
            const QColor ink = sheet.messageLabel()->palette().color(QPalette::WindowText);
            EXPECT_GT(ink.red(), ink.blue() + 40) << (dark ? "dark" : "light");
            if (tab == 2) {
                // The mark of a filtered column is drawn in the tint colour at the row's end.
                QListWidget* list = sheet.filtersTab()->columnList();
                const QColor tint = list->palette().color(QPalette::Highlight);
                // An unselected marked row.
                const QRect durationRow = list->visualItemRect(list->item(int(FilterColumn::duration)));
                const QImage durationImage = list->viewport()->grab(durationRow).toImage();
                EXPECT_TRUE(tracePropertiesHolds(durationImage.copy(durationImage.width() * 3 / 4, 0,
                                                                    durationImage.width() / 4,
                                                                    durationImage.height()),
                                                 tint));
                // On the selected row the mark takes the selected text's colour, not the tint it sits on.
                const QRect selectedRow = list->visualItemRect(list->item(0));
                const QImage selectedImage = list->viewport()->grab(selectedRow).toImage();
                EXPECT_TRUE(tracePropertiesHolds(selectedImage.copy(selectedImage.width() * 3 / 4, 0,
                                                                    selectedImage.width() / 4,
                                                                    selectedImage.height()),
                                                 list->palette().color(QPalette::HighlightedText)));
                const QRect plainRow = list->visualItemRect(list->item(int(FilterColumn::spid)));
                EXPECT_FALSE(tracePropertiesHolds(list->viewport()->grab(plainRow).toImage(), tint));
            }
        }
    }
}

} // namespace
