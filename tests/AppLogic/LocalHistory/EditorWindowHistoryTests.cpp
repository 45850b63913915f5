#include "AppLogic/LocalHistory/LocalHistoryStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/WorkspaceTestSupport.h"
#include "TextKit/ManualTimeSource.h"
#include "support/BusyPool.h"
#include "support/EventLoopWait.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <qcoro/qcorotask.h>

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::Workspace;

struct WindowHistory : ::testing::Test {
    Workspace ws;
    // The window's clock, which its history reads too.
    std::shared_ptr<testing::ManualTimeSource> time = std::make_shared<testing::ManualTimeSource>(ws.clock);
    std::shared_ptr<LocalHistoryStore> store =
        std::make_shared<LocalHistoryStore>(ws.dir.path() + u"/history-local"_s, 2592000, 52428800, time);
    std::unique_ptr<EditorWindowModel> window = [this] {
        auto services = ws.services();
        services.env.time = time;
        services.localHistory = store;
        return std::make_unique<EditorWindowModel>(std::move(services));
    }();
    QDateTime at(int seconds) const { return ws.clock.addSecs(seconds); }
    std::vector<LocalHistoryVersion> versionsOf(const EditorTabModel& tab) {
        return QCoro::waitFor(window->localVersions(tab));
    }
    // One tick, and the history's answers for the tabs it asked to mark.
    void snapshot(const QDateTime& now) {
        window->snapshotEdits(now);
        EXPECT_TRUE(test::waitUntil([&] { return !window->marksPending(); }));
    }
};

TEST_F(WindowHistory, RecordsUnderTheTabKeyAndSkipsBlankTexts) {
    EditorTabModel* tab = window->newTab(std::nullopt, std::nullopt, u"SELECT 1;"_s);
    window->recordLocalHistory(*tab, u"  \n\t"_s, LocalHistoryReason::saved);
    EXPECT_FALSE(window->historyMarks.contains(tab->id()));
    window->recordLocalHistory(*tab, LocalHistoryReason::beforeRun);
    const auto versions = versionsOf(*tab);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].reason, LocalHistoryReason::beforeRun);
    EXPECT_EQ(store->versions(u"tab:"_s + tab->id().toString(QUuid::WithoutBraces).toUpper()).size(), 1u);
    EXPECT_EQ(window->historyMarks[tab->id()].hash, LocalHistoryStore::sha256("SELECT 1;"));
}

TEST_F(WindowHistory, LinkAndRealPathShareOneFileKey) {
    QFile file(ws.file(u"real.sql"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(ws.file(u"real.sql"_s), ws.file(u"link.sql"_s)));
    EditorTabModel* tab = window->newTab(std::nullopt, std::nullopt, u"x"_s);
    tab->setFileURL(ws.file(u"link.sql"_s));
    const QStringList keys = EditorWindowModel::historyKeys(*tab);
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys[0], u"file:"_s + QFileInfo(ws.file(u"real.sql"_s)).canonicalFilePath());
    EXPECT_TRUE(keys[1].startsWith(u"tab:"_s));
}

// The file as it was opened is kept before the first save writes over it, and only then: later
// saves add only what they write.
TEST_F(WindowHistory, TheFirstSaveKeepsTheFileAsItWasOpened) {
    QFile file(ws.file(u"opened.sql"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("SELECT 1;\n");
    file.close();
    auto opened = QCoro::waitFor(window->openFile(ws.file(u"opened.sql"_s)));
    ASSERT_TRUE(opened && opened->tab);
    EditorTabModel* tab = opened->tab;
    tab->setText(u"SELECT 2;\n"_s);
    ASSERT_TRUE(QCoro::waitFor(window->save(*tab)));
    tab->setText(u"SELECT 3;\n"_s);
    ASSERT_TRUE(QCoro::waitFor(window->save(*tab)));

    // The save's own record may still be on its way after the save answered.
    ASSERT_TRUE(test::waitUntil([&] { return versionsOf(*tab).size() == 3u; }));
    const auto versions = versionsOf(*tab);
    std::map<QString, LocalHistoryReason> kept;
    for (const LocalHistoryVersion& v : versions)
        kept[store->text(v).value_or(u"?"_s)] = v.reason;
    EXPECT_EQ(kept, (std::map<QString, LocalHistoryReason>{{u"SELECT 1;\n"_s, LocalHistoryReason::auto_},
                                                           {u"SELECT 2;\n"_s, LocalHistoryReason::saved},
                                                           {u"SELECT 3;\n"_s, LocalHistoryReason::saved}}));
}

TEST_F(WindowHistory, TimerKeepsAnAutoVersionAfterFiveMinutesOfEdits) {
    EditorTabModel* tab = window->newTab(std::nullopt, std::nullopt, u"SELECT 1;"_s);
    snapshot(at(0)); // baseline: the current text
    EXPECT_FALSE(window->historyMarks[tab->id()].editedSince);
    tab->setText(u"SELECT 2;"_s);
    snapshot(at(2));
    EXPECT_EQ(window->historyMarks[tab->id()].editedSince, at(2));
    tab->setText(u"SELECT 1;"_s); // back to the baseline: the count stops
    snapshot(at(4));
    EXPECT_FALSE(window->historyMarks[tab->id()].editedSince);
    tab->setText(u"SELECT 3;"_s);
    snapshot(at(10));
    snapshot(at(309));
    EXPECT_TRUE(versionsOf(*tab).empty());
    snapshot(at(310));
    const auto versions = versionsOf(*tab);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].reason, LocalHistoryReason::auto_);
    EXPECT_EQ(store->text(versions[0]), u"SELECT 3;"_s);
}

// The snapshot hashes a text again only when the tab counts an edit: whatever way the text changes,
// each mark says what hashing every text every time would say.
TEST_F(WindowHistory, SnapshotsFollowEveryWayATextChanges) {
    EditorTabModel* first = window->newTab(std::nullopt, std::nullopt, u"SELECT 1;"_s);
    EditorTabModel* second = window->newTab(std::nullopt, std::nullopt, u"SELECT 2;"_s);
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Step> steps{
        {"nothing", [] {}},
        {"typed", [&] { first->setText(u"SELECT 1;\nSELECT 10;"_s); }},
        {"same text set again", [&] { first->setText(u"SELECT 1;\nSELECT 10;"_s); }},
        {"replaced from outside", [&] { second->replaceText(u"SELECT 20;"_s); }},
        {"back to the baseline", [&] { first->setText(u"SELECT 1;"_s); }},
        {"back and forth between snapshots",
         [&] {
             second->setText(u"SELECT 2;"_s);
             second->setText(u"SELECT 21;"_s);
         }},
        {"a long text edited in the middle",
         [&] {
             QString text = QString(u"SELECT o.id FROM dbo.Orders AS o;\n"_s).repeated(2000);
             first->setText(text);
             text[30000] = u'X';
             first->setText(text);
         }},
        {"a tab closed and another opened",
         [&] {
             window->close(second->id());
             second = window->newTab(std::nullopt, std::nullopt, u"SELECT 3;"_s);
         }},
    };
    const quint64 before = first->textEdits();
    first->setText(first->text());
    EXPECT_EQ(first->textEdits(), before);
    int seconds = 0;
    for (const Step& step : steps) {
        step.change();
        snapshot(at(seconds += 2));
        for (EditorTabModel* tab : {first, second}) {
            ASSERT_TRUE(window->historyMarks.contains(tab->id())) << step.what;
            const auto& mark = window->historyMarks[tab->id()];
            EXPECT_EQ(mark.hash == LocalHistoryStore::sha256(tab->text().toUtf8()), !mark.editedSince)
                << step.what;
        }
    }
    EXPECT_EQ(window->historyMarks[first->id()].hash, LocalHistoryStore::sha256("SELECT 1;"));
    EXPECT_TRUE(window->historyMarks[first->id()].editedSince);
    EXPECT_FALSE(window->historyMarks[second->id()].editedSince);
}

// A changed text is hashed on the thread pool: the tick returns before the hash, and the answer marks
// the tab as the tick that asked would have. A tick while the hash is under way adds nothing, and an
// edit made meanwhile is hashed by the next tick.
TEST_F(WindowHistory, TheTickHashesAChangedTextOffTheMainThreadForTheTickThatAsked) {
    EditorTabModel* tab = window->newTab(std::nullopt, std::nullopt, u"SELECT 1;"_s);
    snapshot(at(0));
    ASSERT_TRUE(window->historyMarks.contains(tab->id()));
    tab->setText(u"SELECT 2;"_s);
    window->snapshotEdits(at(2));
    EXPECT_TRUE(window->marksPending());
    EXPECT_FALSE(window->historyMarks[tab->id()].editedSince); // the answer comes through the event loop
    window->snapshotEdits(at(4));                              // still hashing: nothing more is asked
    tab->setText(u"SELECT 3;"_s);
    ASSERT_TRUE(test::waitUntil([&] { return !window->marksPending(); }));
    EXPECT_EQ(window->historyMarks[tab->id()].editedSince, at(2));

    // The edit made while hashing: the next tick hashes it, and the count goes on from the first.
    snapshot(at(6));
    EXPECT_EQ(window->historyMarks[tab->id()].editedSince, at(2));
    tab->setText(u"SELECT 1;"_s);
    snapshot(at(8));
    EXPECT_FALSE(window->historyMarks[tab->id()].editedSince);
    EXPECT_EQ(window->historyMarks[tab->id()].hash, LocalHistoryStore::sha256("SELECT 1;"));
}

// A text of several hash slices goes to the pool a copied slice at a time: the tab's text is never
// shared with a worker, so a key typed while it hashes copies nothing. Pairs cut at each slice's end,
// and halves of pairs alone, hash as the history hashes the whole text. An edit between two slices ends that
// tick's hash: the text it was asked for is gone, and the next tick hashes the new one.
TEST_F(WindowHistory, ALongTextIsHashedFromCopiedSlicesAndAnEditMidWayWaitsForTheNextTick) {
    QString text;
    while (text.size() < 3 * LocalHistoryStore::hashSlice + 100)
        text += u"SELECT N'caf\u00E9' AS a;\n"_s;
    for (qsizetype at = LocalHistoryStore::hashSlice; at < text.size(); at += LocalHistoryStore::hashSlice)
        text.replace(at - 1, 2, u"\U0001F600"_s);
    // Halves of a pair alone, as a text pasted from anywhere may hold: each is hashed replaced.
    text[text.size() / 2] = QChar(0xDC00);
    text += QChar(0xD800);
    EditorTabModel* tab = window->newTab(std::nullopt, std::nullopt, u"SELECT 1;"_s);
    ASSERT_TRUE(store->record(text, EditorWindowModel::historyKey(*tab), LocalHistoryReason::saved));
    const auto ownCopy = [](const QString& s) { return QString(s.constData(), s.size()); };
    // One tick, turning the event loop until its hash is in; true when no turn saw the tab's text
    // shared.
    const auto tickNeverSharing = [&](const QDateTime& now) {
        bool shared = false;
        window->snapshotEdits(now);
        EXPECT_TRUE(test::waitUntil([&] {
            shared = shared || !tab->text().isDetached();
            return !window->marksPending();
        }));
        return !shared;
    };

    tab->setText(ownCopy(text));
    ASSERT_TRUE(tab->text().isDetached());
    EXPECT_TRUE(tickNeverSharing(at(0)));
    ASSERT_TRUE(window->historyMarks.contains(tab->id()));
    EXPECT_EQ(window->historyMarks[tab->id()].hash, LocalHistoryStore::textSha256(text));
    EXPECT_FALSE(window->historyMarks[tab->id()].editedSince); // the slices' hash is the version's

    tab->setText(text + u"-- for a moment\n"_s);
    window->snapshotEdits(at(2));
    tab->setText(ownCopy(text)); // while the tick hashes the text before
    ASSERT_TRUE(test::waitUntil([&] { return !window->marksPending(); }));
    EXPECT_FALSE(window->historyMarks[tab->id()].editedSince);

    tab->setText(text + u"-- kept\n"_s);
    EXPECT_TRUE(tickNeverSharing(at(4)));
    EXPECT_EQ(window->historyMarks[tab->id()].editedSince, at(4));
    tab->setText(ownCopy(text));
    EXPECT_TRUE(tickNeverSharing(at(6)));
    EXPECT_FALSE(window->historyMarks[tab->id()].editedSince);
}

// A version kept while a hash was under way (a save, a run) is the tab's mark: the older answer does
// not start a count against it.
TEST_F(WindowHistory, AVersionKeptWhileTheTickHashesKeepsItsMark) {
    EditorTabModel* tab = window->newTab(std::nullopt, std::nullopt, u"SELECT 1;"_s);
    snapshot(at(0));
    tab->setText(u"SELECT 2;"_s);
    window->snapshotEdits(at(2));
    tab->setText(u"SELECT 3;"_s);
    window->recordLocalHistory(*tab, LocalHistoryReason::beforeRun);
    ASSERT_TRUE(test::waitUntil([&] { return !window->marksPending(); }));
    EXPECT_EQ(window->historyMarks[tab->id()].hash, LocalHistoryStore::sha256("SELECT 3;"));
    EXPECT_FALSE(window->historyMarks[tab->id()].editedSince);
    snapshot(at(4));
    EXPECT_FALSE(window->historyMarks[tab->id()].editedSince);
}

// A save of a long text hands it to the history at once and hashes it for the tab's mark on the
// pool: the window goes on meanwhile, a tick leaves the tab alone, and the mark comes with the
// version's own hash. A version kept after it (a short text, marked at once) is the mark that stays.
TEST_F(WindowHistory, ALongTextsMarkIsHashedOnThePoolAndALaterVersionWins) {
    QString text;
    while (text.size() < 200 * 1024)
        text += u"SELECT N'caf\u00E9' AS a;\n"_s;
    EditorTabModel* tab = window->newTab(std::nullopt, std::nullopt, text);
    {
        test::BusyPool busy;
        ASSERT_TRUE(busy.hold());
        window->recordLocalHistory(*tab, LocalHistoryReason::saved);
        EXPECT_FALSE(window->historyMarks.contains(tab->id()));
        EXPECT_TRUE(window->marksPending());
        window->snapshotEdits(at(2)); // nothing to conclude before the mark is in
        EXPECT_FALSE(window->historyMarks.contains(tab->id()));
        busy.release();
        ASSERT_TRUE(test::waitUntil([&] { return !window->marksPending(); }));
    }
    ASSERT_TRUE(window->historyMarks.contains(tab->id()));
    const auto versions = versionsOf(*tab);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].reason, LocalHistoryReason::saved);
    EXPECT_EQ(window->historyMarks[tab->id()].hash, versions[0].hash);
    EXPECT_EQ(versions[0].hash, LocalHistoryStore::textSha256(text));
    EXPECT_FALSE(window->historyMarks[tab->id()].editedSince);
    snapshot(at(4));
    EXPECT_FALSE(window->historyMarks[tab->id()].editedSince);

    const QString longer = text + u"-- more\n"_s;
    {
        test::BusyPool busy;
        ASSERT_TRUE(busy.hold());
        window->recordLocalHistory(*tab, longer, LocalHistoryReason::saved);
        tab->setText(u"SELECT 2;"_s);
        window->recordLocalHistory(*tab, LocalHistoryReason::beforeRun);
        EXPECT_EQ(window->historyMarks[tab->id()].hash, LocalHistoryStore::sha256("SELECT 2;"));
        busy.release();
        ASSERT_TRUE(test::waitUntil([&] { return !window->marksPending(); }));
    }
    EXPECT_EQ(window->historyMarks[tab->id()].hash, LocalHistoryStore::sha256("SELECT 2;"));
    EXPECT_EQ(versionsOf(*tab).size(), 3u);
}

TEST_F(WindowHistory, RestoredTabDifferingFromItsLatestVersionStartsCountingAtOnce) {
    EditorTabModel* tab = window->newTab(std::nullopt, std::nullopt, u"SELECT 1;"_s);
    const QString key = EditorWindowModel::historyKey(*tab);
    ASSERT_TRUE(store->record(u"SELECT 0;"_s, key, LocalHistoryReason::saved));
    snapshot(at(0));
    EXPECT_EQ(window->historyMarks[tab->id()].hash, LocalHistoryStore::sha256("SELECT 0;"));
    EXPECT_EQ(window->historyMarks[tab->id()].editedSince, at(0));
}

// A restored session of large scripts is marked a few tabs per tick, never all in one, and ends
// with the marks hashing every text at once gives: one differing from its kept version counts from
// the tick that marks it.
TEST_F(WindowHistory, LargeRestoredTabsAreMarkedOverSeveralTicks) {
    const QString script = QString(u"SELECT o.id, o.total FROM dbo.Orders AS o -- the day's\n"_s)
                               .repeated(int(EditorWindowModel::firstMarkUnitsPerTick / 3 / 56));
    std::vector<EditorTabModel*> tabs;
    for (int i = 0; i < 7; ++i)
        tabs.push_back(window->newTab(std::nullopt, std::nullopt, script + QString::number(i)));
    EditorTabModel* huge =
        window->newTab(std::nullopt, std::nullopt, script.repeated(4)); // over the tick's share by itself
    tabs.push_back(huge);
    ASSERT_TRUE(
        store->record(u"SELECT 0;"_s, EditorWindowModel::historyKey(*tabs[5]), LocalHistoryReason::saved));
    int seconds = 0;
    std::vector<int> perTick;
    while (window->historyMarks.size() < qsizetype(tabs.size()) && seconds < 100) {
        const auto before = window->historyMarks.size();
        snapshot(at(seconds += 2));
        perTick.push_back(int(window->historyMarks.size() - before));
        ASSERT_GT(perTick.back(), 0) << "every tick marks at least one tab";
    }
    ASSERT_EQ(window->historyMarks.size(), qsizetype(tabs.size()));
    EXPECT_GT(perTick.size(), 3u);
    EXPECT_LE(*std::max_element(perTick.begin(), perTick.end()), 3);
    for (EditorTabModel* tab : tabs) {
        const auto& mark = window->historyMarks[tab->id()];
        if (tab == tabs[5]) {
            EXPECT_EQ(mark.hash, LocalHistoryStore::sha256("SELECT 0;"));
            EXPECT_TRUE(mark.editedSince);
        } else {
            EXPECT_EQ(mark.hash, LocalHistoryStore::sha256(tab->text().toUtf8()));
            EXPECT_FALSE(mark.editedSince);
        }
    }
}

// A file tab's versions are those of its file and of the tab: one of the file's that can't be read
// leaves out only itself.
TEST_F(WindowHistory, AVersionThatCannotBeReadLeavesTheOthersListed) {
    QFile file(ws.file(u"kept.sql"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EditorTabModel* tab = window->newTab(std::nullopt, std::nullopt, u"as a tab"_s);
    window->recordLocalHistory(*tab, LocalHistoryReason::auto_);
    tab->setFileURL(ws.file(u"kept.sql"_s));
    for (const QString& text : {u"saved once"_s, u"saved twice"_s, u"saved thrice"_s}) {
        time->advance(60);
        tab->setText(text);
        window->recordLocalHistory(*tab, LocalHistoryReason::saved);
    }
    const auto before = versionsOf(*tab);
    ASSERT_EQ(before.size(), 4u);

    // The file's middle version names a reason this system doesn't know.
    const QString key = EditorWindowModel::historyKeys(*tab).front();
    QFile doc(ws.dir.path() + u"/history-local/docs/"_s + LocalHistoryStore::sha256(key.toUtf8()) +
              u".json"_s);
    ASSERT_TRUE(doc.open(QIODevice::ReadWrite));
    QJsonObject root = QJsonDocument::fromJson(doc.readAll()).object();
    QJsonArray versions = root.value(u"versions"_s).toArray();
    ASSERT_EQ(versions.size(), 3);
    QJsonObject spoiled = versions[1].toObject();
    spoiled.insert(u"reason"_s, u"someday"_s);
    versions[1] = spoiled;
    root.insert(u"versions"_s, versions);
    doc.resize(0);
    doc.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    doc.close();

    EXPECT_EQ(versionsOf(*tab), (std::vector<LocalHistoryVersion>{before[0], before[2], before[3]}));
    EXPECT_EQ(store->text(before[0]), u"saved thrice"_s);
}

TEST_F(WindowHistory, RevertKeepsTheCurrentTextAndOpenAsNewTabTitlesIt) {
    EditorTabModel* tab = window->newTab(std::nullopt, std::nullopt, u"first"_s);
    window->recordLocalHistory(*tab, LocalHistoryReason::reloaded);
    tab->setText(u"second"_s);
    const auto old = versionsOf(*tab).front();
    EXPECT_TRUE(QCoro::waitFor(window->revert(*tab, old)));
    EXPECT_EQ(tab->text(), u"first"_s);
    auto versions = versionsOf(*tab);
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].reason, LocalHistoryReason::auto_);
    EXPECT_EQ(store->text(versions[0]), u"second"_s);
    EXPECT_FALSE(QCoro::waitFor(window->revert(*tab, old))); // same text: nothing
    EXPECT_EQ(versionsOf(*tab).size(), 2u);

    const QString title = tab->title();
    EditorTabModel* opened = QCoro::waitFor(window->openVersionAsNewTab(*tab, old));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->text(), u"first"_s);
    EXPECT_EQ(opened->title(), title + u" (Reloaded from disk)"_s);
    EXPECT_EQ(window->selectedTab(), opened);
    QDir(ws.dir.path() + u"/history-local/objects"_s).removeRecursively();
    EXPECT_FALSE(QCoro::waitFor(window->openVersionAsNewTab(*tab, old)));
    EXPECT_FALSE(QCoro::waitFor(window->revert(*tab, versions[0])));
    EXPECT_EQ(tab->text(), u"first"_s);
}

} // namespace
} // namespace orvek
