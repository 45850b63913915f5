// A 300 MB script opened through the window's open action, as File > Open does once the chooser
// answers: its size is told and "Open" pressed, the reading panel comes up, and once a third of the
// file is read (from a warm cache the read is through by then and the text is being decoded) its
// Cancel is clicked; then the same file is opened again and read whole. Goal:
// every turn under 50 ms from the answer on, the panel gone and no tab after Cancel, and the memory
// the cancelled read took given back. ORVEK_BENCH_OPEN_MB sets another size.
#include "Cases.h"
#include "ComposedWindow.h"
#include "TurnWatch.h"

#include "AppLogic/FileOperations/ReadProgress.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioUI/Shell/FileOpenProgress.h"
#include "StudioUI/Tabs/EditorFileActions.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace orvek::bench {

namespace {

bool writeLoadScript(const QString& path, qint64 bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray chunk;
    qint64 written = 0;
    for (qint64 row = 1; written < bytes; ++row) {
        chunk += "INSERT INTO Sales.OrderLines (OrderID, StockItemID, Description, Quantity) VALUES (";
        chunk += QByteArray::number(row);
        chunk += ", 17, N'USB food flash drive - sushi roll', 3);\r\n";
        if (chunk.size() > (1 << 20) || written + chunk.size() >= bytes) {
            if (file.write(chunk) != chunk.size()) return false;
            written += chunk.size();
            chunk.clear();
        }
    }
    return true;
}

double residentMB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    return 0;
}

// "Open" pressed on the size alert once it is up.
void pressOpenWhenAsked() {
    QTimer::singleShot(20, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            pressOpenWhenAsked();
            return;
        }
        for (QAbstractButton* button : box->buttons())
            if (button->text().remove(u'&') == QStringLiteral("Open")) {
                button->click();
                return;
            }
    });
}

} // namespace

double composedOpenLargeWithProgress(TurnWatch& watch) {
    ComposedWindow app;
    EditorWindow& window = app.start();
    settle(20);
    QTemporaryDir dir;
    const qint64 mb = qEnvironmentVariableIsSet("ORVEK_BENCH_OPEN_MB")
                          ? qEnvironmentVariableIntValue("ORVEK_BENCH_OPEN_MB")
                          : 300;
    const QString path = dir.filePath(QStringLiteral("orderlines.sql"));
    if (!writeLoadScript(path, mb * 1000 * 1000)) return -1;
    const std::size_t tabsBefore = app.model().tabs().size();

    // Cancelled a third of the way through the read.
    const double before = PeakMemory::resetMB();
    pressOpenWhenAsked();
    EditorFileActions::open(window.hub(), {path}); // back once "Open" was pressed and the read began
    watch.start();
    QPointer<FileOpenProgress> panel;
    const bool up = turnUntil(
        [&] {
            panel = window.findChild<FileOpenProgress*>();
            return panel && panel->isVisible() && panel->progress()->done() * 3 >= panel->progress()->total();
        },
        60);
    if (!up) {
        std::printf("the reading panel did NOT come up\n");
        return -1;
    }
    const qint64 readWhenCancelled = panel->progress()->done();
    QElapsedTimer going;
    going.start();
    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    const bool gone = turnUntil([&] { return panel.isNull(); }, 60);
    const double goneMs = msSince(going);
    settle(50);
    const double cancelling = watch.stop();
    const bool noTab = app.model().tabs().size() == tabsBefore;
    const double peakCancelled = PeakMemory::peakMB() - before;
    // What the read took is given back on workers: read until it stops falling.
    double kept = residentMB() - before;
    for (int look = 0; look < 10; ++look) {
        settle(20);
        QTest::qWait(200);
        const double now = residentMB() - before;
        if (now > kept - 2) break;
        kept = now;
    }
    std::printf("%lld MB script, Cancel clicked at %lld MB read: the panel %s after %.0f ms, a tab: %s; "
                "peak %.0f MB above the moment before, kept after %.0f MB; longest turn %.1f ms\n",
                qlonglong(mb), qlonglong(readWhenCancelled / 1000 / 1000), gone ? "gone" : "NOT gone", goneMs,
                noTab ? "none" : "MADE", peakCancelled, kept, cancelling);

    // Opened again, whole.
    QElapsedTimer took;
    took.start();
    pressOpenWhenAsked();
    EditorFileActions::open(window.hub(), {path});
    watch.start();
    EditorTabModel* tab = nullptr;
    EditorTabView* view = nullptr;
    const bool shown = turnUntil(
        [&] {
            tab = app.model().tabForFile(path);
            view = qobject_cast<EditorTabView*>(window.groupsArea()->groupView(0)->content());
            return tab && view && view->tab() == tab && !view->controller().isLoading() &&
                   !window.findChild<FileOpenProgress*>();
        },
        300);
    settle(20);
    const double opening = watch.stop();
    std::printf("opened again: %s in %.0f ms, longest turn %.1f ms\n", shown ? "whole" : "NOT shown",
                msSince(took), opening);
    const double longest = std::max(cancelling, opening);
    std::printf("longest turn ms: %.1f\n", longest);
    return gone && noTab && shown ? longest : -1;
}

} // namespace orvek::bench
