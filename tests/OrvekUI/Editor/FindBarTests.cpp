// The editor's find bar driven with real keys: Ctrl+F over a pane, the term typed into the field,
// hits marked as it grows, stepping with Return, Shift+Return, Ctrl+G and Shift+Ctrl+G, Escape back
// to the text, replacing one hit and all of them as one undo step; drawn light and dark.

#include "EditorFixture.h"

#include "../../StudioUI/GrabPalette.h"
#include "OrvekUI/Editor/FindBar.h"
#include "OrvekUI/Editor/SQLTheme.h"
#include "OrvekUI/Editor/ScintillaCall.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

// Four "name"s ignoring case: two lower-case words, one capitalised, one inside "names"; the emoji
// before the second line's hit makes its UTF-16 offsets differ from Scintilla's byte positions.
const QString findBarSample = u"select name from people where name = 'Ann';\n"
                              u"SELECT \U0001F600 Name FROM pets;\n"
                              u"-- names\n"_s;

class FindBarTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        editor->setText(findBarSample);
        caret(0);
        // Focus moves between the text and the bar's fields only in the active window.
        QApplication::setActiveWindow(editor->textView());
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor->textView()));
    }
    FindBar& bar() { return *FindBar::of(*editor); }
    // Replaces the field's term as typing does; the whole term comes as one key's text, so a
    // character outside the BMP arrives whole.
    void typeTerm(const QString& term) {
        bar().field()->selectAll();
        QTest::keyClick(bar().field(), Qt::Key_Backspace);
        if (!term.isEmpty())
            QTest::sendKeyEvent(QTest::Click, bar().field(), Qt::Key_unknown, term, Qt::NoModifier);
    }
    // Whether the find indicator covers the UTF-16 offset.
    bool marked(qsizetype offset) {
        const qint64 position = editor->positions().position(offset);
        return sci(editor->textView(), QsciScintillaBase::SCI_INDICATORVALUEAT, FindBar::indicator(),
                   position) != 0;
    }
    std::vector<TextRange> markedRuns() {
        std::vector<TextRange> runs;
        const QString& t = editor->text();
        for (qsizetype i = 0; i < t.size(); ++i) {
            // A character's low half goes with its high half.
            if (t.at(i).isLowSurrogate()) {
                if (!runs.empty() && runs.back().end == i) runs.back().end = i + 1;
                continue;
            }
            if (!marked(i)) continue;
            if (!runs.empty() && runs.back().end == i)
                runs.back().end = i + 1;
            else
                runs.push_back({i, i + 1});
        }
        return runs;
    }
    // The count, once the view has told of its selection.
    QString countText() {
        settle(1);
        return bar().countLabel()->text();
    }
};

TEST_F(FindBarTest, CtrlFOpensTheBarAndTypingMarksEveryHitAndSelectsTheNearest) {
    caret(10); // inside the first "name": the search starts there
    key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(bar().isVisible());
    EXPECT_TRUE(bar().field()->hasFocus());
    EXPECT_FALSE(bar().showsReplace());

    QTest::keyClicks(bar().field(), u"nam"_s);
    EXPECT_EQ(bar().hits(), (std::vector<TextRange>{{7, 10}, {30, 33}, {54, 57}, {73, 76}}));
    // "nam" from offset 10: the second lower-case name is the nearest hit after the caret.
    EXPECT_EQ(editor->selection(), (TextRange{30, 33}));
    QTest::keyClick(bar().field(), Qt::Key_E);
    const std::vector<TextRange> nameHits{{7, 11}, {30, 34}, {54, 58}, {73, 77}};
    EXPECT_EQ(bar().hits(), nameHits);
    EXPECT_EQ(markedRuns(), nameHits);
    EXPECT_EQ(editor->selection(), (TextRange{30, 34}));
    EXPECT_EQ(countText(), u"2 of 4"_s);
    EXPECT_EQ(editor->text().mid(54, 4), u"Name"_s);
    // The field keeps the focus while the text's selection follows.
    EXPECT_TRUE(bar().field()->hasFocus());
}

TEST_F(FindBarTest, OptionsNarrowTheHits) {
    struct Case {
        const char* term;
        bool matchCase;
        bool wholeWords;
        std::vector<TextRange> hits;
        const char* count;
    };
    const Case cases[] = {
        {"name", false, false, {{7, 11}, {30, 34}, {54, 58}, {73, 77}}, "4 matches"},
        {"name", true, false, {{7, 11}, {30, 34}, {73, 77}}, "3 matches"},
        {"name", false, true, {{7, 11}, {30, 34}, {54, 58}}, "3 matches"},
        {"Name", true, true, {{54, 58}}, "1 match"},
        {"\U0001F600 N", false, false, {{51, 55}}, "1 match"},
        {"nobody", false, false, {}, "Not found"},
        {"", false, false, {}, ""},
    };
    key(Qt::Key_F, Qt::ControlModifier);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        caret(0);
        bar().matchCase()->setChecked(c.matchCase);
        bar().wholeWords()->setChecked(c.wholeWords);
        typeTerm(QString::fromUtf8(c.term));
        EXPECT_EQ(bar().hits(), c.hits);
        EXPECT_EQ(markedRuns(), c.hits);
        // The caret moved onto the first hit: the count reads "1 of n"; put it back to see the total.
        caret(1);
        EXPECT_EQ(countText(), QString::fromUtf8(c.count));
    }
}

TEST_F(FindBarTest, ReturnCtrlGAndTheirShiftedFormsStepAndWrap) {
    key(Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(bar().field(), u"name"_s);
    ASSERT_EQ(editor->selection(), (TextRange{7, 11}));
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        TextRange selection;
        const char* count;
    };
    const Step steps[] = {
        {Qt::Key_Return, Qt::NoModifier, {30, 34}, "2 of 4"},
        {Qt::Key_G, Qt::ControlModifier, {54, 58}, "3 of 4"},
        {Qt::Key_Enter, Qt::NoModifier, {73, 77}, "4 of 4"},
        {Qt::Key_Return, Qt::NoModifier, {7, 11}, "1 of 4"},     // wraps to the top
        {Qt::Key_Return, Qt::ShiftModifier, {73, 77}, "4 of 4"}, // and back to the bottom
        {Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier, {54, 58}, "3 of 4"},
    };
    for (const Step& s : steps) {
        QTest::keyClick(bar().field(), s.key, s.mods);
        EXPECT_EQ(editor->selection(), s.selection) << s.count;
        EXPECT_EQ(countText(), QString::fromUtf8(s.count));
    }
    // From the text too, the bar keeping its term; a click elsewhere ends the current hit.
    editor->textView()->setFocus();
    key(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(editor->selection(), (TextRange{73, 77}));
    caret(40);
    EXPECT_EQ(countText(), u"4 matches"_s);
    // No hit at all: the alert, and the selection stays.
    typeTerm(u"zzz"_s);
    const int before = beeps();
    QTest::keyClick(bar().field(), Qt::Key_Return);
    EXPECT_EQ(beeps(), before + 1);
    EXPECT_EQ(editor->selection(), (TextRange{40, 40}));
}

TEST_F(FindBarTest, EscapeClosesGivesTheTextTheFocusAndClearsTheMarks) {
    editor->setSelection({73, 77}); // "name" of "names" seeds the term
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(bar().field()->text(), u"name"_s);
    EXPECT_EQ(bar().field()->selectedText(), u"name"_s);
    EXPECT_EQ(markedRuns().size(), 4u);
    QTest::keyClick(bar().field(), Qt::Key_Escape);
    EXPECT_FALSE(bar().isVisible());
    EXPECT_TRUE(editor->textView()->hasFocus());
    EXPECT_TRUE(markedRuns().empty());
    EXPECT_EQ(editor->selection(), (TextRange{73, 77}));
    // A selection over a line break does not become the term.
    editor->setSelection({40, 50});
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(bar().field()->text(), u"name"_s);
}

TEST_F(FindBarTest, ReplaceStepsThroughHitsAndReplaceAllIsOneUndoStep) {
    key(Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(bar().showsReplace());
    QTest::keyClicks(bar().field(), u"name"_s);
    bar().wholeWords()->setChecked(true);
    QTest::keyClicks(bar().replaceField(), u"title"_s);
    ASSERT_EQ(editor->selection(), (TextRange{7, 11}));

    QTest::mouseClick(bar().replaceButton(), Qt::LeftButton);
    EXPECT_TRUE(editor->text().startsWith(u"select title from people where name ="_s));
    // On to the next hit, shifted by the longer word.
    EXPECT_EQ(editor->selection(), (TextRange{31, 35}));
    EXPECT_EQ(countText(), u"1 of 2"_s);
    // Return in the replace field replaces too.
    QTest::keyClick(bar().replaceField(), Qt::Key_Return);
    EXPECT_TRUE(editor->text().contains(u"where title = 'Ann'"_s));

    const QString beforeAll = editor->text();
    bar().matchCase()->setChecked(false);
    bar().wholeWords()->setChecked(false);
    QTest::mouseClick(bar().replaceAllButton(), Qt::LeftButton);
    EXPECT_EQ(editor->text(), u"select title from people where title = 'Ann';\n"
                              u"SELECT \U0001F600 title FROM pets;\n"
                              u"-- titles\n"_s);
    EXPECT_EQ(countText(), u"Not found"_s);
    EXPECT_TRUE(markedRuns().empty());
    editor->textView()->undo();
    EXPECT_EQ(editor->text(), beforeAll);
}

TEST_F(FindBarTest, AReadOnlyPaneFindsButDoesNotReplace) {
    editor->textView()->setReadOnly(true);
    key(Qt::Key_H, Qt::ControlModifier);
    QTest::keyClicks(bar().field(), u"name"_s);
    EXPECT_FALSE(bar().replaceButton()->isEnabled());
    EXPECT_FALSE(bar().replaceAllButton()->isEnabled());
    EXPECT_EQ(bar().replaceAll(), 0);
    EXPECT_EQ(editor->text(), findBarSample);
}

TEST_F(FindBarTest, AKeymapChordStaysItsCommands) {
    // The SSMS keymap puts Go to Line on Ctrl+G: the bar neither opens nor steps on it.
    testServices(*editor).keys = [] {
        Keymap k;
        k.preset = KeymapPreset::ssms;
        return k;
    };
    key(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(editor->textView()->findChild<FindBar*>(), nullptr);
    key(Qt::Key_F3);
    EXPECT_TRUE(bar().isVisible());
}

// A long text is searched a stretch a turn: the term is taken while the search goes on, the count
// grows to every hit, a step takes the rest at once and an edit starts it again. Past
// maxMarkedHits, the hits around the lines in view are marked, and those of the lines scrolled to.
TEST_F(FindBarTest, ALongTextIsSearchedAStretchATurnAndManyHitsAreMarkedAroundTheView) {
    QString text;
    std::vector<TextRange> names;
    for (int i = 0; i < 6000; ++i) {
        names.push_back({text.size() + 7, text.size() + 11});
        text += u"SELECT name FROM t"_s + QString::number(i) + u";\n"_s;
    }
    ASSERT_GT(names.size(), FindBar::maxMarkedHits);
    editor->setText(text);
    caret(0);
    key(Qt::Key_F, Qt::ControlModifier);
    bar().searchSlice = 4096;
    const auto searched = [&] {
        for (int turn = 0; turn < 2000 && bar().isSearching(); ++turn)
            settle(1);
        return !bar().isSearching();
    };

    QTest::keyClicks(bar().field(), u"name"_s);
    EXPECT_TRUE(bar().isSearching());
    EXPECT_LT(bar().hits().size(), names.size());
    EXPECT_EQ(editor->selection(), names.front()) << "selected as soon as it is found";
    ASSERT_TRUE(searched());
    EXPECT_EQ(bar().hits(), names);
    EXPECT_EQ(countText(), u"1 of 6000"_s);
    EXPECT_TRUE(marked(names.front().start));
    EXPECT_FALSE(marked(names[3000].start));

    sci(editor->textView(), QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, 5990);
    for (int turn = 0; turn < 400 && !marked(names.back().start); ++turn)
        settle(1);
    EXPECT_TRUE(marked(names.back().start));
    EXPECT_FALSE(marked(names.front().start));

    // A step while the search goes on.
    typeTerm(u"FROM t"_s);
    ASSERT_TRUE(bar().isSearching());
    QTest::keyClick(bar().field(), Qt::Key_Return);
    EXPECT_FALSE(bar().isSearching());
    EXPECT_EQ(bar().hits().size(), names.size());

    // An edit while it searches: the hits are those of the text as edited.
    typeTerm(u"name"_s);
    ASSERT_TRUE(bar().isSearching());
    ASSERT_TRUE(editor->replace({0, 0}, u"-- name\n"_s, std::nullopt));
    settle(1); // searched again once the edit is over
    ASSERT_TRUE(searched());
    ASSERT_EQ(bar().hits().size(), names.size() + 1);
    EXPECT_EQ(bar().hits().front(), (TextRange{3, 7}));
    EXPECT_EQ(bar().hits().back(), (TextRange{names.back().start + 8, names.back().end + 8}));
}

TEST(FindBarCount, Texts) {
    struct Case {
        std::optional<int> current;
        int total;
        bool hasTerm;
        const char* text;
    };
    const Case cases[] = {
        {2, 12, true, "3 of 12"}, {std::nullopt, 12, true, "12 matches"}, {std::nullopt, 1, true, "1 match"},
        {0, 1, true, "1 of 1"},   {std::nullopt, 0, true, "Not found"},   {std::nullopt, 0, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindBar::countText(c.current, c.total, c.hasTerm), QString::fromUtf8(c.text));
}

TEST_F(FindBarTest, DrawsOverThePaneWithMarkedHitsLightAndDark) {
    editor->setText(u"\n\n\n\n\n\nSELECT name\n  FROM people\n WHERE name LIKE 'A%';\n"_s);
    editor->textView()->resize(900, 300);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        editor->textView()->setPalette(dark ? testing::grabDarkPalette() : QPalette());
        caret(0);
        key(Qt::Key_F, Qt::ControlModifier);
        typeTerm(u"name"_s);
        caret(0);
        settle(2);
        // The bar sits at the top right of the text, inside it.
        const QRect area = editor->textView()->viewport()->geometry();
        EXPECT_TRUE(area.contains(bar().geometry()))
            << bar().geometry().x() << "," << bar().geometry().width();
        EXPECT_EQ(bar().geometry().top(), area.top());
        const QImage image = editor->textView()->grab().toImage();
        const QString dir = qEnvironmentVariable("ORVEK_GRAB_DIR");
        if (!dir.isEmpty())
            image.save(QDir(dir).filePath(dark ? u"find-bar-dark.png"_s : u"find-bar-light.png"_s));
        // The hit's box is tinted yellow; the same width of plain background past the text is not.
        QsciScintillaBase* view = editor->textView();
        const qint64 from = editor->positions().position(13); // "name" of the first SELECT line
        const qint64 to = editor->positions().position(17);
        const int left = int(sci(view, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, from));
        const int right = int(sci(view, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, to));
        const int top = int(sci(view, QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, from));
        const int height = int(sci(view, QsciScintillaBase::SCI_TEXTHEIGHT, 6));
        const QImage text = view->viewport()->grab().toImage();
        const auto yellowish = [&](int x0) {
            int n = 0;
            for (int x = x0; x < x0 + (right - left); ++x)
                for (int y = top; y < top + height; ++y) {
                    const QColor c = text.pixelColor(x, y);
                    if (c.red() + c.green() > 2 * c.blue() + 60) ++n;
                }
            return n;
        };
        const int boxArea = (right - left) * height;
        ASSERT_GT(boxArea, 0);
        EXPECT_GT(yellowish(left), boxArea / 3);
        EXPECT_EQ(yellowish(right + 200), 0);
        QTest::keyClick(bar().field(), Qt::Key_Escape);
    }
}

} // namespace
} // namespace orvek
