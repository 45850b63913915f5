// The Local History sheet over a window model whose local history lives in the test's folder, with
// a clock that moves a minute per version: the empty state, the newest version compared with the
// tab, Copy, Revert as one undoable edit, and Open as New Tab.
#include "../GrabPalette.h"
#include "../Support/RecordingAnalyses.h"
#include "../Support/RecordingDesktop.h"
#include "../Support/RecordingNavigation.h"
#include "../Support/RecordingSidebars.h"
#include "../Support/RecordingWindows.h"
#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/EditorWindowServices.h"
#include "OrvekUI/Editor/CompareEditors.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "Persistence/Lzfse.h"
#include "Persistence/UserDefaults.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Support/TextViewOf.h"
#include "StudioUI/Tabs/LocalHistoryPanel.h"
#include "TextKit/ManualTimeSource.h"
#include "support/BusyHistoryQueue.h"
#include "support/EventLoopWait.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

// The tests drive the real sheet by clicks and selections and check it against a history store
// that writes to a temporary folder. The fixture builds the model, a hub over it and one tab
// holding two lines; a test calls keep() for its versions, oldest first, then open() to put the
// sheet over the window. Lists and texts arrive asynchronously, so settle() has to run after
// opening or selecting and before the result is checked. A test that opens the sheet in a loop
// deletes the panel at the end of each round, because open() only overwrites the pointer.
class LocalHistoryPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        defaults = std::make_shared<UserDefaults>(dir.path() + u"/defaults.json"_s, TimeSource::live());
        // The store and the model's environment share this one clock, so moving it in keep() moves
        // both.
        time = std::make_shared<ManualTimeSource>(start);
        EditorWindowServices s{.env = {.time = time}};
        s.defaults = defaults;
        s.actualPlan = &actualPlan;
        s.statistics = &statistics;
        s.localHistory =
            std::make_shared<LocalHistoryStore>(dir.path() + u"/history-local"_s, 2592000, 52428800, time);
        model = std::make_unique<EditorWindowModel>(std::move(s));
        // The hub takes the model by reference, so the model has to exist first.
        hub = std::make_unique<EditorHub>(*model, desktop, windows, analyses, objectNavigation, sidebars,
                                          defaults, &keys);
        // Zero delays let an edit in the editor reach the tab within the short waits the tests
        // allow.
        hub->controllers().delays = EditorDelays{0, 0};
        window.resize(1000, 700);
        window.show();
        tab = model->newTab(std::nullopt, std::nullopt, u"SELECT 1;\nSELECT 3;\n"_s);
    }
    // Runs before the members are destroyed, so the sheet goes while the model and the tab it
    // refers to still exist. If the sheet is already gone the QPointer is null, and deleting null
    // does nothing.
    void TearDown() override { delete panel.data(); }

    // A version, and a minute on to the next.
    void keep(const QString& text, LocalHistoryReason reason) {
        model->recordLocalHistory(*tab, text, reason);
        // The step comes after the call, so the next version gets a later time and newest first is
        // well defined.
        time->advance(60);
    }
    LocalHistoryPanel& open() {
        panel = new LocalHistoryPanel(*model, *tab, &window);
        panel->open();
        // open() on a dialog returns at once, so the wait here is what makes the returned sheet
        // ready to be checked.
        settle();
        return *panel;
    }
    // The versions and the selected one's text come from the history queue, and the sheet shows
    // them when they come.
    void settle() {
        // A panel that is gone counts as settled. Both flags are needed, since the list and the
        // text of the selected version are separate answers.
        EXPECT_TRUE(
            test::waitUntil([&] { return !panel || (!panel->isLoading() && !panel->isComparing()); }));
    }
    std::vector<LocalHistoryVersion> versionsOf(const EditorTabModel& t) {
        // Runs an event loop until the answer comes. Records queued earlier are in that answer, so
        // the call also serves to wait for them.
        return QCoro::waitFor(model->localVersions(t));
    }

    // Declared first and so destroyed last: the folder is removed only after the objects that work
    // with files in it.
    QTemporaryDir dir;
    // The five seconds are there to be found: the row test looks for ":05" in the date line.
    QDateTime start = QDateTime(QDate(2026, 12, 1), QTime(9, 30, 5), Qt::UTC);
    std::shared_ptr<ManualTimeSource> time;
    std::shared_ptr<UserDefaults> defaults;
    // The services keep the addresses of these two toggles, so they stand before the model and
    // outlive it.
    PersistedToggle actualPlan{u"editorIncludeActualPlan"_s, nullptr, false};
    PersistedToggle statistics{u"editorStatisticsIOTime"_s, nullptr, false};
    KeymapStore keys{nullptr};
    std::unique_ptr<EditorWindowModel> model;
    RecordingDesktop desktop;
    RecordingWindows windows;
    RecordingAnalyses analyses;
    RecordingNavigation objectNavigation;
    RecordingSidebars sidebars;
    // Stands after the model and the recorders it refers to, so that it is destroyed before them.
    std::unique_ptr<EditorHub> hub;
    QWidget window;
    EditorTabModel* tab = nullptr;
    QPointer<LocalHistoryPanel> panel;
};

TEST_F(LocalHistoryPanelTest, ATabWithoutHistoryShowsTheEmptyStateAndEscapeCloses) {
    LocalHistoryPanel& p = open();
    // The empty text is a page of a stacked widget, so the test asks whether it is the current
    // page and not merely whether the label exists.
    auto* area = qobject_cast<QStackedWidget*>(p.emptyLabel()->parentWidget());
    ASSERT_TRUE(area);
    EXPECT_EQ(area->currentWidget(), p.emptyLabel());
    EXPECT_EQ(p.emptyLabel()->text(), QString::fromUtf16(LocalHistoryPanel::emptyText));
    EXPECT_FALSE(p.revertButton()->isEnabled());
    EXPECT_FALSE(p.copyButton()->isEnabled());
    EXPECT_FALSE(p.openButton()->isEnabled());
    EXPECT_TRUE(p.closeButton()->isEnabled());
    // With nothing selected the caption has no reason in front, unlike "Saved version".
    EXPECT_EQ(p.leftCaption()->text(), u"Version"_s);
    EXPECT_EQ(p.editors().left().text(), QString());
    EXPECT_EQ(p.editors().right().text(), tab->text());
    EXPECT_GE(p.width(), 900);
    EXPECT_GE(p.height(), 560);
    QTest::keyClick(&p, Qt::Key_Escape);
    // The sheet hides on Escape but is not destroyed at once, so p can still be read here.
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(p.result(), QDialog::Rejected);
}

TEST_F(LocalHistoryPanelTest, TheNewestVersionIsSelectedAndComparedWithTheTab) {
    keep(u"SELECT 1;\n"_s, LocalHistoryReason::saved);
    keep(u"SELECT 1;\nSELECT 2;\n"_s, LocalHistoryReason::beforeRun);
    LocalHistoryPanel& p = open();
    ASSERT_EQ(p.versions().size(), 2u);
    EXPECT_EQ(p.list()->count(), 2);
    // Versions are listed newest first: the front is the one kept last, and it is selected without
    // a click.
    ASSERT_EQ(p.selected(), p.versions().front().id);
    EXPECT_EQ(p.versions().front().reason, LocalHistoryReason::beforeRun);
    EXPECT_EQ(p.leftCaption()->text(), u"Before run version"_s);
    EXPECT_EQ(p.editors().left().text(), u"SELECT 1;\nSELECT 2;\n"_s);
    EXPECT_EQ(p.editors().right().text(), u"SELECT 1;\nSELECT 3;\n"_s);
    EXPECT_TRUE(std::count(p.editors().right().lineKinds().begin(), p.editors().right().lineKinds().end(),
                           TextDiff::Kind::changed) > 0);

    // Choosing the older version compares that one.
    p.select(p.versions().back().id);
    // The older text is fetched again from the queue; until it arrives the comparison is not the
    // one asked for.
    settle();
    EXPECT_EQ(p.leftCaption()->text(), u"Saved version"_s);
    EXPECT_EQ(p.editors().left().text(), u"SELECT 1;\n"_s);
}

TEST_F(LocalHistoryPanelTest, AVersionThatCannotBeReadIsLeftOutAndTheOthersListed) {
    keep(u"SELECT 1;\n"_s, LocalHistoryReason::saved);
    keep(u"SELECT 2;\n"_s, LocalHistoryReason::reloaded);
    keep(u"SELECT 1;\nSELECT 2;\n"_s, LocalHistoryReason::beforeRun);
    ASSERT_EQ(versionsOf(*tab).size(), 3u); // every record has landed
    // The middle version of the tab's history names a reason this system doesn't know.
    const QString key = EditorWindowModel::historyKey(*tab);
    // The tab's document is named by the SHA-256 of its history key in UTF-8. The test builds that
    // path itself, so a change in the folder layout or the key has to be made here too.
    QFile doc(dir.path() + u"/history-local/docs/"_s + LocalHistoryStore::sha256(key.toUtf8()) + u".json"_s);
    ASSERT_TRUE(doc.open(QIODevice::ReadWrite));
    QByteArray json = doc.readAll();
    // Exactly one match proves that the replacement below touches the middle version and nothing
    // else.
    ASSERT_EQ(json.count("\"reloaded\""), 1);
    json.replace("\"reloaded\"", "\"someday\"");
    // The new name is one letter shorter (7 against 8), so writing over the old text would leave a
    // stray byte at the end. Cutting the file to 0 also moves the position back to the start after
    // readAll().
    doc.resize(0);
    doc.write(json);
    doc.close();

    // The sheet has to read the document from disk again to see the change, although versionsOf()
    // has already listed it once.
    LocalHistoryPanel& p = open();
    ASSERT_EQ(p.list()->count(), 2);
    ASSERT_EQ(p.versions().size(), 2u);
    EXPECT_EQ(p.versions()[0].reason, LocalHistoryReason::beforeRun);
    EXPECT_EQ(p.versions()[1].reason, LocalHistoryReason::saved);
    // The saved version is third in the document's history but second in the list: the dropped one
    // leaves no empty row.
    EXPECT_TRUE(p.list()->item(1)->data(Qt::AccessibleTextRole).toString().contains(u"Saved \u00B7 "_s));
    EXPECT_EQ(p.editors().left().text(), u"SELECT 1;\nSELECT 2;\n"_s); // the newest, selected
    p.select(p.versions().back().id);
    settle();
    EXPECT_EQ(p.editors().left().text(), u"SELECT 1;\n"_s);
}

// A version whose stored text is damaged or gone says it can't be read in place of the comparison
// and offers nothing to act on (Revert used to close the sheet and change nothing); the versions
// that read are compared and offered as before.
TEST_F(LocalHistoryPanelTest, AVersionWhoseTextCannotBeReadSaysSoAndOffersNoRevert) {
    struct Case {
        const char* name;
        QByteArray bytes; // what the stored text becomes; none: it is gone
        bool removed;
    };
    // The last case decompresses without trouble, but its content doesn't match the hash the file
    // is named by. Decoding alone is therefore not enough for a text to count as readable.
    const Case cases[] = {
        {"gone", {}, true},
        {"not a compressed text", "garbage", false},
        {"another text", Lzfse::encode("SELECT 666;\n"), false},
    };
    const QString current = tab->text();
    GrabPairs grabs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name goes into both texts to make them new in each round. Objects are named
        // by the hash of their content, so a repeated text would point at a file an earlier round
        // had damaged.
        keep(u"SELECT 1;\n-- "_s + QString::fromUtf8(c.name), LocalHistoryReason::saved);
        keep(u"SELECT 2;\n-- "_s + QString::fromUtf8(c.name), LocalHistoryReason::auto_);
        const auto versions = versionsOf(*tab);
        // The rounds share one tab, so its history grows; only the two newest versions belong to
        // the current round.
        ASSERT_GE(versions.size(), 2u);
        // Only the object file is damaged. The document that lists the versions stays whole, which
        // is why the version still has a row and can be selected.
        const QString object =
            dir.path() + u"/history-local/objects/"_s + versions.front().hash + u".lzfse"_s;
        if (c.removed) {
            ASSERT_TRUE(QFile::remove(object));
        } else {
            QFile file(object);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.bytes);
        }

        LocalHistoryPanel& p = open();
        ASSERT_EQ(p.selected(), versions.front().id); // the newest, damaged
        EXPECT_TRUE(p.unreadableLabel()->isVisible());
        EXPECT_FALSE(p.editors().view()->isVisible());
        EXPECT_EQ(p.unreadableLabel()->text(), QString::fromUtf16(LocalHistoryPanel::unreadableText));
        EXPECT_EQ(p.leftCaption()->text(), u"Auto version (can\u2019t be read)"_s);
        EXPECT_FALSE(p.revertButton()->isEnabled());
        EXPECT_FALSE(p.copyButton()->isEnabled());
        EXPECT_FALSE(p.openButton()->isEnabled());
        // A disabled button ignores the click, so the sheet must stay open and the tab must keep
        // its text.
        QTest::mouseClick(p.revertButton(), Qt::LeftButton);
        EXPECT_TRUE(p.isVisible());
        EXPECT_EQ(tab->text(), current);
        // One round is enough for the pictures, as the cases expect the same label and caption.
        if (c.removed) {
            for (const auto& [look, palette] :
                 {std::pair{u"light"_s, QApplication::palette()}, std::pair{u"dark"_s, grabDarkPalette()}}) {
                // The palette is set on the sheet alone and put back after the grab, so the checks
                // that follow run with the colours they started with.
                const QPalette before = p.palette();
                p.setPalette(palette);
                QApplication::processEvents();
                grabs.keep(p.grab(), u"local-history-unreadable-"_s + look);
                p.setPalette(before);
            }
        }

        // The older version reads: compared, and offered.
        p.select(versions[1].id);
        settle();
        EXPECT_FALSE(p.unreadableLabel()->isVisible());
        EXPECT_TRUE(p.editors().view()->isVisible());
        EXPECT_EQ(p.leftCaption()->text(), u"Saved version"_s);
        EXPECT_EQ(p.editors().left().text(), u"SELECT 1;\n-- "_s + QString::fromUtf8(c.name));
        EXPECT_TRUE(p.revertButton()->isEnabled());
        // And back to the damaged one.
        p.select(versions.front().id);
        // Going there and back shows that the unreadable state is both cleared and set again by a
        // selection, not only when the sheet opens.
        settle();
        EXPECT_TRUE(p.unreadableLabel()->isVisible());
        EXPECT_FALSE(p.revertButton()->isEnabled());
        delete panel.data();
    }
}

TEST_F(LocalHistoryPanelTest, RowsSayTheReasonAndHowManyLinesChanged) {
    struct Case {
        LocalHistoryReason reason;
        qint64 lines;
        QString text;
    };
    const Case cases[] = {
        {LocalHistoryReason::saved, 1, u"Saved \u00B7 1 line changed"_s},
        {LocalHistoryReason::beforeRun, 0, u"Before run \u00B7 0 lines changed"_s},
        {LocalHistoryReason::auto_, 12, u"Auto \u00B7 12 lines changed"_s},
        {LocalHistoryReason::reloaded, 2, u"Reloaded from disk \u00B7 2 lines changed"_s},
    };
    // Only a count of exactly 1 takes the singular: 0 and 12 both read "lines". The reason and the
    // count are the only fields set, so the row's text needs nothing else.
    for (const Case& c : cases) {
        LocalHistoryVersion v;
        v.reason = c.reason;
        v.linesChanged = c.lines;
        EXPECT_EQ(LocalHistoryPanel::detailLine(v), c.text);
    }
    // Day, short month, and the time to the second.
    const QString date = LocalHistoryPanel::dateLine(start);
    // The expected day is converted to local time as well, so the test holds in any zone: 09:30
    // UTC on 1 December is still 30 November at UTC-12.
    EXPECT_TRUE(date.contains(QLocale().toString(start.toLocalTime(), u"d MMM"_s))) << date.toStdString();
    EXPECT_TRUE(date.contains(u":05"_s)) << date.toStdString();
}

TEST_F(LocalHistoryPanelTest, CopyPutsTheVersionOnTheClipboardAndKeepsTheSheet) {
    keep(u"SELECT 1;\n"_s, LocalHistoryReason::saved);
    keep(u"SELECT 42;\n"_s, LocalHistoryReason::auto_);
    LocalHistoryPanel& p = open();
    const auto selected = p.selected();
    // A known text goes on the clipboard first, so that the wait below can tell when the copy has
    // arrived instead of reading what was there before.
    QApplication::clipboard()->setText(u"before"_s);
    QTest::mouseClick(p.copyButton(), Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([] { return QApplication::clipboard()->text() != u"before"_s; }));
    EXPECT_EQ(QApplication::clipboard()->text(), u"SELECT 42;\n"_s);
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(p.selected(), selected);
}

TEST_F(LocalHistoryPanelTest, RevertIsOneEditThatUndoTakesBack) {
    // The controller is requested before the sheet opens and held to the end, so the tab has a
    // live editor whose undo can take the revert back.
    std::shared_ptr<SQLEditorController> editor = hub->controllers().controller(*tab);
    keep(u"SELECT 1;\n"_s, LocalHistoryReason::saved);
    LocalHistoryPanel& p = open();
    QTest::mouseClick(p.revertButton(), Qt::LeftButton);
    EXPECT_FALSE(p.isVisible());
    // The sheet closes within the click, but the tab's text follows later and has to be waited
    // for.
    EXPECT_TRUE(test::waitUntil([&] { return tab->text() == u"SELECT 1;\n"_s; }));
    EXPECT_EQ(editor->text(), u"SELECT 1;\n"_s);
    // The text it replaced is kept as a version of its own.
    const auto versions = versionsOf(*tab);
    // One version was kept by the test, so the second can only come from the revert itself.
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(model->localHistory()->text(versions.front()), u"SELECT 1;\nSELECT 3;\n"_s); // off the window
    // A single undo is the point: had the revert been made of several edits, one step would leave
    // a text in between.
    textViewOf(*editor)->undo();
    // The editor has the old text right after the undo. Only the tab may lag, and the loop below
    // gives it at most five turns of 5 ms.
    EXPECT_EQ(editor->text(), u"SELECT 1;\nSELECT 3;\n"_s);
    // The tab takes the editor's text when the edit pipeline has run.
    for (int i = 0; i < 5 && tab->text() != editor->text(); ++i)
        QTest::qWait(5);
    EXPECT_EQ(tab->text(), u"SELECT 1;\nSELECT 3;\n"_s);
}

TEST_F(LocalHistoryPanelTest, RevertingToTheCurrentTextChangesNothing) {
    keep(tab->text(), LocalHistoryReason::saved);
    LocalHistoryPanel& p = open();
    QTest::mouseClick(p.revertButton(), Qt::LeftButton);
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(tab->text(), u"SELECT 1;\nSELECT 3;\n"_s);
    // No version is added for a replaced text here, against the two in the test above. The listing
    // waits behind the queue, so a record made by the click would be counted.
    EXPECT_EQ(versionsOf(*tab).size(), 1u);
}

TEST_F(LocalHistoryPanelTest, OpenAsNewTabOpensTheVersionTitledByItsReason) {
    keep(u"SELECT 7;\n"_s, LocalHistoryReason::auto_);
    const QString title = tab->title();
    // Counted before the click, since the new tab appears some time after the sheet has closed.
    const std::size_t tabs = model->tabs().size();
    LocalHistoryPanel& p = open();
    QTest::mouseClick(p.openButton(), Qt::LeftButton);
    EXPECT_FALSE(p.isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return model->tabs().size() == tabs + 1; }));
    // The opened tab is also the selected one, while the tab it came from keeps its text.
    EditorTabModel* opened = model->selectedTab();
    EXPECT_EQ(opened->text(), u"SELECT 7;\n"_s);
    EXPECT_EQ(opened->title(), title + u" (Auto)"_s);
    EXPECT_EQ(tab->text(), u"SELECT 1;\nSELECT 3;\n"_s);
}

TEST_F(LocalHistoryPanelTest, TheSelectedRowDrawsBothLinesInTheSelectionsTextColour) {
    keep(u"SELECT 1;\n"_s, LocalHistoryReason::saved);
    keep(u"SELECT 1;\nSELECT 2;\n"_s, LocalHistoryReason::beforeRun);
    // The application's palette is shared by the whole process, so it is remembered here and put
    // back after the loop.
    const QPalette before = QApplication::palette();
    for (const QPalette& palette : {before, grabDarkPalette()}) {
        QApplication::setPalette(palette);
        LocalHistoryPanel& p = open();
        auto* list = p.findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 2);
        // The older row is chosen because row 0 is selected on opening. The selection has to move,
        // and row 0 then serves as the unselected example.
        list->setCurrentRow(1);
        settle();
        const QColor ink = list->palette().color(QPalette::HighlightedText);
        for (int row = 0; row < 2; ++row) {
            // The rows are widgets laid over the items, so the list's own painting doesn't
            // recolour their labels; the colour roles must follow the selection.
            QWidget* widget = list->itemWidget(list->item(row));
            auto* detail = widget->findChild<QLabel*>(u"localHistoryDetail"_s);
            auto* date = widget->findChild<QLabel*>(u"localHistoryDate"_s);
            ASSERT_TRUE(detail && date);
            const bool selected = row == 1;
            EXPECT_EQ(date->foregroundRole(), selected ? QPalette::HighlightedText : QPalette::Text);
            EXPECT_EQ(detail->foregroundRole(),
                      selected ? QPalette::HighlightedText : QPalette::PlaceholderText);
            if (!selected) continue;
            // What is drawn: the reason line's glyphs are in the selection's text colour.
            const QImage image = list->viewport()->grab().toImage();
            // The label's rectangle is mapped into the viewport, because the image was taken of
            // the viewport, with the selection's background behind the text.
            const QRect area(detail->mapTo(list->viewport(), QPoint(0, 0)), detail->size());
            int inked = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    // Smoothed glyph edges are allowed for: the three channel differences may add
                    // up to 59. Against white ink a pixel of 240, 240, 240 differs by 45 and
                    // counts, while 230, 230, 230 differs by 75 and doesn't.
                    const QColor c = image.pixelColor(x, y);
                    if (std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) +
                            std::abs(c.blue() - ink.blue()) <
                        60)
                        ++inked;
                }
            // More than 20 matching pixels are required so that a few stray ones can't pass for
            // text.
            EXPECT_GT(inked, 20) << "the selected row's reason line is drawn in HighlightedText";
        }
        delete panel.data();
    }
    QApplication::setPalette(before);
}

TEST_F(LocalHistoryPanelTest, GrabLightAndDark) {
    GrabPairs grabs;
    keep(u"SELECT 1;\n"_s, LocalHistoryReason::saved);
    keep(u"SELECT 1;\nSELECT 2;\n"_s, LocalHistoryReason::beforeRun);
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    // Read after the style is set, so that the light palette is Fusion's own.
    const QPalette light = QApplication::style()->standardPalette();
    for (const auto& [name, palette] :
         {std::pair{u"light"_s, light}, std::pair{u"dark"_s, grabDarkPalette()}}) {
        QApplication::setPalette(palette);
        LocalHistoryPanel& p = open();
        p.resize(900, 560);
        // Lets the resize and the layout take effect before the picture is taken.
        QApplication::processEvents();
        grabs.keep(p.grab(), u"local-history-"_s + name);
        delete panel.data();
    }
    QApplication::setPalette(light);
}

// The sheet opens while the history queue is busy recording: it lists nothing yet and offers
// nothing to act on, the window goes on, and the versions and the comparison come when the queue
// answers.
TEST_F(LocalHistoryPanelTest, TheSheetOpensAtOnceWhileTheHistoryIsBusyAndFillsInWhenItAnswers) {
    keep(u"SELECT 1;\n"_s, LocalHistoryReason::saved);
    test::BusyHistoryQueue busy;
    ASSERT_TRUE(busy.hold());
    // Queued behind the held queue, so this record can't land before the release.
    keep(u"SELECT 1;\nSELECT 2;\n"_s, LocalHistoryReason::beforeRun);
    // The sheet is made by hand because open() would settle, and that wait can't end while the
    // queue is held.
    panel = new LocalHistoryPanel(*model, *tab, &window);
    panel->open();
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->isLoading());
    EXPECT_EQ(panel->list()->count(), 0);
    // Loading is not the same as empty: until the queue answers, nobody knows whether the tab has
    // versions, so the empty text must stay hidden.
    EXPECT_FALSE(panel->emptyLabel()->isVisible());
    EXPECT_FALSE(panel->revertButton()->isEnabled());
    EXPECT_FALSE(panel->copyButton()->isEnabled());
    EXPECT_TRUE(panel->closeButton()->isEnabled());
    busy.release();
    settle();
    // The version recorded during the hold is listed too, as its record was queued before the
    // sheet asked for the list.
    ASSERT_EQ(panel->list()->count(), 2);
    EXPECT_EQ(panel->versions().front().reason, LocalHistoryReason::beforeRun);
    EXPECT_EQ(panel->selected(), panel->versions().front().id);
    EXPECT_EQ(panel->editors().left().text(), u"SELECT 1;\nSELECT 2;\n"_s);
    EXPECT_TRUE(panel->revertButton()->isEnabled());
}

} // namespace
} // namespace orvek::testing
