#include "StudioUI/Shell/Modal.h"
#include "ToolsUI/Modal/ToolModal.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QMessageBox>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

class ModalTests : public ::testing::Test {
protected:
    void SetUp() override {
        Modal::clearShown();
        Modal::clearAnswers();
        Modal::setChosenPaths({});
    }
};

ModalAlert closeAlert() {
    ModalAlert alert;
    alert.text = u"Commit the open transaction?"_s;
    alert.buttons = {u"Commit"_s, u"Roll Back"_s, u"Cancel"_s};
    return alert;
}

} // namespace

TEST_F(ModalTests, AlertsAreRecordedAndAnsweredFromTheQueueThenCancelled) {
    Modal::queueAnswer(ModalAnswer::firstButton + 1);
    EXPECT_TRUE(Modal::run(closeAlert(), nullptr).isButton(1));
    EXPECT_EQ(Modal::run(closeAlert(), nullptr).response, ModalAnswer::cancel);
    ASSERT_EQ(Modal::shown().size(), 2u);
    EXPECT_EQ(std::get<ModalAlert>(Modal::shown()[0]).text, closeAlert().text);
}

TEST_F(ModalTests, ChoosersYieldChosenPathsOnlyWhenAnsweredOK) {
    Modal::setChosenPaths({u"/tmp/a.sql"_s, u"/tmp/b.sql"_s});
    ModalFileRequest one;
    ModalFileRequest many;
    many.kind = ModalFileRequest::Kind::openFiles;
    EXPECT_TRUE(Modal::choose(one, nullptr).isEmpty()); // unanswered: cancelled
    Modal::queueAnswer(ModalAnswer::ok);
    EXPECT_EQ(Modal::choose(one, nullptr), QStringList{u"/tmp/a.sql"_s});
    Modal::queueAnswer(ModalAnswer::ok);
    EXPECT_EQ(Modal::choose(many, nullptr).size(), 2);
    EXPECT_EQ(Modal::shown().size(), 3u);
}

TEST_F(ModalTests, ASheetInATestHostAnswersWithoutShowing) {
    QWidget window;
    Modal::queueAnswer(ModalAnswer{ModalAnswer::firstButton, true});
    auto task = Modal::sheet(closeAlert(), &window);
    const ModalAnswer answer = QCoro::waitFor(task);
    EXPECT_TRUE(answer.isButton(0));
    EXPECT_TRUE(answer.checkBoxChecked);
}

TEST_F(ModalTests, ToolViewsFollowTheSameRulesOnceInstalled) {
    ToolModal::runAlert() = [](const ModalAlert&, QWidget*) { return ModalAnswer{ModalAnswer::firstButton}; };
    Modal::installForTools(); // drops the earlier runner
    EXPECT_EQ(ToolModal::runAlert()(closeAlert(), nullptr).response, ModalAnswer::cancel);
    Modal::setChosenPaths({u"/tmp/a.sql"_s});
    ModalFileRequest request;
    request.kind = ModalFileRequest::Kind::openFiles;
    EXPECT_TRUE(ToolModal::chooseFiles()(request, nullptr).isEmpty()); // unanswered: cancelled
    Modal::queueAnswer(ModalAnswer::ok);
    EXPECT_EQ(ToolModal::chooseFiles()(request, nullptr), QStringList{u"/tmp/a.sql"_s});
    ASSERT_EQ(Modal::shown().size(), 3u);
    EXPECT_TRUE(std::holds_alternative<ModalAlert>(Modal::shown()[0]));
    EXPECT_TRUE(std::holds_alternative<ModalFileRequest>(Modal::shown()[1]));
}

TEST_F(ModalTests, ABeepInATestHostIsCountedNotSounded) {
    const int before = Modal::beeps();
    Modal::beep();
    EXPECT_EQ(Modal::beeps(), before + 1);
}

// Escape presses the way out, Return the first button, except where the way out is no "Cancel":
// there Return closes the alert too, so a notice's offers ("Open" in another program) are never
// pressed by a key meant to dismiss it. Shown for real over a window, keys pressed on the box.
TEST_F(ModalTests, EscapeTakesTheWayOutAndReturnNeverActsBeyondANotice) {
    const struct {
        QStringList buttons;
        int escape; // the button Escape presses
        int enter;  // the button Return presses
    } cases[] = {
        {{u"Open"_s, u"Show in Folder"_s, u"Done"_s}, 2, 2},
        {{u"Remove"_s, u"Leave"_s}, 1, 1},
        {{u"Commit"_s, u"Roll Back"_s, u"Cancel"_s}, 2, 0},
        {{u"Save"_s, u"Cancel"_s, u"Don't Save"_s}, 1, 0},
        {{u"Delete"_s, u"Cancel"_s}, 1, 0},
        {{u"OK"_s}, 0, 0},
    };
    QWidget window;
    window.resize(400, 300);
    window.show();
    Modal::setTestHost(false);
    struct Restore {
        ~Restore() { Modal::setTestHost(true); }
    } restore;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons.join(u", "_s).toStdString());
        EXPECT_EQ(Modal::dismissingButton(c.buttons), c.escape);
        EXPECT_EQ(Modal::defaultButton(c.buttons), c.enter);
        for (const auto& [key, expected] :
             {std::pair{Qt::Key_Escape, c.escape}, std::pair{Qt::Key_Return, c.enter}}) {
            ModalAlert alert;
            alert.text = u"Export complete"_s;
            alert.buttons = c.buttons;
            auto task = Modal::sheet(alert, &window);
            QMessageBox* box = nullptr;
            for (QMessageBox* b : window.findChildren<QMessageBox*>())
                if (b->isVisible()) box = b;
            ASSERT_NE(box, nullptr);
            QTest::keyClick(box, key);
            const ModalAnswer answer = QCoro::waitFor(task);
            EXPECT_EQ(answer.response, ModalAnswer::firstButton + expected)
                << (key == Qt::Key_Escape ? "Escape" : "Return");
        }
    }
}
