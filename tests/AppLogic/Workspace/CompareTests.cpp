/*
 * Exercises the comparison of two texts, first on a bare CompareModel and then through an editor
 * window. The model tests construct both sides directly and read back the diff, the current hunk
 * and a revision number that counts computations. The Compare fixture opens real tabs in a window
 * driven by a manual clock, so an edit reaches the model once pending events have run and the
 * clock has then passed the debounce. The last tests pick a first side with selectForCompare and
 * hand the second to compareWithSelected, which finishes asynchronously and is waited for.
 */
#include "AppLogic/Workspace/CompareModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "TextKit/ManualTimeSource.h"
#include "WorkspaceTestSupport.h"

#include <QFile>
#include <QSignalSpy>

#include <qcoro/qcorotask.h>

namespace orvek {
namespace {

using testing::Workspace;
using testing::writeFileAt;

// Lets the one-shot tracking and a refresh with no delay run.
void runEvents() {
    // One pass may queue work for the next, so several passes are made instead of one.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

const QString threeHunks = QStringLiteral("a\nX\nc\nd\nY\nf\ng\nZ\ni\n");
const QString base = QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\ni\n");

TEST(CompareModel, MovesBetweenDifferencesWithoutWrapping) {
    // Equal texts have no hunks: stepping either way returns nothing and there is no current hunk.
    CompareModel same({QStringLiteral("L"), base, std::nullopt}, {QStringLiteral("R"), base, std::nullopt},
                      EditorLanguage::sql, {}, testing::ManualTimeSource::make());
    EXPECT_FALSE(same.nextDifference());
    EXPECT_FALSE(same.previousDifference());
    EXPECT_FALSE(same.currentHunk());

    CompareModel model({QStringLiteral("L"), base, std::nullopt},
                       {QStringLiteral("R"), threeHunks, std::nullopt}, EditorLanguage::sql, {},
                       testing::ManualTimeSource::make());
    ASSERT_EQ(model.diff().differenceCount(), 3);
    EXPECT_EQ(model.revision(), 0);
    // Stepping back at the start gives the first hunk and leaves the position at index 0, which
    // the forward walk below starts from.
    EXPECT_EQ(*model.previousDifference(), model.diff().hunks()[0]);
    std::vector<qsizetype> visited;
    for (int i = 0; i < 3; ++i) {
        model.nextDifference();
        visited.push_back(*model.currentHunk());
    }
    // From 0 the steps reach 1 and 2, and the third stays on 2 instead of going round to 0.
    EXPECT_EQ(visited, (std::vector<qsizetype>{1, 2, 2}));
    visited.clear();
    for (int i = 0; i < 3; ++i) {
        model.previousDifference();
        visited.push_back(*model.currentHunk());
    }
    EXPECT_EQ(visited, (std::vector<qsizetype>{1, 0, 0}));
}

TEST(CompareModel, OptionsAndSwapComputeAgainAtOnce) {
    CompareModel model({QStringLiteral("L"), QStringLiteral("A\n"), std::nullopt},
                       {QStringLiteral("R"), QStringLiteral("a\nb\n"), std::nullopt}, EditorLanguage::sql, {},
                       testing::ManualTimeSource::make());
    // These options equal the ones the model was built with, so nothing is computed and the
    // revision stays 0.
    model.setOptions({});
    EXPECT_EQ(model.revision(), 0);
    model.nextDifference();
    model.setOptions({false, true});
    EXPECT_EQ(model.revision(), 1);
    EXPECT_EQ(model.currentHunk(), 0);
    // Copied before the swap, because the model's own diff is replaced by it. The sides have
    // different line counts, so exchanged counts can be told from unchanged ones.
    const TextDiff before = model.diff();
    model.swapSides();
    EXPECT_EQ(model.revision(), 2);
    EXPECT_EQ(model.title(), QStringLiteral("R \u2194 L"));
    EXPECT_EQ(model.diff().leftLineCount(), before.rightLineCount());
    EXPECT_EQ(model.currentHunk(), 0);
}

struct Compare : ::testing::Test {
    Workspace ws;
    // The window's clock: a compare's refresh waits on it.
    std::shared_ptr<testing::ManualTimeSource> time = std::make_shared<testing::ManualTimeSource>(ws.clock);
    // makeWindow reads ws and time, so both must be declared above this member. Destruction runs
    // in reverse, so the window goes before the workspace and clock it uses.
    std::unique_ptr<EditorWindowModel> window = makeWindow();
    std::unique_ptr<EditorWindowModel> makeWindow() {
        EditorWindowServices services = ws.services();
        // Has to be set before the services are moved into the window.
        services.env.time = time;
        return std::make_unique<EditorWindowModel>(std::move(services));
    }
    // Lets the one-shot tracking run, then waits the debounce out on the window's clock.
    void settle(const CompareModel& model) {
        // Events come first: the change must be noticed and its delay started before the clock
        // moves, or the advance would be spent before anything waits on it.
        runEvents();
        time->advance(std::chrono::duration<double>(model.debounce).count());
    }
    EditorTabModel* query(const QString& title, const QString& text) {
        EditorTabModel* tab = window->newTab(std::nullopt, std::nullopt, text);
        tab->setTitle(title);
        return tab;
    }
};

TEST_F(Compare, FollowsEditsRenamesAndClosesOfItsTabs) {
    EditorTabModel* a = query(QStringLiteral("A"), base);
    EditorTabModel* b = query(QStringLiteral("B"), threeHunks);
    EditorTabModel* tab = window->openCompare(*a, *b);
    CompareModel* model = tab->compare();
    ASSERT_TRUE(model);
    EXPECT_EQ(tab->kind(), EditorTabKind::compare);
    EXPECT_EQ(tab->title(), QStringLiteral("A \u2194 B"));
    EXPECT_EQ(window->selectedTab(), tab);
    settle(*model); // the compare tab joining the strip: a refresh that finds nothing new
    EXPECT_EQ(model->revision(), 0);

    // Stepping stops at the end, so three calls are sure to land on the last hunk, index 2.
    model->nextDifference();
    model->nextDifference();
    model->nextDifference();
    ASSERT_EQ(model->currentHunk(), 2);
    // Two edits within one debounce lead to a single refresh, so the revision below goes from 0 to
    // 1, not 2.
    b->setText(QStringLiteral("a\nX\nc\nd\ne\nf\ng\nh\ni\n"));
    b->setText(QStringLiteral("a\nX\nc\nd\ne\nf\ng\nh\ni\nj\n")); // before the refresh: picked up too
    runEvents();
    // 0.299 s is just short of the delay; the further 0.001 s completes 0.3 s and triggers the
    // refresh.
    time->advance(0.299); // the refresh waits the debounce out on the window's clock
    EXPECT_EQ(model->revision(), 0);
    time->advance(0.001);
    EXPECT_EQ(model->revision(), 1);
    EXPECT_EQ(model->right().text, b->text());
    EXPECT_EQ(model->diff().differenceCount(), 2);
    EXPECT_EQ(model->currentHunk(), 1);

    // A rename changes the tab's title but no text, so the revision stays 1.
    b->setTitle(QStringLiteral("B2"));
    settle(*model);
    EXPECT_EQ(model->revision(), 1);
    EXPECT_EQ(tab->title(), QStringLiteral("A \u2194 B2"));

    window->close(b->id());
    settle(*model);
    EXPECT_TRUE(model->right().isClosed);
    // Spelled out instead of read from b, whose pointer must not be used once its tab is closed.
    // The side keeps the last text it had.
    EXPECT_EQ(model->right().text, QStringLiteral("a\nX\nc\nd\ne\nf\ng\nh\ni\nj\n"));
    EXPECT_EQ(model->notice(), QStringLiteral("B2 was closed"));
    window->close(a->id());
    settle(*model);
    // The notice names the left side first, though the right one was closed first.
    EXPECT_EQ(model->notice(), QStringLiteral("A was closed \u00b7 B2 was closed"));
    EXPECT_EQ(model->revision(), 1);
}

TEST_F(Compare, ATextHandedInStaysFixed) {
    EditorTabModel* a = query(QStringLiteral("A"), QStringLiteral("x"));
    EditorTabModel* tab = window->openCompare(*a, QStringLiteral("clip"), QStringLiteral("Clipboard"));
    CompareModel* model = tab->compare();
    a->setText(QStringLiteral("y"));
    settle(*model);
    EXPECT_EQ(model->left().text, QStringLiteral("y"));
    // With no tab id, the right side has nothing to follow; the refresh that brought "y" to the
    // left leaves it as it was.
    EXPECT_EQ(model->right(), CompareSide(QStringLiteral("Clipboard"), QStringLiteral("clip"), std::nullopt));
}

TEST_F(Compare, CandidatesAreTheOtherQueryTabs) {
    EditorTabModel* only = query(QStringLiteral("A"), {});
    // Plan and browser tabs are in the window too, yet don't count as candidates, and neither does
    // the tab asked about.
    window->adopt(std::make_unique<EditorTabModel>(EditorTabKind::plan));
    window->adopt(
        std::make_unique<EditorTabModel>(EditorTabKind::browser(QStringLiteral("dbo"), QStringLiteral("t"))));
    EXPECT_TRUE(window->compareCandidates(*only).empty());
    EditorTabModel* other = query(QStringLiteral("B"), {});
    // Adds a compare tab to the window, which must not turn up among the candidates either.
    window->openCompare(*only, *other);
    EXPECT_EQ(window->compareCandidates(*only), std::vector<EditorTabModel*>{other});
}

TEST_F(Compare, ASelectedTabThatClosedIsNoSelection) {
    EditorTabModel* a = query(QStringLiteral("A"), {});
    EditorTabModel* b = query(QStringLiteral("B"), {});
    window->selectForCompare(CompareSource::tab(a->id()));
    EXPECT_EQ(window->compareSelectionTitle(), QStringLiteral("A"));
    EXPECT_FALSE(window->canCompareWithSelected(CompareSource::tab(a->id())));
    EXPECT_TRUE(window->canCompareWithSelected(CompareSource::tab(b->id())));
    window->close(a->id());
    EXPECT_FALSE(window->compareSelection());
    EXPECT_FALSE(window->compareSelectionTitle());
    EXPECT_FALSE(window->canCompareWithSelected(CompareSource::tab(b->id())));
    // With no selection the call still succeeds, but its tab is null. A file that can't be read
    // gives an empty result instead, as the last test shows.
    EXPECT_EQ(QCoro::waitFor(window->compareWithSelected(CompareSource::tab(b->id())))->tab, nullptr);
}

TEST_F(Compare, AFileAndTheTabThatHasItOpenAreOneDocument) {
    writeFileAt(ws.file("a.sql"), "on disk");
    writeFileAt(ws.file("b.xml"), "<b/>");
    writeFileAt(ws.file("c.xml"), "<c/>");
    EditorTabModel* open = QCoro::waitFor(window->openFile(ws.file("a.sql")))->tab;
    // Makes the tab differ from the file on disk, so the comparison below reveals which of the two
    // texts was taken.
    open->setText(QStringLiteral("unsaved"));
    EditorTabModel* other = query(QStringLiteral("Other"), {});
    window->selectForCompare(CompareSource::file(ws.file("a.sql")));
    EXPECT_EQ(window->compareSelectionTitle(), QStringLiteral("a.sql"));
    // The selection was made by path, yet the open tab counts as the same document and can't be
    // compared with it; nor can the path itself.
    EXPECT_FALSE(window->canCompareWithSelected(CompareSource::tab(open->id())));
    EXPECT_FALSE(window->canCompareWithSelected(CompareSource::file(ws.file("a.sql"))));
    EXPECT_TRUE(window->canCompareWithSelected(CompareSource::tab(other->id())));
    auto compared = QCoro::waitFor(window->compareWithSelected(CompareSource::tab(other->id())));
    ASSERT_TRUE(compared && compared->tab);
    // The side holds the unsaved text and the tab's id, not "on disk", although a file was
    // selected.
    EXPECT_EQ(compared->tab->compare()->left(),
              CompareSide(QStringLiteral("a.sql"), QStringLiteral("unsaved"), open->id()));
    // A comparison that opened uses the selection up, so the next one needs a new selection.
    EXPECT_FALSE(window->compareSelection());

    window->selectForCompare(CompareSource::file(ws.file("b.xml")));
    EXPECT_TRUE(window->canCompareWithSelected(CompareSource::tab(other->id())));
    auto files = QCoro::waitFor(window->compareWithSelected(CompareSource::file(ws.file("c.xml"))));
    ASSERT_TRUE(files && files->tab);
    CompareModel* model = files->tab->compare();
    // Neither file is open in a tab, so both sides carry their disk text and no tab id. The
    // selected file is on the left.
    EXPECT_EQ(model->left(), CompareSide(QStringLiteral("b.xml"), QStringLiteral("<b/>"), std::nullopt));
    EXPECT_EQ(model->right(), CompareSide(QStringLiteral("c.xml"), QStringLiteral("<c/>"), std::nullopt));
    EXPECT_EQ(model->language(), EditorLanguage::xml);
    EXPECT_EQ(files->tab->title(), QStringLiteral("b.xml \u2194 c.xml"));

    window->selectForCompare(CompareSource::file(ws.file("b.xml")));
    // gone.sql was not written, so reading it fails. The selection outlives the failure and can be
    // used again.
    const auto failed = QCoro::waitFor(window->compareWithSelected(CompareSource::file(ws.file("gone.sql"))));
    EXPECT_FALSE(failed);
    EXPECT_EQ(window->compareSelection(), CompareSource::file(ws.file("b.xml")));
}

} // namespace
} // namespace orvek
