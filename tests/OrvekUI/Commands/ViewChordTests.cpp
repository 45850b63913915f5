// A view's own chord beside a window command on the same key: inside the view (whatever widget has
// the focus there, a text field too) the view's action runs and the window's does not; elsewhere
// the window's command keeps the key. Keys go the way the keyboard sends them: the shortcut
// override first, then the press.

#include "OrvekUI/Commands/ViewChord.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(ViewChord, TheViewWithTheFocusTakesItsChordAndTheWindowKeepsItElsewhere) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* outside = new QLineEdit(&window);
    column->addWidget(outside);
    auto* view = new QWidget(&window);
    column->addWidget(view);
    auto* inside = new QVBoxLayout(view);
    auto* field = new QPlainTextEdit(view);
    auto* line = new QLineEdit(view);
    auto* script = new QPushButton(u"Script"_s, view);
    for (QWidget* w :
         {static_cast<QWidget*>(field), static_cast<QWidget*>(line), static_cast<QWidget*>(script)})
        inside->addWidget(w);
    int windowRuns = 0, scripts = 0;
    auto* run = new QAction(u"Run Statement"_s, &window);
    run->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    run->setShortcutContext(Qt::WindowShortcut);
    window.addAction(run);
    QObject::connect(run, &QAction::triggered, [&] { ++windowRuns; });
    QObject::connect(script, &QPushButton::clicked, [&] { ++scripts; });
    ViewChord::bind(view, QKeySequence(Qt::CTRL | Qt::Key_Return), script);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    struct Case {
        const char* where;
        QWidget* focus;
        bool enabled;
        int scripts, windowRuns;
    };
    const Case cases[] = {
        {"a text field of the view: the field types nothing", field, true, 1, 0},
        {"a line field of the view", line, true, 1, 0},
        {"the view's disabled button: the key is the view's all the same", line, false, 0, 0},
        {"outside the view: the window's command", outside, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        scripts = windowRuns = 0;
        script->setEnabled(c.enabled);
        c.focus->setFocus();
        QTest::keyClick(c.focus, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(scripts, c.scripts);
        EXPECT_EQ(windowRuns, c.windowRuns);
    }
    EXPECT_TRUE(field->toPlainText().isEmpty());
    // A held key repeats presses: the view acts once.
    script->setEnabled(true);
    scripts = windowRuns = 0;
    line->setFocus();
    QTest::keyPress(line, Qt::Key_Return, Qt::ControlModifier);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier, QString(), true);
    QApplication::sendEvent(line, &repeat);
    QTest::keyRelease(line, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(scripts, 1) << "only the first press acts";
    EXPECT_EQ(windowRuns, 0);
}

} // namespace
} // namespace orvek
