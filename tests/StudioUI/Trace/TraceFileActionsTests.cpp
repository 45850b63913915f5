// Saving and exporting a trace from its window: the save panel's proposal, a plain Save that needs
// no panel once the trace has a file, the title following the file, a failed write that keeps the
// earlier file, a saved trace read back the same, and CSV or JSON exports with their completion
// dialog or failure alert. Modal answers from its queue; nothing here waits for a real delay.

#include "../Support/RecordingDesktop.h"

#include "AppLogic/Trace/TraceDocumentLoader.h"
#include "OrvekUI/Modal/Modal.h"
#include "Persistence/UserDefaults.h"
#include "StudioUI/Trace/TraceFileActions.h"
#include "TextKit/TimeSource.h"
#include "TracePanelFixture.h"
#include "support/EventLoopWait.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace orvek::testing {
namespace {

// Modal's records, queued answers and chosen paths are static, so they outlive a test. The usual
// sequence is to prepare an answer with choose(), run the action, then read panels() and alerts().
// Modal::clearShown() starts a new count between steps of one test.
class TraceFileActionsTest : public TracePanelTest {
protected:
    void SetUp() override {
        TracePanelTest::SetUp();
        Modal::clearShown();
        // An answer left in the queue would be taken by the next panel shown, and a test that
        // expects a cancelled panel would then see OK.
        Modal::clearAnswers();
    }
    void TearDown() override {
        Modal::clearShown();
        Modal::clearAnswers();
        Modal::setChosenPaths({});
        TracePanelTest::TearDown();
    }

    // The next panel answered OK with this path.
    static void choose(const QString& path) {
        // Queues one OK, so it covers one panel. Call it before the action starts, and again
        // before another panel that should be accepted.
        Modal::queueAnswer(ModalAnswer::ok);
        Modal::setChosenPaths({path});
    }
    // Returns copies in the order shown, with alerts filtered out, so the result stays valid after
    // Modal::clearShown().
    std::vector<ModalFileRequest> panels() const {
        std::vector<ModalFileRequest> found;
        for (const Modal::Shown& s : Modal::shown())
            if (const auto* r = std::get_if<ModalFileRequest>(&s)) found.push_back(*r);
        return found;
    }
    std::vector<ModalAlert> alerts() const {
        std::vector<ModalAlert> found;
        for (const Modal::Shown& s : Modal::shown())
            if (const auto* a = std::get_if<ModalAlert>(&s)) found.push_back(*a);
        return found;
    }
    // Reduces events to comparable strings in order. An event's own text wins; a deadlock report
    // without text gives "deadlock", and another event without text gives an empty string, so the
    // count still matches the events.
    static std::vector<QString> texts(const std::vector<TraceEvent>& events) {
        std::vector<QString> all;
        for (const TraceEvent& e : events)
            all.push_back(
                e.text.value_or(e.kind == EventKind::xml_deadlock_report ? u"deadlock"_s : QString()));
        return all;
    }
    // Gives the permission bits alone: the 0777 mask drops the file type that st_mode also holds.
    // A file that can't be read by stat gives -1, which can't equal a real mode such as 0600.
    static int fileMode(const QString& path) {
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
        return int(info.st_mode & 0777);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // A name below a plain file, where no folder can be made: every write there fails.
    QString blockedPath(const QString& name) const {
        // Opening for writing creates plain.txt, and the file stays on disk when the QFile closes
        // at the end of the function. A path such as plain.txt/rows.csv then treats a regular file
        // as a folder, which the file system refuses.
        QFile plain(path(u"plain.txt"_s));
        EXPECT_TRUE(plain.open(QIODevice::WriteOnly));
        return path(u"plain.txt/"_s) + name;
    }
};

TEST_F(TraceFileActionsTest, SaveAsksOnceThenWritesToTheChosenFileWithoutAPanel) {
    auto model = liveModel();
    ASSERT_EQ(model->title(), u"Shop (production)"_s);
    choose(path(u"Monday.orvektrace"_s));
    // The false asks for a plain Save; this trace has no file yet, so the panel still appears.
    // waitFor runs the event loop until the task ends, so the checks below see the finished
    // result.
    EXPECT_TRUE(QCoro::waitFor(TraceFileActions::saving(*model, false)));
    ASSERT_EQ(panels().size(), 1u);
    // A copy, because panels() returns a temporary vector and a reference into it would dangle.
    const ModalFileRequest panel = panels().front();
    EXPECT_EQ(panel.kind, ModalFileRequest::Kind::save);
    EXPECT_EQ(panel.suggestedName, u"Shop (production).orvektrace"_s);
    EXPECT_EQ(panel.nameFilters, QStringList{u"Trace documents (*.orvektrace)"_s});
    EXPECT_EQ(panel.defaultSuffix, u"orvektrace"_s);
    EXPECT_EQ(panel.directory, QString());
    EXPECT_EQ(model->filePath(), path(u"Monday.orvektrace"_s));
    EXPECT_EQ(model->title(), u"Monday"_s);
    // Owner read and write, nothing for group or others.
    EXPECT_EQ(fileMode(path(u"Monday.orvektrace"_s)), 0600);

    // More events, then a plain Save: no panel, the same file, read back as the trace holds it.
    model->appendEvents({tracePanelEvent(EventKind::sql_batch_completed, u"SELECT 42"_s, 9, 100)});
    time.advance(1);
    // Drops the first Save's panel from the record, so that the empty check below speaks for the
    // second Save alone.
    Modal::clearShown();
    EXPECT_TRUE(QCoro::waitFor(TraceFileActions::saving(*model, false)));
    EXPECT_TRUE(Modal::shown().empty());
    auto loaded = QCoro::waitFor(TraceDocumentLoader::load(path(u"Monday.orvektrace"_s)));
    ASSERT_TRUE(loaded) << userMessage(loaded.error()).toStdString();
    // Compares the texts in order with a document made from the model now, so a lost or reordered
    // event shows up as well as a missing new one.
    EXPECT_EQ(texts(loaded->events), texts(model->makeDocument().events));
    EXPECT_EQ(loaded->events.back().text, u"SELECT 42"_s);
    EXPECT_EQ(loaded->events.size(), tracePanelEvents().size() + 1);
}

TEST_F(TraceFileActionsTest, SaveAsAlwaysAsksAndAPanelThatIsCancelledWritesNothing) {
    // Saving here first gives the trace a file, which the plain Save case needs to go without a
    // panel.
    const QString first = path(u"first.orvektrace"_s);
    auto model = documentModel();
    choose(first);
    ASSERT_TRUE(QCoro::waitFor(TraceFileActions::saving(*model, true)));
    ASSERT_EQ(model->filePath(), first);

    struct Case {
        const char* name;
        bool saveAs;
        bool answered;
        std::size_t panels;
    };
    const std::vector<Case> cases{
        {"Save As with a file still asks", true, true, 1},
        {"Save As cancelled", true, false, 1},
        {"plain Save with a file", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Modal::clearShown();
        // The first case leaves second.orvektrace on disk. Without this removal the cancelled case
        // would find that file and fail its existence check.
        QFile::remove(path(u"second.orvektrace"_s));
        // With nothing queued, the panel counts as cancelled.
        if (c.answered) choose(path(u"second"_s)); // typed without the extension
        const bool written = QCoro::waitFor(TraceFileActions::saving(*model, c.saveAs));
        EXPECT_EQ(panels().size(), c.panels);
        // Save As succeeds when answered, and plain Save succeeds unasked. For the three cases
        // this gives true, false and true.
        EXPECT_EQ(written, c.answered || !c.saveAs);
        EXPECT_EQ(QFileInfo::exists(path(u"second.orvektrace"_s)), c.answered);
        EXPECT_TRUE(alerts().empty());
        if (c.answered) {
            EXPECT_EQ(model->filePath(), path(u"second.orvektrace"_s));
            EXPECT_EQ(model->title(), u"second"_s);
            // Puts the trace back on the first file, so the next case starts from the same state
            // and the check after this block holds for all three.
            choose(first);
            ASSERT_TRUE(QCoro::waitFor(TraceFileActions::saving(*model, true)));
        }
        EXPECT_EQ(model->filePath(), first);
    }
}

TEST_F(TraceFileActionsTest, AFailedWriteAlertsAndKeepsTheEarlierFile) {
    auto model = documentModel();
    const QString first = path(u"kept.orvektrace"_s);
    choose(first);
    ASSERT_TRUE(QCoro::waitFor(TraceFileActions::saving(*model, true)));
    // The alert count below must start from zero, and the successful save has already recorded its
    // panel.
    Modal::clearShown();

    choose(blockedPath(u"elsewhere.orvektrace"_s));
    EXPECT_FALSE(QCoro::waitFor(TraceFileActions::saving(*model, true)));
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts().front().text, u"Couldn't save the trace"_s);
    EXPECT_FALSE(alerts().front().informativeText.isEmpty());
    EXPECT_EQ(alerts().front().style, ModalAlert::Style::warning);
    // The path and title change after a write succeeds, so a failed Save As leaves both on the
    // earlier file.
    EXPECT_EQ(model->filePath(), first);
    EXPECT_EQ(model->title(), u"kept"_s);

    // The next plain Save tries the earlier file again, without a panel.
    QFile::remove(first);
    Modal::clearShown();
    EXPECT_TRUE(QCoro::waitFor(TraceFileActions::saving(*model, false)));
    EXPECT_TRUE(Modal::shown().empty());
    EXPECT_TRUE(QFileInfo::exists(first));
}

TEST_F(TraceFileActionsTest, ExportWritesTheShownRowsAndSaysItIsDone) {
    struct Case {
        ExportFormat format;
        const char* name;
        QString suggested;
        QString filter;
    };
    const std::vector<Case> cases{
        {ExportFormat::csv, "CSV", u"Shop trace.csv"_s, u"CSV files (*.csv)"_s},
        {ExportFormat::json, "JSON", u"Shop trace.json"_s, u"JSON files (*.json)"_s},
    };
    // Keeps the defaults in the test's own folder, shared by the exports below.
    UserDefaults defaults(path(u"defaults.json"_s), TimeSource::live());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = documentModel();
        model->setSearchText(u"dbo.Orders"_s);
        const qsizetype shown = model->store().visibleCount();
        // The search must keep some rows and hide others. If it hid none, exporting the whole
        // trace would pass as exporting the shown rows.
        ASSERT_GT(shown, 0);
        ASSERT_LT(shown, qsizetype(tracePanelEvents().size()));
        Modal::clearShown();
        const QString target = path(u"rows."_s + ExportFormats::fileExtension(c.format));
        choose(target);
        EXPECT_TRUE(QCoro::waitFor(TraceFileActions::exporting(*model, c.format, nullptr, &defaults, {})));
        ASSERT_EQ(panels().size(), 1u);
        EXPECT_EQ(panels().front().suggestedName, c.suggested);
        EXPECT_EQ(panels().front().nameFilters, QStringList{c.filter});
        QFile written(target);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        std::vector<TraceEvent> rows;
        // Reads the rows by visible position, so the expected output follows the filtered order.
        for (qsizetype row = 0; row < shown; ++row)
            rows.push_back(model->store().visible(row));
        // Built by the same exporter from the visible rows and columns, so equal bytes show that
        // the action passed on exactly those.
        const QByteArray expected = c.format == ExportFormat::csv
                                        ? TraceExport::csv(rows, model->setup().visibleColumns)
                                        : TraceExport::json(rows, model->setup().visibleColumns);
        EXPECT_EQ(written.readAll(), expected);
        ASSERT_EQ(alerts().size(), 1u);
        EXPECT_EQ(alerts().front().text, u"Export complete"_s);
        EXPECT_EQ(model->title(), u"Shop trace"_s); // an export leaves the trace's own file alone
        EXPECT_EQ(model->filePath(), std::nullopt);
    }

    // A failed write alerts instead; a cancelled panel writes and says nothing.
    auto model = documentModel();
    Modal::clearShown();
    choose(blockedPath(u"rows.csv"_s));
    EXPECT_FALSE(
        QCoro::waitFor(TraceFileActions::exporting(*model, ExportFormat::csv, nullptr, &defaults, {})));
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts().front().text, u"Couldn't export the rows"_s);
    // No new choose() follows, so the next panel is cancelled. One panel and no alert show that
    // the export stopped there.
    Modal::clearShown();
    EXPECT_FALSE(
        QCoro::waitFor(TraceFileActions::exporting(*model, ExportFormat::json, nullptr, &defaults, {})));
    EXPECT_EQ(panels().size(), 1u);
    EXPECT_TRUE(alerts().empty());
}

TEST_F(TraceFileActionsTest, TheProposedNameIsOneFileNameWithTheRightExtension) {
    struct Case {
        QString title;
        QString saved;
    };
    // A slash becomes a hyphen and double quotes become single ones, while an asterisk stays. The
    // extension is added after whatever the title ends in, so app*.xel keeps its .xel.
    const std::vector<Case> cases{
        {u"Slow queries"_s, u"Slow queries.orvektrace"_s},
        {u"Prod / EU"_s, u"Prod - EU.orvektrace"_s},
        {u"app*.xel"_s, u"app*.xel.orvektrace"_s},
        {u"The \"big\" one"_s, u"The 'big' one.orvektrace"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TraceFileActions::savePanel(c.title).suggestedName, c.saved) << c.title.toStdString();
    // The export panel cleans the title by the same rule and differs in the extension.
    EXPECT_EQ(TraceFileActions::exportPanel(u"Prod / EU"_s, ExportFormat::csv).suggestedName,
              u"Prod - EU.csv"_s);

    struct Chosen {
        QString path;
        QString extension;
        QString result;
    };
    // An extension that already matches, whatever its case, is left as typed. A different one is
    // kept and added to, so a.txt chosen for CSV becomes a.txt.csv.
    const std::vector<Chosen> chosen{
        {u"/tmp/a.orvektrace"_s, u"orvektrace"_s, u"/tmp/a.orvektrace"_s},
        {u"/tmp/a.ORVEKTRACE"_s, u"orvektrace"_s, u"/tmp/a.ORVEKTRACE"_s},
        {u"/tmp/a.txt"_s, u"csv"_s, u"/tmp/a.txt.csv"_s},
        {u"/tmp/a"_s, u"json"_s, u"/tmp/a.json"_s},
    };
    for (const Chosen& c : chosen)
        EXPECT_EQ(TraceFileActions::withExtension(c.path, c.extension), c.result) << c.path.toStdString();
}

TEST_F(TraceFileActionsTest, TheMenuEntryPointsFinishOnTheirOwn) {
    auto model = liveModel();
    choose(path(u"menu.orvektrace"_s));
    // This call hands back nothing to wait on, so the test runs the event loop until the model has
    // its file path.
    TraceFileActions::save(*model, false);
    ASSERT_TRUE(test::waitUntil([&] { return model->filePath().has_value(); }));
    EXPECT_EQ(model->title(), u"menu"_s);

    Modal::clearShown();
    choose(path(u"menu.csv"_s));
    // Declared before the call so that it outlives the export, which is still running when
    // exportRows returns.
    RecordingDesktop desktop;
    TraceFileActions::exportRows(*model, ExportFormat::csv, desktop);
    // The completion alert follows the write, so once it appears the file can be checked directly.
    ASSERT_TRUE(test::waitUntil([&] { return !alerts().empty(); }));
    EXPECT_TRUE(QFileInfo::exists(path(u"menu.csv"_s)));
}

} // namespace
} // namespace orvek::testing
