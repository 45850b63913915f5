// Launch, links and files handed to the application, and the quit road through the delegate.

#include "../Support/EditorTestSupport.h"
#include "../Support/RecordingWindowMakers.h"

#include "AppLogic/Settings/AliasSettings.h"
#include "AppLogic/Settings/FormatProfileStore.h"
#include "AppLogic/Settings/IndexNamingSettings.h"
#include "AppLogic/Trace/OpenDocuments.h"
#include "AppLogic/Trace/TraceRegistry.h"
#include "ProfilerCore/TraceFile.h"
#include "StudioUI/Registry/ToolRegistry.h"
#include "StudioUI/Settings/SettingsWindow.h"
#include "StudioUI/Shell/WindowOpener.h"
#include "StudioUI/Studio/AppDelegate.h"
#include "StudioUI/Studio/StudioScenes.h"
#include "TextKit/ManualTimeSource.h"

#include <QFile>
#include <QTabWidget>

namespace orvek::testing {
namespace {

// Drives a real AppDelegate over real StudioScenes and QuitFlow, with windows that come from
// replaceable makers and a callback that counts terminations. Links, paths and file URLs go in
// through the delegate's open call and come out as editor tabs in the window model, trace document
// windows or alerts; quit requests go through the flow and end in the counter. Opening and
// quitting may finish on a later turn of the event loop, so tests wait for such results before
// reading them. The hub, model and test server come from the base fixture, and the scenes must be
// torn down before them.
class AppDelegateTests : public EditorServerTest {
protected:
    void SetUp() override {
        EditorServerTest::SetUp();
        // The base fixture has already attached its own shown window to the hub. Clearing it lets
        // the launch test prove that the hub's window is the one the scenes opened.
        hub->setWindow(nullptr);
        SettingsServices s;
        s.defaults = defaults.get();
        s.aliases = &aliases;
        s.indexNaming = &indexNaming;
        s.keymaps = &keys;
        s.formatProfiles = &profiles;
        s.supportDirectory = dir.path();
        s.time = orvek::testing::ManualTimeSource::make();
        scenes = std::make_unique<StudioScenes>(*hub, makers, s, navigation, openDocuments);
        flow = std::make_unique<QuitFlow>(*hub, traces, *scenes);
        // The delegate refers to the flow and the scenes, and the flow to the scenes, so the three
        // are built in this order. The callback stands where the application would end and just
        // counts.
        delegate = std::make_unique<AppDelegate>(*scenes, *flow, [this] { ++terminated; });
    }
    void TearDown() override {
        // Users go before what they use: delegate, flow, scenes, then the base's hub and model.
        // Left to the member destructors, the scenes would outlive the hub they refer to, because
        // the base TearDown resets it first.
        delegate.reset();
        flow.reset();
        scenes.reset();
        EditorServerTest::TearDown();
    }

    std::vector<EditorTabModel*> tabs() const { return model->tabs(); }

    AliasSettings aliases{defaults.get(), false};
    IndexNamingSettings indexNaming{defaults.get()};
    // A second store over the same defaults as the base fixture's formatProfiles; this one serves
    // the settings window, the other the hub.
    FormatProfileStore profiles{*defaults};
    SettingsNavigation navigation;
    // Where the scenes' opener parks the trace documents it reads.
    OpenDocuments openDocuments;
    RecordingWindowMakers makers;
    TraceRegistry traces;
    std::unique_ptr<StudioScenes> scenes;
    std::unique_ptr<QuitFlow> flow;
    std::unique_ptr<AppDelegate> delegate;
    // Runs of the delegate's callback since SetUp. It is not reset between quits within a test, so
    // a second quit is expected to bring it to 2.
    int terminated = 0;
};

TEST_F(AppDelegateTests, LaunchOpensOneEditorWindowWithItsTitleAndSize) {
    delegate->finishLaunching();
    QWidget* editor = scenes->editorWindow();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), u"Orvek Riva Dovero"_s);
    EXPECT_EQ(editor->size(), QSize(1280, 820));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(scenes->showEditorWindow(), editor); // brought forward, never a second one
    EXPECT_EQ(hub->window(), editor);

    // The makers make the real window.
    RecordingWindowMakers otherMakers;
    // A second set of scenes over the same hub with its own makers, so the editor window already
    // opened above does not count here.
    StudioScenes other(*hub, otherMakers, {}, navigation, openDocuments);
    int made = 0;
    otherMakers.editor = [&made] {
        ++made;
        auto* window = new QWidget;
        window->setWindowTitle(u"Orvek Riva Dovero"_s);
        return window;
    };
    other.showEditorWindow();
    other.showEditorWindow();
    EXPECT_EQ(made, 1);
}

TEST_F(AppDelegateTests, TheSettingsWindowIsOneWindowOnTheChosenTab) {
    SettingsWindow* first = scenes->showSettings();
    EXPECT_EQ(first->tabs()->currentIndex(), int(SettingsPane::general));
    // Asking for a pane while the window exists must switch its tab, not build a second window;
    // with no argument the first call landed on the general pane.
    SettingsWindow* again = scenes->showSettings(SettingsPane::snippets);
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->tabs()->currentIndex(), int(SettingsPane::snippets));
}

TEST_F(AppDelegateTests, LinksOpenQueryTabsInOrderInAnyLetterCase) {
    // Three links give two tabs: the upper-case scheme is accepted, the unknown "nowhere" adds
    // nothing, and "SELECT%201" is decoded to "SELECT 1". The unknown link sits in the middle to
    // show that it does not stop the one after it.
    delegate->open({u"ORVEK://query?sql=SELECT%201&connection=Local"_s, u"orvek://nowhere"_s,
                    u"orvek://query?sql=SELECT%202"_s});
    ASSERT_EQ(tabs().size(), 2u);
    EXPECT_EQ(tabs()[0]->text(), u"SELECT 1"_s);
    EXPECT_EQ(tabs()[0]->connectionID(), std::optional<QUuid>(local().id));
    EXPECT_EQ(tabs()[1]->text(), u"SELECT 2"_s);
    EXPECT_EQ(tabs()[1]->connectionID(), std::nullopt); // never another connection
    // Tabs exist as soon as open returns, but the window does not, so this check must come before
    // anything that runs the event loop.
    EXPECT_EQ(scenes->editorWindow(), nullptr);         // on a later turn
    ASSERT_TRUE(waitUntil([&] { return scenes->editorWindow() && scenes->editorWindow()->isVisible(); }));

    // This link has no query to carry, so the tab count stays at 2.
    delegate->open({u"orvek://editor"_s});
    EXPECT_EQ(tabs().size(), 2u);
}

// A link only puts text in a tab: shown in the real window, its tab opens no session, reads no
// schema and sends its text for no check, though it names a saved connection.
TEST_F(AppDelegateTests, ALinkNamingASavedConnectionLogsInNowhere) {
    delegate->open({u"orvek://query?sql=DROP%20TABLE%20dbo.Orders&connection=Local&database=Sales"_s,
                    u"orvek://query?sql=SELECT%202&connection=LOCAL"_s});
    ASSERT_EQ(tabs().size(), 2u);
    EXPECT_EQ(tabs()[0]->connectionID(), std::optional<QUuid>(local().id));
    EXPECT_EQ(tabs()[0]->database(), std::optional<QString>(u"Sales"_s));
    EXPECT_EQ(tabs()[1]->connectionID(), std::nullopt); // the name matches exactly or not at all
    ASSERT_TRUE(waitUntil([&] { return scenes->editorWindow() && scenes->editorWindow()->isVisible(); }));
    // Selecting the tab in a visible window is the moment a connection would be tempted to start.
    // Settling then gives any such work time to reach the server, without which the empty session
    // list below would prove little.
    model->setSelectedTabID(tabs()[0]->id());
    settle();
    EXPECT_TRUE(server->sessions().empty());
    EXPECT_TRUE(tabs()[0]->isHeld());
    EXPECT_EQ(tabs()[0]->connectionState().kind, ConnectionState::Kind::notConnected);
    EXPECT_EQ(tabs()[0]->schemaStatus(), std::nullopt); // no schema load ever started
}

TEST_F(AppDelegateTests, FilesOpenAsEditorTabsAndAFailureSaysSo) {
    const QString path = dir.filePath(u"script.sql"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("SELECT 3\n");
    file.close();
    // One good and one missing path in the same call: the failure must not keep the script from
    // opening.
    delegate->open({path, dir.filePath(u"missing.sql"_s)});
    // Waits for both outcomes, since the tab and the alert need not arrive in a fixed order.
    ASSERT_TRUE(waitUntil([&] { return !tabs().empty() && !Modal::shown().empty(); }));
    EXPECT_EQ(tabs().front()->fileURL(), std::optional<QString>(path));
    // The base SetUp cleared the shown modals, so the front one belongs to this test. The alert
    // gives the file's name without its folder.
    const auto& alert = std::get<ModalAlert>(Modal::shown().front());
    EXPECT_EQ(alert.text, u"Couldn't open \u201Cmissing.sql\u201D"_s);
}

TEST_F(AppDelegateTests, QuitEndsAtOnceWithNothingToAskAndAfterTheTraceOtherwise) {
    EXPECT_EQ(delegate->requestQuit(), TerminateReply::now);
    // The callback has run by the time requestQuit returns, even when the reply is to terminate
    // now.
    EXPECT_EQ(terminated, 1);

    // The stop unregisters its own trace, which is how the registry comes to be empty at the end.
    // While "t" is registered, quitting has something to wait for and the reply becomes later.
    traces.registerStop(u"t"_s, [this]() -> QCoro::Task<> {
        traces.unregister(u"t"_s);
        co_return;
    });
    EXPECT_EQ(delegate->requestQuit(), TerminateReply::later);
    ASSERT_TRUE(waitUntil([&] { return terminated == 2; }));
    EXPECT_TRUE(traces.openSessionNames().isEmpty());
}

TEST_F(AppDelegateTests, ASaveThatSucceedsAsksToQuitAgainByItself) {
    const QString path = dir.filePath(u"edit.sql"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("SELECT 1\n");
    file.close();
    auto opened = QCoro::waitFor(model->openFile(path));
    ASSERT_TRUE(opened.has_value());
    opened->tab->setText(u"SELECT 9\n"_s);
    // Queued before the request because the question is asked, and its answer taken, inside
    // requestQuit.
    Modal::queueAnswer(ModalAnswer::firstButton); // Save
    EXPECT_EQ(delegate->requestQuit(), TerminateReply::later);
    // The save is still pending here. Once it is done the delegate asks again unprompted, and that
    // pass moves the counter from 0 to 1.
    EXPECT_EQ(terminated, 0);
    ASSERT_TRUE(waitUntil([&] { return terminated == 1; })); // the second pass finds nothing to ask
}

// --- The trace windows

// A stand-in trace window that remembers what it was made for.
struct SceneTraceWindow : QWidget {
    explicit SceneTraceWindow(QString key)
        : key(std::move(key)) {
        // Closing deletes the widget, but through the event loop, so the scenes' entry may outlast
        // close() by a turn and the test has to wait for it to go.
        setAttribute(Qt::WA_DeleteOnClose);
    }
    QString key;
};

TEST_F(AppDelegateTests, TraceWindowsAreOnePerRequestValueAndGoWhenClosed) {
    int made = 0;
    makers.trace = [&made](const TraceWindowRequest& r) {
        ++made;
        return new SceneTraceWindow(r.token.toString());
    };
    makers.document = [&made](const TraceDocumentRequest& r) {
        ++made;
        return new SceneTraceWindow(r.id.toString());
    };
    const QUuid connection = local().id;
    const TraceWindowRequest live(connection, QUuid::createUuid());
    // Same connection as the live request but another token, so the two differ as values and get
    // separate windows.
    const TraceWindowRequest again(connection, QUuid::createUuid()); // a second start: a fresh token
    const TraceDocumentRequest document{QUuid::createUuid()};

    QWidget* first = scenes->showTraceWindow(live);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(scenes->showTraceWindow(live), first); // the same value: brought forward
    QWidget* second = scenes->showTraceWindow(again);
    EXPECT_NE(second, first);
    QWidget* doc = scenes->showTraceDocumentWindow(document);
    EXPECT_EQ(scenes->showTraceDocumentWindow(document), doc);
    // One for each distinct request: live, again and document. The repeated calls added nothing.
    EXPECT_EQ(made, 3);
    // The list keeps the order in which the windows were opened, trace windows and documents
    // together.
    EXPECT_EQ(scenes->traceWindows(), (std::vector<QWidget*>{first, second, doc}));
    EXPECT_EQ(scenes->traceWindow(again), second);
    EXPECT_EQ(scenes->traceDocumentWindow(document), doc);

    // Closed by the user: gone, and asking again makes a new one.
    first->close();
    ASSERT_TRUE(waitUntil([&] { return scenes->traceWindow(live) == nullptr; }));
    EXPECT_EQ(scenes->traceWindows(), (std::vector<QWidget*>{second, doc}));
    QWidget* reopened = scenes->showTraceWindow(live);
    ASSERT_NE(reopened, nullptr);
    // The old window is deleted by now and its address may be reused, so comparing pointers would
    // prove nothing. The key and the count going from 3 to 4 show that a new window was made for
    // the same request.
    EXPECT_EQ(static_cast<SceneTraceWindow*>(reopened)->key, live.token.toString());
    EXPECT_EQ(made, 4);

    // Without a maker there is no window, and no entry left behind.
    makers.document = nullptr;
    // A fresh id is needed: the earlier document's window is still open and would be found without
    // calling a maker.
    const TraceDocumentRequest orphan{QUuid::createUuid()};
    EXPECT_EQ(scenes->showTraceDocumentWindow(orphan), nullptr);
    EXPECT_EQ(scenes->traceDocumentWindow(orphan), nullptr);
}

TEST_F(AppDelegateTests, SingleWindowsIncludeTheEditorAndTheServerFileWindow) {
    int made = 0;
    makers.single[ToolRegistry::serverFileWindow] = [&made] {
        ++made;
        return new QWidget;
    };
    QWidget* serverFile = scenes->showWindow(ToolRegistry::serverFileWindow);
    ASSERT_NE(serverFile, nullptr);
    // The maker returned a bare QWidget, so this name was given to it after it was made.
    EXPECT_EQ(serverFile->objectName(), u"server-file"_s);
    EXPECT_EQ(scenes->showWindow(ToolRegistry::serverFileWindow), serverFile);
    EXPECT_EQ(scenes->window(ToolRegistry::serverFileWindow), serverFile);
    EXPECT_EQ(made, 1);
    QWidget* editor = scenes->showWindow(SingleWindow::editor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor, scenes->editorWindow());
    EXPECT_EQ(scenes->window(SingleWindow::editor()), editor);
    // A window its maker does not make stays unopened, and nothing is kept for it.
    EXPECT_EQ(scenes->showWindow(ToolRegistry::sqlSearchWindow), nullptr);
    EXPECT_EQ(scenes->window(ToolRegistry::sqlSearchWindow), nullptr);
    // The window opener reaches them through the scenes.
    serverFile->hide();
    // The window was hidden first, so being visible again shows that the opener reached the
    // existing one.
    scenes->opener().openWindow(ToolRegistry::serverFileWindow);
    EXPECT_TRUE(serverFile->isVisible());
}

TEST_F(AppDelegateTests, TraceDocumentsInAnyLetterCaseOpenTheirWindowAndScriptsGoToTheEditor) {
    std::vector<TraceDocumentRequest> documents;
    makers.document = [&documents](const TraceDocumentRequest& r) {
        documents.push_back(r);
        return new SceneTraceWindow(r.id.toString());
    };
    TraceDocument document;
    // Format and version are filled in by hand so that the encoded bytes carry the header of a
    // trace file.
    document.header.format = TraceFile::format;
    document.header.version = TraceFile::version;
    const QString trace = dir.filePath(u"Nightly.ORVEKTRACE"_s);
    const QString script = dir.filePath(u"report.sql"_s);
    for (const auto& [path, bytes] :
         {std::pair{trace, TraceFile::encode(document)}, std::pair{script, QByteArray("SELECT 4\n")}}) {
        // The QFile lives for one round of the loop; its destructor closes it, so the bytes are on
        // disk before the delegate opens the paths.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The trace goes in as a file URL and the script as a plain path, so both forms are covered in
    // one call.
    delegate->open({QUrl::fromLocalFile(trace).toString(), script});
    ASSERT_TRUE(waitUntil([&] { return documents.size() == 1u && !tabs().empty(); }));
    EXPECT_EQ(tabs().front()->fileURL(), std::optional<QString>(script));
    EXPECT_NE(scenes->traceDocumentWindow(documents.front()), nullptr);
    // The window request carries just an id; the document itself waits in openDocuments under that
    // id until taken. Its title is the file name without the extension.
    const auto parked = openDocuments.take(documents.front().id);
    ASSERT_TRUE(parked.has_value());
    EXPECT_EQ(parked->title, u"Nightly"_s);
    EXPECT_TRUE(Modal::shown().empty());
}

} // namespace
} // namespace orvek::testing
