// The passive aids: band, guides, occurrence boxes, insert-hint chips, timings and wrap indent.
#include "DiagnosticsFixture.h"

#include "OrvekUI/Editor/SQLTheme.h"
#include "OrvekUI/Editor/ScintillaCall.h"
#include "SQLKit/Diagnostics/QuickFixes.h"
#include "support/BusyPool.h"

#include <QDir>

#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The fixes of a slice of the text are those of the whole: the same titles, each with the same edit.
void expectSameFixes(const std::vector<QuickFix>& near, const std::vector<QuickFix>& all) {
    ASSERT_EQ(near.size(), all.size());
    for (size_t i = 0; i < near.size(); ++i) {
        SCOPED_TRACE(near[i].title.toStdString());
        EXPECT_EQ(near[i].title, all[i].title);
        EXPECT_EQ(near[i].edit.range, all[i].edit.range);
        EXPECT_EQ(near[i].edit.replacement, all[i].edit.replacement);
    }
}

const QuickFix* wrapFix(const std::vector<QuickFix>& fixes) {
    const auto wrap = std::find_if(fixes.begin(), fixes.end(),
                                   [](const QuickFix& f) { return f.title == QuickFixes::wrapTitle(); });
    return wrap == fixes.end() ? nullptr : &*wrap;
}

} // namespace

class AssistTest : public DiagnosticsTest {
protected:
    QImage grab() {
        settle(2);
        return editor->textView()->viewport()->grab().toImage();
    }
    void keep(const QString& name) {
        const QString dir = qEnvironmentVariable("ORVEK_GRAB_DIR");
        if (!dir.isEmpty()) editor->textView()->grab().save(QDir(dir).filePath(name));
    }
    qint64 sci(unsigned int message, qint64 w = 0, qint64 l = 0) {
        return orvek::sci(editor->textView(), message, w, l);
    }
};

TEST(EditorAssists, TimingLabels) {
    const std::pair<qint64, const char*> cases[] = {{0, "0 ms"},        {999, "999 ms"},  {1000, "1.00 s"},
                                                    {61234, "61.23 s"}, {1005, "1.00 s"}, {1006, "1.01 s"}};
    for (const auto& [ms, label] : cases)
        EXPECT_EQ(EditorAids::timingLabel(ms), QString::fromUtf8(label)) << ms;
}

TEST_F(AssistTest, TimingsMoveWithEditsOrDropWithTheirStatement) {
    struct Case {
        QString text;
        std::vector<EditorStatementTiming> expected;
    };
    // Lines 0..6; the edit inserts a line break on line 3.
    const Case cases[] = {
        {u"SELECT 1\nFROM t\n\nSELECT x\nGO\nSELECT 2\nGO"_s,
         {{0, 10}, {6, 20}}}, // a blank line 2 ends the first
        {u"SELECT 1\nFROM t\nWHERE a = 1\nAND x\nGO\nSELECT 2\nGO"_s,
         {{6, 20}}}, // without it the first drops
    };
    for (const auto& c : cases) {
        editor->setText(c.text);
        editor->setStatementTimings({{5, 20}, {0, 10}});
        EXPECT_EQ(editor->aids().timings(),
                  (std::vector<EditorStatementTiming>{{0, 10}, {5, 20}})); // sorted by line
        const qsizetype line3 =
            c.text.indexOf(u'\n', c.text.indexOf(u'\n', c.text.indexOf(u'\n') + 1) + 1) + 1;
        editor->replace({line3 + 1, line3 + 1}, u"\n"_s);
        EXPECT_EQ(editor->aids().timings(), c.expected) << c.text.toStdString();
    }
    editor->setText(u"SELECT 1;"_s); // a new text forgets them
    EXPECT_TRUE(editor->aids().timings().empty());
}

TEST_F(AssistTest, OccurrencesNeedTwoUsesAndNoSelection) {
    editor->setText(u"SELECT o.id, o.name FROM dbo.Orders o WHERE x = 1;"_s);
    caret(8);
    ASSERT_TRUE(waitFor([&] { return !editor->aids().occurrences().empty(); }));
    EXPECT_EQ(editor->aids().occurrences().size(), 3u);
    caret(47); // x: used once
    ASSERT_TRUE(waitFor([&] { return editor->aids().occurrences().empty(); }));
    caret(8);
    ASSERT_TRUE(waitFor([&] { return !editor->aids().occurrences().empty(); }));
    editor->setSelection({7, 9});
    ASSERT_TRUE(waitFor([&] { return editor->aids().occurrences().empty(); }));
    // An edit clears them at once.
    caret(8);
    ASSERT_TRUE(waitFor([&] { return !editor->aids().occurrences().empty(); }));
    editor->replace({0, 0}, u" "_s);
    EXPECT_TRUE(editor->aids().occurrences().empty());
}

// Edits and caret moves made while the pool is held each ask for the marks again; once it is free,
// the marks are those of the last state, and later requests are still answered.
TEST_F(AssistTest, OccurrencesAskedForWhileRunsWaitShowTheLastStateAndLaterOnesStillCome) {
    editor->setText(u"SELECT o.id, o.name FROM dbo.Orders o WHERE x = 1;"_s);
    caret(8);
    ASSERT_TRUE(waitFor([&] { return editor->aids().occurrences().size() == 3u; }));

    test::BusyPool pool;
    ASSERT_TRUE(pool.hold());
    for (int k = 0; k < 3; ++k) {
        editor->replace({7, 7}, u"o.id, "_s);
        caret(7);
        settle(1);
    }
    caret(8 + 3 * 6); // the o of o.id in the original text, now that three were put before it
    settle(1);
    pool.release();
    ASSERT_TRUE(waitFor([&] { return editor->aids().occurrences().size() == 6u; }));
    EXPECT_EQ(editor->aids().occurrences().front(), (TextRange{7, 8}));

    caret(editor->text().indexOf(u"x ="_s) + 1); // x: used once
    ASSERT_TRUE(waitFor([&] { return editor->aids().occurrences().empty(); }));
    caret(8);
    ASSERT_TRUE(waitFor([&] { return editor->aids().occurrences().size() == 6u; }));
}

TEST_F(AssistTest, BandGuidesAndWrapIndent) {
    editor->setText(u"BEGIN\n    SELECT 1;\n   SELECT 2;\n\tSELECT 3;\nEND"_s);
    caret(0);
    EXPECT_EQ(sci(QsciScintillaBase::SCI_GETCARETLINEVISIBLE), 1);
    EXPECT_EQ(sci(QsciScintillaBase::SCI_GETWRAPINDENTMODE), QsciScintillaBase::SC_WRAPINDENT_INDENT);
    const QImage image = grab();
    keep(u"assists-light.png"_s);
    const auto x0 = int(sci(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, 0));
    const int h = int(sci(QsciScintillaBase::SCI_TEXTHEIGHT, 0));
    const QColor base = editor->textView()->palette().color(QPalette::Base);
    // A guide differs from the blank just right of it (the statement shading lies under both).
    auto differs = [&](int x, int y) { return image.pixelColor(x, y) != image.pixelColor(x0 + 4, y); };
    // The band lies on line 0 (the caret's), right of the text.
    EXPECT_NE(image.pixelColor(500, h / 2), base);
    EXPECT_EQ(image.pixelColor(500, h + h / 2), base);
    // Guides: line 1 (four spaces) and line 3 (a tab) have one at column 0; line 2 (three) none.
    EXPECT_TRUE(differs(x0, h + h / 2) || differs(x0 + 1, h + h / 2));
    EXPECT_FALSE(differs(x0, 2 * h + h / 2) || differs(x0 + 1, 2 * h + h / 2));
    EXPECT_TRUE(differs(x0, 3 * h + h / 2) || differs(x0 + 1, 3 * h + h / 2));
    editor->setSelection({0, 3}); // a selection hides the band
    EXPECT_EQ(sci(QsciScintillaBase::SCI_GETCARETLINEVISIBLE), 0);
}

TEST_F(AssistTest, InsertHintsAreCappedSkippedAtLineStartsAndTipped) {
    editor->setText(u"INSERT INTO t (id, name)\nVALUES (1,            'x'),\n(2, 'y');"_s);
    ASSERT_TRUE(waitFor([&] { return !editor->aids().insertHints().empty(); }));
    const QString& t = editor->text();
    // A value at the start of a line gets no chip: its character before is a line feed.
    for (const auto& [at, column] : editor->aids().insertHints())
        EXPECT_NE(t.at(at), u'\n');
    const qsizetype x = t.indexOf(u"'x'"_s);
    EXPECT_EQ(editor->aids().insertHints().count(x - 1), 1u);
    EXPECT_EQ(editor->aids().insertHints().at(x - 1), u"name"_s);
    // The value names its column in its tool tip.
    const int px =
        int(sci(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, editor->positions().position(x))) + 2;
    const int py =
        int(sci(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, editor->positions().position(x))) + 3;
    EXPECT_EQ(editor->toolTipAt(QPoint(px, py)), u"name"_s);
    keep(u"hints-light.png"_s);

    std::vector<std::pair<qsizetype, QString>> many;
    const QString big = QString(u"a "_s).repeated(4000);
    editor->setText(big);
    for (qsizetype i = 0; i < 3500; ++i)
        many.emplace_back(2 * i + 2, u"c"_s);
    many.emplace_back(0, u"none"_s); // at the text's start: skipped
    editor->aids().applyHints(many);
    EXPECT_EQ(editor->aids().insertHints().size(), size_t(EditorAids::maxHints));
}

// A script longer than the caret's surroundings is looked at there only: the question holds a
// slice of it, and the answer (fixes, their edits, the marks) is the one the whole text gives.
// Longer is more lines than the window takes, or fewer lines of more characters than it takes
// (a pasted list of values).
TEST_F(AssistTest, TheAssistsOfALongScriptLookAtTheCaretsSurroundingsAndAnswerAsTheWholeDoes) {
    for (const bool longLines : {false, true}) {
        SCOPED_TRACE(longLines ? "few long lines" : "many short lines");
        QString text;
        if (longLines) {
            for (qsizetype i = 0; text.size() < 5 * SQLEditorControllerPrivate::contextWindowUnits; ++i) {
                text += u"INSERT INTO dbo.Orders (id, total) VALUES "_s;
                for (int v = 0; v < 150; ++v)
                    text += u"("_s + QString::number(i * 150 + v) + u", 12.50), "_s;
                text += u"(0, 0);\n"_s;
            }
        } else {
            for (qsizetype i = 0; i < 2 * SQLEditorControllerPrivate::contextWindowLines + 500; ++i)
                text += u"SELECT o.id FROM dbo.Orders o WHERE o.id = "_s + QString::number(i) + u";\n"_s;
        }
        const qsizetype statement = text.size();
        text += u"SELECT p.name, p.id FROM dbo.People p WHERE p.id = 7 AND p.name <> N'x';\n"_s;
        text += u"SELECT 1;\n"_s;
        editor->setText(text);
        caret(statement + 7); // on the first "p"
        SQLEditorControllerPrivate::AssistRequest windowed = editor->assistRequest();
        EXPECT_FALSE(windowed.wholeText);
        EXPECT_GT(windowed.base, 0);
        EXPECT_LT(windowed.text.size(), text.size() / 2);
        EXPECT_LE(windowed.text.size(), SQLEditorControllerPrivate::contextWindowUnits + 200);
        EXPECT_EQ(windowed.text, text.mid(windowed.base, windowed.text.size()));
        EXPECT_TRUE(windowed.base == 0 || text[windowed.base - 1] == u'\n') << "whole lines";

        SQLEditorControllerPrivate::AssistRequest whole = windowed;
        whole.text = text;
        whole.base = 0;
        whole.wholeText = true;
        const auto near = EditorAids::find(windowed);
        const auto all = EditorAids::find(whole);
        EXPECT_EQ(near.occurrences, all.occurrences);
        EXPECT_EQ(near.occurrences.size(), 5u);
        ASSERT_FALSE(near.fixes.empty());
        expectSameFixes(near.fixes, all.fixes);
        const QuickFix* wrap = wrapFix(near.fixes);
        ASSERT_NE(wrap, nullptr);
        EXPECT_EQ(wrap->edit.range.start, statement);

        // What the editor shows is that answer.
        ASSERT_TRUE(waitFor([&] { return editor->aids().occurrences() == all.occurrences; }));
    }
}

// A selection reaching past the caret's surroundings is sent with the lines around its end too, and
// answered as the whole text answers. One longer than two windows (Select All in a long script) is
// sent as the surroundings of its start only, and the offer to wrap it is left out: it would wrap
// the caret's statement, not what is selected.
TEST_F(AssistTest, ASelectionPastTheCaretsSurroundingsIsSentWithItsEndOrLeftOutWhenLonger) {
    constexpr qsizetype units = SQLEditorControllerPrivate::contextWindowUnits;
    QString text;
    for (qsizetype i = 0; text.size() < 6 * units; ++i)
        text += u"SELECT o.id, o.total FROM dbo.Orders o WHERE o.id = "_s + QString::number(i) + u";\n"_s;
    editor->setText(text);
    const auto titles = [](const std::vector<QuickFix>& fixes) {
        std::vector<QString> out;
        for (const QuickFix& f : fixes)
            out.push_back(f.title);
        return out;
    };
    const auto asWhole = [&](SQLEditorControllerPrivate::AssistRequest r) {
        r.text = text;
        r.base = 0;
        r.wholeText = true;
        r.selectionLeftOut = false;
        return EditorAids::find(r);
    };

    // From a statement past the first window to one a window and a half further.
    const qsizetype from = text.indexOf(u"SELECT"_s, 2 * units);
    const qsizetype to = text.indexOf(u'\n', from + units + units / 2);
    editor->setSelection({from, to});
    const SQLEditorControllerPrivate::AssistRequest ranged = editor->assistRequest();
    EXPECT_FALSE(ranged.wholeText);
    EXPECT_FALSE(ranged.selectionLeftOut);
    EXPECT_LE(ranged.base, from);
    EXPECT_GE(ranged.base + ranged.text.size(), to);
    EXPECT_LT(ranged.text.size(), 4 * units);
    const auto near = EditorAids::find(ranged);
    const auto all = asWhole(ranged);
    expectSameFixes(near.fixes, all.fixes);
    const QuickFix* wrap = wrapFix(near.fixes);
    ASSERT_NE(wrap, nullptr);
    EXPECT_EQ(wrap->edit.range.start, from);

    // All of it, through the keys.
    caret(0);
    key(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(editor->selection(), (TextRange{0, text.size()}));
    const SQLEditorControllerPrivate::AssistRequest everything = editor->assistRequest();
    EXPECT_TRUE(everything.selectionLeftOut);
    EXPECT_FALSE(everything.wholeText);
    EXPECT_EQ(everything.base, 0);
    EXPECT_LE(everything.text.size(), units + 100);
    const auto left = EditorAids::find(everything);
    SQLEditorControllerPrivate::AssistRequest atStart = everything;
    atStart.selection = {0, 0};
    std::vector<QString> expected = titles(asWhole(atStart).fixes);
    ASSERT_TRUE(std::erase(expected, QuickFixes::wrapTitle()) == 1) << "offered for the caret's statement";
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(titles(left.fixes), expected);
    EXPECT_TRUE(left.occurrences.empty());
    // What the editor offers is that answer.
    ASSERT_TRUE(waitFor([&] { return titles(editor->aids().quickFixes()) == expected; }));
}

// A script longer than the surroundings of the lines in view gets its insert hints there, in the
// whole text's offsets, and those of the lines scrolled to once they show.
TEST_F(AssistTest, TheInsertHintsOfALongScriptAreThoseOfTheLinesInView) {
    QString text = u"INSERT INTO t (id, name) VALUES (1,   'first');\n"_s;
    for (qsizetype i = 0; i < 2 * SQLEditorControllerPrivate::contextWindowLines + 500; ++i)
        text += u"SELECT "_s + QString::number(i) + u";\n"_s;
    const qsizetype last = text.size();
    text += u"INSERT INTO t (id, name) VALUES (2,   'last');\n"_s;
    editor->setText(text);
    const qsizetype first = text.indexOf(u"'first'"_s);
    ASSERT_TRUE(waitFor([&] { return editor->aids().insertHints().count(first - 1) == 1; }));
    EXPECT_EQ(editor->aids().insertHints().at(first - 1), u"name"_s);
    const qsizetype lastValue = text.indexOf(u"'last'"_s, last);
    EXPECT_EQ(editor->aids().insertHints().count(lastValue - 1), 0u) << "far out of view";

    sci(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, sci(QsciScintillaBase::SCI_GETLINECOUNT) - 5);
    ASSERT_TRUE(waitFor([&] { return editor->aids().insertHints().count(lastValue - 1) == 1; }));
    EXPECT_EQ(editor->aids().insertHints().at(lastValue - 1), u"name"_s);
}

TEST_F(AssistTest, TimingLabelsAndChipsDrawInBothPalettes) {
    editor->setText(
        u"SELECT o.id, o.name\nFROM dbo.Orders o;\nINSERT INTO t (id, name)\nVALUES (1,            'x');\n    UPDATE t SET a = 1;"_s);
    editor->setStatementTimings({{0, 1234}, {2, 15}});
    caret(8);
    ASSERT_TRUE(
        waitFor([&] { return !editor->aids().occurrences().empty() && !editor->aids().insertHints().empty(); }));
    const QImage before = grab();
    keep(u"assists-timings-light.png"_s);
    // The timing label sits 16 pixels after the end of line 0.
    const qint64 end0 = editor->positions().position(19);
    const int x = int(sci(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, end0)) + 16;
    const int h = int(sci(QsciScintillaBase::SCI_TEXTHEIGHT, 0));
    int inked = 0;
    const QColor base = before.pixelColor(590, h + h / 2);
    for (int px = x; px < x + 40; ++px)
        for (int py = 0; py < h; ++py)
            if (before.pixelColor(px, py) != before.pixelColor(590, py)) ++inked;
    EXPECT_GT(inked, 10);
    Q_UNUSED(base);
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::Text, QColor(0xE6, 0xE6, 0xE6));
    dark.setColor(QPalette::Highlight, QColor(0x2F, 0x6F, 0xD0));
    editor->textView()->setPalette(dark);
    settle();
    keep(u"assists-timings-dark.png"_s);
}

} // namespace orvek
