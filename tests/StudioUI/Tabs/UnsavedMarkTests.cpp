// A file tab's unsaved mark follows what the user does in its editor: it shows for a change, and
// goes when the text comes back to the saved one, whether by Backspace, by Undo or by typing over a
// character with the same one.

#include "../Support/EditorWindowTestSupport.h"
#include "OrvekUI/Editor/SQLEditorController.h"

#include <QFile>
#include <QLabel>
#include <QTest>

#include <functional>

namespace orvek::testing {
namespace {

class UnsavedMark : public EditorWindowTest {
protected:
    // Whether the tab's chip shows the unsaved mark.
    bool markShown(const EditorTabModel& tab) {
        const QString name = u"chip-"_s + tab.id().toString(QUuid::WithoutBraces) + u"-dirty"_s;
        for (QLabel* label : main->findChildren<QLabel*>(name))
            if (label->isVisible()) return true;
        return false;
    }
};

// A script as a Windows tool writes it: CR LF line ends, a comment, a few statements.
QByteArray savedScript() {
    QByteArray text = "-- nightly checks\r\n";
    for (int i = 0; i < 200; ++i)
        text += "UPDATE dbo.Orders SET Checked = 1 WHERE OrderID = " + QByteArray::number(i) + ";\r\n";
    return text;
}

TEST_F(UnsavedMark, FollowsTheEditorsEditsAndGoesWhenTheTextComesBack) {
    using Keys = std::function<void(QWidget*)>;
    const auto type = [](const char* text) {
        return Keys([text](QWidget* v) { QTest::keyClicks(v, text); });
    };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        return Keys([k, m](QWidget* v) { QTest::keyClick(v, k, m); });
    };
    struct Step {
        Keys keys;
        bool dirty;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases{
        {"typed, then taken back", {{type("x"), true}, {key(Qt::Key_Backspace), false}}},
        {"a character typed over with another, then with itself",
         {{key(Qt::Key_Right, Qt::ShiftModifier), false},
          {type("#"), true},
          {key(Qt::Key_Left, Qt::ShiftModifier), true},
          {type("-"), false}}},
        {"a character typed over with itself, then the next with another",
         {{key(Qt::Key_Right, Qt::ShiftModifier), false},
          {type("-"), false},
          {key(Qt::Key_Right, Qt::ShiftModifier), false},
          {type("#"), true}}},
        {"edits at both ends, undone one by one",
         {{type("x"), true},
          {key(Qt::Key_End, Qt::ControlModifier), true},
          {type("y"), true},
          {key(Qt::Key_Z, Qt::ControlModifier), true},
          {key(Qt::Key_Z, Qt::ControlModifier), false}}},
        {"a line cut and pasted back",
         {{key(Qt::Key_Down, Qt::ShiftModifier), false},
          {key(Qt::Key_X, Qt::ControlModifier), true},
          {key(Qt::Key_V, Qt::ControlModifier), false}}},
    };
    open();
    const QByteArray script = savedScript();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(QString::fromLatin1(c.name) + u".sql"_s, script);
        EditorTabModel* tab = openFile(path);
        ASSERT_NE(tab, nullptr);
        settle(2);
        SQLEditorController& shown = editor(*tab);
        shown.view()->setFocus();
        shown.setSelection({0, 0});
        ASSERT_FALSE(tab->isDirty());
        int at = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(at++);
            step.keys(shown.view());
            settle(2);
            EXPECT_EQ(tab->isDirty(), step.dirty);
            EXPECT_EQ(markShown(*tab), step.dirty);
            EXPECT_EQ(tab->isDirty(), tab->text() != QString::fromUtf8(script));
        }
    }
}

// Whatever sets the editor's text whole, the mark tells it against the saved text: another text of
// the same length is a change, the saved text again is none.
TEST_F(UnsavedMark, ATextSetWholeInTheEditorIsComparedWithTheSavedOne) {
    open();
    const QByteArray script = savedScript();
    const QString path = writeFile(u"whole.sql"_s, script);
    EditorTabModel* tab = openFile(path);
    ASSERT_NE(tab, nullptr);
    settle(2);
    SQLEditorController& shown = editor(*tab);
    shown.view()->setFocus();
    QTest::keyClicks(shown.view(), "x");
    QTest::keyClick(shown.view(), Qt::Key_Backspace);
    settle(2);
    ASSERT_FALSE(tab->isDirty()); // the tab has looked at the edits once

    QString other = QString::fromUtf8(script);
    other[other.size() / 2] = u'#';
    shown.setText(other);
    settle(2);
    EXPECT_TRUE(tab->isDirty());
    shown.setText(QString::fromUtf8(script));
    settle(2);
    EXPECT_FALSE(tab->isDirty());
}

// Ctrl+S makes the text written the one the mark compares with, whether or not keys come while the
// save runs.
TEST_F(UnsavedMark, ASaveMakesTheTextWrittenTheOneTheMarkComparesWith) {
    open();
    const QByteArray script = savedScript();
    const QString path = writeFile(u"saved.sql"_s, script);
    EditorTabModel* tab = openFile(path);
    ASSERT_NE(tab, nullptr);
    settle(2);
    QWidget* text = editor(*tab).view();
    text->setFocus();
    QTest::keyClicks(text, "x");
    QTest::keyClick(text, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !tab->isDirty(); }));
    settle(2);
    EXPECT_FALSE(markShown(*tab));
    QTest::keyClick(text, Qt::Key_Backspace);
    settle(2);
    EXPECT_TRUE(tab->isDirty()) << "the saved text has the x";
    QTest::keyClicks(text, "x");
    settle(2);
    EXPECT_FALSE(tab->isDirty());

    // A character typed over while the save runs: written without the change, so the tab stays
    // unsaved, until the change is undone.
    QTest::keyClicks(text, "y");
    QTest::keyClick(text, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(text, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClicks(text, "#");
    ASSERT_TRUE(waitUntil([&] { return !tab->saveTask; }));
    settle(2);
    EXPECT_TRUE(tab->isDirty());
    EXPECT_TRUE(markShown(*tab));
    QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
    settle(2);
    EXPECT_FALSE(tab->isDirty());
    EXPECT_FALSE(markShown(*tab));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "xy" + script);
}

} // namespace
} // namespace orvek::testing
