// The editor groups' page stack against QStackedWidget, which it stands in for: which page shows,
// where, the room the stack asks of its layout and where focus goes, step for step.

#include "StudioUI/Tabs/PageStack.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

struct Snapshot {
    QString current;
    std::vector<QString> shown; // the pages visible
    QRect place;                // the current page's geometry
    QSize hint;
    QSize least;
    bool heightForWidth = false;
    int heightAt300 = 0;
    QString focus;
    bool operator==(const Snapshot&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Snapshot& s) {
    out << "current " << s.current.toStdString() << ", shown";
    for (const QString& page : s.shown)
        out << ' ' << page.toStdString();
    return out << ", place " << s.place.x() << ',' << s.place.y() << ' ' << s.place.width() << 'x'
               << s.place.height() << ", hint " << s.hint.width() << 'x' << s.hint.height() << ", least "
               << s.least.width() << 'x' << s.least.height() << ", hfw " << s.heightForWidth << ' '
               << s.heightAt300 << ", focus " << s.focus.toStdString();
}

QWidget* page(const QString& name) {
    auto* widget = new QWidget;
    widget->setObjectName(name);
    return widget;
}

// The same steps over either kind of stack; a snapshot after each.
template <typename Stack>
std::vector<Snapshot> run() {
    auto window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->addWidget(new QLabel(u"Above the stack"_s, window.get()));
    auto* stack = new Stack(window.get());
    column->addWidget(stack, 1);
    auto* other = new Stack(window.get()); // where a page moves to, as a tab's view to the other group
    column->addWidget(other);

    QWidget* fields = page(u"fields"_s);
    auto* fieldsColumn = new QVBoxLayout(fields);
    auto* edit = new QLineEdit(fields);
    edit->setObjectName(u"edit"_s);
    auto* button = new QPushButton(u"Go"_s, fields);
    button->setObjectName(u"button"_s);
    fieldsColumn->addWidget(edit);
    fieldsColumn->addWidget(button);
    QWidget* wide = page(u"wide"_s);
    wide->setMinimumSize(420, 90);
    auto* wideColumn = new QVBoxLayout(wide);
    wideColumn->addWidget(new QLabel(u"Count"_s, wide));
    auto* spin = new QSpinBox(wide);
    spin->setObjectName(u"spin"_s);
    wideColumn->addWidget(spin);
    QWidget* wrapped = page(u"wrapped"_s); // no focusable child; its height follows its width
    auto* wrappedColumn = new QVBoxLayout(wrapped);
    auto* note = new QLabel(u"A long note that wraps over several lines when the stack is narrow, and "
                            u"over fewer when it is wide."_s,
                            wrapped);
    note->setWordWrap(true);
    wrappedColumn->addWidget(note);
    QWidget* ignored = page(u"ignored"_s); // asks for room its policy says to ignore
    ignored->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* ignoredColumn = new QVBoxLayout(ignored);
    auto* text = new QTextEdit(ignored);
    text->setObjectName(u"text"_s);
    ignoredColumn->addWidget(text);

    const std::vector<QPointer<QWidget>> pages{fields, wide, wrapped, ignored};
    std::vector<Snapshot> snapshots;
    auto snap = [&] {
        Snapshot s;
        s.current = stack->currentWidget() ? stack->currentWidget()->objectName() : u"none"_s;
        for (const QPointer<QWidget>& w : pages)
            if (w && w->parentWidget() == stack && w->isVisible()) s.shown.push_back(w->objectName());
        if (stack->currentWidget()) s.place = stack->currentWidget()->geometry();
        s.hint = stack->sizeHint();
        s.least = stack->minimumSizeHint();
        s.heightForWidth = stack->hasHeightForWidth();
        s.heightAt300 = stack->heightForWidth(300);
        QWidget* focused = QApplication::focusWidget();
        s.focus = focused ? focused->objectName() : u"none"_s;
        snapshots.push_back(s);
    };

    for (QWidget* w : {fields, wide, wrapped, ignored})
        stack->addWidget(w);
    snap();
    window->resize(640, 480);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get())) return {};
    edit->setFocus();
    QApplication::processEvents();
    snap();
    stack->setCurrentWidget(wide); // to its first field taking Tab
    snap();
    stack->setCurrentWidget(fields); // back to the field it had
    snap();
    button->setFocus();
    stack->setCurrentWidget(wide);
    stack->setCurrentWidget(fields); // the button it had, not its first field
    snap();
    button->setFocus();
    stack->setCurrentWidget(wrapped); // nothing to take focus: the page itself
    snap();
    stack->setCurrentWidget(ignored);
    snap();
    window->resize(700, 520);
    QApplication::processEvents();
    snap();
    stack->setCurrentWidget(stack->currentWidget()); // the shown page again: nothing changes
    snap();
    stack->removeWidget(ignored); // the last and current: the one before shows
    snap();
    delete ignored;
    stack->setCurrentWidget(wide);
    spin->setFocus();
    delete wide; // current and focused, deleted: the next page shows
    QApplication::processEvents();
    snap();
    stack->removeWidget(fields);
    other->addWidget(fields); // moved to the other stack, where it shows as the first page
    QApplication::processEvents();
    snap();
    stack->setCurrentWidget(fields); // no longer in this stack
    snap();
    stack->removeWidget(wrapped);
    snap();
    stack->addWidget(wrapped); // the first page of an empty stack shows
    QApplication::processEvents();
    snap();
    return snapshots;
}

TEST(PageStack, ShowsSizesAndFocusesAsAStackedWidget) {
    const std::vector<Snapshot> expected = run<QStackedWidget>();
    const std::vector<Snapshot> ours = run<PageStack>();
    ASSERT_EQ(expected.size(), 15u);
    ASSERT_EQ(ours.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ours[i], expected[i]);
    }
}

} // namespace
} // namespace orvek::testing
