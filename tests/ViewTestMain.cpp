// The main of view test binaries: widgets need a QApplication; the offscreen platform lets them be
// shown, driven and grabbed without a display.
#include "TestFolders.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // First: the application must see the run's own home from its start.
    const orvek::test::TestFolders folders;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Modal reads this mark: no alert, chooser or pop-up menu is shown, and tests answer them from
    // its queue instead.
    app.setProperty("orvekTestProcess", true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
