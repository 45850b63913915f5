// Every road into a trace window in the application as main composes it: documents handed over
// before the windows exist open a turn after the launch, in order; files by kind (a trace document
// in its own window, a script in the editor, a damaged trace with one alert); the explorer's, the
// Tools menu's and the File menu's roads to live traces and the server file window; and the File
// group of a trace window acting on that window while the editor's acts on the editor.

#include "StudioTestHarness.h"

#include "../StudioUI/Support/RecordingDesktop.h"

#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Trace/OpenDocuments.h"
#include "AppLogic/Trace/TraceDocumentReading.h"
#include "AppLogic/Trace/TraceViewModel.h"
#include "Persistence/Lzfse.h"
#include "Persistence/SavedConnection.h"
#include "ProfilerCore/TraceFile.h"
#include "TextKit/NumberText.h"
#include "StudioUI/Registry/ToolRegistry.h"
#include "StudioUI/Settings/SettingsWindow.h"
#include "StudioUI/Shell/SettingsNavigation.h"
#include "StudioUI/Shell/WindowOpener.h"
#include "StudioUI/Sidebar/EditorSidebar.h"
#include "StudioUI/Sidebar/ObjectExplorerView.h"
#include "StudioUI/Trace/EventTableView.h"
#include "StudioUI/Trace/ServerFileOpenView.h"
#include "StudioUI/Trace/TraceDocumentHost.h"
#include "StudioUI/Trace/TraceFileActions.h"
#include "StudioUI/Trace/TraceStatusBar.h"
#include "StudioUI/Trace/TraceWindow.h"
#include "StudioUI/Trace/TraceWindowHost.h"
#include "StudioUI/Trace/TraceWindowToolbar.h"
#include "StudioUI/Window/ToolsCommands.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

TraceDocument roadsDocument(int events) {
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
        e.text = u"SELECT "_s + QString::number(i);
        document.events.push_back(e);
    }
    document.header.eventCount = events;
    return document;
}

QString writeRoadsFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

std::vector<ModalAlert> roadsAlerts() {
    std::vector<ModalAlert> out;
    for (const Modal::Shown& s : Modal::shown())
        if (const auto* a = std::get_if<ModalAlert>(&s)) out.push_back(*a);
    return out;
}

std::vector<TraceDocumentRequest> roadsDocumentRequests(StudioScenes& scenes) {
    std::vector<TraceDocumentRequest> out;
    for (QWidget* w : scenes.traceWindows())
        if (auto* host = qobject_cast<TraceDocumentHost*>(w)) out.push_back(host->request());
    return out;
}

QStringList roadsFileTitles(QMenuBar* bar) {
    QStringList titles;
    for (QAction* top : bar->actions()) {
        if (!top->menu() || top->text().remove(u'&') != u"File"_s) continue;
        Q_EMIT top->menu()->aboutToShow();
        for (QAction* a : top->menu()->actions())
            if (!a->isSeparator()) titles << a->text().section(u'\t', 0, 0);
    }
    return titles;
}

// A window holding a trace, as a trace window holds its own.
class RoadsTraceWindow final : public QMainWindow, public TraceHolder {
public:
    explicit RoadsTraceWindow(TraceViewModel& trace)
        : m_trace(trace) {}
    TraceViewModel* heldTrace() const override { return &m_trace; }
    void saveTrace(TraceViewModel& trace, bool saveAs, QWidget* window) override {
        TraceFileActions::save(trace, saveAs, window);
    }
    void exportTrace(TraceViewModel& trace, ExportFormat format, QWidget* window) override {
        TraceFileActions::exportRows(trace, format, m_desktop, window);
    }

private:
    TraceViewModel& m_trace;
    testing::RecordingDesktop m_desktop;
};

QAction* roadsFileItem(QMenuBar* bar, const QString& title) {
    for (QAction* top : bar->actions()) {
        if (!top->menu() || top->text().remove(u'&') != u"File"_s) continue;
        Q_EMIT top->menu()->aboutToShow();
        for (QAction* a : top->menu()->actions())
            if (a->text().section(u'\t', 0, 0) == title) return a;
    }
    return nullptr;
}

TEST(StudioTraceRoads, DocumentsAskedForBeforeTheLaunchFinishesOpenInOrder) {
    StudioHarness app;
    app.studio = std::make_unique<Studio>(app.options());
    // Handed over while the application was still starting, through the opener the studio made.
    const TraceDocumentRequest first{OpenDocuments::shared().add(roadsDocument(2), u"first"_s, std::nullopt)};
    const TraceDocumentRequest second{
        OpenDocuments::shared().add(roadsDocument(3), u"second"_s, std::nullopt)};
    app.studio->scenes().opener().show(first);
    app.studio->scenes().opener().show(second);
    app.studio->delegate().finishLaunching();
    ASSERT_TRUE(test::waitUntil([&] { return app.studio->scenes().traceWindows().size() == 2u; }));
    EXPECT_EQ(roadsDocumentRequests(app.studio->scenes()),
              (std::vector<TraceDocumentRequest>{first, second}));
    for (QWidget* w : app.studio->scenes().traceWindows())
        EXPECT_TRUE(w->isVisible());
    (void)OpenDocuments::shared().take(first.id);
    (void)OpenDocuments::shared().take(second.id);
}

TEST(StudioTraceRoads, FilesOpenByKindAndADamagedTraceSaysSoOnce) {
    StudioHarness app;
    app.start();
    const QString trace =
        writeRoadsFile(app.folder() + u"/Night shift.ORVEKTRACE"_s, TraceFile::encode(roadsDocument(5)));
    const QString damaged = writeRoadsFile(app.folder() + u"/damaged.orvektrace"_s, "not a trace at all");
    const QString script = writeRoadsFile(app.folder() + u"/report.sql"_s, "SELECT 1;\n");
    Modal::clearShown();
    app.studio->delegate().open({trace, damaged, script});
    ASSERT_TRUE(test::waitUntil([&] {
        const EditorTabModel* tab = app.model().selectedTab();
        return app.studio->scenes().traceWindows().size() == 1u && !roadsAlerts().empty() && tab &&
               tab->fileURL() == script;
    }));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QWidget* window = app.studio->scenes().traceWindows().front();
    auto* host = qobject_cast<TraceDocumentHost*>(window);
    ASSERT_NE(host, nullptr) << window->metaObject()->className();
    EXPECT_EQ(app.studio->scenes().traceDocumentWindow(host->request()), window);
    EXPECT_EQ(window->size(), QSize(1200, 760)); // as a live trace's window
    ASSERT_EQ(roadsAlerts().size(), 1u);
    EXPECT_EQ(roadsAlerts()[0].text, u"Couldn't open \u201Cdamaged.orvektrace\u201D"_s);
    (void)OpenDocuments::shared().take(host->request().id);

    // Through the editor's own opening too: the trace goes to a window of its own, never a tab.
    const std::size_t tabs = app.model().tabs().size();
    app.studio->hub().windows().openTraceFile(trace);
    ASSERT_TRUE(test::waitUntil([&] { return app.studio->scenes().traceWindows().size() == 2u; }));
    EXPECT_EQ(app.model().tabs().size(), tabs);
    for (const TraceDocumentRequest& r : roadsDocumentRequests(app.studio->scenes()))
        (void)OpenDocuments::shared().take(r.id);
}

TEST(StudioTraceRoads, ADocumentOpensToTheBoundWithItsMessageAndOneOverTheTextBoundIsRefused) {
    StudioHarness app;
    StudioOptions options = app.options();
    const QByteArray large = TraceFile::encode(roadsDocument(8));
    const QByteArray small = TraceFile::encode(roadsDocument(2));
    const qint64 smallText = Lzfse::decode(small)->size();
    // The bound main sets follows the computer; this one is small, as the texts of two events.
    options.traceDocumentBounds = TraceDocumentBounds{smallText + 2000, 5};
    app.studio = std::make_unique<Studio>(options);
    app.studio->delegate().finishLaunching();
    const QString over = writeRoadsFile(app.folder() + u"/Eight.orvektrace"_s, large);
    const QString under = writeRoadsFile(app.folder() + u"/Two.orvektrace"_s, small);
    const QByteArray huge = TraceFile::encode(roadsDocument(40)); // under 10 KB of text: shown in bytes
    const QString tooLarge = writeRoadsFile(app.folder() + u"/Huge.orvektrace"_s, huge);
    Modal::clearShown();

    const auto shownRows = [](TraceDocumentHost* host) {
        auto* grid = host->findChild<EventTableView*>();
        return grid && grid->model() ? grid->model()->rowCount() : -1;
    };
    const auto statusTexts = [](TraceDocumentHost* host) {
        auto* status = host->findChild<TraceStatusBar*>();
        return status ? status->itemTexts() : QStringList();
    };
    struct Case {
        QString path;
        int rows;
        QString message; // empty: no message of a cut
    };
    const Case cases[] = {
        {over, 5, u"This trace holds 8 events; the first 5 are shown."_s},
        {under, 2, QString()},
    };
    for (const Case& c : cases) {
        const std::size_t before = app.studio->scenes().traceWindows().size();
        app.studio->delegate().open({c.path});
        ASSERT_TRUE(test::waitUntil([&] { return app.studio->scenes().traceWindows().size() == before + 1; }))
            << c.path.toStdString();
        auto* host = qobject_cast<TraceDocumentHost*>(app.studio->scenes().traceWindows().back());
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return shownRows(host) == c.rows; })) << shownRows(host);
        const QStringList texts = statusTexts(host);
        if (c.message.isEmpty()) {
            for (const QString& text : texts)
                EXPECT_FALSE(text.endsWith(u"are shown."_s)) << text.toStdString();
        } else {
            EXPECT_TRUE(texts.contains(c.message)) << texts.join(u" | "_s).toStdString();
        }
    }
    EXPECT_TRUE(roadsAlerts().empty());

    // Over the text bound: refused with both sizes, no window.
    const std::size_t windows = app.studio->scenes().traceWindows().size();
    app.studio->delegate().open({tooLarge});
    ASSERT_TRUE(test::waitUntil([&] { return !roadsAlerts().empty(); }));
    EXPECT_EQ(app.studio->scenes().traceWindows().size(), windows);
    EXPECT_EQ(roadsAlerts()[0].text, u"Couldn't open \u201CHuge.orvektrace\u201D"_s);
    const qint64 hugeText = Lzfse::decode(huge)->size();
    EXPECT_EQ(roadsAlerts()[0].informativeText,
              u"This trace is too large to open. It holds "_s + NumberText::grouped(hugeText) +
                  u" bytes of events; traces of up to "_s + NumberText::grouped(smallText + 2000) +
                  u" bytes open on this computer."_s);
}

// A long trace opened through File ▸ Open… has its window at once, with the reading's progress and
// Cancel under the events read so far; Cancel stops the read and the window goes, asking nothing.
TEST(StudioTraceRoads, ALongTraceShowsItsWindowAndProgressAtOnceAndCancelStopsTheRead) {
    StudioHarness app;
    app.start();
    constexpr int events = 150'000;
    const QString path =
        writeRoadsFile(app.folder() + u"/Long night.orvektrace"_s, TraceFile::encode(roadsDocument(events)));
    Modal::clearShown();
    Modal::setChosenPaths({path});
    Modal::queueAnswer(ModalAnswer::ok);
    app.menuItem(u"File"_s, u"Open\u2026"_s)->trigger();
    TraceDocumentHost* host = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        const auto windows = app.studio->scenes().traceWindows();
        host = windows.empty() ? nullptr : qobject_cast<TraceDocumentHost*>(windows.back());
        return host && host->isVisible() && host->model();
    }));
    Modal::setChosenPaths({});
    QPointer<TraceDocumentHost> watched(host);
    // Shown while the file is still being read: the progress, its text and Cancel.
    ASSERT_NE(host->reading(), nullptr);
    EXPECT_FALSE(host->reading()->isFinished());
    ASSERT_NE(host->cancelButton(), nullptr);
    EXPECT_TRUE(host->cancelButton()->isVisible());
    EXPECT_TRUE(host->readingProgress()->isVisible());
    EXPECT_TRUE(host->readingText()->text().startsWith(u"Reading\u2026 "_s))
        << host->readingText()->text().toStdString();
    EXPECT_TRUE(host->readingText()->text().endsWith(u" of 150,000 events"_s));
    EXPECT_EQ(host->windowTitle().contains(u"Long night"_s), true) << host->windowTitle().toStdString();
    // The events read so far are in the window's store before the read ends.
    ASSERT_TRUE(
        test::waitUntil([&] { return host->model()->store().count() > 0 || host->reading()->isFinished(); }));
    ASSERT_FALSE(host->reading()->isFinished()) << "read to its end before a batch was shown";
    TraceDocumentReading* reading = host->reading();
    QPointer<TraceDocumentReading> watchedReading(reading);
    QTest::mouseClick(host->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(watched.isNull() || !watched->isVisible());
    if (watchedReading) {
        EXPECT_TRUE(watchedReading->isCancelled());
    }
    ASSERT_TRUE(test::waitUntil([&] { return app.studio->scenes().traceWindows().empty(); }));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(roadsAlerts().empty()); // no alert, no question about unsaved events

    // Read to its end, the window keeps every event and the reading's progress and Cancel go.
    const QString shortTrace =
        writeRoadsFile(app.folder() + u"/Short night.orvektrace"_s, TraceFile::encode(roadsDocument(7)));
    app.studio->delegate().open({shortTrace});
    ASSERT_TRUE(test::waitUntil([&] {
        const auto windows = app.studio->scenes().traceWindows();
        host = windows.empty() ? nullptr : qobject_cast<TraceDocumentHost*>(windows.back());
        return host && host->model() && !host->reading();
    }));
    EXPECT_EQ(host->model()->store().count(), 7);
    EXPECT_EQ(host->cancelButton(), nullptr);
    EXPECT_FALSE(host->statusBar()->isVisible());
    EXPECT_FALSE(host->model()->hasUnsavedEvents());
    EXPECT_TRUE(roadsAlerts().empty());
    (void)host->close();
}

// A fault found once the window is open (a damaged event line past a good header) is told in one
// alert naming the file, and the window of what was no whole document goes.
TEST(StudioTraceRoads, AnEventLineFoundDamagedAfterTheWindowOpenedSaysSoAndTheWindowGoes) {
    StudioHarness app;
    app.start();
    const QByteArray plain = R"({"format":"orvektrace","version":1,"savedAt":1800021787,"eventCount":2})"
                             "\n"
                             R"({"id":1,"kind":"login","timestamp":1800021787.25,"startTime":1800021787.25})"
                             "\n{damaged";
    const QString path = writeRoadsFile(app.folder() + u"/Cut short.orvektrace"_s, Lzfse::encode(plain));
    Modal::clearShown();
    app.studio->delegate().open({path});
    ASSERT_TRUE(test::waitUntil([&] { return !roadsAlerts().empty(); }));
    ASSERT_TRUE(test::waitUntil([&] { return app.studio->scenes().traceWindows().empty(); }));
    ASSERT_EQ(roadsAlerts().size(), 1u);
    EXPECT_EQ(roadsAlerts()[0].text, u"Couldn't open \u201CCut short.orvektrace\u201D"_s);
    EXPECT_EQ(roadsAlerts()[0].informativeText,
              userMessage(AppError(TraceFileError::corrupt(u"event 2 can't be read"_s))));
}

TEST(StudioTraceRoads, EveryRoadToALiveTraceOrTheServerFileWindowOpensTheRightWindow) {
    StudioHarness app;
    app.start();
    Studio& studio = *app.studio;
    const QUuid connection = QUuid::createUuid();
    struct Road {
        const char* name;
        std::function<void(const TraceWindowRequest&)> open;
    };
    const Road roads[] = {
        {"explorer", [windows = studio.sidebarContext().explorer.windows](
                         const TraceWindowRequest& request) { windows->openTraceWindow(request); }},
        {"tools menu", [&windows = studio.toolsHooks().windows](
                           const TraceWindowRequest& request) { windows.openTraceWindow(request); }},
    };
    std::size_t count = 0;
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const TraceWindowRequest request(connection, QUuid::createUuid(), u"TSQL"_s);
        ASSERT_TRUE(road.open);
        road.open(request);
        ASSERT_EQ(studio.scenes().traceWindows().size(), ++count);
        auto* host = qobject_cast<TraceWindowHost*>(studio.scenes().traceWindow(request));
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->request(), request);
        EXPECT_TRUE(host->isVisible());
        EXPECT_EQ(host->size(), QSize(1200, 760)); // the "Trace" windows' size
        road.open(request);                        // the same request: the same window
        EXPECT_EQ(studio.scenes().traceWindows().size(), count);
    }

    // "Trace This Tab" without a connected query tab asks for one; nothing says tracing is missing.
    Modal::clearShown();
    app.model().newTab(std::nullopt, std::nullopt, u"SELECT 1"_s);
    app.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.window()));
    app.menuItem(u"Query"_s, u"Trace This Tab"_s)->trigger();
    ASSERT_EQ(roadsAlerts().size(), 1u);
    EXPECT_EQ(roadsAlerts()[0].informativeText, u"Select a query tab that has a connection."_s);

    // The server file window: one, from the File menu and the Tools menu alike.
    app.menuItem(u"File"_s, u"Open Server Trace File\u2026"_s)->trigger();
    auto* serverFile =
        qobject_cast<ServerFileOpenView*>(studio.scenes().window(ToolRegistry::serverFileWindow));
    ASSERT_NE(serverFile, nullptr);
    EXPECT_TRUE(serverFile->isVisible());
    EXPECT_EQ(serverFile->windowTitle(), u"Open Server Trace File"_s);
    serverFile->hide();
    app.menuItem(u"Tools"_s, u"Open Server Trace File\u2026"_s)->trigger();
    EXPECT_EQ(studio.scenes().window(ToolRegistry::serverFileWindow), serverFile);
    EXPECT_TRUE(serverFile->isVisible());

    // "New Profiler Trace…" follows the opening items and asks for a server; with none saved it says so.
    const QStringList titles = roadsFileTitles(app.window()->menuBar());
    const qsizetype at = titles.indexOf(u"New Profiler Trace\u2026"_s);
    ASSERT_GE(at, 1);
    EXPECT_EQ(titles[at - 1], u"Open Server Trace File\u2026"_s);
    Modal::clearShown();
    app.menuItem(u"File"_s, u"New Profiler Trace\u2026"_s)->trigger();
    ASSERT_EQ(roadsAlerts().size(), 1u);
    EXPECT_EQ(roadsAlerts()[0].text, u"No saved connections"_s);
}

// The Tools menu's "SQL Server Profiler…" and each window's File menu "New Profiler Trace…" ask
// which server to trace over the window the item was chosen in, whichever window is active: the
// real chooser, as a user meets it, is found and closed as it shows.
TEST(StudioTraceRoads, BothProfilerItemsAskOverTheWindowTheyWereChosenIn) {
    StudioHarness app;
    ASSERT_TRUE(app.connections
                    ->save({SavedConnection(QUuid::createUuid(), u"Shop"_s, u"127.0.0.1"_s, 1, u"shop_app"_s,
                                            std::nullopt, false, false)})
                    .has_value());
    EditorWindow& editor = app.start();
    app.menuItem(u"File"_s, u"Open Server Trace File\u2026"_s)->trigger();
    auto* serverFile =
        qobject_cast<ServerFileOpenView*>(app.studio->scenes().window(ToolRegistry::serverFileWindow));
    ASSERT_NE(serverFile, nullptr);
    ASSERT_TRUE(serverFile->isVisible());

    Modal::setTestHost(false);
    struct Restore {
        ~Restore() { Modal::setTestHost(true); }
    } restore;
    struct Case {
        const char* name;
        QMainWindow* chosenIn;
        QString menu;
        QString title;
        QWidget* active; // the other window, in front as the item is chosen
    };
    const Case cases[] = {
        {"the editor's Tools menu", &editor, u"Tools"_s, u"SQL Server Profiler\u2026"_s, serverFile},
        {"the editor's File menu", &editor, u"File"_s, u"New Profiler Trace\u2026"_s, serverFile},
        {"the server file window's File menu", serverFile, u"File"_s, u"New Profiler Trace\u2026"_s, &editor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.active->raise();
        c.active->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.active));
        QAction* item = nullptr;
        for (QAction* top : c.chosenIn->menuBar()->actions())
            if (top->menu() && top->text().remove(u'&') == c.menu)
                for (QAction* a : top->menu()->actions())
                    if (a->text().section(u'\t', 0, 0) == c.title) item = a;
        ASSERT_NE(item, nullptr);
        // Runs inside the chooser's own event loop, once it is up.
        QPointer<QWidget> over;
        QString asked;
        QTimer::singleShot(0, [&] {
            QWidget* shown = QApplication::activeModalWidget();
            if (!shown) return;
            over = shown->parentWidget();
            asked = shown->windowTitle();
            if (auto* dialog = qobject_cast<QDialog*>(shown)) dialog->reject();
        });
        item->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(asked, u"New Profiler Trace"_s);
        EXPECT_EQ(over.data(), static_cast<QWidget*>(c.chosenIn));
        EXPECT_TRUE(app.studio->scenes().traceWindows().empty()) << "cancelled: no trace starts";
    }
}

TEST(StudioTraceRoads, EachWindowsFileGroupActsOnItsOwnWindow) {
    StudioHarness app;
    EditorWindow& editor = app.start();
    // The editor's group: its tabs, with the trace half beside them and no trace to export.
    for (const QString& title : {u"Open Trace\u2026"_s, u"Open Server Trace File\u2026"_s, u"Close Tab"_s})
        EXPECT_NE(app.menuItem(u"File"_s, title), nullptr) << title.toStdString();
    EXPECT_EQ(app.menuItem(u"File"_s, u"Open Trace\u2026"_s)->shortcut(),
              QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O));
    ASSERT_NE(app.menuItem(u"File"_s, u"Export Rows"_s), nullptr);
    EXPECT_FALSE(app.menuItem(u"File"_s, u"Export Rows"_s)->isEnabled());

    // A trace window's bar as the composition fills it, over the window's own trace.
    TraceViewModel model(app.options().env.value(), roadsDocument(3), u"Shop"_s, std::nullopt);
    RoadsTraceWindow traceWindow(model);
    traceWindow.setCentralWidget(new QWidget);
    app.studio->traceContext().menus.installWindowMenus(traceWindow.menuBar());
    EXPECT_EQ(roadsFileTitles(traceWindow.menuBar()),
              (QStringList{u"Open\u2026"_s, u"Open Folder\u2026"_s, u"Open Trace\u2026"_s,
                           u"Open Server Trace File\u2026"_s, u"New Profiler Trace\u2026"_s, u"Close"_s,
                           u"Close Window"_s, u"Save"_s, u"Save As\u2026"_s, u"Export Rows"_s,
                           u"Settings\u2026"_s, u"Quit"_s}));
    EXPECT_TRUE(roadsFileItem(traceWindow.menuBar(), u"Save"_s)->isEnabled());
    EXPECT_TRUE(roadsFileItem(traceWindow.menuBar(), u"Export Rows"_s)->isEnabled());

    // The application's chords reach the item of the window in front with a second bar on screen.
    traceWindow.resize(600, 400);
    traceWindow.show();
    app.press(&editor, QKeyCombination(Qt::ControlModifier, Qt::Key_Comma));
    ASSERT_TRUE(test::waitUntil([&] { return app.studio->scenes().settingsWindow() != nullptr; }));
    app.studio->scenes().settingsWindow()->close();

    // Ctrl+W in the editor closes a tab, not the trace window; in the trace window, that window.
    traceWindow.resize(600, 400);
    traceWindow.show();
    app.model().newTab(std::nullopt, std::nullopt, QString());
    QCoreApplication::processEvents();
    const std::size_t tabs = app.model().tabs().size();
    app.press(&editor, QKeyCombination(Qt::ControlModifier, Qt::Key_W));
    ASSERT_TRUE(test::waitUntil([&] { return app.model().tabs().size() == tabs - 1; }));
    EXPECT_TRUE(traceWindow.isVisible());

    Modal::clearShown();
    traceWindow.raise();
    traceWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&traceWindow));
    // Ctrl+S saves the trace, never the editor's tab.
    QTest::keyClick(&traceWindow, Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    for (const Modal::Shown& s : Modal::shown()) {
        if (const auto* request = std::get_if<ModalFileRequest>(&s)) {
            EXPECT_FALSE(request->suggestedName.endsWith(u".sql"_s)) << request->suggestedName.toStdString();
        }
    }
    QTest::keyClick(&traceWindow, Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(test::waitUntil([&] { return !traceWindow.isVisible(); }));
    EXPECT_EQ(app.model().tabs().size(), tabs - 1);
    EXPECT_TRUE(editor.isVisible());
}

TEST(StudioTraceRoads, ATraceWindowsStatementsOpenInTheEditorAndItsRulesInSettings) {
    StudioHarness app;
    const QUuid saved = QUuid::createUuid();
    ASSERT_TRUE(
        app.connections
            ->save({SavedConnection(saved, u"Shop"_s, u"127.0.0.1"_s, 1433, u"shop_app"_s, std::nullopt,
                                    false, false, std::nullopt, ConnectionColorTag::production)})
            .has_value());
    EditorWindow& editor = app.start();
    const TraceWindowContext context = app.studio->traceContext();
    struct Case {
        std::optional<QUuid> connection;
        QString database;
        QString text;
        std::optional<QString> tabDatabase;
    };
    const Case cases[] = {
        {saved, u"Sales"_s, u"SELECT * FROM dbo.Orders WHERE OrderID = 7"_s, u"Sales"_s},
        {std::nullopt, QString(), u"EXEC dbo.Nightly"_s, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        editor.hide();
        context.editor.openQuery(c.connection, c.database, c.text);
        const EditorTabModel* tab = app.model().selectedTab();
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->text(), c.text);
        EXPECT_EQ(tab->connectionID(), c.connection);
        EXPECT_EQ(tab->database(), c.tabDatabase);
        EXPECT_TRUE(editor.isVisible());
    }
    // "Highlight Rules…" in a trace window's toolbar.
    SettingsNavigation::shared().setPane(SettingsPane::general);
    const TraceDocumentRequest document{
        OpenDocuments::shared().add(roadsDocument(1), u"Shop"_s, std::nullopt)};
    auto* host = qobject_cast<TraceDocumentHost*>(app.studio->scenes().showTraceDocumentWindow(document));
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->traceWindow(), nullptr);
    host->traceWindow()->toolbar()->highlightRulesAction()->trigger();
    ASSERT_NE(app.studio->scenes().settingsWindow(), nullptr);
    EXPECT_TRUE(app.studio->scenes().settingsWindow()->isVisible());
    EXPECT_EQ(SettingsNavigation::shared().pane(), SettingsPane::highlighting);
}

} // namespace
} // namespace orvek::apptest

namespace orvek::apptest {
namespace {

// Quitting closes every window before the scenes go: an activity monitor open then is still open
// at the next launch, while one the user closed before quitting is not.
TEST(StudioMonitorRoads, MonitorsOpenAtQuitReopenAtTheNextLaunch) {
    StudioHarness app;
    app.start();
    StudioScenes& scenes = app.studio->scenes();
    const ActivityMonitorRequest kept{QUuid::createUuid()};
    const ActivityMonitorRequest closed{QUuid::createUuid()};
    ASSERT_NE(scenes.showMonitorWindow(kept), nullptr);
    QWidget* shut = scenes.showMonitorWindow(closed);
    ASSERT_NE(shut, nullptr);
    shut->close();
    ASSERT_TRUE(test::waitUntil([&] { return scenes.monitorWindow(closed) == nullptr; }));

    // What the quit does once its questions are answered: the window system closes every window.
    app.studio->delegate().terminate();
    for (QWidget* window : QApplication::topLevelWidgets())
        window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.stop();

    app.start();
    QWidget* reopened = app.studio->scenes().monitorWindow(kept);
    EXPECT_NE(reopened, nullptr);
    EXPECT_EQ(app.studio->scenes().monitorWindow(closed), nullptr);
    // The settings outlive the test: closed by the user, the monitor is not reopened by the next
    // launch, which would otherwise take the window's activation from every later test's editor.
    if (reopened) {
        reopened->close();
        EXPECT_TRUE(test::waitUntil([&] { return app.studio->scenes().monitorWindow(kept) == nullptr; }));
    }
    EXPECT_TRUE(app.studio->scenes().keptMonitorRequests().empty());
}

// A saved connection whose live trace windows open and build their models without a server: the
// windows capture nothing until asked, and the test hands their models events as a capture would.
struct UnsavedTraceApp {
    StudioHarness app;
    QUuid connection = QUuid::createUuid();

    UnsavedTraceApp() {
        EXPECT_TRUE(app.connections
                        ->save({SavedConnection(connection, u"Shop"_s, u"127.0.0.1"_s, 1433, u"shop_app"_s,
                                                std::nullopt, false, false)})
                        .has_value());
        EXPECT_TRUE(app.passwords->setPassword(u"secret"_s, connection).has_value());
        app.start();
    }
    // A live trace window opened the way the Tools menu opens one, holding `events` captured events.
    TraceWindowHost* open(int events) {
        const TraceWindowRequest request(connection, QUuid::createUuid(), std::nullopt);
        app.studio->toolsHooks().windows.openTraceWindow(request);
        auto* host = qobject_cast<TraceWindowHost*>(app.studio->scenes().traceWindow(request));
        // The window builds its model once the password comes from the password thread.
        if (!host || !test::waitUntil([&] { return host->model() != nullptr; })) return nullptr;
        if (events > 0) host->model()->appendEvents(roadsDocument(events).events);
        return host;
    }
};

TEST(StudioTraceRoads, ClosingATraceWindowAsksBeforeItsUnsavedEventsGo) {
    UnsavedTraceApp t;
    StudioScenes& scenes = t.app.studio->scenes();

    // Nothing captured: the window closes without a question.
    QPointer<TraceWindowHost> quiet = t.open(0);
    ASSERT_TRUE(quiet);
    Modal::clearShown();
    EXPECT_TRUE(quiet->close());
    EXPECT_TRUE(roadsAlerts().empty());

    QPointer<TraceWindowHost> host = t.open(3);
    ASSERT_TRUE(host);
    ASSERT_TRUE(host->model()->hasUnsavedEvents());

    // Cancel keeps the window and its events.
    Modal::clearShown();
    Modal::queueAnswer(ModalAnswer::firstButton + 2);
    EXPECT_FALSE(host->close());
    ASSERT_EQ(roadsAlerts().size(), 1u);
    EXPECT_EQ(roadsAlerts()[0].text, u"Save the trace \u201CShop\u201D?"_s);
    EXPECT_EQ(roadsAlerts()[0].informativeText,
              u"3 captured events are not saved. They will be lost if you don't save them."_s);
    EXPECT_EQ(roadsAlerts()[0].buttons, (QStringList{u"Save"_s, u"Don't Save"_s, u"Cancel"_s}));
    EXPECT_TRUE(host->isVisible());

    // Save with the panel cancelled: nothing written, the window stays; asked again on the next close.
    Modal::clearShown();
    Modal::queueAnswer(ModalAnswer::firstButton);
    Modal::queueAnswer(ModalAnswer::cancel);
    host->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(host);
    EXPECT_TRUE(host->isVisible());

    // Save with a file chosen: the trace is written and then the window closes.
    const QString path = t.app.folder() + u"/Shop at noon.orvektrace"_s;
    Modal::clearShown();
    Modal::setChosenPaths({path});
    Modal::queueAnswer(ModalAnswer::firstButton);
    Modal::queueAnswer(ModalAnswer::ok);
    host->close();
    ASSERT_TRUE(test::waitUntil([&] { return !host; }));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto saved = TraceFile::decode(file.readAll());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->events.size(), 3u);

    // Don't Save lets them go: the window closes at once.
    QPointer<TraceWindowHost> other = t.open(2);
    ASSERT_TRUE(other);
    Modal::clearShown();
    Modal::queueAnswer(ModalAnswer::firstButton + 1);
    EXPECT_TRUE(other->close());
    ASSERT_TRUE(test::waitUntil([&] { return !other; }));
    EXPECT_EQ(roadsAlerts().size(), 1u);
    EXPECT_TRUE(scenes.traceWindows().empty());
    Modal::setChosenPaths({});
}

TEST(StudioTraceRoads, QuittingAsksAboutEachTraceWindowWithUnsavedEventsOnce) {
    UnsavedTraceApp t;
    int& terminated = t.app.ended;
    QPointer<TraceWindowHost> first = t.open(2);
    QPointer<TraceWindowHost> empty = t.open(0);
    QPointer<TraceWindowHost> second = t.open(4);
    ASSERT_TRUE(first && empty && second);

    // Cancel at the first question keeps everything and asks nothing more.
    Modal::clearShown();
    Modal::queueAnswer(ModalAnswer::firstButton + 2);
    EXPECT_EQ(t.app.studio->delegate().requestQuit(), TerminateReply::cancel);
    ASSERT_EQ(roadsAlerts().size(), 1u);
    EXPECT_EQ(roadsAlerts()[0].text, u"Save the trace \u201CShop\u201D before quitting?"_s);
    EXPECT_EQ(roadsAlerts()[0].informativeText,
              u"2 captured events are not saved. They will be lost if you don't save them."_s);
    EXPECT_EQ(terminated, 0);

    // Don't Save for the first, Save for the second: the quit goes on once the file is written, and
    // the first is not asked about again.
    const QString path = t.app.folder() + u"/Second.orvektrace"_s;
    Modal::clearShown();
    Modal::setChosenPaths({path});
    Modal::queueAnswer(ModalAnswer::firstButton + 1);
    Modal::queueAnswer(ModalAnswer::firstButton);
    Modal::queueAnswer(ModalAnswer::ok);
    EXPECT_EQ(t.app.studio->delegate().requestQuit(), TerminateReply::later);
    ASSERT_TRUE(test::waitUntil([&] { return terminated > 0; }));
    const std::vector<ModalAlert> alerts = roadsAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].informativeText,
              u"4 captured events are not saved. They will be lost if you don't save them."_s);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(second->model()->hasUnsavedEvents());

    // A later quit is a fresh one: the events still unsaved are asked about again.
    Modal::clearShown();
    terminated = 0;
    EXPECT_EQ(t.app.studio->delegate().requestQuit(), TerminateReply::cancel);
    EXPECT_EQ(roadsAlerts().size(), 1u);
    Modal::setChosenPaths({});
}

} // namespace
} // namespace orvek::apptest
