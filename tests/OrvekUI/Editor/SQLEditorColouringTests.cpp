/*
 * Checks the editor's colouring through three readings: the colour it reports at an offset, the
 * pixels of a grabbed image, and the style numbers Scintilla holds. A test sets text, moves the
 * caret or types, lets pending work run with settle, then compares with colours derived from a
 * palette. Helpers turn a text range into a pixel rectangle, so the image checks depend on neither
 * font nor margins.
 */
#include "EditorFixture.h"

#include "OrvekUI/Editor/SQLTheme.h"

#include <QImage>

namespace orvek {

namespace {

// The colours of a grabbed text run: any pixel close to the wanted colour counts.
bool paints(const QImage& image, QRect area, QColor wanted, int tolerance = 40) {
    // The area is clipped to the image, so a rectangle lying wholly outside it finds nothing and
    // gives false.
    for (int y = qMax(0, area.top()); y <= qMin(image.height() - 1, area.bottom()); ++y)
        for (int x = qMax(0, area.left()); x <= qMin(image.width() - 1, area.right()); ++x) {
            // The three channel differences are summed and must stay below the tolerance: 10 + 10
            // + 10 = 30 counts, 20 + 10 + 10 = 40 does not. Glyph edges are blended with the
            // background, so one close pixel is enough.
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - wanted.red()) + qAbs(c.green() - wanted.green()) +
                    qAbs(c.blue() - wanted.blue()) <
                tolerance)
                return true;
        }
    return false;
}

} // namespace

class ColouringTest : public EditorTest {
protected:
    // Offsets count UTF-16 units and Scintilla counts bytes, so both ends go through positions()
    // first. The range must lie on one line, because the row is taken from its start alone.
    QRect rectOf(SQLEditorControllerPrivate& c, TextRange r) {
        auto* v = c.textView();
        const qint64 a = c.positions().position(r.start), b = c.positions().position(r.end);
        const int x1 = int(v->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0ul, long(a)));
        const int x2 = int(v->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0ul, long(b)));
        const int y = int(v->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0ul, long(a)));
        const int h = int(v->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0ul));
        // A QRect made from two points includes both corners, hence the minus one: ends at x 10
        // and 18 cover columns 10 to 17.
        return QRect(QPoint(x1, y), QPoint(x2 - 1, y + h - 1));
    }
    // Events are settled before the picture is taken, so that it shows the state after the last
    // edit or caret move.
    QImage grab(SQLEditorControllerPrivate& c) {
        settle();
        c.textView()->viewport()->repaint();
        return c.textView()->viewport()->grab().toImage();
    }
    EditorColors colors() { return SQLTheme::colors(editor->textView()->palette()); }
};

TEST_F(ColouringTest, TokensTakeTheirColours) {
    editor->setText(QStringLiteral("SELECT upper(name), [x], @v, 'txt', 42 -- note\nGO\n"));
    const QString& t = editor->text();
    const EditorColors c = colors();
    struct Case {
        QString token;
        // Empty means the editor must report no colour at all, as for a plain identifier.
        std::optional<QColor> colour;
    };
    const Case cases[] = {
        {QStringLiteral("SELECT"), c.pink},     {QStringLiteral("upper"), c.purple},
        {QStringLiteral("name"), std::nullopt}, {QStringLiteral("[x]"), c.label},
        {QStringLiteral("@v"), c.teal},         {QStringLiteral("'txt'"), c.red},
        {QStringLiteral("42"), c.blue},         {QStringLiteral("-- note"), c.green},
        {QStringLiteral("GO"), c.pink},
    };
    for (const auto& k : cases) {
        const qsizetype at = t.indexOf(k.token);
        ASSERT_GE(at, 0);
        EXPECT_EQ(editor->colorAt(at), k.colour) << k.token.toStdString();
    }
    // Letter case does not matter for function and type names.
    editor->setText(QStringLiteral("select CAST(1 AS Int)"));
    EXPECT_EQ(editor->colorAt(editor->text().indexOf(u"Int")), c.purple);
}

TEST_F(ColouringTest, OpeningABlockCommentColoursTheRestAndClosingItRestores) {
    editor->setText(QStringLiteral("SELECT 1\nFROM t\nWHERE x = 2\n"));
    caret(0);
    type(QStringLiteral("/*"));
    const EditorColors c = colors();
    EXPECT_EQ(editor->colorAt(editor->text().indexOf(u"WHERE")), c.green);
    // One backspace leaves "/SELECT 1", which opens no comment, so the later lines must become SQL
    // again.
    key(Qt::Key_Backspace);
    EXPECT_EQ(editor->colorAt(editor->text().indexOf(u"WHERE")), c.pink);
}

TEST_F(ColouringTest, GrabbedPixelsShowKeywordCommentStatementAndBracketShading) {
    editor->setText(QStringLiteral("SELECT (1) -- c\nFROM t;\n\nSELECT 2;\n"));
    caret(10); // just after ")"
    settle();
    const QImage image = grab(*editor);
    const EditorColors c = colors();
    EXPECT_TRUE(paints(image, rectOf(*editor, {0, 6}), c.pink));
    EXPECT_TRUE(paints(image, rectOf(*editor, {11, 15}), c.green));
    // The statement holding the caret is shaded, the next one is not.
    const QColor background = c.background;
    // A blank has no glyph, so the pixel at its centre shows just the shading or the background.
    const QRect blankInStatement = rectOf(*editor, {6, 7}); // the space after SELECT
    const QColor shaded = image.pixelColor(blankInStatement.center());
    EXPECT_NE(shaded, background);
    const qsizetype second = editor->text().lastIndexOf(QStringLiteral("SELECT"));
    EXPECT_EQ(image.pixelColor(rectOf(*editor, {second + 6, second + 7}).center()), background);
    // Both parentheses are shaded yellow-ish.
    ASSERT_EQ(editor->bracketMarks().size(), 2u);
    // The bracket beside the caret comes first and its partner second, here the reverse of their
    // order in the text.
    EXPECT_EQ(editor->bracketMarks()[0], (TextRange{9, 10}));
    EXPECT_EQ(editor->bracketMarks()[1], (TextRange{7, 8}));
    // A pixel near the corner is used because the centre could hit the glyph of the parenthesis.
    const QColor bracket = image.pixelColor(rectOf(*editor, {7, 8}).topLeft() + QPoint(1, 1));
    EXPECT_GT(bracket.red(), bracket.blue() + 20) << bracket.name().toStdString();
}

TEST_F(ColouringTest, BracketsFollowTheCaretAndIgnoreStringsAndLoneParentheses) {
    struct Case {
        const char* text;
        qsizetype caret;
        std::vector<TextRange> marks;
    };
    const Case cases[] = {
        {"f(a)(b)", 4, {{3, 4}, {1, 2}}},           // between ")" and "(": the closing one before the caret
        {"f(a", 2, {}},                             // no partner
        {"'(' + (x)", 2, {}},                       // inside a string
        {"SELECT (\n  1\n)", 9, {{7, 8}, {13, 14}}} // across lines; after "(" at line end
    };
    for (const auto& k : cases) {
        editor->setText(QString::fromUtf8(k.text));
        caret(k.caret);
        // In the last case "(" is at offset 7 and the line feed at 8, so the caret goes from the
        // next line's start (9) back to 8, right after the bracket.
        if (QString::fromUtf8(k.text).startsWith(u"SELECT")) caret(8);
        EXPECT_EQ(editor->bracketMarks(), k.marks) << k.text;
    }
}

TEST_F(ColouringTest, SelectingTextRemovesTheStatementShading) {
    editor->setText(QStringLiteral("SELECT 1;\nSELECT 2;"));
    caret(3);
    settle();
    ASSERT_EQ(editor->currentStatement(), (TextRange{0, 9}));
    // A statement is current only while the selection is empty; the caret call below collapses the
    // selection and brings the shading back.
    editor->setSelection({0, 4});
    settle();
    EXPECT_FALSE(editor->currentStatement().has_value());
    caret(14);
    settle();
    EXPECT_EQ(editor->currentStatement(), (TextRange{10, 19}));
}

TEST_F(ColouringTest, MarkupIsColouredAndNeverShaded) {
    editor->setText(QStringLiteral("{\"key\": (1), \"s\": \"v\", \"b\": true}"));
    // The language changes after the text is set, so text already present has to be coloured anew.
    editor->setLanguage(EditorLanguage::json);
    const EditorColors c = colors();
    EXPECT_EQ(editor->colorAt(1), c.teal);
    EXPECT_EQ(editor->colorAt(editor->text().indexOf(u"\"v\"")), c.red);
    EXPECT_EQ(editor->colorAt(editor->text().indexOf(u"true")), c.purple);
    // Offset 9 is just after "(", a place where SQL text would get bracket marks.
    caret(9);
    settle();
    EXPECT_TRUE(editor->bracketMarks().empty());
    EXPECT_FALSE(editor->currentStatement().has_value());
    editor->setText(QStringLiteral("<a x=\"1\"><!-- c --></a>"));
    editor->setLanguage(EditorLanguage::xml);
    EXPECT_EQ(editor->colorAt(1), c.pink);
    EXPECT_EQ(editor->colorAt(editor->text().indexOf(u"<!--")), c.green);
    editor->setLanguage(EditorLanguage::sql);
    editor->setText(QStringLiteral("SELECT 1"));
    EXPECT_EQ(editor->colorAt(0), c.pink);
}

TEST_F(ColouringTest, DarkPaletteRecolours) {
    editor->setText(QStringLiteral("SELECT 1"));
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
    dark.setColor(QPalette::Highlight, QColor(0x2F, 0x65, 0xCA));
    editor->textView()->setPalette(dark);
    settle();
    EXPECT_TRUE(SQLTheme::isDark(editor->textView()->palette()));
    EXPECT_EQ(editor->colorAt(0), SQLTheme::colors(dark).pink);
    const QImage image = grab(*editor);
    EXPECT_TRUE(paints(image, rectOf(*editor, {0, 6}), SQLTheme::colors(dark).pink));
    // The text is one line, so 200 pixels below it there is just the empty view, which must show
    // the palette's base colour.
    EXPECT_EQ(image.pixelColor(rectOf(*editor, {0, 1}).center() + QPoint(0, 200)), QColor(0x1E, 0x1E, 0x1E));
}

} // namespace orvek

namespace orvek {

TEST_F(ColouringTest, AJumpIntoALargeTextColoursTheScreenAndLeavesTheStretchBeforeItForLater) {
    QString big;
    for (int i = 0; i < 40000; ++i)
        big += QStringLiteral("SELECT 1\n");
    editor->setText(big);
    // Reads the style number stored in Scintilla, which shows what has been coloured so far;
    // asking for it colours nothing.
    auto rawStyle = [&](qsizetype offset) {
        return int(editor->textView()->SendScintilla(
            QsciScintillaBase::SCI_GETSTYLEAT,
            static_cast<unsigned long>(editor->positions().position(offset))));
    };
    editor->setSelection({big.size() - 9, big.size() - 9});
    settle();
    editor->textView()->viewport()->repaint();
    settle();
    EXPECT_EQ(rawStyle(big.size() - 9), int(EditorStyle::pink));
    // Rounds down to a line start, as each line is 9 units: 360000 / 2 = 180000, the start of the
    // line with index 20000.
    const qsizetype middle = big.size() / 2 / 9 * 9;
    EXPECT_EQ(rawStyle(middle), int(EditorStyle::plain)); // not coloured yet
    editor->setSelection({middle, middle});
    settle();
    editor->textView()->viewport()->repaint();
    settle();
    EXPECT_EQ(rawStyle(middle), int(EditorStyle::pink));
    // Typing above the stretch keeps it in step.
    caret(0);
    type(QStringLiteral("--"));
    EXPECT_EQ(editor->colorAt(2), SQLTheme::colors(editor->textView()->palette()).green);
}

} // namespace orvek
