// The destructive prompt, the guard section, the formatting pane and a list of row conditions drawn
// in a light and a dark palette; with ORVEK_GRAB_DIR set each is saved as a PNG to be looked at.

#include "../GrabPalette.h"
#include "../Settings/SettingsTestSupport.h"

#include "OrvekUI/Style/TextContrast.h"
#include "StudioUI/Settings/DestructiveGuardSection.h"
#include "StudioUI/Settings/FormattingProfilesPane.h"
#include "StudioUI/Shell/DestructivePrompt.h"
#include "StudioUI/Trace/RowConditionList.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

using namespace orvek;
using namespace orvek::testing;

namespace {

using SettingsPaneGrab = SettingsFixture;

// Pending layout and paint events run first, so the grab shows the widget as it settles. The
// ASSERT returns from this helper only: a null image is recorded as a failure and the calling test
// goes on.
void saveGrab(QWidget& widget, const QString& name) {
    QApplication::processEvents();
    const QImage image = widget.grab().toImage();
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR");
    if (!out.isEmpty()) image.save(out + u"/"_s + name + u".png"_s);
}

// Three rows in different states: a filled one (duration, 500), one with a word for its value, and
// one switched off whose operator needs no value. `waiting` starts as a copy of `slow`, so it
// keeps greaterOrEqual and has to be given an id of its own.
std::vector<RowCondition> grabbedConditions() {
    RowCondition slow;
    slow.id = QUuid::createUuid();
    slow.column = Column::duration;
    slow.op = RowConditionOp::greaterOrEqual;
    slow.value = u"500"_s;
    RowCondition waiting = slow;
    waiting.id = QUuid::createUuid();
    waiting.column = Column::reads;
    waiting.value = u"many"_s;
    RowCondition off;
    off.id = QUuid::createUuid();
    off.isEnabled = false;
    off.column = Column::text;
    off.op = RowConditionOp::isNotEmpty;
    return {slow, waiting, off};
}

} // namespace

TEST_F(SettingsPaneGrab, ThePanesAndThePromptDrawInLightAndDark) {
    const QPalette before = QApplication::palette();
    // Made once, before the loop, because the store outlives both passes; the pane then has a
    // user's profile to list beside the built-in ones.
    ASSERT_TRUE(profiles->duplicate(FormatProfile::builtIn(SQLFormatStyle::standard).id, u"Reports"_s));
    for (const auto& [name, palette] : {std::pair{u"light"_s, TextContrast::readablePalette(before)},
                                        std::pair{u"dark"_s, grabDarkPalette()}}) {
        // Set before any widget of this pass is built, so the panes are constructed and polished
        // under the palette they are grabbed in.
        QApplication::setPalette(palette);

        FormattingProfilesPane formatting(
            *profiles, [] {}, [](const QString&) {});
        formatting.resize(860, 600);
        formatting.show();
        saveGrab(formatting, u"formatting-profiles-"_s + name);

        DestructiveGuardSection guard(*defaults);
        guard.resize(520, guard.sizeHint().height());
        guard.show();
        saveGrab(guard, u"destructive-guard-"_s + name);

        RowConditionList conditions(grabbedConditions(), Column::text);
        conditions.resize(620, conditions.sizeHint().height());
        conditions.show();
        saveGrab(conditions, u"row-conditions-"_s + name);
        RowConditionList empty({}, Column::text);
        empty.show();
        saveGrab(empty, u"row-conditions-empty-"_s + name);

        // The real box, with the test host off for as long as it is open.
        QWidget window;
        window.resize(700, 420);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        DestructiveConfirmation confirmation;
        confirmation.server = u"Orders Primary"_s;
        confirmation.database = u"Sales"_s;
        confirmation.environment = ConnectionColorTag::production;
        confirmation.statements = {u"DROP TABLE dbo.Orders"_s, u"TRUNCATE TABLE dbo.Log"_s};
        confirmation.requiredText = u"Sales"_s;
        // This fixture does not turn the test host back on, so nothing between here and
        // setTestHost(true) may return from the test. That is why a missing box is only skipped
        // with an `if` below and asserted after the switch back.
        Modal::setTestHost(false);
        auto asking = DestructivePrompt::run(confirmation, &window);
        QApplication::processEvents();
        QMessageBox* box = nullptr;
        for (QMessageBox* b : window.findChildren<QMessageBox*>())
            if (b->isVisible()) box = b;
        if (box) {
            saveGrab(*box, u"destructive-prompt-"_s + name);
            // "sal" is a prefix of "Sales" in another case, so the second grab shows the box with
            // the name half typed. The Escape that follows answers the prompt, which lets waitFor
            // finish with false.
            QTest::keyClicks(box->findChild<QLineEdit*>(), u"sal"_s);
            saveGrab(*box, u"destructive-prompt-typing-"_s + name);
            QTest::keyClick(box, Qt::Key_Escape);
        }
        const bool ran = QCoro::waitFor(asking);
        Modal::setTestHost(true);
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(ran);
        QApplication::processEvents();
    }
    // The palette belongs to the whole application, so the one found at the start goes back for
    // later tests.
    QApplication::setPalette(before);
}
