// The Parameters sheet: its rows, the type choices, NULL, and how Run and Cancel end it.

#include "SQLKit/Parameters/QueryParameters.h"
#include "StudioUI/Hubs/ParametersSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;

// Shows the sheet over a visible window and keeps what the completion hands back. The callback
// captures this, so a Host has to outlive its sheet's answer.
struct Host {
    QWidget window;
    // The inner optional is none after Escape or Cancel and holds the rows after Run, so a
    // cancelled sheet and one that hasn't answered stay apart.
    std::optional<std::optional<std::vector<QueryParameter>>> answer; // outer: the completion ran
    ParametersSheetView* sheet = nullptr;

    explicit Host(const std::vector<QueryParameter>& parameters) {
        window.resize(700, 500);
        window.show();
        sheet = ParametersSheet::present(parameters, &window,
                                         [this](auto result) { answer = std::move(result); });
    }
};

// One row with a common type, one whose type isn't on the common list, and one that starts as NULL
// with no text.
const std::vector<QueryParameter> given{{u"@id"_s, u"int"_s, u"7"_s, false},
                                        {u"@Name"_s, u"nvarchar(50)"_s, u"Ada"_s, false},
                                        {u"@when"_s, u"datetime2"_s, QString(), true}};

TEST(ParametersSheet, RowsFollowTheGivenOrderAndUntouchedRunGivesThemBack) {
    Host host(given);
    ASSERT_NE(host.sheet, nullptr);
    EXPECT_EQ(host.sheet->windowTitle(), u"Parameters"_s);
    EXPECT_EQ(host.sheet->windowModality(), Qt::WindowModal);
    QStringList names;
    // The sheet may hold other labels, so the leading @ picks out the parameter names.
    for (QLabel* label : host.sheet->findChildren<QLabel*>())
        if (label->text().startsWith(u'@')) names << label->text();
    EXPECT_EQ(names, (QStringList{u"@id"_s, u"@Name"_s, u"@when"_s}));
    EXPECT_FALSE(host.sheet->rowWidgets()[2].value->isEnabled()); // NULL ticked
    // The key goes to the sheet itself, not to the Run button, so Return has to work as Run
    // without a click.
    QTest::keyClick(host.sheet, Qt::Key_Return);
    ASSERT_TRUE(host.answer.has_value());
    ASSERT_TRUE(host.answer->has_value());
    EXPECT_EQ(**host.answer, given);
    EXPECT_FALSE(host.sheet->isVisible());
}

TEST(ParametersSheet, NullGreysTheFieldAndKeepsItsText) {
    Host host(given);
    const auto& row = host.sheet->rowWidgets()[1];
    // A check box reacts only over its box and label, and its centre may lie beyond both when the
    // layout stretches it. Four pixels from the left edge lands on the box.
    QTest::mouseClick(row.isNull, Qt::LeftButton, {}, QPoint(4, row.isNull->height() / 2));
    EXPECT_TRUE(row.isNull->isChecked());
    EXPECT_FALSE(row.value->isEnabled());
    EXPECT_EQ(row.value->text(), u"Ada"_s);
    QTest::mouseClick(host.sheet->runButton(), Qt::LeftButton);
    ASSERT_TRUE(host.answer && *host.answer);
    // The answer carries the NULL mark and the old text together: a reader has to look at isNull
    // first, as the value isn't emptied.
    EXPECT_TRUE((**host.answer)[1].isNull);
    EXPECT_EQ((**host.answer)[1].value, u"Ada"_s);
}

TEST(ParametersSheet, EscapeAndCancelAnswerNone) {
    for (bool escape : {true, false}) {
        Host host(given);
        // An edit made before leaving: the 7 is now 8, and neither way out may hand it back.
        host.sheet->rowWidgets()[0].value->setText(u"8"_s);
        if (escape)
            QTest::keyClick(host.sheet, Qt::Key_Escape);
        else
            QTest::mouseClick(host.sheet->cancelButton(), Qt::LeftButton);
        // Cancelling still runs the completion. A caller waiting for it hears none rather than
        // nothing.
        ASSERT_TRUE(host.answer.has_value()) << escape;
        EXPECT_FALSE(host.answer->has_value()) << escape;
    }
}

TEST(ParametersSheet, AnUncommonTypeIsOfferedFirst) {
    const QStringList common = QueryParameters::commonTypes();
    EXPECT_EQ(common.size(), 23);
    struct Case {
        QString type;
        QStringList choices;
    };
    // The type a parameter already has must be among the choices, so one missing from the list
    // goes in front of it. INT counts as missing although int is there.
    const Case cases[] = {
        {u"int"_s, common},
        {u"nvarchar(50)"_s, QStringList{u"nvarchar(50)"_s} + common},
        {u"INT"_s, QStringList{u"INT"_s} + common}, // compared exactly
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParametersSheetView::typeChoices(c.type), c.choices) << c.type.toStdString();
    Host host(given);
    EXPECT_EQ(host.sheet->rowWidgets()[1].type->itemText(0), u"nvarchar(50)"_s);
    // The 23 common types plus the row's own nvarchar(50); the int row below adds nothing and
    // stays at 23.
    EXPECT_EQ(host.sheet->rowWidgets()[1].type->count(), 24);
    EXPECT_EQ(host.sheet->rowWidgets()[0].type->count(), 23);
}

// With a null window the result is a null sheet and the completion is dropped, so a caller has to
// check the pointer and not wait for an answer.
TEST(ParametersSheet, WithoutAWindowNothingIsShownAndNothingAnswers) {
    bool called = false;
    EXPECT_EQ(ParametersSheet::present(given, nullptr, [&](auto) { called = true; }), nullptr);
    EXPECT_FALSE(called);
}

} // namespace
} // namespace orvek
