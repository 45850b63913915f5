// A script, a plan or a trace that takes a while to read, opened through File > Open: a panel tells
// how much of it is read and offers Cancel. Cancelled (its button or Escape), no tab or window is
// made, nothing is said, the keys typed meanwhile go to the tab in front, and the same file opens
// after it as any other.
#include "AppLogic/Trace/TraceViewModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "ProfilerCore/TraceFile.h"
#include "StudioTestHarness.h"
#include "StudioUI/Shell/FileOpenProgress.h"
#include "StudioUI/Support/TextViewOf.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "StudioUI/Trace/TraceDocumentHost.h"
#include "TextKit/ManualTimeSource.h"
#include "support/BusyPool.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>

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

// A saved estimated plan of a few thousand statements, as a plan of a long batch is.
QByteArray planOfStatements(int count) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><ShowPlanXML "
                     "xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\" Version=\"1.564\">"
                     "<BatchSequence><Batch><Statements>";
    for (int i = 1; i <= count; ++i) {
        const QByteArray n = QByteArray::number(i);
        xml +=
            "<StmtSimple StatementId=\"" + n +
            "\" StatementText=\"SELECT Quantity FROM Sales.OrderLines WHERE " + "OrderLineID = " + n +
            "\" StatementType=\"SELECT\" StatementSubTreeCost=\"0.003\"><QueryPlan DegreeOfParallelism=\"1\">"
            "<RelOp NodeId=\"0\" PhysicalOp=\"Clustered Index Seek\" LogicalOp=\"Clustered Index Seek\" "
            "EstimateRows=\"1\" EstimatedTotalSubtreeCost=\"0.003\"><OutputList /><IndexScan Ordered=\"1\">"
            "<Object Database=\"[Shop]\" Schema=\"[Sales]\" Table=\"[OrderLines]\" Index=\"[PK_OrderLines]\" "
            "/>"
            "</IndexScan></RelOp></QueryPlan></StmtSimple>";
    }
    return xml + "</Statements></Batch></BatchSequence></ShowPlanXML>";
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

struct OpenCase {
    const char* name; // the file's name, its kind by its extension
    bool plan;
    CancelBy by;
    const char* told; // the panel's words before the read begins
};

class StudioOpenProgress : public ::testing::TestWithParam<OpenCase> {};

// The tab the file opened in once it is in front (a script's with its editor showing all of it).
EditorTabModel* openedTab(StudioHarness& app, EditorWindow& window, const QString& path, bool plan) {
    EditorTabModel* tab = nullptr;
    const bool shown = test::waitUntil([&] {
        tab = app.model().selectedTab();
        if (!tab) return false;
        if (plan) return tab->kind() == EditorTabKind::plan && tab->title() == QFileInfo(path).fileName();
        return tab == app.model().tabForFile(path) && frontTabView(window) &&
               frontTabView(window)->tab() == tab && !frontTabView(window)->controller().isLoading();
    });
    return shown ? tab : nullptr;
}

TEST_P(StudioOpenProgress, ALongReadShowsItsProgressAndCancelLeavesNoTab) {
    const OpenCase& c = GetParam();
    StudioHarness app;
    auto time = std::make_shared<testing::ManualTimeSource>(app.clock);
    app.time = time;
    EditorWindow& window = app.start();
    QTemporaryDir dir;
    const QString front = dir.filePath(u"front.sql"_s);
    const QString large = dir.filePath(QString::fromUtf8(c.name));
    const QByteArray script = c.plan ? planOfStatements(8000) : loadScript(12'000'000);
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
    EXPECT_EQ(panel->windowTitle(), u"Opening \u201C"_s + QString::fromUtf8(c.name) + u"\u201D"_s);
    EXPECT_EQ(panel->label()->text(), QString::fromUtf8(c.told));
    EXPECT_EQ(panel->bar()->value(), 0);
    ASSERT_TRUE(panel->cancelButton()->isEnabled());

    // Keys typed into the window meanwhile wait for the open to end.
    SQLTextView* editor = textViewOf(frontTabView(window)->controller());
    editor->setFocus();
    QTest::keyClicks(editor, u"-- kept "_s);

    if (c.by == CancelBy::button)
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
    for (EditorTabModel* tab : app.model().tabs())
        EXPECT_NE(tab->title(), QString::fromUtf8(c.name));
    EXPECT_FALSE(saidCouldNotOpen());
    ASSERT_TRUE(test::waitUntil([&] { return frontTab->text() == u"-- kept SELECT 1;\r\n"_s; }))
        << qPrintable(frontTab->text());

    // The same file opens after it, whole, and its panel goes with the read.
    openThroughMenu(app, large);
    time->advance(FileOpenProgress::showAfterSeconds);
    EditorTabModel* opened = openedTab(app, window, large, c.plan);
    ASSERT_NE(opened, nullptr);
    if (!c.plan) {
        EXPECT_EQ(opened->text().size(), script.size());
        EXPECT_TRUE(opened->text().endsWith(u");\r\n"_s));
    }
    EXPECT_EQ(app.model().tabs().size(), tabsBefore + 1);
    ASSERT_TRUE(test::waitUntil([&] { return window.findChild<FileOpenProgress*>() == nullptr; }));
    EXPECT_FALSE(saidCouldNotOpen());
    // The plan's diagrams are shaped on workers as they come in sight: done before the window goes.
    for (int round = 0; round < 5; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StudioOpenProgress,
    ::testing::Values(OpenCase{"orderlines.sql", false, CancelBy::button, "0 bytes of 12 MB"},
                      OpenCase{"orderlines.sql", false, CancelBy::escape, "0 bytes of 12 MB"},
                      OpenCase{"statements.sqlplan", true, CancelBy::button, "0 bytes of 4 MB"},
                      OpenCase{"statements.sqlplan", true, CancelBy::escape, "0 bytes of 4 MB"}),
    [](const auto& info) {
        return std::string(info.param.plan ? "Plan" : "Script") +
               (info.param.by == CancelBy::button ? "Cancel" : "Escape");
    });

// A saved trace of a night's batches.
QByteArray nightTrace(int events) {
    TraceDocument document;
    document.header.format = TraceFile::format;
    document.header.version = TraceFile::version;
    document.header.savedAt = 1'800'021'787;
    document.header.connectionName = u"Shop"_s;
    for (int i = 0; i < events; ++i) {
        TraceEvent e;
        e.kind = EventKind::sql_batch_completed;
        e.startTime = 1'800'021'787 + i;
        e.timestamp = e.startTime;
        e.text = u"EXEC Sales.CloseOrder @OrderID = "_s + QString::number(i);
        document.events.push_back(e);
    }
    document.header.eventCount = events;
    return TraceFile::encode(document);
}

FileOpenProgress* tracePanel() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* panel = qobject_cast<FileOpenProgress*>(top)) return panel;
    return nullptr;
}

// Until its header is read a trace's file is read whole, with no window yet: the panel stands for it.
TEST(StudioOpenProgress, ALongTraceReadShowsItsProgressAndCancelOpensNoWindow) {
    StudioHarness app;
    auto time = std::make_shared<testing::ManualTimeSource>(app.clock);
    app.time = time;
    (void)app.start();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Night of closings.orvektrace"_s);
    ASSERT_TRUE(writeBytes(path, nightTrace(3000)));
    Modal::clearShown();

    test::BusyPool busy;
    ASSERT_TRUE(busy.hold());
    openThroughMenu(app, path);
    QPointer<FileOpenProgress> panel = tracePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible());
    time->advance(FileOpenProgress::showAfterSeconds);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle(), u"Opening \u201CNight of closings.orvektrace\u201D"_s);
    EXPECT_TRUE(panel->label()->text().startsWith(u"0 bytes of "_s)) << qPrintable(panel->label()->text());
    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    busy.release();
    ASSERT_TRUE(test::waitUntil([&] { return panel.isNull(); }));
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_TRUE(app.studio->scenes().traceWindows().empty());
    EXPECT_FALSE(saidCouldNotOpen());

    // Opened again, its window comes with every event, and the panel goes.
    openThroughMenu(app, path);
    time->advance(FileOpenProgress::showAfterSeconds);
    TraceDocumentHost* host = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        const auto windows = app.studio->scenes().traceWindows();
        host = windows.empty() ? nullptr : qobject_cast<TraceDocumentHost*>(windows.back());
        return host && host->model() && !host->reading();
    }));
    EXPECT_EQ(host->model()->store().count(), 3000);
    EXPECT_EQ(tracePanel(), nullptr);
    EXPECT_FALSE(saidCouldNotOpen());
    (void)host->close();
}

} // namespace
} // namespace orvek::apptest::openprogress
