// Draws the sidebar in light and dark palettes and checks what the eye would: the rows are drawn
// (not blank), the dark variant is dark. With ORVEK_GRAB_DIR set the images are kept there.
#include "SidebarTestSupport.h"

#include "StudioUI/Sidebar/ConnectionFormSheet.h"

#include <QStyleFactory>

using namespace orvek;
using namespace orvek::testing;

namespace {

// Setting a colour by role alone fills the active, inactive and disabled groups alike, so the
// drawing does not depend on the window having focus. Roles not set here keep what a
// default-constructed palette gives.
QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(40, 40, 42));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(30, 30, 32));
    p.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Button, QColor(55, 55, 58));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::Highlight, QColor(10, 95, 200));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(90, 160, 255));
    return p;
}

// An unset variable reads as empty, so nothing is written then. The directory must already exist,
// since QImage::save does not create it.
void keep(const QImage& image, const QString& name) {
    const QByteArray dir = qgetenv("ORVEK_GRAB_DIR");
    if (!dir.isEmpty()) image.save(QString::fromLocal8Bit(dir) + u'/' + name + u".png"_s);
}

// Mean HSL lightness from 0 to 1, sampled on a 7-pixel grid: a 340 by 640 image gives 49 × 92 =
// 4508 samples. The image must not be empty, as n is the divisor.
double lightness(const QImage& image) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7, ++n)
            sum += image.pixelColor(x, y).lightnessF();
    return sum / n;
}

} // namespace

using SidebarGrabTest = SidebarTest;

TEST_F(SidebarGrabTest, sidebarDrawsInLightAndDark) {
    makeSidebar();
    view = sidebar->explorerView();
    openDownToOrders();
    open(ordersID());
    open(ordersColumnsID());
    select(ordersID());
    // Light comes first, so the window is still dark when the form is grabbed after the loop.
    for (const bool dark : {false, true}) {
        window->setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
        settle(2);
        const QImage image = sidebar->grab().toImage();
        keep(image, dark ? u"sidebar-dark"_s : u"sidebar-light"_s);
        // One check serves both passes: light must reach 0.4 and dark must stay below it. The dark
        // Window colour (40, 40, 42) has lightness 82 / 510, about 0.16.
        EXPECT_EQ(lightness(image) < 0.4, dark);
        // The tree is not blank: its rows differ from its background.
        const QImage rows = tree()->viewport()->grab().toImage();
        const QColor background = rows.pixelColor(rows.width() - 2, rows.height() - 2);
        int inked = 0;
        for (int y = 0; y < qMin(rows.height(), 200); ++y)
            for (int x = 0; x < rows.width(); x += 2)
                if (rows.pixelColor(x, y) != background) ++inked;
        EXPECT_GT(inked, 300);
    }
    view->setConnectionSheet(ConnectionFormMode::edit(saved.id));
    auto* sheet = qobject_cast<ConnectionFormSheet*>(view->presented());
    ASSERT_NE(sheet, nullptr);
    settle(2);
    keep(sheet->grab().toImage(), u"connection-form-dark"_s);
    window->setPalette(QApplication::style()->standardPalette());
    settle(2);
    keep(sheet->grab().toImage(), u"connection-form-light"_s);
}
