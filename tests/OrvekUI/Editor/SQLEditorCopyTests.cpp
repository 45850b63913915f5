// Copy and cut take the selection's text from the editor's own text rather than through Scintilla's
// bytes: through the keys and the view's copy() and cut() (what the Edit menu and the context menu
// call), the clipboard ends holding exactly the selected text, whatever the line breaks or
// characters, a NUL too (QScintilla's own copy made it a space); a cut is one undo step, and a
// read-only view cuts nothing. A rectangle is left to QScintilla, which marks it as one.
#include "EditorFixture.h"

#include "OrvekUI/Editor/ScintillaCall.h"

#include <QClipboard>
#include <QMimeData>
#include <QThreadPool>

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;

using CopySci = QsciScintillaBase;

TEST_F(EditorTest, CopyAndCutPutExactlyTheSelectedTextOnTheClipboard) {
    // Breaks of every kind, a character outside the BMP, a NUL and accented letters, as a script a
    // Windows tool wrote might hold.
    const QString script = u"-- caf\u00e9 report\r\nSELECT N'\U0001F600' AS face;\rSELECT 2;\n"_s +
                           QChar(u'\0') + u"\r\nSELECT 'd\u00e9j\u00e0 vu';"_s;
    const qsizetype emoji = script.indexOf(u"\U0001F600"_s);
    struct Case {
        const char* name;
        TextRange selection;
        Qt::Key key; // with Ctrl; none: the view's copy() or cut()
        bool cut;
        bool aside; // copied out on a worker, as a large selection is
    };
    const Case cases[] = {
        {"a line and its CR LF, by Ctrl+C", {0, 18}, Qt::Key_C, false, false},
        {"across a lone CR and the NUL, by copy()", {20, script.size() - 4}, Qt::Key_unknown, false, true},
        {"all of it, by Ctrl+C", {0, script.size()}, Qt::Key_C, false, true},
        {"the emoji, by Ctrl+X", {emoji, emoji + 2}, Qt::Key_X, true, false},
        {"all of it, by cut()", {0, script.size()}, Qt::Key_unknown, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        editor->setText(QString(script.constData(), script.size())); // a text of the editor's own
        ASSERT_TRUE(editor->text().isDetached());
        editor->setSelection(k.selection);
        editor->copiedAsideFrom = k.aside ? 8 : qsizetype(1) << 20;
        QApplication::clipboard()->clear();
        if (k.key != Qt::Key_unknown)
            key(k.key, Qt::ControlModifier);
        else if (k.cut)
            editor->textView()->cut();
        else
            editor->textView()->copy();
        EXPECT_EQ(QApplication::clipboard()->text(), script.mid(k.selection.start, k.selection.length()));
        if (!k.cut) {
            EXPECT_EQ(editor->text(), script);
            // Once copied out, the clipboard holds no share of the editor's text, which its next
            // edit would have to copy whole first.
            QThreadPool::globalInstance()->waitForDone();
            EXPECT_TRUE(editor->text().isDetached());
            continue;
        }
        EXPECT_EQ(editor->text(), script.first(k.selection.start) + script.sliced(k.selection.end));
        EXPECT_EQ(editor->selection(), (TextRange{k.selection.start, k.selection.start}));
        EXPECT_EQ(undoSteps(), 1);
        EXPECT_EQ(editor->text(), script);
    }

    // Read-only, a cut copies nothing and takes nothing out; a copy still copies.
    editor->setText(script);
    editor->setSelection({0, 6});
    editor->textView()->setReadOnly(true);
    QApplication::clipboard()->setText(u"before"_s);
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), u"before"_s);
    EXPECT_EQ(editor->text(), script);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), u"-- caf"_s);
    editor->textView()->setReadOnly(false);
}

TEST_F(EditorTest, ARectangleIsCopiedByScintillaAndMarkedAsOne) {
    editor->setText(u"abcd\nefgh\nijkl"_s);
    SQLTextView* v = editor->textView();
    sci(v, CopySci::SCI_SETRECTANGULARSELECTIONANCHOR, 1);
    sci(v, CopySci::SCI_SETRECTANGULARSELECTIONCARET, 13);
    ASSERT_TRUE(sci(v, CopySci::SCI_SELECTIONISRECTANGLE));
    QApplication::clipboard()->clear();
    key(Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->hasFormat(u"text/x-qscintilla-rectangular"_s));
    EXPECT_TRUE(copied->text().startsWith(u"bc"_s));
}

} // namespace
} // namespace orvek
