// The road out: Quit asks about open transactions, then unsaved files, then stops running traces
// within the limit; Cancel at any question keeps everything.

#include "../Support/EditorTestSupport.h"

#include "AppLogic/Async/SignalWait.h"
#include "AppLogic/Trace/TraceRegistry.h"
#include "AppLogic/Workspace/EditorWindowServices.h"
#include "StudioUI/Studio/QuitFlow.h"

#include "AppLogic/Workspace/EditorSessionStore.h"
#include "TextKit/TimeSource.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

namespace orvek::testing {
namespace {

// These passes ask about the editor's work and the traces' stops; no trace window is open.
class NoOpenTraceWindows final : public OpenTraceWindows {
public:
    std::vector<QWidget*> traceWindows() const override { return {}; }
};

class QuitFlowTests : public EditorServerTest {
protected:
    void SetUp() override {
        EditorServerTest::SetUp();
        flow = std::make_unique<QuitFlow>(*hub, traces, noWindows);
        flow->stopLimit = std::chrono::milliseconds(200);
    }
    void TearDown() override {
        gate.reset(); // a stop still waiting ends now
        settle();
        flow.reset();
        EditorServerTest::TearDown();
    }

    EditorTabModel* openTransaction() {
        auto* tab = newTab(u"BEGIN TRAN"_s);
        QCoro::waitFor(tab->runModel()->run(tab->text(), std::nullopt, 0, RunMode::script));
        EXPECT_TRUE(tab->hasOpenTransaction());
        return tab;
    }
    EditorTabModel* dirtyFile(const QString& name) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SELECT 1\n");
        file.close();
        auto opened = QCoro::waitFor(model->openFile(path));
        EXPECT_TRUE(opened.has_value());
        EditorTabModel* tab = opened->tab;
        tab->setText(u"SELECT 2\n"_s);
        EXPECT_TRUE(tab->isDirty());
        return tab;
    }
    // A trace whose stop the server never answers, unless `answers`.
    void registerTrace(bool answers) {
        traces.registerStop(u"orvek_trace_1"_s, [this, answers]() -> QCoro::Task<> {
            ++stopsStarted;
            if (!answers) {
                QPointer<QObject> never = gate.get();
                co_await nextEmission(never.data(), &QObject::objectNameChanged);
                co_return;
            }
            traces.unregister(u"orvek_trace_1"_s);
        });
    }
    std::vector<ModalAlert> alerts() const {
        std::vector<ModalAlert> out;
        for (const auto& shown : Modal::shown())
            if (auto* alert = std::get_if<ModalAlert>(&shown)) out.push_back(*alert);
        return out;
    }

    TraceRegistry traces;
    NoOpenTraceWindows noWindows;
    std::unique_ptr<QObject> gate = std::make_unique<QObject>();
    std::unique_ptr<QuitFlow> flow;
    int stopsStarted = 0;
};

TEST_F(QuitFlowTests, NothingToAskAndNoTraceQuitsNow) {
    EXPECT_EQ(flow->shouldTerminate(), TerminateReply::now);
    EXPECT_TRUE(Modal::shown().empty());
}

TEST_F(QuitFlowTests, RunningTracesAreGivenFiveSecondsToStop) {
    const QuitFlow fresh(*hub, traces, noWindows);
    EXPECT_EQ(fresh.stopLimit, std::chrono::milliseconds(5000));
}

TEST_F(QuitFlowTests, TransactionThenFileThenTheTraceStopsWithinTheLimit) {
    auto* tx = openTransaction();
    auto* file = dirtyFile(u"report.sql"_s);
    registerTrace(false);
    QSignalSpy again(flow.get(), &QuitFlow::quitRequested);
    QSignalSpy confirmed(flow.get(), &QuitFlow::quitConfirmed);

    // First pass: the transaction; Roll Back works on, then asks to quit again.
    Modal::queueAnswer(ModalAnswer::firstButton + 1);
    EXPECT_EQ(flow->shouldTerminate(), TerminateReply::later);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].text, u"“"_s + tx->title() + u"” has an open transaction."_s);
    ASSERT_TRUE(waitUntil([&] { return again.count() == 1; }));
    EXPECT_FALSE(tx->hasOpenTransaction());
    EXPECT_TRUE(wasSent(u"ROLLBACK"_s));
    EXPECT_EQ(stopsStarted, 0); // nothing stopped while a question may still cancel

    // Second pass: the file; Don't Save throws the edit away, then the trace is stopped.
    Modal::queueAnswer(ModalAnswer::firstButton + 1);
    EXPECT_EQ(flow->shouldTerminate(), TerminateReply::later);
    ASSERT_EQ(alerts().size(), 2u);
    EXPECT_EQ(alerts()[1].text, u"Save changes to “report.sql” before quitting?"_s);
    EXPECT_EQ(alerts()[1].buttons, (QStringList{u"Save"_s, u"Don't Save"_s, u"Cancel"_s}));
    EXPECT_EQ(alerts()[1].informativeText, *file->fileURL());
    EXPECT_FALSE(file->isDirty());
    EXPECT_EQ(stopsStarted, 1);
    // The stop never ends; the limit lets the application go all the same.
    ASSERT_TRUE(waitUntil([&] { return confirmed.count() == 1; }));
    EXPECT_EQ(again.count(), 1);
}

TEST_F(QuitFlowTests, CancelKeepsTheTransactionTheFileAndTheTrace) {
    auto* tx = openTransaction();
    auto* file = dirtyFile(u"a.sql"_s);
    registerTrace(true);
    EXPECT_EQ(flow->shouldTerminate(), TerminateReply::cancel); // the transaction question unanswered
    EXPECT_TRUE(tx->hasOpenTransaction());

    Modal::queueAnswer(ModalAnswer::firstButton); // commit
    EXPECT_EQ(flow->shouldTerminate(), TerminateReply::later);
    ASSERT_TRUE(waitUntil([&] { return !tx->hasOpenTransaction(); }));
    Modal::queueAnswer(ModalAnswer::firstButton + 2); // Cancel at the file
    EXPECT_EQ(flow->shouldTerminate(), TerminateReply::cancel);
    EXPECT_TRUE(file->isDirty());
    EXPECT_EQ(stopsStarted, 0);
    EXPECT_EQ(traces.openSessionNames().size(), 1);
}

TEST_F(QuitFlowTests, SaveAllSavesEveryFileThenAsksToQuitAgain) {
    auto* one = dirtyFile(u"one.sql"_s);
    auto* two = dirtyFile(u"two.sql"_s);
    registerTrace(true);
    QSignalSpy again(flow.get(), &QuitFlow::quitRequested);
    QSignalSpy confirmed(flow.get(), &QuitFlow::quitConfirmed);
    Modal::queueAnswer(ModalAnswer::firstButton);
    EXPECT_EQ(flow->shouldTerminate(), TerminateReply::later);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].text, u"You have 2 files with unsaved changes. Save them before quitting?"_s);
    EXPECT_EQ(alerts()[0].buttons.front(), u"Save All"_s);
    ASSERT_TRUE(waitUntil([&] { return again.count() == 1; }));
    EXPECT_FALSE(one->isDirty());
    EXPECT_FALSE(two->isDirty());
    QFile saved(*one->fileURL());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "SELECT 2\n");

    // The next pass has nothing to ask: the trace stops and the answer comes as soon as it has.
    EXPECT_EQ(flow->shouldTerminate(), TerminateReply::later);
    ASSERT_TRUE(waitUntil([&] { return confirmed.count() == 1; }));
    EXPECT_TRUE(traces.openSessionNames().isEmpty());
}

TEST_F(QuitFlowTests, OneDirtyFileNamesItsPathAndSaveGoesThroughTheSaveAlert) {
    auto* one = dirtyFile(u"one.sql"_s);
    // Another program changed it meanwhile: the save refuses and says so; the quit stays off.
    QFile other(*one->fileURL());
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("SELECT 3\n");
    other.close();
    QSignalSpy again(flow.get(), &QuitFlow::quitRequested);
    Modal::queueAnswer(ModalAnswer::firstButton);
    EXPECT_EQ(flow->shouldTerminate(), TerminateReply::later);
    ASSERT_TRUE(waitUntil([&] { return alerts().size() == 2; }));
    EXPECT_EQ(alerts()[0].text, u"Save changes to \u201Cone.sql\u201D before quitting?"_s);
    EXPECT_EQ(alerts()[0].informativeText, *one->fileURL());
    EXPECT_EQ(alerts()[0].buttons, (QStringList{u"Save"_s, u"Don't Save"_s, u"Cancel"_s}));
    EXPECT_EQ(alerts()[1].text, u"Couldn't save \u201Cone.sql\u201D"_s);
    settle();
    EXPECT_EQ(again.count(), 0);
    EXPECT_TRUE(one->isDirty());
}

TEST_F(QuitFlowTests, DontSaveKeepsRunningWhenTheSessionCannotBeSaved) {
    // A session store whose folder can't be made: a file stands where it goes.
    const QString support = dir.filePath(u"not-a-folder"_s);
    QFile blocker(support);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EditorWindowServices s{.env = {.time = TimeSource::live()}};
    s.env.installID = u"INSTALL"_s;
    s.env.connectionStore = store;
    s.defaults = defaults;
    s.sessionStore = std::make_shared<EditorSessionStore>(support);
    EditorWindowModel sessionModel(std::move(s));
    EditorHub sessionHub(sessionModel, desktop, windows, analyses, objectNavigation, sidebars, defaults,
                         &keys);
    QuitFlow sessionFlow(sessionHub, traces, noWindows);
    sessionModel.restoreSession();
    EditorTabModel* untitled = sessionModel.newTab(std::nullopt, std::nullopt, QString());
    untitled->setText(u"SELECT kept only in the session"_s);
    const QString path = dir.filePath(u"file.sql"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("SELECT 1\n");
    file.close();
    auto opened = QCoro::waitFor(sessionModel.openFile(path));
    ASSERT_TRUE(opened.has_value());
    opened->tab->setText(u"SELECT 2\n"_s);

    Modal::queueAnswer(ModalAnswer::firstButton + 1); // Don't Save
    EXPECT_EQ(sessionFlow.shouldTerminate(), TerminateReply::cancel);
    ASSERT_EQ(alerts().size(), 2u);
    EXPECT_EQ(alerts()[1].text, u"Couldn't save the editor session"_s);
    EXPECT_FALSE(alerts()[1].informativeText.isEmpty());
    EXPECT_FALSE(opened->tab->isDirty()); // the file's edits were let go as asked
}

TEST_F(QuitFlowTests, DontSaveRevertsTheFilesAndQuitsWhenTheSessionIsSaved) {
    auto* one = dirtyFile(u"one.sql"_s);
    auto* untitled = newTab(QString());
    untitled->setText(u"SELECT untitled"_s); // never a dirty tab: the session keeps it
    Modal::queueAnswer(ModalAnswer::firstButton + 1);
    EXPECT_EQ(flow->shouldTerminate(), TerminateReply::now);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_FALSE(one->isDirty());
    EXPECT_EQ(one->text(), u"SELECT 1\n"_s);
}

} // namespace
} // namespace orvek::testing
