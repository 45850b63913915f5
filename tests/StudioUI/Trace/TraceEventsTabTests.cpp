// The events tab driven through its checks: tri-state groups that select or clear the whole group
// (hidden events too), events listed only while selected, and the severity stepper held to 0…25.
#include "TracePropertiesTestSupport.h"

#include "StudioUI/Trace/TraceEventsTab.h"

#include <QCheckBox>
#include <QSpinBox>

using namespace orvek;
using namespace orvek::testing;

namespace {

class TraceEventsTabTest : public TracePropertiesFixture {
protected:
    std::unique_ptr<TraceEventsTab> tab;

    TraceEventsTab& open(std::set<EventKind> events) {
        TraceSetup setup = TraceSetup::defaultSetup();
        setup.events = std::move(events);
        connection.lastSetup = setup;
        tab = std::make_unique<TraceEventsTab>(makeModel());
        tab->resize(600, 700);
        tab->show();
        settleTraceProperties();
        return *tab;
    }

    void clickGroup(EventGroup group) { QTest::mouseClick(tab->groupBox(group), Qt::LeftButton); }
};

TEST_F(TraceEventsTabTest, GroupChecksSelectAllThenClearAndShowTheirThreeStates) {
    TraceEventsTab& events = open({EventKind::rpc_completed, EventKind::attention});
    QCheckBox* procedures = events.groupBox(EventGroup::storedProcedures);
    ASSERT_TRUE(procedures);
    EXPECT_EQ(procedures->text(), u"Stored Procedures"_s);
    EXPECT_EQ(procedures->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(events.groupBox(EventGroup::tsql)->checkState(), Qt::Unchecked);
    EXPECT_EQ(events.groupBox(EventGroup::locks)->checkState(), Qt::Unchecked);

    clickGroup(EventGroup::storedProcedures);
    EXPECT_EQ(model->groupState(EventGroup::storedProcedures), GroupState::all);
    EXPECT_EQ(procedures->checkState(), Qt::Checked);
    for (const EventKind kind : EventGroups::events(EventGroup::storedProcedures))
        EXPECT_TRUE(events.eventBox(kind)->isChecked()) << EventKinds::rawValue(kind).toStdString();

    clickGroup(EventGroup::storedProcedures);
    EXPECT_EQ(model->groupState(EventGroup::storedProcedures), GroupState::none);
    EXPECT_EQ(procedures->checkState(), Qt::Unchecked);
    // An empty group's click selects it all, never the box's own in-between step.
    clickGroup(EventGroup::storedProcedures);
    EXPECT_EQ(procedures->checkState(), Qt::Checked);
    EXPECT_TRUE(model->setup().events.contains(EventKind::attention)); // other groups untouched

    // An event's check flips it in the model, and the group follows.
    QTest::mouseClick(events.eventBox(EventKind::rpc_starting), Qt::LeftButton);
    EXPECT_FALSE(model->setup().events.contains(EventKind::rpc_starting));
    EXPECT_EQ(procedures->checkState(), Qt::PartiallyChecked);
    // The keyboard works the same way.
    events.groupBox(EventGroup::locks)->setFocus();
    QTest::keyClick(events.groupBox(EventGroup::locks), Qt::Key_Space);
    EXPECT_TRUE(model->setup().events.contains(EventKind::xml_deadlock_report));
}

TEST_F(TraceEventsTabTest, OnlySelectedListsTheChosenEventsAndGroupClicksBringHiddenOnesBack) {
    TraceEventsTab& events = open({EventKind::rpc_completed, EventKind::error_reported});
    EXPECT_EQ(events.listedGroups().size(), 5u); // everything while the switch is off
    EXPECT_EQ(events.listedEvents(EventGroup::sessions).size(), 3u);

    QTest::mouseClick(events.onlySelectedBox(), Qt::LeftButton);
    EXPECT_EQ(events.listedGroups(),
              (std::vector<EventGroup>{EventGroup::storedProcedures, EventGroup::errorsAndWarnings}));
    EXPECT_EQ(events.listedEvents(EventGroup::storedProcedures),
              std::vector<EventKind>{EventKind::rpc_completed});
    EXPECT_FALSE(events.eventBox(EventKind::rpc_starting)->isVisible());

    // A partial group's click selects its hidden events too, which then show.
    clickGroup(EventGroup::storedProcedures);
    EXPECT_EQ(events.listedEvents(EventGroup::storedProcedures),
              EventGroups::events(EventGroup::storedProcedures));

    // Unchecking a group's last selected event takes the group off the list.
    QTest::mouseClick(events.eventBox(EventKind::error_reported), Qt::LeftButton);
    EXPECT_EQ(events.listedGroups(), std::vector<EventGroup>{EventGroup::storedProcedures});

    clickGroup(EventGroup::storedProcedures);
    EXPECT_TRUE(events.listedGroups().empty());
    EXPECT_TRUE(model->setup().events.empty());

    QTest::mouseClick(events.onlySelectedBox(), Qt::LeftButton);
    EXPECT_EQ(events.listedGroups().size(), 5u);
}

TEST_F(TraceEventsTabTest, TheSeverityStepperSitsOnUserErrorMessageAndStaysWithinZeroToTwentyFive) {
    TraceEventsTab& events = open({EventKind::rpc_completed});
    const std::vector<EventKind> errors = events.listedEvents(EventGroup::errorsAndWarnings);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), EventKind::error_reported);
    EXPECT_EQ(events.eventBox(EventKind::error_reported)->text(), u"User Error Message"_s);
    QSpinBox* stepper = events.severityStepper();
    // The one stepper sits in the row of "User Error Message".
    EXPECT_EQ(stepper->parentWidget(), events.eventBox(EventKind::error_reported)->parentWidget());
    EXPECT_EQ(events.findChildren<QSpinBox*>().size(), 1);
    EXPECT_EQ(stepper->text(), u"Minimum severity: 11"_s);

    // The event is off, yet the severity changes.
    EXPECT_FALSE(events.eventBox(EventKind::error_reported)->isChecked());
    stepper->setFocus();
    QTest::keyClick(stepper, Qt::Key_Up);
    EXPECT_EQ(model->setup().errorMinSeverity, 12);
    EXPECT_EQ(stepper->text(), u"Minimum severity: 12"_s);

    struct Step {
        int from;
        Qt::Key key;
        int to;
    };
    const Step steps[] = {
        {25, Qt::Key_Up, 25}, {0, Qt::Key_Down, 0}, {24, Qt::Key_Up, 25}, {1, Qt::Key_Down, 0}};
    for (const Step& s : steps) {
        TraceSetup setup = model->setup();
        setup.errorMinSeverity = s.from;
        model->setSetup(setup);
        EXPECT_EQ(stepper->value(), s.from); // follows the model
        QTest::keyClick(stepper, s.key);
        EXPECT_EQ(model->setup().errorMinSeverity, s.to) << s.from;
        EXPECT_EQ(stepper->text(), u"Minimum severity: "_s + QString::number(s.to));
    }
    // Only the severity changed.
    EXPECT_EQ(model->setup().events, std::set<EventKind>{EventKind::rpc_completed});
}

} // namespace
