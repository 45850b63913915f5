#pragma once
// Real editor panes, shown on the offscreen platform and driven with real key presses.
#include "OrvekUI/Editor/CompletionPopup.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Modal/Modal.h"

#include <QApplication>
#include <QPalette>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace orvek {

// A dark palette for the style tests that compare drawings in both looks.
inline QPalette styleTestDarkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(40, 40, 42));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(30, 30, 32));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Button, QColor(55, 55, 58));
    return p;
}

// Services as a window gives them, each one a function the test sets.
class TestEditorServices : public SQLEditorServices {
public:
    std::function<Keymap()> keys = [] { return Keymap{}; };
    std::function<EditorCompletionContext()> completion = [] {
        return EditorCompletionContext{std::nullopt, Snippets::builtIn()};
    };
    std::function<std::vector<std::vector<EditorMenuItem>>(std::optional<QString>)> menuExtras = [](auto) {
        return std::vector<std::vector<EditorMenuItem>>{};
    };
    // The window's clock: a date no real clock reads now.
    QDateTime clock = QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9));

    Keymap keymap() const override { return keys(); }
    EditorCompletionContext completionContext() const override { return completion(); }
    QDateTime now() const override { return clock; }
    std::vector<std::vector<EditorMenuItem>>
    contextMenuExtras(const std::optional<QString>& word) const override {
        return menuExtras(word);
    }
};

// The editor's test services, given to it on first use.
inline TestEditorServices& testServices(SQLEditorControllerPrivate& editor) {
    if (auto given = std::dynamic_pointer_cast<const TestEditorServices>(editor.services()))
        return const_cast<TestEditorServices&>(*given);
    auto made = std::make_shared<TestEditorServices>();
    editor.setServices(made);
    return *made;
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_beepsBefore = Modal::beeps();
        editor = make();
    }

    std::unique_ptr<SQLEditorControllerPrivate> make(SQLEditorControllerPrivate* sharing = nullptr) {
        auto c = sharing ? std::make_unique<SQLEditorControllerPrivate>(*sharing)
                         : std::make_unique<SQLEditorControllerPrivate>();
        c->setDelays(EditorDelays{0, 0});
        c->userName = QStringLiteral("tester");
        c->textView()->resize(600, 300);
        c->textView()->show();
        c->textView()->activateWindow();
        c->textView()->setFocus();
        return c;
    }

    static void settle(int rounds = 5) {
        for (int i = 0; i < rounds; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QTest::qWait(5);
        }
    }

    // Completion is computed in the background and lands through the event loop, later on a loaded
    // machine: wait for the list rather than for a fixed number of rounds.
    bool popupShown(SQLEditorControllerPrivate* c = nullptr) {
        SQLEditorControllerPrivate* e = c ? c : editor.get();
        for (int i = 0; i < 400 && !e->completion().popup()->isVisible(); ++i)
            settle(1);
        return e->completion().popup()->isVisible();
    }

    void type(const QString& keys, SQLEditorControllerPrivate* c = nullptr) {
        QTest::keyClicks((c ? c : editor.get())->textView(), keys);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier,
             SQLEditorControllerPrivate* c = nullptr) {
        QTest::keyClick((c ? c : editor.get())->textView(), k, mods);
    }
    void caret(qsizetype at) { editor->setSelection({at, at}); }
    int undoSteps() {
        int steps = 0;
        while (editor->textView()->isUndoAvailable()) {
            editor->textView()->undo();
            ++steps;
        }
        return steps;
    }

    // The alert sounds since the test began, counted where every alert of the application goes.
    int beeps() const { return Modal::beeps() - m_beepsBefore; }

    std::unique_ptr<SQLEditorControllerPrivate> editor;

private:
    int m_beepsBefore = 0;
};

} // namespace orvek
