/*
 * Follows a tab's file and a window's folder through one AnalysisTarget and counts the change
 * calls. Changes are made on the models, the event loop then delivers the call, and a second
 * thread reads the location while it is being updated.
 */
#include "AppLogic/AnalysisTarget/AnalysisTarget.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/WorkspaceTestSupport.h"

#include <QCoreApplication>
#include <QDir>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <thread>

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(AnalysisTarget, FollowsTheTabsFileAndTheWindowsFolder) {
    testing::Workspace ws;
    auto window = ws.window();
    EditorTabModel* tab = window->newTab(std::nullopt, std::nullopt, u"SELECT 1;"_s);
    AnalysisTarget target;
    EXPECT_EQ(target.location(), (AnalysisTarget::Location{}));
    int changes = 0;
    target.follow(*tab, *window, [&] { ++changes; });
    tab->setFileURL(ws.file(u"a.sql"_s));
    tab->setFileURL(ws.file(u"b.sql"_s)); // two quick changes: one call
    // The call waits for the event loop, so nothing has arrived yet; when it comes, the location
    // already holds the later file.
    EXPECT_EQ(changes, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(target.location().fileURL, ws.file(u"b.sql"_s));
    QDir(ws.dir.path()).mkdir(u"scripts"_s);
    QCoro::waitFor(window->openFolder(ws.file(u"scripts"_s)));
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(target.location().folder, window->folderRoot());

    // A reader elsewhere sees both values of one moment.
    std::atomic<bool> done{false};
    // The writer pairs /x.sql with /x and /y.sql with /y. A read of /x.sql with /y would be a mix
    // of two updates and is counted.
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done) {
            const auto l = target.location();
            if (l.fileURL && l.folder && l.fileURL->endsWith(u"x.sql"_s) != l.folder->endsWith(u"x"_s))
                ++torn;
        }
    });
    for (int i = 0; i < 2000; ++i)
        target.update(i % 2 ? u"/x.sql"_s : u"/y.sql"_s, i % 2 ? u"/x"_s : u"/y"_s);
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);

    // Once the tab is closed, a new folder causes no call. The count of 2 also shows that the
    // direct updates above made none.
    window->close(tab->id());
    QCoreApplication::processEvents();
    QDir(ws.dir.path()).mkdir(u"other"_s);
    QCoro::waitFor(window->openFolder(ws.file(u"other"_s)));
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 2);
}

} // namespace
} // namespace orvek
