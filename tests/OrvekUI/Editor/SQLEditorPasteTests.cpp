// A large paste goes in a slice per turn of the event loop: through the paste key and the view's
// paste (what the Edit menu calls), over a selection or at the caret, into texts of each line ending.
// Once whole it is the text one insertion gives: the clipboard's breaks made the text's own, the
// caret after it, one text change, one Ctrl+Z taking all of it away; meanwhile the view is read-only,
// a key typed waits for the paste and goes in after it, and a whole-text set finishes it first.
#include "EditorFixture.h"

#include "OrvekUI/Editor/ScintillaCall.h"
#include "SQLKit/Lexing/CommentToggler.h"
#include "SQLKit/Text/TextEdit.h"

#include <QClipboard>
#include <QSignalSpy>

#include <functional>

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;

// The clipboard's text: breaks of every kind, a character outside the BMP and a NUL among
// statements, long enough for many small slices.
QString clipboardStatements() {
    QString text;
    for (int i = 0; i < 60; ++i) {
        text += u"SELECT %1 AS n, N'\U0001F600' AS face;"_s.arg(i);
        text += i % 3 == 0 ? u"\n"_s : i % 3 == 1 ? u"\r\n"_s : u"\r"_s;
    }
    text += QChar(u'\0');
    text += u"-- the end"_s;
    return text;
}

// Every break of `text` made `ending`.
QString withBreaks(const QString& text, const QString& ending) {
    QString out = text;
    out.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    return out.replace(u"\n"_s, ending);
}

// Until the paste is whole and the keys typed meanwhile are in.
bool spinUntilPasted(SQLEditorControllerPrivate& editor) {
    const auto going = [&] { return editor.isPasting() || editor.textView()->heldInput().holding(); };
    for (int i = 0; i < 10000 && going(); ++i)
        QCoreApplication::processEvents();
    return !going();
}

struct PasteCase {
    const char* name;
    QString ending;
    TextRange selection; // in the script below, with LF breaks
    bool key;            // the paste key, else the view's paste()
    qsizetype slice;
};

TEST_F(EditorTest, ALargePasteGoesInBySlicesAndEndsAsOneInsertion) {
    const QString script = u"SELECT 1;\nSELECT 2;\nSELECT 3;\n"_s;
    const QString pasted = clipboardStatements();
    const std::vector<PasteCase> cases{
        {"CR LF text, at the caret, by the key", u"\r\n"_s, {10, 10}, true, 64},
        {"CR LF text, over a selection, by paste()", u"\r\n"_s, {4, 17}, false, 37},
        {"LF text, at the end, slices of 7", u"\n"_s, {30, 30}, true, 7},
        {"lone-CR text, over all of it", u"\r"_s, {0, 30}, true, 50},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto pane = make();
        pane->pasteSlice = c.slice;
        pane->textView()->heldInput().pollInterval = 0;
        const QString original = withBreaks(script, c.ending);
        pane->setText(original);
        // The selection's offsets in the text as it is, CR LF breaks counting two.
        const auto at = [&](qsizetype lf) { return withBreaks(script.first(lf), c.ending).size(); };
        pane->setSelection({at(c.selection.start), at(c.selection.end)});
        QSignalSpy changes(pane.get(), &SQLEditorControllerPrivate::textChanged);
        QApplication::clipboard()->setText(pasted);
        if (c.key)
            QTest::keyClick(pane->textView(), Qt::Key_V, Qt::ControlModifier);
        else
            pane->textView()->paste();

        // Under way: part of it in, the view read-only, and a key typed meanwhile waits.
        ASSERT_TRUE(pane->isPasting());
        EXPECT_LT(pane->text().size(), original.size() + pasted.size() - c.selection.length());
        EXPECT_TRUE(pane->textView()->isReadOnly());
        const QString partial = pane->text();
        QTest::keyClick(pane->textView(), Qt::Key_X);
        EXPECT_EQ(pane->text(), partial);
        EXPECT_EQ(changes.count(), 0);

        ASSERT_TRUE(spinUntilPasted(*pane));
        const QString put = withBreaks(pasted, c.ending);
        const qsizetype start = at(c.selection.start);
        const QString expected = original.first(start) + put + original.sliced(at(c.selection.end));
        // The key after the paste, where its caret stands.
        const QString typed = original.first(start) + put + u"x"_s + original.sliced(at(c.selection.end));
        EXPECT_EQ(pane->text(), typed);
        EXPECT_EQ(pane->selection(), (TextRange{start + put.size() + 1, start + put.size() + 1}));
        EXPECT_FALSE(pane->textView()->isReadOnly());
        EXPECT_EQ(changes.count(), 2);
        if (!changes.isEmpty()) {
            EXPECT_EQ(changes.front().front().toString(), expected);
        }
        EXPECT_EQ(pane->document()->lexCache().lineCount(),
                  expected.count(c.ending == u"\r"_s ? u'\r' : u'\n') + 1);

        // The key is a step of its own; one more takes all of the paste away, and one redo brings
        // it back.
        QTest::keyClick(pane->textView(), Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(pane->text(), expected);
        QTest::keyClick(pane->textView(), Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(pane->text(), original);
        QTest::keyClick(pane->textView(), Qt::Key_Y, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(pane->text(), expected);
    }
}

// What Scintilla holds, decoded: the text every pane shows.
QString viewText(QsciScintillaBase* view) {
    const qint64 length = sci(view, QsciScintillaBase::SCI_GETLENGTH);
    QByteArray bytes(length + 1, Qt::Uninitialized);
    view->SendScintilla(QsciScintillaBase::SCI_GETTEXT, static_cast<uintptr_t>(length + 1), bytes.data());
    return QString::fromUtf8(bytes.constData(), length);
}

TEST_F(EditorTest, ALargePasteLeavesTheTextAsTheViewHoldsIt) {
    // Slices taken in as given and slices read back from the view (a lone half of a pair, which the
    // view keeps as something else) in one paste, into the middle of a text, with a second pane
    // over it; the text the editor keeps is the view's to the unit, and a key typed after it goes
    // where it shows.
    const QString lone = u"SELECT '"_s + QChar(0xD83D) + u"' AS half;\n"_s;
    struct Case {
        const char* name;
        QString ending;
        QString pasted;
    };
    const std::vector<Case> cases{
        {"LF text, well-formed", u"\n"_s, clipboardStatements()},
        {"CR LF text, a lone half amid it", u"\r\n"_s, clipboardStatements() + lone + clipboardStatements()},
        {"LF text, wide characters only", u"\n"_s,
         QString(400, QChar(0x00E9)) + u"\n"_s + QString(400, QChar(0x4E2D))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pane = make();
        auto second = make(pane.get());
        pane->pasteSlice = 64;
        pane->setText(u"SELECT 1;"_s + c.ending + u"SELECT 2;"_s + c.ending);
        pane->setSelection({4, 4});
        QApplication::clipboard()->setText(c.pasted);
        QTest::keyClick(pane->textView(), Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(pane->isPasting());
        ASSERT_TRUE(spinUntilPasted(*pane));
        EXPECT_EQ(pane->text(), viewText(pane->textView()));
        EXPECT_EQ(second->text(), pane->text());
        EXPECT_TRUE(pane->text().endsWith(u"CT 1;"_s + c.ending + u"SELECT 2;"_s + c.ending));
        const qsizetype caret = pane->selection().start;
        QTest::keyClick(pane->textView(), Qt::Key_Q);
        EXPECT_EQ(pane->text().at(caret), u'q');
        EXPECT_EQ(pane->text(), viewText(pane->textView()));
    }
}

TEST_F(EditorTest, ALargePasteWrapsAgainAndYieldsToAWholeTextSet) {
    auto pane = make();
    pane->pasteSlice = 100;
    pane->setWordWrap(true);
    pane->setText(u"SELECT 1;\n"_s);
    pane->setSelection({10, 10});
    QApplication::clipboard()->setText(clipboardStatements());
    QTest::keyClick(pane->textView(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(pane->isPasting());
    // Unwrapped while it goes in, wrapped once it is whole.
    EXPECT_EQ(sci(pane->textView(), QsciScintillaBase::SCI_GETWRAPMODE), QsciScintillaBase::SC_WRAP_NONE);
    ASSERT_TRUE(spinUntilPasted(*pane));
    EXPECT_EQ(sci(pane->textView(), QsciScintillaBase::SCI_GETWRAPMODE), QsciScintillaBase::SC_WRAP_WORD);
    EXPECT_FALSE(pane->wrapHeldOff());

    // A text set while a paste goes in replaces the pasted text whole, and the paste is over.
    QTest::keyClick(pane->textView(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(pane->isPasting());
    pane->setText(u"SELECT 2;\n"_s);
    EXPECT_FALSE(pane->isPasting());
    EXPECT_EQ(pane->text(), u"SELECT 2;\n"_s);
    EXPECT_FALSE(pane->textView()->isReadOnly());
    QTest::keyClick(pane->textView(), Qt::Key_X);
    EXPECT_TRUE(pane->text().contains(u'x'));

    // A paste no longer than a slice goes in at once.
    pane->setSelection({0, 0});
    QApplication::clipboard()->setText(u"-- a note\n"_s);
    QTest::keyClick(pane->textView(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(pane->isPasting());
    EXPECT_TRUE(pane->text().startsWith(u"-- a note\n"_s));
}

// A whole-text edit (a toggle of comments) going in by slices in the second pane over a text, when
// that pane is closed with its lines taken out and not yet put back, or with the first of the new
// lines in: the first pane keeps the whole edit, not half of it.
TEST_F(EditorTest, AWholeTextEditCutShortByItsPanesEndIsMadeWhole) {
    QString script;
    for (int i = 0; i < 200; ++i)
        script += u"insert into t values (%1);\r\n"_s.arg(i);
    const TextEdit edit = CommentToggler::toggle(script, {0, script.size()});
    struct Case {
        const char* name;
        std::function<bool(SQLEditorControllerPrivate&)> closeWhen;
    };
    const Case cases[] = {
        {"a slice of the old lines out", [](SQLEditorControllerPrivate&) { return true; }},
        {"the first of the new lines in",
         [](SQLEditorControllerPrivate& pane) { return pane.text().startsWith(u"-- insert"_s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->setText(script);
        auto second = make(editor.get());
        second->pasteSlice = 100;
        second->editAsideFrom = 100;
        second->setSelection({0, script.size()});
        second->toggleComment();
        for (int i = 0; i < 10000 && second->isEditingAside(); ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(second->isPasting());
        QCoreApplication::processEvents(); // a slice of it out
        for (int i = 0; i < 10000 && second->isPasting() && !c.closeWhen(*second); ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(second->isPasting());
        second.reset();
        EXPECT_EQ(editor->text(), edit.applied(script));
    }
}

TEST_F(EditorTest, AnUndoOfALargePasteGoesASliceATurnInEveryPaneAndEndsWholeWhenThePaneCloses) {
    // Two panes over one text; a paste recorded as a step of many slices is undone and redone a
    // slice a turn from the first, both panes read-only meanwhile and both showing the text the
    // step leaves. Closed halfway through an undo, the pane takes the rest of the step at once: the
    // other pane is left with the text as it was before the paste, and one redo puts it back.
    const QString original = u"select 1;\nselect 2;\n"_s;
    QString pasted;
    for (int i = 0; i < 200; ++i)
        pasted += u"insert into t values (%1);\n"_s.arg(i);
    for (const bool closeHalfway : {false, true}) {
        SCOPED_TRACE(closeHalfway ? "closed halfway" : "to the end");
        auto first = make();
        auto second = make(first.get());
        first->pasteSlice = 300;
        first->undoInSlicesFrom = 1000;
        first->setText(original);
        first->setSelection({original.size(), original.size()});
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(first->textView(), Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(spinUntilPasted(*first));
        const QString made = original + pasted;
        ASSERT_EQ(first->text(), made);

        QTest::keyClick(first->textView(), Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        ASSERT_TRUE(first->isRestoring());
        EXPECT_TRUE(second->textView()->isReadOnly());
        QCoreApplication::processEvents();
        if (closeHalfway) {
            ASSERT_TRUE(first->isRestoring());
            first.reset();
            EXPECT_FALSE(second->textView()->isReadOnly());
            EXPECT_EQ(second->text(), original);
            QTest::keyClick(second->textView(), Qt::Key_Y, Qt::ControlModifier);
            for (int i = 0; i < 10000 && second->isRestoring(); ++i)
                QCoreApplication::processEvents();
            EXPECT_EQ(second->text(), made);
            continue;
        }
        for (int i = 0; i < 10000 && first->isRestoring(); ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(first->text(), original);
        EXPECT_EQ(second->text(), original);
        EXPECT_FALSE(second->textView()->isReadOnly());
        QTest::keyClick(first->textView(), Qt::Key_Y, Qt::ControlModifier);
        EXPECT_TRUE(first->isRestoring());
        for (int i = 0; i < 10000 && first->isRestoring(); ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(first->text(), made);
        EXPECT_EQ(second->text(), made);
        // The caret after the text put back, as after Scintilla's redo of the paste in one go.
        EXPECT_EQ(first->selection(), (TextRange{made.size(), made.size()}));
    }
}

} // namespace
} // namespace orvek
