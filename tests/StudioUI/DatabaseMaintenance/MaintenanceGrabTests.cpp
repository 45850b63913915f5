// Draws the backup and restore sheets and the server folder browser in light and dark palettes and
// checks what the eye would: drawn, and dark where asked. With ORVEK_GRAB_DIR set the images are kept.
#include "MaintenanceTestSupport.h"

#include "../GrabPalette.h"

#include <QApplication>
#include <QListWidget>
#include <QStyle>

using namespace orvek;
using namespace orvek::testing;

namespace {

// Gives the test server fixed answers, then draws each sheet twice, once per palette, and judges
// the picture by its mean lightness. One test walks through all of it: the backup runs to its end
// before its sheet is drawn, the restore form is drawn after a backup was picked in the folder
// browser and read, and the notice comes from a request with an id that no connection has. The
// server's answers must be in place before the first sheet is presented, as the sheets query the
// server while opening. Saving the images is optional and no check depends on it.
void keepMaintenanceGrab(const QImage& image, const QString& name) {
    const QByteArray dir = qgetenv("ORVEK_GRAB_DIR");
    if (!dir.isEmpty()) image.save(QString::fromLocal8Bit(dir) + u'/' + name + u".png"_s);
}

// Mean HSL lightness from 0 to 1 over every fifth pixel both ways: 100 by 50 pixels give 20 * 10 =
// 200 samples. An empty image gives 0, which counts as dark, so the light pass fails on it.
double maintenanceLightness(const QImage& image) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < image.height(); y += 5)
        for (int x = 0; x < image.width(); x += 5, ++n)
            sum += image.pixelColor(x, y).lightnessF();
    return n ? sum / n : 0;
}

} // namespace

using MaintenanceGrabTest = MaintenanceSheetTest;

TEST_F(MaintenanceGrabTest, SheetsAndBrowserDrawInLightAndDark) {
    serveDefaults();
    serveRecoveryModel(u"Sales"_s, u"SIMPLE"_s);
    serveDatabaseNames({u"master"_s, u"Shop"_s});
    answer(u"^BACKUP DATABASE"_s,
           {MaintenanceShapes::info(u"100 percent processed."_s),
            MaintenanceShapes::info(u"Processed 456 pages for database 'Sales', file 'Sales' on file 1."_s,
                                    4035),
            MaintenanceShapes::info(u"BACKUP DATABASE successfully processed 458 pages in 0.042 seconds."_s,
                                    3014)});
    answer(u"^EXEC master\\.sys\\.xp_dirtree"_s,
           {MaintenanceShapes::dirtree({{u"daily"_s, 0}, {u"weekly"_s, 0}, {u"Shop.bak"_s, 1}})});
    answer(u"^RESTORE HEADERONLY"_s, {MaintenanceShapes::header({{1, u"Shop"_s}, {2, u"Shop"_s}})});
    answer(u"^RESTORE FILELISTONLY"_s, {MaintenanceShapes::fileList(u"Shop"_s)});

    const auto draw = [](QWidget* w, const QString& name) {
        for (const bool dark : {false, true}) {
            w->setPalette(dark ? grabDarkPalette() : QApplication::style()->standardPalette());
            settle(2);
            const QImage image = w->grab().toImage();
            keepMaintenanceGrab(image, name + (dark ? u"-dark"_s : u"-light"_s));
            // One comparison checks both passes: a mean of 0.7 is right only for the light
            // palette, 0.2 only for the dark one.
            EXPECT_EQ(maintenanceLightness(image) < 0.4, dark) << name.toStdString();
        }
    };

    BackupDatabaseSheet* backup = presentBackup();
    ASSERT_TRUE(backup);
    ASSERT_TRUE(waitUntil([&] { return backup->model().canBackUp(); }));
    QTest::mouseClick(backup->backUpButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return backup->isDone(); }));
    draw(view->presented(), u"backup-sheet"_s);

    RestoreDatabaseSheet* restore = presentRestore();
    ASSERT_TRUE(restore);
    ASSERT_TRUE(waitUntil([&] { return restore->model().session().defaults().has_value(); }));
    QTest::mouseClick(restore->browseButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return restore->browser() && restore->browser()->list()->count() == 3; }));
    // Row 2 is Shop.bak, after the two folders; a folder could not be chosen.
    restore->browser()->list()->setCurrentRow(2);
    draw(restore->browser(), u"server-folder-browser"_s);
    // Choosing ends the browser and starts reading the backup, so the browser has to be drawn
    // before this.
    restore->browser()->choose();
    ASSERT_TRUE(waitUntil([&] { return !restore->model().files().empty() && !restore->isBusy(); }));
    draw(view->presented(), u"restore-sheet"_s);

    MaintenanceSheet* gone = present(MaintenanceRequest::restore(QUuid::createUuid()));
    ASSERT_TRUE(gone);
    draw(gone, u"maintenance-notice"_s);
}
