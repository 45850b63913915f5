// The server folder browser on its own, over a listing the test controls: the folder above a path,
// walking folders with either separator, Choose only for files, failures shown and cleared, and the
// listing of a folder the user already left dropped.
#include "MaintenanceTestSupport.h"

#include "AppLogic/Async/SignalWait.h"

#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace orvek;
using namespace orvek::testing;

namespace {

// Listings answered when the test says, in any order.
struct HeldListings {
    std::vector<QString> asked;
    std::map<QString, ServerFolderBrowser::Listing> answers;
    QTimer wake; // fires once after each answer

    ServerFolderBrowser::List list() {
        return [this](QString folder) -> QCoro::Task<ServerFolderBrowser::Listing> {
            asked.push_back(folder);
            while (!answers.count(folder)) {
                auto waiting = nextEmission(&wake, &QTimer::timeout);
                if (!co_await std::move(waiting)) co_return std::unexpected(ToolError{u"gone"_s});
            }
            ServerFolderBrowser::Listing answer = answers.at(folder); // co_return moves from lvalues
            co_return answer;
        };
    }
    void answer(const QString& folder, ServerFolderBrowser::Listing listing) {
        answers.insert_or_assign(folder, std::move(listing));
        wake.setSingleShot(true);
        wake.start(0);
    }
};

} // namespace

TEST(ServerFolderBrowser, TheFolderAboveAPath) {
    const std::pair<const char*, const char*> cases[] = {
        {"/var/opt/mssql/backup/", "/var/opt/mssql"},
        {"/var/opt/mssql/backup", "/var/opt/mssql"},
        {"/var", "/"},
        {"/", "/"},
        {"//", "/"},
        {"C:\\Backups\\Daily", "C:\\Backups"},
        {"C:\\Backups\\", "C:"},
        {"C:\\Backups", "C:"},
        {"C:", "C:"},
        {"backup", "backup"},
        {"", ""},
    };
    for (const auto& [path, above] : cases)
        EXPECT_EQ(ServerFolderBrowser::parent(QString::fromLatin1(path)), QString::fromLatin1(above)) << path;
}

class FolderBrowserTest : public ::testing::Test {
protected:
    void SetUp() override { window.show(); }
    void TearDown() override {
        // Every listing still waiting ends, whether or not its browser is still there.
        for (const QString& folder : std::vector<QString>(held.asked))
            if (!held.answers.count(folder)) held.answer(folder, std::vector<ServerFolderEntry>{});
        settle();
    }
    ServerFolderBrowser* make(const QString& start) {
        auto* b = new ServerFolderBrowser(
            start, held.list(), [this](const QString& p) { picked.push_back(p); }, &window);
        b->setAttribute(Qt::WA_DeleteOnClose);
        b->open();
        QCoreApplication::processEvents();
        return b;
    }
    static void settle() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QTest::qWait(5); // also deletes what closed
        }
    }
    QWidget window;
    HeldListings held;
    std::vector<QString> picked;
};

TEST_F(FolderBrowserTest, WalksFoldersKeepingTheirSeparatorAndHandsBackAFile) {
    QPointer<ServerFolderBrowser> b = make(u"C:\\Backups"_s);
    ASSERT_EQ(held.asked, std::vector<QString>{u"C:\\Backups"_s});
    held.answer(u"C:\\Backups"_s, std::vector<ServerFolderEntry>{{u"Daily"_s, false}, {u"old.bak"_s, true}});
    settle();
    ASSERT_EQ(b->list()->count(), 2);
    EXPECT_FALSE(b->chooseButton()->isEnabled()); // nothing selected
    const QPoint daily = b->list()->visualItemRect(b->list()->item(0)).center();
    QTest::mouseClick(b->list()->viewport(), Qt::LeftButton, {}, daily);
    EXPECT_FALSE(b->chooseButton()->isEnabled()); // a folder
    QTest::mouseDClick(b->list()->viewport(), Qt::LeftButton, {}, daily);
    settle();
    EXPECT_EQ(b->folderField()->text(), u"C:\\Backups\\Daily"_s);
    EXPECT_EQ(held.asked.back(), u"C:\\Backups\\Daily"_s);
    held.answer(u"C:\\Backups\\Daily"_s, std::vector<ServerFolderEntry>{{u"Shop.bak"_s, true}});
    settle();
    QTest::mouseClick(b->upButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(b->folderField()->text(), u"C:\\Backups"_s);
    settle();
    b->list()->setCurrentRow(1);
    EXPECT_TRUE(b->chooseButton()->isEnabled());
    QTest::mouseClick(b->chooseButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(picked, std::vector<QString>{u"C:\\Backups\\old.bak"_s});
    EXPECT_FALSE(b);
}

TEST_F(FolderBrowserTest, OnlyTheFolderInTheFieldIsShownAndAFailureIsClearedByASuccess) {
    QPointer<ServerFolderBrowser> b = make(u"/var"_s);
    // Typed character by character: each text is listed; the answers come back out of order.
    b->folderField()->selectAll();
    QTest::keyClicks(b->folderField(), u"/tm"_s);
    ASSERT_EQ(held.asked.back(), u"/tm"_s);
    held.answer(u"/tm"_s,
                std::unexpected(ToolError{u"The server's folder couldn't be listed (xp_dirtree): nope"_s}));
    settle();
    EXPECT_TRUE(b->errorLabel()->isVisible());
    held.answer(u"/var"_s, std::vector<ServerFolderEntry>{{u"opt"_s, false}});
    held.answer(u"/t"_s, std::vector<ServerFolderEntry>{{u"late"_s, false}});
    settle();
    EXPECT_EQ(b->list()->count(), 0); // older folders' answers are dropped
    EXPECT_EQ(b->errorLabel()->text(), u"The server's folder couldn't be listed (xp_dirtree): nope"_s);
    QTest::keyClick(b->folderField(), Qt::Key_P);
    held.answer(u"/tmp"_s, std::vector<ServerFolderEntry>{{u"a.bak"_s, true}});
    settle();
    EXPECT_FALSE(b->errorLabel()->isVisible());
    ASSERT_EQ(b->list()->count(), 1);
    EXPECT_EQ(b->list()->item(0)->text(), u"a.bak"_s);
    // Cancel hands nothing back.
    QTest::mouseClick(b->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(picked.empty());
    EXPECT_FALSE(b);
}
