#include "OrvekUI/Modal/Modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <sys/stat.h>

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

// Shows real prompts while alive, as an ordinary run would.
struct ShownForReal {
    ShownForReal() { Modal::setTestHost(false); }
    ~ShownForReal() { Modal::setTestHost(true); }
};

ModalAlert closeAlert() {
    ModalAlert alert;
    alert.text = u"Commit the open transaction?"_s;
    alert.buttons = {u"Commit"_s, u"Roll Back"_s, u"Cancel"_s};
    return alert;
}

} // namespace

TEST_F(ModalTests, TheTestMainsMarkSwitchesTheTestHostOn) {
    EXPECT_TRUE(Modal::isTestHost());
}

TEST_F(ModalTests, AlertsAreRecordedAndAnsweredFromTheQueueThenCancelled) {
    Modal::queueAnswer(ModalAnswer::firstButton + 1);
    EXPECT_TRUE(Modal::run(closeAlert(), nullptr).isButton(1));
    EXPECT_EQ(Modal::run(closeAlert(), nullptr).response, ModalAnswer::cancel);
    ASSERT_EQ(Modal::shown().size(), 2u);
    EXPECT_EQ(std::get<ModalAlert>(Modal::shown()[0]).text, closeAlert().text);
}

// A prompt raised with nothing queued must not act as if the user agreed, whatever it asks: the
// alert answers Cancel and the chooser, of any kind, picks nothing.
TEST_F(ModalTests, AnUnansweredPromptDeclinesEverything) {
    Modal::setChosenPaths({u"/tmp/a.sql"_s});
    ModalAlert drop;
    drop.text = u"Drop the index?"_s;
    drop.buttons = {u"Drop"_s, u"Cancel"_s};
    EXPECT_EQ(Modal::run(drop, nullptr).response, ModalAnswer::cancel);
    QWidget window;
    EXPECT_EQ(QCoro::waitFor(Modal::sheet(drop, &window)).response, ModalAnswer::cancel);
    for (const auto kind : {ModalFileRequest::Kind::openFile, ModalFileRequest::Kind::openFiles,
                            ModalFileRequest::Kind::openFolder, ModalFileRequest::Kind::save}) {
        ModalFileRequest request;
        request.kind = kind;
        EXPECT_TRUE(Modal::choose(request, nullptr).isEmpty()) << int(kind);
    }
    EXPECT_EQ(Modal::shown().size(), 6u);
}

// An answer worked out while its prompt is up sees what was asked, and what it changes meanwhile
// has happened before the caller goes on; a text field's answer carries the text typed.
TEST_F(ModalTests, AnAnswerWorkedOutWhileShownSeesThePrompt) {
    ModalAlert rename;
    rename.text = u"Rename alias c"_s;
    rename.buttons = {u"Rename"_s, u"Cancel"_s};
    rename.textField = u"c"_s;
    int meanwhile = 0;
    Modal::queueAnswer([&](const Modal::Shown& asked) {
        ++meanwhile;
        EXPECT_EQ(std::get<ModalAlert>(asked), rename);
        return ModalAnswer{.response = ModalAnswer::firstButton, .text = u"cust"_s};
    });
    Modal::queueAnswer(ModalAnswer::firstButton + 1);
    const ModalAnswer answer = Modal::run(rename, nullptr);
    EXPECT_EQ(meanwhile, 1);
    EXPECT_TRUE(answer.isButton(0));
    EXPECT_EQ(answer.text, u"cust"_s);
    EXPECT_TRUE(Modal::run(rename, nullptr).isButton(1)); // the plain answers keep their order
    EXPECT_EQ(Modal::shown().size(), 2u);
}

// In a test host a menu is recorded by its shown items and not shown; the answer chooses an item
// by its place in that list, and only an enabled item is triggered.
TEST_F(ModalTests, MenusAreRecordedAndAnsweredByItemWithoutShowing) {
    QMenu menu;
    QStringList triggered;
    const auto add = [&](const QString& title) {
        QAction* action = menu.addAction(title);
        QObject::connect(action, &QAction::triggered, &menu, [&triggered, title] { triggered << title; });
        return action;
    };
    add(u"Insert missing )"_s);
    menu.addSeparator();
    add(u"Hidden"_s)->setVisible(false);
    add(u"Suppress OV003 on this line"_s);
    add(u"Disabled"_s)->setEnabled(false);
    const ModalMenu listed{
        {u"Insert missing )"_s, QString(), u"Suppress OV003 on this line"_s, u"Disabled"_s}};
    const struct {
        int response;
        QStringList triggered;
    } cases[] = {
        {ModalAnswer::firstButton + 2, {u"Suppress OV003 on this line"_s}},
        {ModalAnswer::firstButton, {u"Insert missing )"_s}},
        {ModalAnswer::firstButton + 1, {}}, // the separator
        {ModalAnswer::firstButton + 3, {}}, // disabled
        {ModalAnswer::firstButton + 4, {}}, // past the end
        {ModalAnswer::cancel, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response);
        triggered.clear();
        Modal::clearShown();
        Modal::queueAnswer(c.response);
        Modal::popUp(&menu, {}, nullptr); // returns at once, shows nothing
        EXPECT_FALSE(menu.isVisible());
        EXPECT_EQ(triggered, c.triggered);
        ASSERT_EQ(Modal::shown().size(), 1u);
        EXPECT_EQ(std::get<ModalMenu>(Modal::shown()[0]), listed);
    }
    Modal::popUp(nullptr, {}, nullptr); // no menu: nothing asked
    EXPECT_EQ(Modal::shown().size(), 1u);
}

// Shown for real, the first item lands at the point (the menu's corner when it has none), and an
// empty menu shows too, as an empty frame.
TEST_F(ModalTests, ThePopUpPutsTheFirstItemAtThePointAndShowsAnEmptyMenuToo) {
    QWidget view;
    view.setGeometry(100, 80, 500, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const ShownForReal forReal;
    const QPoint at(150, 120);
    const QPoint point = view.mapToGlobal(at);
    const QStringList fixes{u"Insert missing )"_s, u"Suppress OV003 on this line"_s};
    for (const QStringList& items : {fixes, QStringList{}}) {
        SCOPED_TRACE(items.join(u", "_s).toStdString());
        QMenu menu;
        // Room above the first item, as many styles leave it, so the item's place and the
        // menu's corner differ.
        menu.setContentsMargins(4, 10, 4, 10);
        for (const QString& title : items)
            menu.addAction(title);
        bool shown = false;
        QPoint corner, firstItem;
        // Looked at once the menu is up, then closed, as a user's Escape would.
        QTimer::singleShot(0, &menu, [&] {
            shown = menu.isVisible();
            corner = menu.pos();
            if (!menu.actions().isEmpty())
                firstItem = menu.mapToGlobal(menu.actionGeometry(menu.actions().front()).topLeft());
            menu.close();
        });
        Modal::popUp(&menu, at, &view);
        EXPECT_TRUE(shown);
        if (items.isEmpty()) {
            EXPECT_EQ(corner, point); // nothing to position: the menu's corner
        } else {
            EXPECT_EQ(firstItem, point);
            EXPECT_NE(corner, point) << "the item sits inside the menu's frame";
        }
    }
    EXPECT_TRUE(Modal::shown().empty());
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
    const ShownForReal forReal;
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

// A prompt's name field comes with its name selected: what the user types replaces it.
TEST_F(ModalTests, TypingInANameFieldReplacesTheNameItCameWith) {
    QWidget window;
    window.resize(400, 300);
    window.show();
    const ShownForReal forReal;
    ModalAlert alert;
    alert.text = u"Rename alias o"_s;
    alert.buttons = {u"Rename"_s, u"Cancel"_s};
    alert.textField = u"o"_s;
    auto task = Modal::sheet(alert, &window);
    QLineEdit* field = nullptr;
    for (QLineEdit* f : window.findChildren<QLineEdit*>(u"modalTextField"_s))
        if (f->isVisible()) field = f;
    ASSERT_NE(field, nullptr);
    QCoreApplication::processEvents();
    QTest::keyClicks(field, u"ord"_s);
    QTest::keyClick(field, Qt::Key_Return);
    const ModalAnswer answer = QCoro::waitFor(task);
    EXPECT_TRUE(answer.isButton(0));
    EXPECT_EQ(answer.text, u"ord"_s);
}

// The file dialog's own state (the folders last visited) names the user's folders: however open the
// umask, the file Qt keeps it in is the owner's alone, when the dialog makes it and when it finds it
// wider.
TEST_F(ModalTests, TheFileDialogsStateIsTheOwnersAloneWhateverTheUmask) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString state = QSettings(QSettings::UserScope, u"QtProject"_s).fileName();
    QFile::remove(state);
    const mode_t previous = ::umask(0);
    const ShownForReal forReal;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "made by the dialog" : "left open before");
        if (round == 1) ::chmod(QFile::encodeName(state).constData(), 0666);
        // Closed as soon as it is up.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        closer.start(10);
        ModalFileRequest request;
        request.kind = ModalFileRequest::Kind::openFolder;
        request.title = u"Open Folder"_s;
        request.directory = folder.path();
        EXPECT_TRUE(Modal::choose(request, nullptr).isEmpty());
        closer.stop();
        // A chooser without a window to keep it goes once closed, and writes its state as it goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(state).constData(), &info), 0) << state.toStdString();
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_TRUE(QSettings(QSettings::UserScope, u"QtProject"_s).contains(u"FileDialog/lastVisited"_s));
    }
    ::umask(previous);
}
