// The File menu's group in the bar of a window that isn't the editor: the items in order with
// their chords, Save, Save As… and Export Rows only with a trace and on that window's own trace,
// Close and Close Window closing that window, and the opening items' roads.

#include "../Trace/TracePanelFixture.h"

#include "../Support/RecordingEditorDoors.h"
#include "../Support/RecordingWindows.h"

#include "OrvekUI/Modal/Modal.h"
#include "StudioUI/Shell/WindowOpener.h"
#include "StudioUI/Trace/TraceHolder.h"
#include "StudioUI/Window/TraceFileCommands.h"
#include "support/EventLoopWait.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace orvek::testing {
namespace {

// One save or export as the window was asked for it. The defaulted comparison takes `model` and
// `window` by address, so a match means the very same trace and window, not equal content.
struct FileCommandCall {
    TraceViewModel* model = nullptr;
    QString what; // "save", "save as", "csv", "json"
    QWidget* window = nullptr;
    bool operator==(const FileCommandCall&) const = default;
};

// A window holding the trace `trace` points at (none: no trace), which records its saves and
// exports instead of making them.
class RecordingTraceWindow final : public QMainWindow, public TraceHolder {
public:
    RecordingTraceWindow(TraceViewModel** trace, std::vector<FileCommandCall>& calls)
        : m_trace(trace)
        , m_calls(calls) {}

    // Read through the pointer at every call, so a test can give the window a trace, or none,
    // after it was built. `m_trace` itself must not be null.
    TraceViewModel* heldTrace() const override { return *m_trace; }
    void saveTrace(TraceViewModel& trace, bool saveAs, QWidget* window) override {
        m_calls.push_back({&trace, saveAs ? u"save as"_s : u"save"_s, window});
    }
    // Any format other than csv is recorded as "json".
    void exportTrace(TraceViewModel& trace, ExportFormat format, QWidget* window) override {
        m_calls.push_back({&trace, format == ExportFormat::csv ? u"csv"_s : u"json"_s, window});
    }

private:
    // Points at a variable of the test, which therefore has to outlive the window.
    TraceViewModel** m_trace;
    std::vector<FileCommandCall>& m_calls;
};

// Builds windows that carry the group and sends them real key presses. All windows of a test
// record into the one `calls` vector, so an entry is told apart by its model and window.
class TraceFileGroup : public TracePanelTest {
protected:
    // A window with its own bar and the group over the trace `trace` points at.
    struct FileGroupWindow {
        std::unique_ptr<QMainWindow> window;
        TraceFileCommands* commands = nullptr;
        // Takes the first menu of the bar as File, so it may be called only once the bar has a
        // menu.
        QMenu* file() const { return window->menuBar()->actions().front()->menu(); }
    };
    FileGroupWindow make(TraceViewModel** trace) {
        FileGroupWindow w{std::make_unique<RecordingTraceWindow>(trace, calls)};
        w.commands = new TraceFileCommands(editor, windows, nullptr, w.window->menuBar());
        w.commands->install(w.window->menuBar());
        w.window->setCentralWidget(new QWidget);
        w.window->resize(400, 300);
        return w;
    }
    // Window shortcuts fire only in the active window, so this comes before any key press. A
    // failed ASSERT here returns from this helper alone; the test itself goes on.
    static void front(QWidget* window) {
        window->show();
        window->raise();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // Modifiers come before the key here, the reverse of QTest::keyClick. The call settles before
    // returning, so a test can read `calls` at once.
    static void press(QWidget* window, Qt::KeyboardModifiers modifiers, Qt::Key key) {
        QTest::keyClick(window, key, modifiers);
        settle();
    }

    RecordingEditorDoors editor;
    RecordingWindows windows;
    std::vector<FileCommandCall> calls;
};

TEST_F(TraceFileGroup, TheItemsComeInOrderWithTheirChordsAboveWhatTheMenuHeld) {
    // A plain QMainWindow is no TraceHolder, and the order of the items is checked without one.
    // `commands` stays null in this struct, so the items are reached through file().
    FileGroupWindow w{std::make_unique<QMainWindow>()};
    // Quit is in the menu before the group is installed, which is what shows that the group goes
    // above existing items.
    w.window->menuBar()->addMenu(u"&File"_s)->addAction(u"Quit"_s);
    (new TraceFileCommands(editor, windows, nullptr, w.window->menuBar()))->install(w.window->menuBar());
    QStringList titles;
    // An item without a chord keeps the joining space, hence "Export Rows " and "Quit " in the
    // expected list.
    for (QAction* a : w.file()->actions())
        titles << (a->isSeparator() ? u"-"_s : a->text() + u" "_s + a->shortcut().toString());
    EXPECT_EQ(
        titles,
        (QStringList{u"Open\u2026 Ctrl+O"_s, u"Open Folder\u2026 Ctrl+Shift+O"_s,
                     u"Open Trace\u2026 Ctrl+Alt+O"_s, u"Open Server Trace File\u2026 Ctrl+Alt+Shift+O"_s,
                     u"-"_s, u"Close Ctrl+W"_s, u"Close Window Ctrl+Shift+W"_s, u"-"_s, u"Save Ctrl+S"_s,
                     u"Save As\u2026 Ctrl+Shift+S"_s, u"Export Rows "_s, u"-"_s, u"Quit "_s}));
    // Index 10 counts the separators at 4 and 7: Save is 8, Save As… 9, Export Rows 10.
    QMenu* rows = w.file()->actions()[10]->menu();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->actions().size(), 2);
    EXPECT_EQ(rows->actions()[0]->text(), u"CSV\u2026"_s);
    EXPECT_EQ(rows->actions()[1]->text(), u"JSON\u2026"_s);
    EXPECT_TRUE(rows->actions()[0]->shortcut().isEmpty());
}

TEST_F(TraceFileGroup, SavingAndExportingFollowTheWindowsTraceAndActOnIt) {
    TraceViewModel* trace = nullptr;
    FileGroupWindow w = make(&trace);
    front(w.window.get());
    const QString targets[] = {u"Save"_s, u"Save As\u2026"_s, u"Export Rows"_s};
    for (const QString& t : targets)
        EXPECT_FALSE(w.commands->item(t)->isEnabled()) << t.toStdString();
    // The shortcut of a disabled action does not fire, so the key press must leave nothing
    // recorded.
    press(w.window.get(), Qt::ControlModifier, Qt::Key_S);
    EXPECT_TRUE(calls.empty());

    // The window's content comes with its trace: the items follow before any key reaches them.
    auto model = documentModel();
    // Assigning the variable notifies nobody. It is set before the central widget is replaced, so
    // that heldTrace() already gives the model when the window's content changes.
    trace = model.get();
    w.window->setCentralWidget(new QWidget);
    settle();
    for (const QString& t : targets)
        EXPECT_TRUE(w.commands->item(t)->isEnabled()) << t.toStdString();
    w.file()->adjustSize();
    grabBoth(w.file(), u"trace-file-menu"_s);

    press(w.window.get(), Qt::ControlModifier, Qt::Key_S);
    press(w.window.get(), Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S);
    w.commands->item(u"CSV\u2026"_s)->trigger();
    w.commands->item(u"JSON\u2026"_s)->trigger();
    QWidget* window = w.window.get();
    // The whole list is compared, so an extra call, a missing one or a changed order fails, as
    // does a call that names another window.
    EXPECT_EQ(calls, (std::vector<FileCommandCall>{{trace, u"save"_s, window},
                                                   {trace, u"save as"_s, window},
                                                   {trace, u"csv"_s, window},
                                                   {trace, u"json"_s, window}}));
}

TEST_F(TraceFileGroup, EachWindowsChordsActOnTheWindowInFront) {
    auto firstModel = documentModel();
    auto secondModel = documentModel();
    TraceViewModel* first = firstModel.get();
    TraceViewModel* second = secondModel.get();
    FileGroupWindow a = make(&first);
    FileGroupWindow b = make(&second);
    front(a.window.get());
    front(b.window.get());
    // Both windows are open with the same chords; the recorded model tells which of them answered.
    press(b.window.get(), Qt::ControlModifier, Qt::Key_S);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].model, second);

    // Ctrl+W closes the window in front and leaves the other.
    QPointer<QMainWindow> closed(b.window.get());
    // Closing now deletes the window although the unique_ptr still holds it. The QPointer turns
    // null once that has happened, and only then is the pointer released, without which the window
    // would be deleted twice.
    b.window->setAttribute(Qt::WA_DeleteOnClose);
    press(b.window.get(), Qt::ControlModifier, Qt::Key_W);
    ASSERT_TRUE(test::waitUntil([&] { return closed.isNull(); }));
    (void)b.window.release();
    EXPECT_TRUE(a.window->isVisible());
    front(a.window.get());
    press(a.window.get(), Qt::ControlModifier, Qt::Key_S);
    // One more entry than before: closing the other window recorded no save.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].model, first);
    // This window lacks WA_DeleteOnClose, so closing only hides it and it can still be asked
    // whether it is visible.
    a.commands->item(u"Close Window"_s)->trigger();
    EXPECT_FALSE(a.window->isVisible());
}

TEST_F(TraceFileGroup, TheOpeningItemsGoToTheEditorTheTraceChooserAndTheServerFileWindow) {
    // No trace is held, which shows that the opening items work without one.
    TraceViewModel* none = nullptr;
    FileGroupWindow w = make(&none);
    Modal::clearShown();
    w.commands->item(u"Open\u2026"_s)->trigger();
    w.commands->item(u"Open Folder\u2026"_s)->trigger();
    w.commands->item(u"Open Trace\u2026"_s)->trigger();
    w.commands->item(u"Open Server Trace File\u2026"_s)->trigger();
    EXPECT_EQ(editor.fileChoosers, 1);
    EXPECT_EQ(editor.folderChoosers, 1);
    // Of the four items only Open Trace… shows a modal; the others end in the editor's and the
    // windows' recorders.
    ASSERT_EQ(Modal::shown().size(), 1u);
    EXPECT_EQ(std::get<ModalFileRequest>(Modal::shown().front()).nameFilters,
              QStringList{WindowOpener::nameFilter()});
    EXPECT_EQ(windows.opened, QStringList{u"server-file"_s});
    // The traces chosen open through the studio's windows, each as a trace file.
    const QString chosen = u"/tmp/chosen.orvektrace"_s;
    Modal::clearShown();
    // The paths and the answer have to be in place before the trigger. The list checked afterwards
    // holds this one path, so the earlier chooser, which got no answer here, opened no trace.
    Modal::setChosenPaths({chosen});
    Modal::queueAnswer(ModalAnswer::ok);
    w.commands->item(u"Open Trace\u2026"_s)->trigger();
    EXPECT_EQ(windows.traceFiles, QStringList{chosen});
    // Modal keeps this state in statics, so it is cleared to keep it from reaching the next test.
    Modal::clearShown();
    Modal::clearAnswers();
}

} // namespace
} // namespace orvek::testing
