#include "EditorFixture.h"

#include "Keymaps/Keymap.h"
#include "Keymaps/KeymapPreset.h"
#include "OrvekUI/Editor/CompletionPopup.h"
#include "OrvekUI/Editor/DiagnosticsStrip.h"
#include "OrvekUI/Editor/FindBar.h"
#include "OrvekUI/Editor/LongLineRows.h"
#include "OrvekUI/Editor/LongLineView.h"
#include "OrvekUI/Editor/ProblemCounterView.h"
#include "OrvekUI/Editor/SQLTheme.h"
#include "OrvekUI/Editor/Utf16Positions.h"
#include "SQLKit/Format/FormatOptions.h"
#include "TextKit/Unicode.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>

#include <cstdlib>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// A generated INSERT written on one line, as data exports write them, of at least `units` units.
QString oneLineInsert(qsizetype units) {
    QString text = u"INSERT INTO dbo.Events (ID, Note) VALUES "_s;
    for (int row = 0; text.size() < units; ++row)
        text += u"("_s + QString::number(row) + u", N'event "_s + QString::number(row) + u"'), "_s;
    return text + u"(-1, N'end');"_s;
}

bool longLineLoadEnds(SQLEditorControllerPrivate& c) {
    for (int turn = 0; turn < 2000 && c.isLoading(); ++turn)
        QTest::qWait(5);
    return !c.isLoading();
}

// Whether any pixel of a band of the image differs from its background colour.
bool drawnIn(const QImage& image, QRect band, QColor background) {
    band = band.intersected(image.rect());
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            if (image.pixelColor(x, y) != background) return true;
    return false;
}

struct RowsCase {
    const char* name;
    QString text;
    qsizetype columns;
    std::vector<TextRange> rows;
    std::vector<qsizetype> lineOfRow;
    // offset -> row
    std::vector<std::pair<qsizetype, qsizetype>> rowOf;
    qsizetype longest;
};

} // namespace

TEST(LongLineRowsTest, LinesAreCutIntoRowsOfColumnsAndOffsetsFindTheirRow) {
    const std::vector<RowsCase> cases{
        {"one line, the last row short",
         u"abcdefghij"_s,
         4,
         {{0, 4}, {4, 8}, {8, 10}},
         {0, 0, 0},
         {{0, 0}, {3, 0}, {4, 1}, {8, 2}, {10, 2}},
         10},
        {"a line that fills its rows ends on its last row",
         u"abcdefgh"_s,
         4,
         {{0, 4}, {4, 8}},
         {0, 0},
         {{4, 1}, {8, 1}},
         8},
        {"LF, CR LF and a lone CR each end a line; an empty line is a row",
         u"ab\r\n\ncdefg\rh"_s,
         4,
         {{0, 2}, {4, 4}, {5, 9}, {9, 10}, {11, 12}},
         {0, 1, 2, 2, 3},
         {{2, 0}, {3, 0}, {4, 1}, {5, 2}, {9, 3}, {10, 3}, {12, 4}},
         5},
        {"an empty text is one empty row", u""_s, 8, {{0, 0}}, {0}, {{0, 0}}, 0},
        {"a text ending in a break has an empty last line",
         u"abc\n"_s,
         2,
         {{0, 2}, {2, 3}, {4, 4}},
         {0, 0, 1},
         {{3, 1}, {4, 2}},
         3},
    };
    for (const RowsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LongLineRows rows = LongLineRows::of(c.text, c.columns);
        ASSERT_EQ(rows.rowCount(), qsizetype(c.rows.size()));
        for (size_t r = 0; r < c.rows.size(); ++r) {
            EXPECT_EQ(rows.row(qsizetype(r)), c.rows[r]) << "row " << r;
            EXPECT_EQ(rows.lineOfRow(qsizetype(r)), c.lineOfRow[r]) << "row " << r;
            EXPECT_EQ(rows.isFirstRowOfLine(qsizetype(r)), r == 0 || c.lineOfRow[r] != c.lineOfRow[r - 1]);
        }
        for (const auto& [offset, row] : c.rowOf)
            EXPECT_EQ(rows.rowOf(offset), row) << "offset " << offset;
        EXPECT_EQ(LongLineRows::longestLine(c.text), c.longest);
    }
}

// Whether a text has a line past a limit, read a window at a time, says what its longest line says:
// at every limit around each line's length, whatever breaks end the lines.
TEST(LongLineRowsTest, ALineLongerThanALimitIsFoundAsTheLongestLineTellsIt) {
    const QString texts[] = {
        u""_s,
        u"abc"_s,
        u"ab\ncdef\r\nxy\rlonger line\n"_s,
        u"\n\n\r\r\n"_s,
        u"short\n"_s + QString(40, u'x') + u"\r\nend"_s,
        QString(25, u'y') + u"\r"_s + QString(30, u'z'),
    };
    for (const QString& text : texts) {
        const qsizetype longest = LongLineRows::longestLine(text);
        for (qsizetype limit = 0; limit <= text.size() + 1; ++limit)
            EXPECT_EQ(LongLineRows::hasLineLongerThan(text, limit), longest > limit)
                << text.toStdString() << " at " << limit;
    }
}

// Rows end where `columns` units would end them, moved back to the start of the character there: an
// accent, a pair's second half, a flag's second letter never starts a row. A character longer than a
// whole row is the one cut, between code points.
TEST(LongLineRowsTest, RowsAreCutBetweenCharactersNeverBeforeAnAccentOrAPairsSecondHalf) {
    const std::vector<RowsCase> cases{
        {"an accent stays with its letter",
         u"abce\u0301fg"_s,
         4,
         {{0, 3}, {3, 7}},
         {0, 0},
         {{2, 0}, {3, 1}, {4, 1}, {7, 1}},
         7},
        {"a pair stays whole", u"abc\U0001F600de"_s, 4, {{0, 3}, {3, 7}}, {0, 0}, {{3, 1}, {4, 1}}, 7},
        {"flags stay whole",
         u"ab\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"_s,
         4,
         {{0, 2}, {2, 6}, {6, 10}},
         {0, 0, 0},
         {{2, 1}, {4, 1}, {6, 2}, {8, 2}},
         10},
        {"an emoji sequence longer than a row is cut between code points",
         u"x\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466y"_s,
         4,
         {{0, 1}, {1, 7}, {7, 12}, {12, 13}},
         {0, 0, 0, 0},
         {{1, 1}, {7, 2}, {8, 2}, {12, 3}},
         13},
    };
    for (const RowsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LongLineRows rows = LongLineRows::of(c.text, c.columns);
        ASSERT_EQ(rows.rowCount(), qsizetype(c.rows.size()));
        for (size_t r = 0; r < c.rows.size(); ++r) {
            EXPECT_EQ(rows.row(qsizetype(r)), c.rows[r]) << "row " << r;
            EXPECT_EQ(rows.lineOfRow(qsizetype(r)), c.lineOfRow[r]) << "row " << r;
        }
        for (const auto& [offset, row] : c.rowOf)
            EXPECT_EQ(rows.rowOf(offset), row) << "offset " << offset;
        EXPECT_EQ(LongLineRows::longestLine(c.text), c.longest);
    }

    // A long line of accented letters, pairs and flags at every width: each row starts where a
    // character does, holds something, and every offset finds the row that holds it.
    QString text;
    const QString pieces[] = {
        u"e\u0301"_s, u"\U0001F600"_s,        u"a\u0308\u0304"_s, u"\U0001F1E9\U0001F1EA"_s,
        u"x"_s,       u"\u0915\u094D\u0937"_s};
    for (int i = 0; text.size() < 3000; ++i)
        text += pieces[(i * 7 + i / 3) % std::size(pieces)];
    for (const qsizetype columns : {qsizetype(16), qsizetype(23), qsizetype(40), qsizetype(97)}) {
        SCOPED_TRACE(columns);
        const LongLineRows rows = LongLineRows::of(text, columns);
        ASSERT_EQ(rows.rowCount(), (text.size() + columns - 1) / columns);
        for (qsizetype r = 0; r < rows.rowCount(); ++r) {
            const TextRange row = rows.row(r);
            ASSERT_LT(row.start, row.end) << "row " << r;
            EXPECT_EQ(Unicode::graphemeBoundaryAtOrBefore(text, row.start), row.start) << "row " << r;
            EXPECT_EQ(rows.rowOf(row.start), r);
            EXPECT_EQ(rows.rowOf(row.end - 1), r);
            if (r > 0) {
                EXPECT_EQ(rows.row(r - 1).end, row.start);
            }
        }
    }
}

// Byte positions and UTF-16 offsets map both ways on every kind of line, ASCII lines by their
// indexes alone: checked against the UTF-8 length of each prefix.
TEST_F(EditorTest, OffsetsAndPositionsMapBothWaysOnAsciiAndOtherLines) {
    const std::vector<std::pair<const char*, QString>> cases{
        {"ASCII lines", u"SELECT 1;\nSELECT 2;\r\nSELECT 3;"_s},
        {"an ASCII line after one with pairs and accents", u"SELECT N'caf\u00e9 \U0001D11E';\nSELECT 42;"_s},
        {"a last line that is not ASCII after ASCII ones", u"SELECT 1;\r\nSELECT N'\u65e5\u672c';"_s},
        {"a long ASCII line", oneLineInsert(5000)},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        editor->setText(text);
        const Utf16Positions& p = editor->positions();
        for (qsizetype at = 0; at <= text.size(); ++at) {
            if (at > 0 && at < text.size() && text.at(at).isLowSurrogate()) continue;
            const qint64 bytes = Utf16Positions::utf8Length(QStringView(text).first(at));
            ASSERT_EQ(p.position(at), bytes) << "offset " << at;
            ASSERT_EQ(p.offset(bytes), at) << "offset " << at;
        }
    }
}

TEST_F(EditorTest, ALineTooLongToLayOutIsShownInRowsThatReadSelectAndCopy) {
    const QString text = oneLineInsert(SQLEditorControllerPrivate::longLineLimit * 2);
    editor->setWordWrap(true);
    editor->setText(text);
    LongLineView* view = editor->longLineView();
    ASSERT_NE(view, nullptr);
    settle();
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->geometry(), editor->textView()->viewport()->rect());
    EXPECT_TRUE(editor->textView()->isReadOnly());
    EXPECT_EQ(editor->text(), text);
    EXPECT_TRUE(view->note()->text().startsWith(
        u"Line 1 is %1 characters long"_s.arg(QLocale().toString(text.size()))));
    editor->textView()->setFocus();
    EXPECT_TRUE(view->hasFocus());

    // The rows on screen are drawn, numbered once at the line's start.
    const QImage drawn = view->viewport()->grab().toImage();
    const QColor background = SQLTheme::colors(view->palette()).background;
    const int rowHeight = view->fontMetrics().height();
    const LongLineRows& rows = view->rows();
    ASSERT_GT(rows.rowCount(), view->visibleRows());
    EXPECT_TRUE(drawnIn(drawn, QRect(60, 0, drawn.width() - 60, rowHeight), background));
    const int lastRowTop = (view->visibleRows() - 1) * rowHeight;
    EXPECT_TRUE(drawnIn(drawn, QRect(60, lastRowTop, drawn.width() - 60, rowHeight), background));
    EXPECT_TRUE(view->verticalScrollBar()->isVisible());
    EXPECT_EQ(view->verticalScrollBar()->maximum(), rows.rowCount() - view->visibleRows());

    // To the end and back by keys; the caret's row comes into view; the editor selects the same.
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(editor->selection(), (TextRange{text.size(), text.size()}));
    const qsizetype lastRow = rows.rowCount() - 1;
    EXPECT_GE(lastRow, view->firstVisibleRow());
    EXPECT_LT(lastRow, view->firstVisibleRow() + view->visibleRows());
    QTest::keyClick(view, Qt::Key_Home, Qt::ShiftModifier);
    const TextRange lastRowText = rows.row(lastRow);
    EXPECT_EQ(editor->selection(), lastRowText);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text.mid(lastRowText.start, lastRowText.length()));
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view->firstVisibleRow(), 0);
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(editor->selection(), (TextRange{0, text.size()}));

    // A click places the caret where it lands; a drag selects; typing changes nothing.
    const int x = view->viewport()->width() / 2;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(x, rowHeight + rowHeight / 2));
    const qsizetype clicked = editor->selection().start;
    EXPECT_EQ(rows.rowOf(clicked), 1);
    EXPECT_EQ(editor->selection(), (TextRange{clicked, clicked}));
    QTest::keyClicks(view, u"oops"_s);
    EXPECT_EQ(editor->text(), text);
    EXPECT_EQ(beeps(), 0);

    // The keymap's commands still reach the editor, but none opens anything at the caret.
    testServices(*editor).keys = [] {
        Keymap k;
        k.use(KeymapPreset::orvek);
        return k;
    };
    QTest::keyClick(view, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(beeps(), 1);
    EXPECT_FALSE(editor->completion().popup()->isVisible());

    // The menu of the rows: copy what is selected, or select all.
    editor->setSelection({5, 11});
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(x, 5),
                                view->viewport()->mapToGlobal(QPoint(x, 5)));
    QApplication::sendEvent(view->viewport(), &menuEvent);
    QMenu* menu = view->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction* a : menu->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{u"Copy"_s, u"Select All"_s}));
    menu->actions().at(0)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), text.mid(5, 6));
    menu->actions().at(1)->trigger();
    EXPECT_EQ(editor->selection(), (TextRange{0, text.size()}));
    menu->close();

    // With ORVEK_GRAB_DIR set: the pane as a PNG, light and dark, with a selection across rows.
    if (const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR"); !out.isEmpty()) {
        editor->textView()->resize(900, 420);
        editor->setSelection({rows.row(2).start + 10, rows.row(4).start + 30});
        for (const bool dark : {false, true}) {
            editor->textView()->setPalette(dark ? styleTestDarkPalette() : QApplication::palette());
            settle();
            editor->textView()->grab().save(out +
                                            (dark ? u"/long-line-dark.png"_s : u"/long-line-light.png"_s));
        }
    }
}

// Once the text has marks, the problem counter and the marks' strip stand in the editor's top-right
// corner, where the long-line note has its Edit Anyway button: they go below the note, so the
// button is seen and takes its click, whatever width the note wraps to.
TEST_F(EditorTest, EditAnywayIsNotCoveredByTheProblemCounterOnceTheTextHasMarks) {
    const QString text = oneLineInsert(SQLEditorControllerPrivate::longLineLimit * 2);
    for (const int width : {600, 900, 1400}) {
        SCOPED_TRACE(width);
        editor->textView()->resize(width, 360);
        // A new text each time: the one Edit Anyway made editable stays so.
        editor->setText(text + u" -- "_s + QString::number(width));
        settle();
        LongLineView* view = editor->longLineView();
        ASSERT_NE(view, nullptr);
        SQLDiagnostic error;
        error.range = {0, 6};
        error.message = u"problem"_s;
        SQLDiagnostic warning = error;
        warning.range = {7, 11};
        warning.severity = SQLDiagnostic::Severity::warning;
        editor->setDiagnostics({error, warning}, SQLDiagnostic::Source::server);
        settle();
        QWidget* counter = editor->problems().counter();
        ASSERT_NE(counter, nullptr);
        ASSERT_TRUE(counter->isVisible());
        QWidget* marks = editor->problems().strip();
        ASSERT_NE(marks, nullptr);

        QPushButton* button = view->editAnywayButton();
        ASSERT_TRUE(button->isVisible());
        QWidget* textView = editor->textView();
        const QRect shown(button->mapTo(textView, QPoint(0, 0)), button->size());
        EXPECT_TRUE(textView->rect().contains(shown));
        EXPECT_FALSE(shown.intersects(counter->geometry()));
        EXPECT_FALSE(shown.intersects(marks->geometry()));
        // What the pointer meets over the button is the button.
        for (const QPoint at :
             {shown.center(), shown.topRight() + QPoint(-2, 2), shown.bottomRight() - QPoint(2, 2)})
            EXPECT_EQ(textView->childAt(at), button)
                << at.x() << "," << at.y() << " "
                << (textView->childAt(at) ? textView->childAt(at)->metaObject()->className() : "nothing");

        // With ORVEK_GRAB_DIR set: the pane as a PNG, light and dark.
        const auto grab = [&](const QString& name) {
            const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR");
            if (out.isEmpty() || width != 900) return;
            for (const bool dark : {false, true}) {
                textView->setPalette(dark ? styleTestDarkPalette() : QApplication::palette());
                settle();
                textView->grab().save(out + u'/' + name + (dark ? u"-dark.png"_s : u"-light.png"_s));
            }
            textView->setPalette(QApplication::palette());
        };
        grab(u"long-line-marks"_s);

        // The click, where the pointer meets the button, makes the rows editable; the button goes
        // and the counter stays below the note.
        QWidget* hit = textView->childAt(shown.center());
        ASSERT_NE(hit, nullptr);
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(textView, shown.center()));
        settle();
        ASSERT_EQ(editor->longLineView(), view);
        EXPECT_TRUE(view->isEditable());
        EXPECT_FALSE(button->isVisible());
        EXPECT_GE(counter->geometry().top(), view->noteHeight(view->width()));
        grab(u"long-line-editable"_s);
        editor->setDiagnostics({}, SQLDiagnostic::Source::server);
    }
}

TEST_F(EditorTest, ASelectionInTheRowsIsTheEditorsOwnOnceEditedOnLinesOfAnyCharacters) {
    const std::vector<std::pair<const char*, QString>> cases{
        {"ASCII", oneLineInsert(SQLEditorControllerPrivate::longLineLimit + 100)},
        {"accents and pairs", oneLineInsert(SQLEditorControllerPrivate::longLineLimit + 100)
                                  .replace(u"event"_s, u"\u00e9v\u00e9nement \U0001D11E"_s)},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        auto pane = make();
        pane->setText(text);
        LongLineView* view = pane->longLineView();
        ASSERT_NE(view, nullptr);
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        // Back over the closing "');" and a pair: the pair is stepped over whole.
        const qsizetype from = text.lastIndexOf(u"end"_s);
        view->setSelection(text.size(), from);
        QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
        const TextRange selected{from - 1, text.size()};
        EXPECT_EQ(pane->selection(), selected);
        const qsizetype pair = text.indexOf(u"\U0001D11E"_s);
        if (pair >= 0) {
            view->setSelection(pair + 2, pair + 2);
            QTest::keyClick(view, Qt::Key_Left);
            EXPECT_EQ(pane->selection(), (TextRange{pair, pair}));
            view->setSelection(from - 1, text.size());
            QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
        }
        // Scintilla holds the same selection, in its own bytes.
        const auto bytes = [&](qsizetype offset) { return long(text.first(offset).toUtf8().size()); };
        EXPECT_EQ(pane->textView()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART),
                  bytes(selected.start));
        EXPECT_EQ(pane->textView()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND),
                  bytes(selected.end));
    }
}

TEST_F(EditorTest, FindingInALongLineSelectsTheHitAndScrollsItsRowIntoView) {
    const QString text = oneLineInsert(SQLEditorControllerPrivate::longLineLimit * 2);
    editor->setText(text);
    LongLineView* view = editor->longLineView();
    ASSERT_NE(view, nullptr);
    editor->textView()->setFocus();
    // The find key goes from the long-line view to the editor's find bar.
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    FindBar* bar = FindBar::of(*editor);
    ASSERT_TRUE(bar->isVisible());
    const QString term = u"N'event 3000'"_s;
    QTest::keyClicks(bar->field(), term);
    const qsizetype at = text.indexOf(term);
    EXPECT_EQ(editor->selection(), (TextRange{at, at + term.size()}));
    EXPECT_EQ(view->selection(), editor->selection());
    const qsizetype row = view->rows().rowOf(at + term.size());
    EXPECT_GE(row, view->firstVisibleRow());
    EXPECT_LT(row, view->firstVisibleRow() + view->visibleRows());
}

TEST_F(EditorTest, EditAnywayLetsTheRowsOfEveryPaneBeEditedAndANewTextDecidesAgain) {
    const QString text = oneLineInsert(SQLEditorControllerPrivate::longLineLimit + 10);
    editor->setWordWrap(true);
    editor->setText(text);
    auto second = make(editor.get());
    ASSERT_NE(editor->longLineView(), nullptr);
    ASSERT_NE(second->longLineView(), nullptr);
    EXPECT_EQ(second->longLineView()->text(), text);
    EXPECT_EQ(editor->textView()->wrapMode(), QsciScintilla::WrapNone);

    // The note wraps beside the button, which stays whole inside the view at any width, its
    // label unclipped.
    for (const int width : {900, 620, 420}) {
        SCOPED_TRACE(width);
        editor->textView()->resize(width, 420);
        settle();
        LongLineView* view = editor->longLineView();
        QPushButton* button = view->editAnywayButton();
        const QRect shown(button->mapTo(view, QPoint(0, 0)), button->size());
        EXPECT_TRUE(view->rect().contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width()
                                                  << "x" << shown.height() << " in " << view->width();
        EXPECT_LT(button->fontMetrics().horizontalAdvance(button->text()), button->width());
        EXPECT_GE(button->height(), button->sizeHint().height());
    }
    QTest::mouseClick(editor->longLineView()->editAnywayButton(), Qt::LeftButton);
    settle();
    // Every pane's rows take edits; Scintilla stays covered and unwrapped.
    LongLineView* first = editor->longLineView();
    LongLineView* other = second->longLineView();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(first->isEditable());
    EXPECT_TRUE(other->isEditable());
    EXPECT_EQ(editor->textView()->wrapMode(), QsciScintilla::WrapNone);
    // Typed in one pane, shown in both; undone in the other as one step.
    QTest::keyClick(other, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(other, u" -- done"_s);
    EXPECT_EQ(editor->text(), text + u" -- done"_s);
    EXPECT_EQ(first->text(), editor->text());
    EXPECT_EQ(other->caret(), editor->text().size());
    EXPECT_EQ(editor->textView()->text(), editor->text());
    QTest::keyClick(first, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(second->text(), text);
    EXPECT_EQ(other->text(), text);
    QTest::keyClick(first, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(second->text(), text + u" -- done"_s);

    // A new text with such a line is covered again, read-only; one without is not.
    editor->setText(text);
    ASSERT_NE(editor->longLineView(), nullptr);
    EXPECT_FALSE(editor->longLineView()->isEditable());
    EXPECT_FALSE(second->longLineView()->isEditable());
    editor->setText(u"SELECT 1;\nSELECT 2;"_s);
    settle();
    EXPECT_EQ(editor->longLineView(), nullptr);
    EXPECT_EQ(second->longLineView(), nullptr);
    EXPECT_FALSE(editor->textView()->isReadOnly());
    EXPECT_EQ(editor->textView()->wrapMode(), QsciScintilla::WrapWord);
}

TEST_F(EditorTest, KeysInEditableRowsEditAsTheEditorWouldAndEachStepIsUndoneAndRedone) {
    const QString line = oneLineInsert(SQLEditorControllerPrivate::longLineLimit + 100);
    const QString crLf = line + u"\r\nGO\r\n"_s;
    const QString pair = u"\U0001D11E"_s;
    struct Case {
        const char* name;
        QString text;
        TextRange selection;
        std::function<void(LongLineView*)> act;
        QString after;
        TextRange selectionAfter;
    };
    const std::vector<Case> cases{
        {"letters typed over a selection",
         line,
         {0, 6},
         [](LongLineView* v) { QTest::keyClicks(v, u"UP"_s); },
         u"UP"_s + line.mid(6),
         {2, 2}},
        {"Backspace takes a pair whole",
         pair + line,
         {2, 2},
         [](LongLineView* v) { QTest::keyClick(v, Qt::Key_Backspace); },
         line,
         {0, 0}},
        {"Delete takes a CR LF whole",
         crLf,
         {line.size(), line.size()},
         [](LongLineView* v) { QTest::keyClick(v, Qt::Key_Delete); },
         line + u"GO\r\n"_s,
         {line.size(), line.size()}},
        {"Return puts in the text's own line break",
         crLf,
         {line.size(), line.size()},
         [](LongLineView* v) { QTest::keyClick(v, Qt::Key_Return); },
         line + u"\r\n"_s + crLf.mid(line.size()),
         {line.size() + 2, line.size() + 2}},
        {"Tab puts in the indent",
         line,
         {0, 0},
         [](LongLineView* v) { QTest::keyClick(v, Qt::Key_Tab); },
         u"    "_s + line,
         {4, 4}},
        {"Ctrl+Backspace takes the word before",
         line,
         {11, 11},
         [](LongLineView* v) { QTest::keyClick(v, Qt::Key_Backspace, Qt::ControlModifier); },
         QString(line).remove(7, 4),
         {7, 7}},
        {"a paste takes the text's line breaks",
         crLf,
         {0, 0},
         [](LongLineView* v) {
             QApplication::clipboard()->setText(u"A\nB"_s);
             QTest::keyClick(v, Qt::Key_V, Qt::ControlModifier);
         },
         u"A\r\nB"_s + crLf,
         {4, 4}},
        {"Ctrl+X cuts the selection",
         line,
         {0, 7},
         [](LongLineView* v) {
             QTest::keyClick(v, Qt::Key_X, Qt::ControlModifier);
             EXPECT_EQ(QApplication::clipboard()->text(), u"INSERT "_s);
         },
         line.mid(7),
         {0, 0}},
        {"an input method's commit",
         line,
         {0, 0},
         [](LongLineView* v) {
             QInputMethodEvent commit;
             commit.setCommitString(u"\u00e9"_s);
             QApplication::sendEvent(v, &commit);
         },
         u"\u00e9"_s + line,
         {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pane = make();
        pane->setText(c.text);
        LongLineView* view = pane->longLineView();
        ASSERT_NE(view, nullptr);
        QTest::mouseClick(view->editAnywayButton(), Qt::LeftButton);
        ASSERT_TRUE(view->isEditable());
        view->setSelection(c.selection.start, c.selection.end);
        c.act(view);
        ASSERT_EQ(pane->longLineView(), view);
        EXPECT_EQ(pane->text(), c.after);
        EXPECT_EQ(view->text(), c.after);
        EXPECT_EQ(pane->textView()->text(), c.after);
        EXPECT_EQ(view->selection(), c.selectionAfter);
        EXPECT_EQ(pane->selection(), c.selectionAfter);
        // Undone, the text and selection before; made again, those after.
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(pane->text(), c.text);
        EXPECT_EQ(pane->textView()->text(), c.text);
        EXPECT_EQ(view->selection(), c.selection);
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(pane->text(), c.after);
        EXPECT_EQ(view->selection(), c.selectionAfter);
    }
    // Left and Right step over a CR LF whole, as the editor does, and no caret is put between its
    // halves: what is typed there would part them.
    auto pane = make();
    pane->setText(crLf);
    LongLineView* view = pane->longLineView();
    QTest::mouseClick(view->editAnywayButton(), Qt::LeftButton);
    view->setSelection(line.size() + 2, line.size() + 2);
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(view->caret(), line.size());
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(view->caret(), line.size() + 2);
    view->setSelection(line.size() + 1, line.size() + 1);
    EXPECT_EQ(view->caret(), line.size());
}

TEST_F(EditorTest, UndoInRowsNotYetEditedTakesTheEditorsOwnStepBack) {
    // A statement formatted while the rows were read-only, beside a line that stays long: undone
    // once the rows are editable, before anything is typed there, it is the editor's own step.
    const QString text = u"select 1\n-- "_s + QString(SQLEditorControllerPrivate::longLineLimit + 10, u'x');
    editor->setText(text);
    LongLineView* rows = editor->longLineView();
    ASSERT_NE(rows, nullptr);
    editor->setSelection({0, 0});
    ASSERT_TRUE(editor->format(FormatOptions{}).has_value());
    const QString formatted = editor->text();
    ASSERT_NE(formatted, text);
    ASSERT_EQ(editor->longLineView(), rows);
    QTest::mouseClick(rows->editAnywayButton(), Qt::LeftButton);
    QTest::keyClick(rows, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(editor->text() == text);
    EXPECT_TRUE(rows->text() == text);
    EXPECT_TRUE(editor->textView()->text() == text);
    // And made again.
    QTest::keyClick(rows, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(rows->text() == formatted);
}

TEST_F(EditorTest, FormattingALongLineBreaksItAndTheRowsGiveWayToTheEditor) {
    const QString text = oneLineInsert(SQLEditorControllerPrivate::longLineLimit + 10);
    editor->setText(text);
    auto second = make(editor.get());
    ASSERT_NE(editor->longLineView(), nullptr);
    int changes = 0;
    QObject::connect(&*editor, &SQLEditorControllerPrivate::textChanged, &*editor,
                     [&](const QString&) { ++changes; });
    ASSERT_TRUE(editor->format(FormatOptions{}).has_value());
    // The VALUES rows are broken at the width: no line is long any more.
    EXPECT_LE(LongLineRows::longestLine(editor->text()), FormatOptions{}.maxLineWidth);
    EXPECT_EQ(editor->textView()->text(), editor->text());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(editor->longLineView(), nullptr);
    EXPECT_EQ(second->longLineView(), nullptr);
    EXPECT_FALSE(editor->textView()->isReadOnly());
    EXPECT_TRUE(editor->textView()->isUndoAvailable());
    editor->textView()->undo();
    EXPECT_EQ(editor->text(), text);
}

TEST_F(EditorTest, ALongLineLoadedOnAWorkerShowsWholeAtOnceAndKeepsWhatWasSelectedMeanwhile) {
    const QString text = oneLineInsert(SQLEditorControllerPrivate::longLineLimit * 3);
    editor->loadSlice = 4000;
    editor->loadInBackgroundFrom = 1;
    editor->setText(text);
    ASSERT_TRUE(editor->isLoading());
    LongLineView* view = editor->longLineView();
    ASSERT_NE(view, nullptr);
    // The whole text shows while the editor still holds only its start.
    EXPECT_LT(editor->text().size(), text.size());
    EXPECT_EQ(view->text(), text);
    editor->textView()->setFocus();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_TRUE(longLineLoadEnds(*editor));
    EXPECT_EQ(editor->text(), text);
    EXPECT_EQ(editor->selection(), (TextRange{text.size() - 1, text.size()}));
    EXPECT_TRUE(editor->textView()->isReadOnly());
}

// Edits of every kind at random places, undone and redone at random: Scintilla's text, the copy the
// editor keeps and the rows stay one text, and undo goes back to the text the rows began with.
TEST_F(EditorTest, RandomEditsInTheRowsKeepOneTextAndUndoGoesBackToTheStart) {
    // CR LF breaks, an accent and a pair in the long line's first stretch, where the edits go most.
    const QString start = u"x\r\nSELECT N'\u00e9 \U0001D11E', "_s;
    const QString line =
        start + oneLineInsert(3 * SQLEditorControllerPrivate::longLineLimit) + u"\r\nGO\r\n"_s;
    for (int seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        auto pane = make();
        pane->setText(line);
        LongLineView* view = pane->longLineView();
        ASSERT_NE(view, nullptr);
        QTest::mouseClick(view->editAnywayButton(), Qt::LeftButton);
        for (int op = 0; op < 60; ++op) {
            // A cut or a Return may leave no line long: the editor takes over.
            view = pane->longLineView();
            if (!view) break;
            const qsizetype n = pane->text().size();
            switch (std::rand() % 11) {
            case 0: { // a few characters, so that the line stays long
                const qsizetype at = std::rand() % std::min<qsizetype>(n + 1, 400);
                view->setSelection(at, qBound<qsizetype>(0, at + std::rand() % 41 - 20, n));
                break;
            }
            case 1: {
                const qsizetype at =
                    std::rand() % 2 ? std::rand() % std::min<qsizetype>(n + 1, 400) : std::rand() % (n + 1);
                view->setSelection(at, at);
                break;
            }
            case 2:
                QTest::keyClicks(view, u"ab"_s);
                break;
            case 3:
            case 4: // a few at once, as a typist takes a word back
                for (int k = std::rand() % 3; k >= 0; --k)
                    QTest::keyClick(view, op % 2 ? Qt::Key_Backspace : Qt::Key_Delete);
                break;
            case 5:
                QTest::keyClick(view, Qt::Key_Return);
                break;
            case 6:
                QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
                break;
            case 7:
                QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                break;
            case 8:
                QTest::keyClick(view, Qt::Key_Backspace, Qt::ControlModifier);
                break;
            case 9:
                QTest::keyClick(view, Qt::Key_X, Qt::ControlModifier);
                break;
            case 10:
                QApplication::clipboard()->setText(u"p\nq"_s);
                QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
                break;
            }
            ASSERT_TRUE(pane->text() == pane->textView()->text()) << op;
            if (pane->longLineView()) {
                ASSERT_TRUE(pane->longLineView()->text() == pane->text()) << op;
            }
        }
        if (!pane->longLineView()) continue;
        const auto stepAll = [&](bool redo) {
            while (pane->canStepShown(redo))
                QTest::keyClick(pane->longLineView(), Qt::Key_Z,
                                redo ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        };
        // Everything made again that was taken back, then all of it taken back and made again.
        stepAll(true);
        const QString last = pane->text();
        stepAll(false);
        const QString first = pane->text();
        stepAll(true);
        EXPECT_TRUE(pane->text() == last);
        EXPECT_TRUE(first == line) << first.size() << " " << line.size();
        EXPECT_TRUE(pane->text() == pane->textView()->text());
    }
}
} // namespace orvek
