/*
 * Opens several panes over one text, each made from an existing pane, and checks what they share
 * and what stays with each. Text, language and colouring are expected in every pane, while the
 * selection, the current statement and its shading belong to one. Colours are read from grabbed
 * images of the viewports, after settle() has let the pending work finish.
 */
#include "EditorFixture.h"

#include "OrvekUI/Editor/SQLTheme.h"

namespace orvek {

namespace {

// The run's rectangle in view pixels. Offsets in the text become Scintilla positions first, since
// a character beyond ASCII takes more than one byte there. The run must lie on one line, as y
// comes from its start alone. QRect counts its bottom-right corner as inside, hence the - 1: x
// from 30 to 78 gives a right edge of 77 and a width of 48.
QRect runRect(SQLEditorControllerPrivate& c, TextRange r) {
    auto* v = c.textView();
    const qint64 a = c.positions().position(r.start), b = c.positions().position(r.end);
    const int x1 = int(v->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0ul, long(a)));
    const int x2 = int(v->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0ul, long(b)));
    const int y = int(v->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0ul, long(a)));
    const int h = int(v->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0ul));
    return QRect(QPoint(x1, y), QPoint(x2 - 1, y + h - 1));
}

// A pixel matches when its three channel differences add up to less than 40, which lets in the
// blended pixels of smoothed glyphs: differences of 10, 15 and 10 make 35 and pass.
bool hasColour(const QImage& image, QRect area, QColor wanted) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - wanted.red()) + qAbs(c.green() - wanted.green()) +
                    qAbs(c.blue() - wanted.blue()) <
                40)
                return true;
        }
    return false;
}

} // namespace

TEST_F(EditorTest, TwoPanesEditOneTextWithTheirOwnSelectionsAndShading) {
    editor->setText(QStringLiteral("SELECT 1;\n\nSELECT 2;\n"));
    auto second = make(editor.get());
    EXPECT_EQ(second->text(), editor->text());
    EXPECT_EQ(editor->peers(), QList<SQLEditorControllerPrivate*>{second.get()});
    caret(3);
    // The second statement runs from 11 to 20; a caret right at its end still counts as in it.
    second->setSelection({20, 20});
    settle();
    EXPECT_EQ(editor->currentStatement(), (TextRange{0, 9}));
    EXPECT_EQ(second->currentStatement(), (TextRange{11, 20}));

    // Typing in the second pane shows in the first at once, coloured.
    type(QStringLiteral(" --c"), second.get());
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT 1;\n\nSELECT 2; --c\n"));
    // The caret goes back inside the second statement. The comment just typed fills 21 to 24 and
    // is not part of that statement, which still ends at 20.
    second->setSelection({14, 14});
    settle();
    const EditorColors colors = SQLTheme::colors(editor->textView()->palette());
    for (SQLEditorControllerPrivate* pane : {editor.get(), second.get()}) {
        pane->textView()->viewport()->repaint();
        const QImage image = pane->textView()->viewport()->grab().toImage();
        EXPECT_TRUE(hasColour(image, runRect(*pane, {0, 6}), colors.pink));
        EXPECT_TRUE(hasColour(image, runRect(*pane, {21, 24}), colors.green));
    }
    // Each pane's statement shading shows only in that pane: the indicator values live in the shared
    // document, each pane hides the other's.
    const QColor background = colors.background;
    auto grabbed = [](SQLEditorControllerPrivate& pane) {
        pane.textView()->viewport()->repaint();
        return pane.textView()->viewport()->grab().toImage();
    };
    ASSERT_EQ(second->currentStatement(), (TextRange{11, 20}));
    const QImage first = grabbed(*editor);
    const QImage other = grabbed(*second);
    // The top left corner of a character's cell is normally clear of its glyph, so the pixel there
    // shows shading or plain background. The same points serve both images because both panes show
    // the text from its top.
    const QPoint inFirst = runRect(*editor, {0, 1}).topLeft();
    const QPoint inSecond = runRect(*editor, {11, 12}).topLeft();
    EXPECT_NE(first.pixelColor(inFirst), background);
    EXPECT_EQ(first.pixelColor(inSecond), background);
    EXPECT_EQ(other.pixelColor(inFirst), background);
    EXPECT_NE(other.pixelColor(inSecond), background);
    // Typing and moving in the second pane must leave this caret where it was.
    EXPECT_EQ(editor->selection(), (TextRange{3, 3}));
}

TEST_F(EditorTest, TheTextSetterAndTheLanguageReachEveryPane) {
    auto second = make(editor.get());
    editor->setText(QStringLiteral("<a>1</a>"));
    editor->setLanguage(EditorLanguage::xml);
    EXPECT_EQ(second->language(), EditorLanguage::xml);
    const EditorColors colors = SQLTheme::colors(second->textView()->palette());
    // Offset 1 is the tag's name, coloured only if the XML lexing reached the second pane.
    EXPECT_EQ(second->colorAt(1), colors.pink);
    editor->setWordWrap(true);
    // Made after the wrap and language were set, so it must take both from the pane it is given.
    auto third = make(editor.get());
    EXPECT_TRUE(third->wordWrap());
    EXPECT_EQ(third->language(), EditorLanguage::xml);
}

TEST_F(EditorTest, APaneThatIsGoneIsSkippedAndTheTextLivesOn) {
    editor->setText(QStringLiteral("SELECT 1"));
    auto second = make(editor.get());
    int firstCalls = 0;
    QObject::connect(&*editor, &SQLEditorControllerPrivate::textChanged, &*editor,
                     [&](const QString&) { ++firstCalls; });
    // Closing the pane the others were made from must not take the document with it: the second
    // pane goes on editing, has no peers left and can still serve as the source of a third.
    editor.reset();
    second->setSelection({8, 8});
    type(QStringLiteral(";"), second.get());
    EXPECT_EQ(second->text(), QStringLiteral("SELECT 1;"));
    EXPECT_EQ(second->peers().size(), 0);
    auto third = make(second.get());
    EXPECT_EQ(second->document()->panes().size(), 2);
    third->setSelection({9, 9});
    type(QStringLiteral("x"), third.get());
    EXPECT_EQ(second->text(), QStringLiteral("SELECT 1;x"));
    EXPECT_EQ(second->textView()->text(), third->textView()->text());
}

} // namespace orvek
