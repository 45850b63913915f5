/*
 * Puts a Files pane over the inherited tree model, drives it with simulated key and mouse events,
 * and lets tests read the outcome from rows, selection, alerts and recorders. SetUp builds the
 * editor hub first and then calls showPane, which a test may call again for a new pane over the
 * same model. Helpers name items by their path relative to the script folder. Those that send
 * input or set the selection run the event loop briefly afterwards, but results that come from
 * disk still need waitUntil.
 */
#pragma once
// The Files pane over a real script folder (the tree tests' fixture: a temporary folder, the Trash
// under a throw-away XDG_DATA_HOME, a clock moved by hand), in a shown window, with the desktop's
// doors (programs, the file manager, default applications) recorded instead of opened.

#include "../Support/RecordingAnalyses.h"
#include "../Support/RecordingDesktop.h"
#include "../Support/RecordingNavigation.h"
#include "../Support/RecordingSidebars.h"
#include "../Support/RecordingWindows.h"
#include "AppLogic/FileTreeModel/FilePaneFixture.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "OrvekUI/Modal/Modal.h"
#include "StudioUI/Files/FileRowsModel.h"
#include "StudioUI/Files/FileTreeView.h"
#include "StudioUI/Files/FilesCommands.h"
#include "StudioUI/Files/FilesPane.h"
#include "StudioUI/Files/InlineNameField.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/FilesHub.h"
#include "support/EventLoopWait.h"

#include <QApplication>
#include <QDrag>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace orvek::testing {

using namespace orvek::test;

struct FilesPaneTest : FilePane {
    KeymapStore keys{nullptr}; // outlives the hub
    std::unique_ptr<EditorHub> hub;
    std::unique_ptr<FilesHub> files;
    std::unique_ptr<QWidget> host;
    FilesPane* pane = nullptr;
    RecordingDesktop desktop;
    RecordingWindows windows;
    RecordingAnalyses analyses;
    RecordingNavigation objectNavigation;
    RecordingSidebars sidebars;
    // What a drag out of the tree does while it runs; none: the window system's drag.
    std::function<Qt::DropAction(QDrag&)> dragging;

    void SetUp() override {
        FilePane::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so without this check
        // *window could be used before it exists.
        if (HasFatalFailure()) return;
        // Modal keeps its record and queued answers in static state, so those of an earlier test
        // would otherwise leak into this one.
        Modal::clearShown();
        Modal::clearAnswers();
        hub = std::make_unique<EditorHub>(*window, desktop, windows, analyses, objectNavigation, sidebars,
                                          ws.defaults, &keys);
        showPane(nullptr);
    }
    // The pane over a fresh Files state of the tree, offering the analyses when given.
    void showPane(CodeAnalysisService* offered) {
        // The old pane was built on *files, so it has to go before the assignment below destroys
        // that hub. Pointers taken from pane or view() before the call are no longer valid after
        // it.
        host.reset();
        files = std::make_unique<FilesHub>(
            FilesHub::Services{
                .fileTabs = *window,
                .toolTabs = *window,
                .desktop = desktop,
                .defaults = ws.defaults,
                .time = window->env().timeSource(),
                .window = [this] { return hub->window(); },
                .actions = FilesCommands::windowActions(*hub),
            },
            model.get(), offered, FilesHub::Seams{.execDrag = [this](QDrag& drag) {
                // dragging is looked up when the drag runs, so a test can set it after the pane is
                // built.
                return dragging ? dragging(drag) : drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
            }});
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The host owns the pane as its parent; the plain pointer is valid only until host is
        // reset.
        pane = new FilesPane(*files, host.get());
        layout->addWidget(pane);
        host->resize(320, 640);
        host->show();
        host->activateWindow();
        settle();
    }
    void TearDown() override {
        // Teardown runs from user to used: the pane, its files hub, then the editor hub whose
        // window and actions that one borrows. The recorders are declared after hub, so leaving
        // this to member destruction would end them while the hub still refers to them.
        host.reset();
        files.reset();
        hub.reset();
        Modal::clearAnswers();
        Modal::clearShown();
        FilePane::TearDown();
    }

    static void settle(int rounds = 4) {
        // Handling one event may post another, so a single pass is not enough. This is a fixed
        // effort and checks no condition.
        for (int i = 0; i < rounds; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QTest::qWait(2);
        }
    }

    FileTreeView* view() const { return pane->tree(); }
    QWidget* viewport() const { return view()->viewport(); }
    int rowOf(const QString& relative) const {
        return view()->rows()->indexOf(relative.isEmpty() ? p({}) : p(relative));
    }
    QPoint centre(const QString& relative) const { return view()->rowRect(p(relative)).center(); }
    void click(const QString& relative, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // A failed ASSERT here leaves only this helper, and the calling test runs on.
        ASSERT_TRUE(waitUntil([&] { return rowOf(relative) >= 0; })) << relative.toStdString();
        QTest::mouseClick(viewport(), Qt::LeftButton, mods, centre(relative));
        settle(2);
    }
    // As the mouse gives it: press, release, a second press, the double click, release.
    void doubleClick(const QString& relative, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        ASSERT_TRUE(waitUntil([&] { return rowOf(relative) >= 0; })) << relative.toStdString();
        // The point is read once, so all the events land on the same spot even if the first click
        // changes the rows.
        const QPoint at = centre(relative);
        QTest::mouseClick(viewport(), Qt::LeftButton, mods, at);
        QTest::mousePress(viewport(), Qt::LeftButton, mods, at);
        QTest::mouseDClick(viewport(), Qt::LeftButton, mods, at);
        QTest::mouseRelease(viewport(), Qt::LeftButton, mods, at);
        settle(2);
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Every key goes to the list, even if the name field had the keyboard; to type into the
        // field, send the key to it directly.
        view()->setFocus();
        QTest::keyClick(view(), Qt::Key(k), mods);
        settle(2);
    }
    void selectOnly(const QStringList& relatives) {
        // The model is set directly, so an item needs no visible row: b/two.sql can be selected
        // while "b" is closed. An empty list clears the selection.
        model->setSelection(paths(relatives));
        settle(1);
    }
    std::vector<ModalAlert> alerts() const {
        std::vector<ModalAlert> out;
        // The record also holds other requests, such as folder choosers, which are skipped here.
        for (const Modal::Shown& s : Modal::shown())
            if (const auto* a = std::get_if<ModalAlert>(&s)) out.push_back(*a);
        return out;
    }
    static QStringList titles(QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    }
    static QAction* action(QMenu* menu, const QString& title) {
        for (QAction* a : menu->actions())
            if (a->text() == title) return a;
        // Titles must match exactly, ellipsis included; otherwise the result is null, so check it
        // before triggering.
        return nullptr;
    }
    // A file with text in the script folder.
    void write(const QString& relative, const QByteArray& text = "select 1\n") {
        // Missing parent folders are created first, as opening the file would fail without them.
        // An existing file is overwritten.
        QDir().mkpath(QFileInfo(p(relative)).path());
        QFile f(p(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

} // namespace orvek::testing
