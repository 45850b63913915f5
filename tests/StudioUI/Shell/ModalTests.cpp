#include "StudioUI/Shell/Modal.h"
#include "ToolsUI/Modal/ToolModal.h"

#include <QCoro/QCoroTask>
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
