// One row condition edited through its widgets (operators per column, the value field and its red
// outline with help text, the dimmed switched-off row) and the list that adds and removes them.

#include "../GrabPalette.h"
#include "QStringPrinting.h"
#include "StudioUI/Trace/RowConditionEditor.h"
#include "StudioUI/Trace/RowConditionList.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// Every condition gets an ID of its own, because the list tells its rows apart by ID. It stays
// switched on, as the default has it.
RowCondition conditionOn(Column column, RowConditionOp op, QString value = {}) {
    RowCondition c;
    c.id = QUuid::createUuid();
    c.column = column;
    c.op = op;
    c.value = std::move(value);
    return c;
}

// The texts in menu order, so a comparison checks the order as well as the wording.
QStringList menuTexts(const QComboBox& menu) {
    QStringList texts;
    for (int i = 0; i < menu.count(); ++i)
        texts << menu.itemText(i);
    return texts;
}

// Sends the signal a user's choice would send, without moving the menu's current entry. The editor
// therefore has to take the column from the index in the signal. Each entry carries its column as
// a number, which is what the lookup uses.
void chooseColumn(RowConditionEditor& editor, Column column) {
    QComboBox* menu = editor.columnMenu();
    menu->activated(menu->findData(int(column)));
}

// Setting the index from code does not make a combo box send its activated signal, so it is sent
// by hand afterwards, in the order a real choice gives. A missing title ends this helper alone and
// not the test that called it.
void chooseOp(RowConditionEditor& editor, const QString& title) {
    QComboBox* menu = editor.opMenu();
    const int index = menu->findText(title);
    ASSERT_GE(index, 0) << title.toStdString();
    menu->setCurrentIndex(index);
    menu->activated(index);
}

// Whether the editor's value field shows reddish pixels along its left edge.
bool redOutlineDrawn(RowConditionEditor& editor) {
    const QImage image = editor.valueField()->grab().toImage();
    // Looks one pixel in from the left edge and skips two rows at the top and bottom, which keeps
    // rounded corners out of it.
    for (int y = 2; y < image.height() - 2; ++y) {
        const QColor c = image.pixelColor(1, y);
        // Strong red with weak green and blue: (220, 60, 50) counts, a light grey such as (180,
        // 180, 180) does not. One such pixel is enough.
        if (c.red() > 150 && c.green() < 110 && c.blue() < 110) return true;
    }
    return false;
}

class RowConditionEditorTests : public ::testing::Test {};

} // namespace

TEST_F(RowConditionEditorTests, TheOperatorsAreThoseOfTheColumnInTheirNumericOrTextWording) {
    // Duration is a numeric column, so its operators are written as signs, where the text column
    // further down gets words.
    RowConditionEditor editor(conditionOn(Column::duration, RowConditionOp::equals, u"5"_s));
    EXPECT_EQ(menuTexts(*editor.opMenu()),
              (QStringList{u"="_s, u"≠"_s, u">"_s, u"≥"_s, u"<"_s, u"≤"_s, u"is empty"_s, u"isn't empty"_s}));
    // Twenty entries, from index 0 to 19. A new column changes this count and perhaps the last
    // entry checked below.
    EXPECT_EQ(editor.columnMenu()->count(), 20);
    EXPECT_EQ(editor.columnMenu()->itemText(0), u"Event"_s);
    EXPECT_EQ(editor.columnMenu()->itemText(19), u"Object Name"_s);
    // The widths are right before the editor is ever shown, so they do not depend on a layout
    // pass.
    EXPECT_EQ(editor.columnMenu()->width(), 150);
    EXPECT_EQ(editor.opMenu()->width(), 130);
    EXPECT_EQ(editor.enabledBox()->toolTip(), u"Turn this condition on or off without deleting it"_s);
    EXPECT_EQ(editor.valueField()->placeholderText(), u"ms"_s);
    // Changing the column swaps the operators and the hint in the value field at once, on the same
    // editor.
    chooseColumn(editor, Column::text);
    EXPECT_EQ(menuTexts(*editor.opMenu()),
              (QStringList{u"contains"_s, u"doesn't contain"_s, u"is"_s, u"isn't"_s, u"starts with"_s,
                           u"is empty"_s, u"isn't empty"_s}));
    EXPECT_EQ(editor.valueField()->placeholderText(), u"value"_s);
    chooseColumn(editor, Column::reads);
    EXPECT_EQ(editor.valueField()->placeholderText(), u"value"_s); // a count, not a time
}

TEST_F(RowConditionEditorTests, AColumnChangeKeepsTheOperatorWhenOfferedElseTakesTheFirstAndKeepsTheValue) {
    struct Case {
        Column from;
        RowConditionOp op;
        Column to;
        RowConditionOp expected;
        QString shown;
    };
    // Contains is not offered for a number, so it gives way to the first numeric operator, equals.
    // Greater is not offered for text and gives way to contains. The operators both kinds share
    // are kept and only change their wording, as "isn't" for not equal on a text column.
    for (const Case& c :
         {Case{Column::text, RowConditionOp::contains, Column::duration, RowConditionOp::equals, u"="_s},
          Case{Column::text, RowConditionOp::isNotEmpty, Column::duration, RowConditionOp::isNotEmpty,
               u"isn't empty"_s},
          Case{Column::text, RowConditionOp::equals, Column::spid, RowConditionOp::equals, u"="_s},
          Case{Column::cpu, RowConditionOp::greater, Column::loginName, RowConditionOp::contains,
               u"contains"_s},
          Case{Column::cpu, RowConditionOp::notEquals, Column::hostName, RowConditionOp::notEquals,
               u"isn't"_s}}) {
        // The value is not a number on purpose: moving to a numeric column must keep it, although
        // the condition cannot use it there.
        RowConditionEditor editor(conditionOn(c.from, c.op, u"abc"_s));
        std::vector<RowCondition> reported;
        // Collects the reports to show that one choice gives one report, even where the column and
        // the operator both change.
        QObject::connect(&editor, &RowConditionEditor::conditionChanged,
                         [&reported](const RowCondition& changed) { reported.push_back(changed); });
        chooseColumn(editor, c.to);
        EXPECT_EQ(editor.condition().column, c.to);
        EXPECT_EQ(editor.condition().op, c.expected) << c.shown.toStdString();
        EXPECT_EQ(editor.opMenu()->currentText(), c.shown);
        EXPECT_EQ(editor.condition().value, u"abc"_s);
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported.front(), editor.condition());
    }
}

TEST_F(RowConditionEditorTests, TheRedOutlineAndItsHelpTextStayUntilTheConditionCounts) {
    struct Case {
        Column column;
        RowConditionOp op;
        QString typed;
        bool valid;
        QString help;
    };
    const QString needNumber = u"Type a number. This condition is ignored until then."_s;
    const QString needValue = u"Type a value. This condition is ignored until then."_s;
    // A single space is a real value for a text column. A number may have spaces around it, as "
    // 1205 " has, but no thousands separator, so "1,000" still counts as not a number.
    for (const Case& c : {Case{Column::text, RowConditionOp::contains, QString(), false, needValue},
                          Case{Column::text, RowConditionOp::contains, u" "_s, true, QString()},
                          Case{Column::duration, RowConditionOp::greater, u"abc"_s, false, needNumber},
                          Case{Column::duration, RowConditionOp::greater, u"12"_s, true, QString()},
                          Case{Column::reads, RowConditionOp::less, u"1,000"_s, false, needNumber},
                          Case{Column::errorNumber, RowConditionOp::equals, u" 1205 "_s, true, QString()}}) {
        // Starts without a value, so each case begins flagged and the typing has to clear the flag
        // or leave it.
        RowConditionEditor editor(conditionOn(c.column, c.op));
        editor.resize(520, 30);
        editor.show();
        // The outline is checked in drawn pixels and the keys go to a visible field, so the window
        // has to be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        EXPECT_TRUE(editor.isFlagged()); // nothing typed yet
        EXPECT_FALSE(editor.valueField()->toolTip().isEmpty());
        EXPECT_TRUE(redOutlineDrawn(editor));
        // The first case types nothing, which leaves the field as it started.
        QTest::keyClicks(editor.valueField(), c.typed);
        const std::string label = c.typed.toStdString();
        // The condition holds the text exactly as typed, outer spaces included. They are ignored
        // only in judging whether it is a number.
        EXPECT_EQ(editor.condition().value, c.typed) << label;
        EXPECT_EQ(editor.isFlagged(), !c.valid) << label;
        EXPECT_EQ(editor.valueField()->toolTip(), c.help) << label;
        EXPECT_EQ(redOutlineDrawn(editor), !c.valid) << label;
    }
}

TEST_F(RowConditionEditorTests, EmptinessTestsHideTheValueWithoutForgettingIt) {
    RowConditionEditor editor(conditionOn(Column::text, RowConditionOp::equals, u"dbo.Orders"_s));
    // A child widget counts as visible only once its window is shown, so the checks below need
    // this.
    editor.show();
    EXPECT_TRUE(editor.valueField()->isVisible());
    chooseOp(editor, u"is empty"_s);
    EXPECT_FALSE(editor.valueField()->isVisible());
    // A test for emptiness needs no value, so nothing is missing and the outline goes.
    EXPECT_FALSE(editor.isFlagged());
    EXPECT_EQ(editor.condition().value, u"dbo.Orders"_s);
    // Going back to an operator that takes a value brings the field back with its old text.
    chooseOp(editor, u"is"_s);
    EXPECT_TRUE(editor.valueField()->isVisible());
    EXPECT_EQ(editor.valueField()->text(), u"dbo.Orders"_s);
}

TEST_F(RowConditionEditorTests, ASwitchedOffConditionIsDimmedAndStillEditable) {
    RowConditionEditor editor(conditionOn(Column::text, RowConditionOp::contains, u"x"_s));
    editor.show();
    EXPECT_EQ(editor.drawnOpacity(), 1.0);
    editor.enabledBox()->click();
    EXPECT_FALSE(editor.condition().isEnabled);
    // The dimming is drawn only. The field itself stays enabled, as the next check shows, so a
    // user can prepare a condition while it is off.
    EXPECT_DOUBLE_EQ(editor.drawnOpacity(), 0.55);
    EXPECT_TRUE(editor.valueField()->isEnabled());
    // The cursor stands at the end of the text that was set, so the letter is added and gives
    // "xy".
    QTest::keyClicks(editor.valueField(), u"y"_s);
    EXPECT_EQ(editor.condition().value, u"xy"_s);
    editor.enabledBox()->click();
    EXPECT_EQ(editor.drawnOpacity(), 1.0);
}

TEST_F(RowConditionEditorTests, TheListAddsBelowRemovesAndOffersAddConditionWhenEmpty) {
    // The third condition tests for emptiness and has no value, which is complete as it is.
    std::vector<RowCondition> three{conditionOn(Column::text, RowConditionOp::contains, u"a"_s),
                                    conditionOn(Column::duration, RowConditionOp::greater, u"5"_s),
                                    conditionOn(Column::text, RowConditionOp::isEmpty)};
    RowConditionList list(three, Column::text);
    list.show();
    std::vector<std::vector<RowCondition>> changes;
    QObject::connect(&list, &RowConditionList::conditionsChanged,
                     [&changes](const std::vector<RowCondition>& now) { changes.push_back(now); });
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_FALSE(list.addButton()->isVisible());
    EXPECT_EQ(list.removeButton(0)->toolTip(), u"Remove this condition"_s);
    EXPECT_EQ(list.addBelowButton(0)->toolTip(), u"Add a condition below"_s);

    // Adding below row 0 puts the new condition at index 1 and moves the old second one to index
    // 2.
    QTest::mouseClick(list.addBelowButton(0), Qt::LeftButton);
    ASSERT_EQ(list.conditions().size(), 4u);
    const RowCondition& fresh = list.conditions()[1];
    EXPECT_FALSE(fresh.id.isNull());
    EXPECT_TRUE(fresh.isEnabled);
    EXPECT_EQ(fresh.column, Column::text);
    // Contains is the first operator of a text column, so a new condition starts with it.
    EXPECT_EQ(fresh.op, RowConditionOp::contains);
    EXPECT_TRUE(fresh.value.isEmpty());
    EXPECT_EQ(list.conditions()[2], three[1]);
    ASSERT_EQ(list.rowCount(), 4);
    // A new condition has no value yet, so it shows at once that it is being ignored.
    EXPECT_TRUE(list.editor(1)->isFlagged());
    // One click gives one report, holding the whole list and not just the change.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes.back(), list.conditions());

    // An edit in a row reaches the list's copy.
    QTest::keyClicks(list.editor(1)->valueField(), u"deadlock"_s);
    EXPECT_EQ(list.conditions()[1].value, u"deadlock"_s);

    // Always removes the top row, so i is how many conditions are left: 3, 2, 1 and then 0. The
    // separate add button appears at 0, where no row is left to carry an add button of its own.
    for (int i = 3; i >= 0; --i) {
        QTest::mouseClick(list.removeButton(0), Qt::LeftButton);
        EXPECT_EQ(int(list.conditions().size()), i);
        EXPECT_EQ(list.addButton()->isVisible(), i == 0);
    }
    EXPECT_TRUE(changes.back().empty());
    QTest::mouseClick(list.addButton(), Qt::LeftButton);
    ASSERT_EQ(list.conditions().size(), 1u);
    EXPECT_EQ(list.conditions().front().column, Column::text);
    EXPECT_FALSE(list.addButton()->isVisible());
}

TEST_F(RowConditionEditorTests, TheListsNewConditionsTakeItsDefaultColumn) {
    RowConditionList list({}, Column::duration);
    list.insertAfter(QUuid::createUuid()); // no such condition: at the end
    // No position given also means the end, so both calls add a condition.
    list.insertAfter(std::nullopt);
    ASSERT_EQ(list.conditions().size(), 2u);
    EXPECT_EQ(list.conditions()[0].column, Column::duration);
    // The first operator of a numeric column. It goes by the list's default column and is not
    // fixed to contains.
    EXPECT_EQ(list.conditions()[0].op, RowConditionOp::equals);
    EXPECT_EQ(list.editor(0)->opMenu()->currentText(), u"="_s);
    EXPECT_EQ(list.editor(0)->valueField()->toolTip(),
              u"Type a number. This condition is ignored until then."_s);
    // Replacing the conditions from outside takes the old rows away too.
    list.setConditions({});
    EXPECT_EQ(list.rowCount(), 0);
}
