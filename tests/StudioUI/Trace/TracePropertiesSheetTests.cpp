// The properties sheet driven through its bar, menus, keys and tabs over a real model and real
// store files: named setups loaded, saved (with the name prompt answered from Modal's queue) and
// deleted, Run committing the setup or saying why not, Escape and Return, and the message line's
// order of failure, validation and unreadable store.
#include "TracePropertiesTestSupport.h"

#include "OrvekUI/Modal/Modal.h"
#include "StudioUI/Trace/TraceColumnsTab.h"
#include "StudioUI/Trace/TraceEventsTab.h"
#include "StudioUI/Trace/TraceFiltersTab.h"
#include "StudioUI/Trace/TracePropertiesSheet.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

using namespace orvek;
using namespace orvek::testing;

namespace {

// Plays the presenter: the callbacks just record what the sheet reports and close nothing, so a
// sheet that stays visible or vanishes in a test does so by its own doing.
class TracePropertiesSheetTest : public TracePropertiesFixture {
protected:
    // A member of the derived class, so it is destroyed before the model and stores of the base
    // fixture.
    std::unique_ptr<TracePropertiesSheet> sheet;
    int cancels = 0;
    std::vector<TraceSetup> runs;

    // Modal's record of prompts and its queue of answers are static and outlive a test. Left
    // uncleared, an earlier test's prompts would upset counts such as shown().size() being 1.
    void SetUp() override {
        TracePropertiesFixture::SetUp();
        Modal::clearShown();
        Modal::clearAnswers();
    }
    // An answer queued but not taken would otherwise be waiting for the next prompt, possibly in
    // another fixture's test.
    void TearDown() override { Modal::clearAnswers(); }

    // Makes a fresh model and sheet on every call and destroys the previous sheet, so a reference
    // from an earlier call is no longer valid.
    TracePropertiesSheet& open(PropertiesTab tab = PropertiesTab::events) {
        TracePropertiesSheet::Actions actions;
        actions.onCancel = [this] { ++cancels; };
        actions.onRun = [this](const TraceSetup& setup) { runs.push_back(setup); };
        sheet = std::make_unique<TracePropertiesSheet>(makeModel(), tab, actions);
        sheet->show();
        settleTraceProperties();
        return *sheet;
    }

    // The menu's items as shown: titles, "-" for a separator, "(off)" after a disabled one.
    static QStringList items(const QMenu* menu) {
        QStringList out;
        for (const QAction* a : menu->actions()) {
            // Menus read a single ampersand as a shortcut mark, so a name's own one is doubled:
            // R&D is held as R&&D and turned back here. text() returns a copy, so the action
            // itself is unchanged.
            QString text = a->isSeparator() ? u"-"_s : a->text().replace(u"&&"_s, u"&"_s);
            if (!a->isSeparator() && !a->isEnabled()) text += u" (off)"_s;
            out << text;
        }
        return out;
    }

    // Takes the title as a user reads it, without the "(off)" that items adds. A title that isn't
    // there is recorded as a failure and gives null.
    static QAction* item(const QMenu* menu, const QString& title) {
        for (QAction* a : menu->actions())
            if (a->text().replace(u"&&"_s, u"&"_s) == title) return a;
        ADD_FAILURE() << "no item " << title.toStdString();
        return nullptr;
    }

    // The answer must be queued before the click, because the prompt takes it while the click is
    // being handled. The first button is Save. Needs a sheet from open.
    void saveAs(const QString& name) {
        Modal::queueAnswer(ModalAnswer{ModalAnswer::firstButton, false, name});
        QTest::mouseClick(sheet->saveAsButton(), Qt::LeftButton);
        settleTraceProperties();
    }

    void uncheckAllEvents() {
        // A partly checked group may go to fully checked on the first click and to none on the
        // second, so two are allowed. The limit also ends the loop if a group won't clear, and the
        // assertion below then reports it.
        for (const EventGroup group : EventGroups::allCases)
            for (int click = 0; click < 2 && model->groupState(group) != GroupState::none; ++click)
                QTest::mouseClick(sheet->eventsTab()->groupBox(group), Qt::LeftButton);
        ASSERT_TRUE(model->setup().events.empty());
    }
};

TEST_F(TracePropertiesSheetTest, WithoutSavedSetupsTheLoadMenuSaysSoAndDeleteIsOff) {
    TracePropertiesSheet& props = open();
    EXPECT_EQ(props.loadButton()->text(), u"Load…"_s);
    EXPECT_EQ(items(props.loadMenu()), (QStringList{u"No saved setups (off)"_s, u"-"_s, u"Delete (off)"_s}));
    // isHidden asks for the label's own flag, so the answer doesn't depend on whether its parents
    // are on screen.
    EXPECT_TRUE(props.messageLabel()->isHidden());
    EXPECT_TRUE(props.runButton()->isEnabled());
    EXPECT_GE(props.minimumWidth(), 720);
    EXPECT_GE(props.minimumHeight(), 520);
    QStringList tabs;
    for (int i = 0; i < props.tabs()->count(); ++i)
        tabs << props.tabs()->tabText(i);
    EXPECT_EQ(tabs, (QStringList{u"Events"_s, u"Columns"_s, u"Filters"_s}));
}

TEST_F(TracePropertiesSheetTest, OpensOnTheTabThePresenterChose) {
    for (const PropertiesTab tab : {PropertiesTab::events, PropertiesTab::columns, PropertiesTab::filters}) {
        // The reference is taken anew in each pass, since open has just destroyed the sheet of the
        // pass before.
        TracePropertiesSheet& props = open(tab);
        EXPECT_EQ(props.currentTab(), tab);
    }
}

TEST_F(TracePropertiesSheetTest, WithoutEventsRunIsOffAndReturnDoesNothingThenReturnRunsOnce) {
    TracePropertiesSheet& props = open();
    uncheckAllEvents();
    EXPECT_EQ(props.message(), u"Select at least one event."_s);
    EXPECT_FALSE(props.messageLabel()->isHidden());
    EXPECT_EQ(props.messageLabel()->text(), u"Select at least one event."_s);
    // Drawn in a red, not the body colour.
    const QColor ink = props.messageLabel()->palette().color(QPalette::WindowText);
    // Black, white and grey have equal channels, so a body colour such as 255, 255, 255 gives a
    // difference of 0 and fails.
    EXPECT_GT(ink.red(), ink.green() + 60);
    EXPECT_FALSE(props.runButton()->isEnabled());
    // Sent to the sheet itself and then to a check box inside it, since Return may arrive by
    // either way; a disabled Run must hold against both.
    QTest::keyClick(&props, Qt::Key_Return);
    QTest::keyClick(props.eventsTab()->groupBox(EventGroup::tsql), Qt::Key_Return);
    EXPECT_TRUE(runs.empty());

    // Every other button refuses the default role, so Return can only ever mean Run.
    for (QPushButton* button : props.findChildren<QPushButton*>())
        if (button != props.runButton()) {
            // A QPushButton inside a QDialog is autoDefault unless told otherwise, and with the
            // focus it would take Return for itself. A button added to the sheet has to switch
            // this off.
            EXPECT_FALSE(button->autoDefault()) << button->text().toStdString();
        }

    QTest::mouseClick(props.eventsTab()->eventBox(EventKind::sql_batch_completed), Qt::LeftButton);
    EXPECT_TRUE(props.messageLabel()->isHidden());
    ASSERT_TRUE(props.runButton()->isEnabled());
    props.eventsTab()->groupBox(EventGroup::tsql)->setFocus();
    QTest::keyClick(props.eventsTab()->groupBox(EventGroup::tsql), Qt::Key_Return);
    // Exactly one: a Return handled both by the focused box and by the sheet would start the trace
    // twice.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], model->setup());
    EXPECT_EQ(runs[0].events, std::set<EventKind>{EventKind::sql_batch_completed});
    // Stored as the connection's last setup; the sheet is left to its presenter.
    EXPECT_EQ(connectionStore->load()->front().lastSetup, runs[0]);
    EXPECT_TRUE(props.isVisible());
    EXPECT_EQ(cancels, 0);
}

TEST_F(TracePropertiesSheetTest, EscapeAndCancelOnlyTellThePresenter) {
    TracePropertiesSheet& props = open();
    // A plain QDialog closes on Escape. Here the key is just reported, like Cancel, and the sheet
    // stays open.
    QTest::keyClick(&props, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(props.isVisible());
    QTest::mouseClick(props.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels, 2);
    EXPECT_TRUE(props.isVisible());
    EXPECT_TRUE(runs.empty());
    EXPECT_FALSE(connectionStore->load()->front().lastSetup); // nothing committed

    // The presenter closes it.
    props.close();
    EXPECT_FALSE(props.isVisible());
    // Still 2: closing by the presenter isn't reported back as another cancel, which would call
    // the presenter again from inside its own close.
    EXPECT_EQ(cancels, 2);
}

TEST_F(TracePropertiesSheetTest, SaveAsAsksEveryTimeWithAnEmptyNameAndReplacesByNameInAnyCase) {
    TracePropertiesSheet& props = open();
    // A name of spaces counts as no name: the prompt is answered with Save, yet nothing is stored
    // and the message says why.
    saveAs(u"   "_s);
    ASSERT_EQ(Modal::shown().size(), 1u);
    // Points into Modal's own list of prompts, so it is read before the next saveAs adds to that
    // list.
    const auto* prompt = std::get_if<ModalAlert>(&Modal::shown()[0]);
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->text, u"Save Setup As"_s);
    EXPECT_EQ(prompt->informativeText,
              u"Saves the current events, columns and filters. A setup with the same name is replaced."_s);
    EXPECT_EQ(prompt->buttons, (QStringList{u"Save"_s, u"Cancel"_s}));
    EXPECT_EQ(prompt->textField, QString());
    EXPECT_EQ(prompt->textFieldPlaceholder, u"Name"_s);
    EXPECT_EQ(props.message(), u"Give the setup a name."_s);
    EXPECT_TRUE(model->namedSetups().empty());

    saveAs(u"Slow queries"_s);
    saveAs(u"R&D"_s);
    // Alters the edited setup, so that saving under the old name in capitals stores something
    // different from the first save and the replacement can be seen.
    QTest::mouseClick(props.eventsTab()->eventBox(EventKind::attention), Qt::LeftButton);
    const TraceSetup changed = model->setup();
    saveAs(u"SLOW QUERIES"_s);
    // The blank name, Slow queries, R&D and SLOW QUERIES: one prompt for each save, the replacing
    // one included.
    ASSERT_EQ(Modal::shown().size(), 4u);
    for (const auto& shown : Modal::shown())
        EXPECT_EQ(std::get<ModalAlert>(shown).textField, QString()); // never the last name
    // Still two entries. The replaced setup keeps its place and its first spelling, and just its
    // contents change.
    EXPECT_EQ(items(props.loadMenu()), (QStringList{u"Slow queries"_s, u"R&D"_s, u"-"_s, u"Delete"_s}));
    EXPECT_EQ(items(props.deleteMenu()), (QStringList{u"Slow queries"_s, u"R&D"_s}));
    EXPECT_EQ(model->namedSetups()[0].setup, changed);
    EXPECT_EQ(setupStore->load().value(), model->namedSetups());

    // The prompt's Cancel saves nothing.
    Modal::queueAnswer(ModalAnswer{ModalAnswer::firstButton + 1, false, u"Other"_s});
    QTest::mouseClick(props.saveAsButton(), Qt::LeftButton);
    EXPECT_EQ(model->namedSetups().size(), 2u);

    // The first failure's text stays through later successes and hides the validation message.
    EXPECT_EQ(props.message(), u"Give the setup a name."_s);
    uncheckAllEvents();
    EXPECT_EQ(props.message(), u"Give the setup a name."_s);
    EXPECT_FALSE(props.runButton()->isEnabled());
}

TEST_F(TracePropertiesSheetTest, LoadingReplacesTheWholeSetupInEveryTabAndDeleteAsksNothing) {
    TraceSetup saved = TraceSetup::defaultSetup();
    saved.events = {EventKind::login, EventKind::logout};
    // Login Name is put before Event on purpose for the check below that the Columns tab keeps the
    // setup's order.
    saved.visibleColumns = {Column::loginName, Column::event};
    saved.filters = {ColumnFilter{FilterColumn::spid, {NumberCondition{NumberOp::equal, 61}}, false}};
    saved.errorMinSeverity = 16;
    const NamedSetup logins{QUuid::createUuid(), u"Logins"_s, saved};
    const NamedSetup other{QUuid::createUuid(), u"Other"_s, TraceSetup::defaultSetup()};
    ASSERT_TRUE(setupStore->save({logins, other}));

    TracePropertiesSheet& props = open();
    EXPECT_EQ(items(props.loadMenu()), (QStringList{u"Logins"_s, u"Other"_s, u"-"_s, u"Delete"_s}));
    item(props.loadMenu(), u"Logins"_s)->trigger();
    EXPECT_EQ(model->setup(), saved);
    // Login and logout are a part of the sessions group, so its box is neither empty nor full.
    EXPECT_EQ(props.eventsTab()->groupBox(EventGroup::sessions)->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(props.eventsTab()->severityStepper()->value(), 16);
    EXPECT_EQ(props.columnsTab()->shownList()->count(), 2);
    EXPECT_EQ(props.columnsTab()->shownList()->item(0)->text(), u"Login Name"_s);
    EXPECT_TRUE(props.filtersTab()->isMarked(FilterColumn::spid));
    EXPECT_FALSE(props.filtersTab()->isMarked(FilterColumn::applicationName));

    item(props.deleteMenu(), u"Logins"_s)->trigger();
    settleTraceProperties();
    // SetUp emptied the record, so a single confirmation prompt would show up here.
    EXPECT_TRUE(Modal::shown().empty());
    EXPECT_EQ(setupStore->load().value(), std::vector<NamedSetup>{other});
    EXPECT_EQ(items(props.loadMenu()), (QStringList{u"Other"_s, u"-"_s, u"Delete"_s}));
    item(props.deleteMenu(), u"Other"_s)->trigger();
    settleTraceProperties();
    EXPECT_EQ(items(props.loadMenu()), (QStringList{u"No saved setups (off)"_s, u"-"_s, u"Delete (off)"_s}));
    EXPECT_EQ(model->setup(), saved); // deleting never touches the edited setup
}

TEST_F(TracePropertiesSheetTest, StoreWriteFailuresAreShownAndChangeNothing) {
    const NamedSetup kept{QUuid::createUuid(), u"Kept"_s, TraceSetup::defaultSetup()};
    ASSERT_TRUE(setupStore->save({kept}));
    TracePropertiesSheet& props = open();
    // Blocked after open, so the setups have been read and it is the writing that fails from here
    // on.
    blockStoreFile(u"setups.json"_s);

    saveAs(u"New"_s);
    EXPECT_FALSE(props.message().isEmpty());
    // The model keeps its old list when the file can't be written, so the menus go on matching
    // what is stored.
    EXPECT_EQ(model->namedSetups(), std::vector<NamedSetup>{kept});
    EXPECT_EQ(items(props.loadMenu()), (QStringList{u"Kept"_s, u"-"_s, u"Delete"_s}));

    item(props.deleteMenu(), u"Kept"_s)->trigger();
    settleTraceProperties();
    EXPECT_EQ(model->namedSetups(), std::vector<NamedSetup>{kept});
    EXPECT_EQ(items(props.deleteMenu()), QStringList{u"Kept"_s});
    EXPECT_FALSE(props.message().isEmpty());

    // Run: the connection store can't be read; nothing runs and the sheet says why.
    blockStoreFile(u"connections.json"_s);
    // The setup is committed to the connection store before onRun is called, so a failed commit
    // leaves runs empty.
    QTest::mouseClick(props.runButton(), Qt::LeftButton);
    EXPECT_TRUE(runs.empty());
    EXPECT_FALSE(props.message().isEmpty());
    // Rules out the validation text: the setup has events, so the message must come from the
    // store.
    EXPECT_NE(props.message(), u"Select at least one event."_s);
    EXPECT_FALSE(props.messageLabel()->isHidden());
    EXPECT_TRUE(props.isVisible());
}

TEST_F(TracePropertiesSheetTest, AnUnreadableSetupsFileIsSaidUntilSomethingMoreUrgentIs) {
    // Written before open, because the file is read while the model and sheet are set up.
    writeStoreFile(u"setups.json"_s, "{ not json");
    TracePropertiesSheet& props = open();
    ASSERT_TRUE(model->storeError());
    // Just the fixed beginning is compared; what follows is the reason the reading failed.
    EXPECT_TRUE(props.message().startsWith(u"Saved setups could not be read: "_s))
        << props.message().toStdString();
    EXPECT_FALSE(props.messageLabel()->isHidden());
    EXPECT_EQ(items(props.loadMenu()), (QStringList{u"No saved setups (off)"_s, u"-"_s, u"Delete (off)"_s}));
    EXPECT_TRUE(props.runButton()->isEnabled()); // a store problem doesn't stop a run

    uncheckAllEvents();
    EXPECT_EQ(props.message(), u"Select at least one event."_s);
    // One checked event makes the setup valid again, and the store's message, which was hidden
    // rather than dropped, comes back.
    QTest::mouseClick(props.eventsTab()->eventBox(EventKind::attention), Qt::LeftButton);
    EXPECT_TRUE(props.message().startsWith(u"Saved setups could not be read: "_s));
}

TEST_F(TracePropertiesSheetTest, ReturnInAFilterEntryAddsAndRunsNothing) {
    TracePropertiesSheet& props = open(PropertiesTab::filters);
    const TraceFiltersTab::Section& like = props.filtersTab()->sections().front();
    like.entry->setFocus();
    QTest::keyClicks(like.entry, u"MyApp%"_s);
    // The entry has to use up this Return. If it went on to the sheet, the trace would run, as the
    // Return on the column list does below.
    QTest::keyClick(like.entry, Qt::Key_Return);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(
        model->setup().filter(FilterColumn::applicationName),
        (ColumnFilter{FilterColumn::applicationName, {TextCondition{TextOp::like, u"MyApp%"_s}}, false}));
    // Return elsewhere still runs.
    props.filtersTab()->columnList()->setFocus();
    QTest::keyClick(props.filtersTab()->columnList(), Qt::Key_Return);
    EXPECT_EQ(runs.size(), 1u);

    // A negative number is let through by the tab and stopped by the sheet.
    props.filtersTab()->columnList()->setCurrentRow(int(FilterColumn::spid));
    settleTraceProperties();
    // Fetched again because the sections belong to the chosen column: the first one was "like" for
    // application names and is now "equals" for the session number.
    QLineEdit* equals = props.filtersTab()->sections().front().entry;
    equals->setFocus();
    QTest::keyClicks(equals, u"-5"_s);
    QTest::keyClick(equals, Qt::Key_Return);
    EXPECT_EQ(props.message(), u"Filter numbers can't be negative."_s);
    // Return added -5 to the filters, which makes the whole setup invalid, so Run is off and the
    // count of runs stays at 1.
    EXPECT_FALSE(props.runButton()->isEnabled());
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(TracePropertiesSheetTest, APresentedSheetGoesWithItsModel) {
    QWidget window;
    window.resize(900, 700);
    window.show();
    TracePropertiesSheet::Actions actions;
    actions.onCancel = [this] { ++cancels; };
    // A QPointer turns null when its widget is deleted, which is how the test sees the sheet go; a
    // plain pointer would be left dangling.
    QPointer<TracePropertiesSheet> presented =
        TracePropertiesSheet::present(makeModel(), PropertiesTab::columns, actions, &window);
    ASSERT_TRUE(presented);
    settleTraceProperties();
    EXPECT_TRUE(presented->isVisible());
    // Window modal blocks the parent window alone, so the application's other windows stay usable.
    EXPECT_EQ(presented->windowModality(), Qt::WindowModal);
    EXPECT_EQ(presented->currentTab(), PropertiesTab::columns);
    QTest::keyClick(presented.data(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(presented);
    model.reset(); // the presenter drops the model
    // The sheet is looked for after the events have run, so a deletion that was only scheduled has
    // been carried out by then.
    settleTraceProperties();
    EXPECT_FALSE(presented);
    // Without a parent window there is nothing to present on, so no sheet is made. A new model is
    // needed, as the first was dropped above.
    EXPECT_EQ(TracePropertiesSheet::present(makeModel(), PropertiesTab::events, {}, nullptr), nullptr);
}

} // namespace
