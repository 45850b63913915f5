// A script that takes a while to read, opened through File > Open: a panel tells how much of it is
// read and offers Cancel. Cancelled (its button or Escape), no tab is made, nothing is said, the keys
// typed meanwhile go to the tab in front, and the same file opens after it as any other.
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioTestHarness.h"
#include "StudioUI/Support/TextViewOf.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "StudioUI/Tabs/FileOpenProgress.h"
#include "TextKit/ManualTimeSource.h"
#include "support/BusyPool.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvek::apptest::openprogress {
namespace {

EditorTabView* frontTabView(EditorWindow& window) {
    return qobject_cast<EditorTabView*>(window.groupsArea()->groupView(0)->content());
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A generated load script as a Windows tool writes it: CR LF, about `bytes` long.
QByteArray loadScript(qsizetype bytes) {
    QByteArray script;
    script.reserve(bytes + 200);
    for (int row = 1; script.size() < bytes; ++row)
        script += "INSERT INTO Sales.OrderLines (OrderID, StockItemID, Description, Quantity) VALUES (" +
                  QByteArray::number(row) + ", " + QByteArray::number(row % 227) +
                  ", N'USB food flash drive - sushi roll', " + QByteArray::number(row % 12 + 1) + ");\r\n";
    return script;
}

void openThroughMenu(StudioHarness& app, const QString& path) {
    Modal::setChosenPaths({path});
    Modal::queueAnswer(ModalAnswer::ok);
    app.menuItem(u"File"_s, u"Open\u2026"_s)->trigger();
    Modal::setChosenPaths({});
}

bool saidCouldNotOpen() {
    for (const Modal::Shown& shown : Modal::shown())
        if (const auto* alert = std::get_if<ModalAlert>(&shown);
            alert && alert->text.startsWith(u"Couldn't"_s))
            return true;
    return false;
}

enum class CancelBy { button, escape };

class StudioOpenProgress : public ::testing::TestWithParam<CancelBy> {};

TEST_P(StudioOpenProgress, ALongReadShowsItsProgressAndCancelLeavesNoTab) {
    StudioHarness app;
    auto time = std::make_shared<testing::ManualTimeSource>(app.clock);
    app.time = time;
    EditorWindow& window = app.start();
    QTemporaryDir dir;
    const QString front = dir.filePath(u"front.sql"_s);
    const QString large = dir.filePath(u"orderlines.sql"_s);
    const QByteArray script = loadScript(12'000'000);
    ASSERT_TRUE(writeBytes(front, "SELECT 1;\r\n"));
    ASSERT_TRUE(writeBytes(large, script));
    openThroughMenu(app, front);
    EditorTabModel* frontTab = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        frontTab = app.model().selectedTab();
        return frontTab && frontTab->title() == u"front.sql"_s && frontTabView(window) &&
               frontTabView(window)->tab() == frontTab && !frontTabView(window)->controller().isLoading();
    }));
    time->advance(FileOpenProgress::showAfterSeconds); // the front file's own panel, if any, is gone
    const qsizetype tabsBefore = app.model().tabs().size();
    Modal::clearShown();

    // The read waits for a worker: what the window shows while it is under way.
    test::BusyPool busy;
    ASSERT_TRUE(busy.hold());
    openThroughMenu(app, large);
    QPointer<FileOpenProgress> panel = window.findChild<FileOpenProgress*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible()); // a short read opens without it
    time->advance(FileOpenProgress::showAfterSeconds);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle(), u"Opening \u201Corderlines.sql\u201D"_s);
    EXPECT_EQ(panel->label()->text(), u"0 bytes of 12 MB"_s);
    EXPECT_EQ(panel->bar()->value(), 0);
    ASSERT_TRUE(panel->cancelButton()->isEnabled());

    // Keys typed into the window meanwhile wait for the open to end.
    SQLTextView* editor = textViewOf(frontTabView(window)->controller());
    editor->setFocus();
    QTest::keyClicks(editor, u"-- kept "_s);

    if (GetParam() == CancelBy::button)
        QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    else
        QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_EQ(panel->label()->text(), u"Cancelling\u2026"_s);
    EXPECT_FALSE(panel->cancelButton()->isEnabled());
    busy.release();
    ASSERT_TRUE(test::waitUntil([&] { return panel.isNull(); }));
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(app.model().tabs().size(), tabsBefore);
    EXPECT_EQ(app.model().selectedTab(), frontTab);
    EXPECT_EQ(app.model().tabForFile(large), nullptr);
    EXPECT_FALSE(saidCouldNotOpen());
    ASSERT_TRUE(test::waitUntil([&] { return frontTab->text() == u"-- kept SELECT 1;\r\n"_s; }))
        << qPrintable(frontTab->text());

    // The same file opens after it, whole, and its panel goes with the read.
    openThroughMenu(app, large);
    time->advance(FileOpenProgress::showAfterSeconds);
    EditorTabModel* opened = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        opened = app.model().tabForFile(large);
        return opened && app.model().selectedTab() == opened && frontTabView(window) &&
               frontTabView(window)->tab() == opened && !frontTabView(window)->controller().isLoading();
    }));
    EXPECT_EQ(opened->text().size(), script.size());
    EXPECT_TRUE(opened->text().endsWith(u");\r\n"_s));
    EXPECT_EQ(app.model().tabs().size(), tabsBefore + 1);
    ASSERT_TRUE(test::waitUntil([&] { return window.findChild<FileOpenProgress*>() == nullptr; }));
    EXPECT_FALSE(saidCouldNotOpen());
}

INSTANTIATE_TEST_SUITE_P(Ways, StudioOpenProgress, ::testing::Values(CancelBy::button, CancelBy::escape),
                         [](const auto& info) {
                             return info.param == CancelBy::button ? "Cancel" : "Escape";
                         });

} // namespace
} // namespace orvek::apptest::openprogress
