// Paths that name no ordinary file, or bytes no text is made of, opened as a user opens them: each
// gives its own message at once, nothing is read whole, and the window takes the next keys.
// A file of gigabytes is opened only once its size was told and the user said so.
#include "AppLogic/Workspace/EditorSessionStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioTestHarness.h"
#include "StudioUI/Support/TextViewOf.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvek::apptest::hostilefiles {
namespace {

// Opens devices, pipes, folders, binary files and sparse files through the running window and
// checks the alert each one brings. The parameterized test first opens an ordinary file, so that
// the tab count and the text in front can be compared once the second open was refused. Dialogs
// are scripted through Modal: paths and answers are set before the action is triggered, and the
// list of shown dialogs is read afterwards, so leftovers must be cleared between steps. Two single
// tests cover a declined size question and a session whose files changed kind between two starts.
EditorTabView* frontTabView(EditorWindow& window) {
    return qobject_cast<EditorTabView*>(window.groupsArea()->groupView(0)->content());
}

// The count written is compared with the whole size, so a short write fails too. The QFile closes
// as it goes out of scope, before the caller opens the path.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// No test opens the writing end, so a plain blocking open for reading would wait for ever. mkfifo
// fails on a path that exists, so an old file must be removed first.
bool makeFifo(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// All of it one hole: no room taken on the disk.
bool makeSparse(const QString& path, qint64 size) {
    // The file starts empty and ftruncate extends it without writing. Reading the hole gives zero
    // bytes, which is why the sparse cases expect the same messages as files filled with zeros.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    // Kept in a variable so that the descriptor is closed whether or not the file system accepts
    // the size.
    const bool sized = ::ftruncate(fd, off_t(size)) == 0;
    ::close(fd);
    return sized;
}

// The menu shows a chooser before anything is opened, while the command line hands the path
// straight to the delegate. The menu therefore needs one more queued answer and leaves one more
// entry in the list of shown dialogs.
enum class Road { fileMenu, commandLine };

// The cases fill this by position, so the order of the fields matters: a large file opened from
// the menu must still spell out its road to reach the flag after it. The told size is read only
// when the file is large.
struct HostileFile {
    const char* name; // the file's name, its kind by its extension
    std::function<bool(const QString& path)> make;
    const char* said; // in the message's informative text
    Road road = Road::fileMenu;
    bool large = false;          // its size is told and agreed to first
    const char* told = "2.0 GB"; // the size told
};

// GoogleTest wants unique parameter names of letters, digits and underscores. "z.sql" on the
// command line becomes "z_sql_CommandLine", so two cases may share a file name only if their roads
// differ.
std::string caseName(const HostileFile& c) {
    std::string name;
    // isalnum is undefined for a negative char, hence the cast.
    for (const char* p = c.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name + (c.road == Road::fileMenu ? "_FileMenu" : "_CommandLine");
}

// Searches from the newest entry back and passes over other kinds, such as the chooser; null when
// no alert was shown. The pointer leads into Modal's own list, so fetch it again after anything
// that shows or clears dialogs.
const ModalAlert* lastAlert() {
    for (auto it = Modal::shown().rbegin(); it != Modal::shown().rend(); ++it)
        if (const auto* alert = std::get_if<ModalAlert>(&*it)) return alert;
    return nullptr;
}

// Holds no state: each case builds its own harness and folder in the test body. The plain tests
// below share the name but not this class.
class StudioHostileFiles : public ::testing::TestWithParam<HostileFile> {};

TEST_P(StudioHostileFiles, EachIsSaidAndTheWindowTakesTheNextKeys) {
    const HostileFile& c = GetParam();
    StudioHarness app;
    EditorWindow& window = app.start();
    QTemporaryDir dir;
    const QString front = dir.filePath(u"front.sql"_s);
    ASSERT_TRUE(writeBytes(front, "SELECT 1;\n"));
    Modal::setChosenPaths({front});
    Modal::queueAnswer(ModalAnswer::ok);
    app.menuItem(u"File"_s, u"Open\u2026"_s)->trigger();
    EditorTabModel* frontTab = nullptr;
    // Both the model's selected tab and the view in front must have arrived, because the typing at
    // the end goes to the view and is checked in the model.
    ASSERT_TRUE(test::waitUntil([&] {
        frontTab = app.model().selectedTab();
        return frontTab && frontTab->title() == u"front.sql"_s && frontTabView(window) &&
               frontTabView(window)->tab() == frontTab;
    }));
    const qsizetype tabsBefore = app.model().tabs().size();

    const QString path = dir.filePath(QString::fromUtf8(c.name));
    ASSERT_TRUE(c.make(path));
    // The first open left its chooser in the list. Clearing it makes the positions used below
    // count from this open, and clearing the answers keeps a leftover from being taken by the
    // wrong dialog.
    Modal::clearShown();
    Modal::clearAnswers();
    if (c.road == Road::fileMenu) {
        Modal::setChosenPaths({path});
        Modal::queueAnswer(ModalAnswer::ok);
        // Answers are taken in the order queued: OK for the chooser, then the first button for the
        // size question.
        if (c.large) Modal::queueAnswer(ModalAnswer::firstButton); // "Open"
        app.menuItem(u"File"_s, u"Open\u2026"_s)->trigger();
        Modal::setChosenPaths({});
    } else {
        if (c.large) Modal::queueAnswer(ModalAnswer::firstButton);
        app.studio->delegate().open({path});
    }
    const QString title = u"Couldn't open \u201C"_s + QFileInfo(path).fileName() + u"\u201D"_s;
    // The size question is an alert as well, so the wait is for this exact title and not for just
    // any alert.
    ASSERT_TRUE(test::waitUntil([&] {
        const ModalAlert* alert = lastAlert();
        return alert && alert->text == title;
    })) << caseName(c);
    const ModalAlert* alert = lastAlert();
    EXPECT_TRUE(alert->informativeText.contains(QString::fromUtf8(c.said)))
        << qPrintable(alert->informativeText);
    if (c.large) {
        // From the menu, entry 0 is the chooser and entry 1 the size question; from the command
        // line the question is entry 0.
        const auto* asked = std::get_if<ModalAlert>(&Modal::shown()[c.road == Road::fileMenu ? 1 : 0]);
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(asked->text, u"\u201C"_s + QFileInfo(path).fileName() + u"\u201D is "_s +
                                   QString::fromUtf8(c.told) + u". Open it?"_s);
    }
    // A refused file must not leave an empty tab behind.
    EXPECT_EQ(app.model().tabs().size(), tabsBefore);

    // The window answers: keys typed now land in the tab in front, in order.
    SQLTextView* editor = textViewOf(frontTabView(window)->controller());
    editor->setFocus();
    // The caret of the newly opened file is at its start, so the typed text comes before "SELECT
    // 1;". Comparing the whole text also catches lost or reordered keys.
    QTest::keyClicks(editor, u"-- next "_s);
    ASSERT_TRUE(test::waitUntil([&] { return frontTab->text() == u"-- next SELECT 1;\n"_s; }))
        << qPrintable(frontTab->text());
}

// Widened before the shift, as 2 << 30 doesn't fit a 32-bit int. The result is 2,147,483,648
// bytes, told as "2.0 GB", so a GB here is 1024 MB.
const qint64 twoGigabytes = qint64(2) << 30;
// 629,145,600 bytes, told as "600 MB".
const qint64 sixHundredMegabytes = qint64(600) << 20;
const qint64 eightGigabytes = qint64(8) << 30;
const char* const notATrace = "This file isn't an Orvek Riva Dovero trace.";

// The same 600 MB is asked about for .sql, but the .sqlplan and .orvektrace cases queue no answer
// and expect their content message directly. The escaped bytes in the expected texts are UTF-8
// quotation marks, decoded by fromUtf8 in the test.
INSTANTIATE_TEST_SUITE_P(
    Kinds, StudioHostileFiles,
    ::testing::Values(
        HostileFile{"z.sql", [](const QString& p) { return QFile::link(u"/dev/zero"_s, p); },
                    "It leads to \xE2\x80\x9C/dev/zero\xE2\x80\x9D, a device, not an ordinary file."},
        HostileFile{"z.sql", [](const QString& p) { return QFile::link(u"/dev/zero"_s, p); },
                    "a device, not an ordinary file.", Road::commandLine},
        HostileFile{"f.sql", makeFifo, "It is a named pipe, not an ordinary file."},
        HostileFile{"f.sql", makeFifo, "It is a named pipe, not an ordinary file.", Road::commandLine},
        HostileFile{"folder.sql", [](const QString& p) { return QDir().mkdir(p); },
                    "It is a folder, not an ordinary file."},
        HostileFile{"nul.sql", [](const QString& p) { return writeBytes(p, QByteArray(600 * 1024, '\0')); },
                    "It holds binary data, not text."},
        HostileFile{"sparse.sql", [](const QString& p) { return makeSparse(p, twoGigabytes); },
                    "It holds binary data, not text.", Road::fileMenu, true},
        HostileFile{"sparse.sql", [](const QString& p) { return makeSparse(p, twoGigabytes); },
                    "It holds binary data, not text.", Road::commandLine, true},
        HostileFile{"f.sqlplan", makeFifo, "It is a named pipe, not an ordinary file."},
        HostileFile{"z.sqlplan", [](const QString& p) { return QFile::link(u"/dev/zero"_s, p); },
                    "a device, not an ordinary file.", Road::commandLine},
        HostileFile{"nul.sqlplan",
                    [](const QString& p) { return writeBytes(p, QByteArray(600 * 1024, '\0')); },
                    "It holds binary data, not a plan."},
        HostileFile{"sparse600.sql", [](const QString& p) { return makeSparse(p, sixHundredMegabytes); },
                    "It holds binary data, not text.", Road::fileMenu, true, "600 MB"},
        HostileFile{"sparse600.sqlplan", [](const QString& p) { return makeSparse(p, sixHundredMegabytes); },
                    "It holds binary data, not a plan."},
        HostileFile{"sparse600.sqlplan", [](const QString& p) { return makeSparse(p, sixHundredMegabytes); },
                    "It holds binary data, not a plan.", Road::commandLine},
        HostileFile{"nul.orvektrace",
                    [](const QString& p) { return writeBytes(p, QByteArray(600 * 1024, '\0')); }, notATrace},
        HostileFile{"sparse600.orvektrace",
                    [](const QString& p) { return makeSparse(p, sixHundredMegabytes); }, notATrace},
        // Past any trace's size: what it holds is told before its size is.
        HostileFile{"sparse8g.orvektrace", [](const QString& p) { return makeSparse(p, eightGigabytes); },
                    notATrace, Road::commandLine},
        HostileFile{"f.orvektrace", makeFifo, "It is a named pipe, not an ordinary file."},
        HostileFile{"z.orvektrace", [](const QString& p) { return QFile::link(u"/dev/zero"_s, p); },
                    "a device, not an ordinary file.", Road::commandLine},
        HostileFile{"folder.orvektrace", [](const QString& p) { return QDir().mkdir(p); },
                    "It is a folder, not an ordinary file."}),
    [](const auto& info) { return caseName(info.param); });

// Told its size, the user may say no: nothing is read and nothing else is said.
TEST(StudioHostileFiles, AVeryLargeFileDeclinedIsNotRead) {
    StudioHarness app;
    (void)app.start();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"large.sql"_s);
    ASSERT_TRUE(makeSparse(path, twoGigabytes));
    const qsizetype tabsBefore = app.model().tabs().size();
    Modal::clearShown();
    Modal::setChosenPaths({path});
    // This answers the chooser only. The size question finds no answer left and ends as Cancel.
    Modal::queueAnswer(ModalAnswer::ok);
    app.menuItem(u"File"_s, u"Open\u2026"_s)->trigger();
    Modal::setChosenPaths({});
    // There is no event to wait for when nothing should happen, so a fixed number of turns gives a
    // late alert or tab the chance to appear.
    for (int turn = 0; turn < 50; ++turn)
        QCoreApplication::processEvents();
    // The exact count also shows that no failure alert followed, and it guards the index below.
    ASSERT_EQ(Modal::shown().size(), 2u); // the chooser, then the size, answered Cancel
    const auto* asked = std::get_if<ModalAlert>(&Modal::shown()[1]);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->text, u"\u201Clarge.sql\u201D is 2.0 GB. Open it?"_s);
    // Open comes first, which is why the cases above agree to the size with firstButton.
    EXPECT_EQ(asked->buttons, (QStringList{u"Open"_s, u"Cancel"_s}));
    EXPECT_EQ(app.model().tabs().size(), tabsBefore);
}

// A file tab whose file became a named pipe or a link to a device while the program was away: the
// next start comes up (reading it no longer waits for ever) and says which tab stayed out and why.
TEST(StudioHostileFiles, ASessionFileThatBecameAPipeIsLeftOutAtTheNextStart) {
    StudioHarness app;
    EditorWindow& window = app.start();
    QTemporaryDir dir;
    const QString pipe = dir.filePath(u"pipe.sql"_s), device = dir.filePath(u"device.sql"_s);
    ASSERT_TRUE(writeBytes(pipe, "SELECT 1;\n"));
    ASSERT_TRUE(writeBytes(device, "SELECT 2;\n"));
    for (const QString& path : {pipe, device}) {
        Modal::setChosenPaths({path});
        Modal::queueAnswer(ModalAnswer::ok);
        app.menuItem(u"File"_s, u"Open\u2026"_s)->trigger();
        // Waits for each file to be the selected tab before the next is chosen, so the two opens
        // don't overlap.
        ASSERT_TRUE(test::waitUntil([&] {
            EditorTabModel* tab = app.model().selectedTab();
            return tab && tab->fileURL() == path;
        }));
    }
    Modal::setChosenPaths({});
    // The session is written out while both files are still ordinary, so that the one restored
    // later names both paths.
    window.tick();
    app.model().sessionStore()->flush();
    app.stop();
    // Both paths must be free first: neither mkfifo nor a new link replaces an existing file.
    ASSERT_TRUE(QFile::remove(pipe) && QFile::remove(device));
    ASSERT_TRUE(makeFifo(pipe));
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, device));

    // Drops the choosers of the first run, so that the notice found below belongs to the second
    // start.
    Modal::clearShown();
    (void)app.start();
    app.model().restoreSession();
    for (const EditorTabModel* tab : app.model().tabs())
        EXPECT_FALSE(tab->fileURL() == pipe || tab->fileURL() == device) << qPrintable(tab->title());
    // What the window says of the session.
    QString notice;
    // Looks through all alerts, as the notice need not be the last, and copies its text so that it
    // outlives the list entry.
    ASSERT_TRUE(test::waitUntil([&] {
        for (const Modal::Shown& shown : Modal::shown())
            if (const auto* alert = std::get_if<ModalAlert>(&shown);
                alert && alert->informativeText.contains(u"couldn\u2019t be opened again"_s))
                notice = alert->informativeText;
        return !notice.isEmpty();
    }));
    // One notice has to name both files, each with its own reason.
    EXPECT_TRUE(notice.contains(u"\u201Cpipe.sql\u201D (It is a named pipe, not an ordinary file.)"_s))
        << qPrintable(notice);
    EXPECT_TRUE(notice.contains(u"\u201Cdevice.sql\u201D (It leads to \u201C/dev/zero\u201D, a device"_s))
        << qPrintable(notice);
}

} // namespace
} // namespace orvek::apptest::hostilefiles
