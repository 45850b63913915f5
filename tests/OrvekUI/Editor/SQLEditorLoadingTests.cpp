#include "EditorFixture.h"

#include "OrvekUI/Editor/DocumentLoad.h"
#include "OrvekUI/Editor/LongLineView.h"
#include "OrvekUI/Editor/SQLTheme.h"
#include "OrvekUI/Editor/ScintillaCall.h"
#include "OrvekUI/Editor/Utf16Positions.h"
#include "SQLKit/Lexing/LineLexCache.h"
#include "SQLKit/Text/TextInPlace.h"
#include "support/EventLoopWait.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Turns of the event loop until the editor has taken in the whole text; a guard against a load
// that never ends.
bool loadWhole(SQLEditorControllerPrivate& c) {
    for (int turn = 0; turn < 10000 && c.isLoading(); ++turn)
        QCoreApplication::processEvents();
    return !c.isLoading();
}

QString insertLines(int count, const QString& ending) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("INSERT INTO dbo.Orders (ID, Note) VALUES (%1, N'order %1');").arg(i) + ending;
    return text;
}

struct SlicedText {
    const char* name;
    QString text;
    qsizetype slice;
};

// Turns of the event loop, with short waits for the worker, until a text taken in on a worker is
// whole; a guard against one that never ends.
bool loadWholeFromWorker(SQLEditorControllerPrivate& c) {
    for (int turn = 0; turn < 2000 && c.isLoading(); ++turn)
        QTest::qWait(5);
    return !c.isLoading();
}

// The byte position of every UTF-16 offset maps back to it, as the editor's own index keeps it.
// Where a text's block starts, however far into it the text starts.
const QChar* blockOf(const QString& text) {
    return text.constData() - text.data_ptr().freeSpaceAtBegin();
}

bool offsetsRoundTrip(const SQLEditorControllerPrivate& c) {
    const QString& t = c.text();
    for (qsizetype at = 0; at <= t.size(); at += qMax<qsizetype>(1, t.size() / 997)) {
        if (at > 0 && at < t.size() && t.at(at).isLowSurrogate() && t.at(at - 1).isHighSurrogate()) continue;
        if (c.positions().offset(c.positions().position(at)) != at) return false;
    }
    return c.positions().offset(c.positions().byteLength()) == t.size();
}

struct WorkerLoadCase {
    const char* name;
    QString text;
    qsizetype slice;
};

struct Utf8LengthCase {
    const char* name;
    QString text;
};

} // namespace

TEST(Utf16PositionsTest, CountedUtf8LengthIsTheLengthOfTheEncodedText) {
    const QChar high(char16_t(0xD834)), low(char16_t(0xDD1E));
    const std::vector<Utf8LengthCase> cases{
        {"empty", QString()},
        {"ASCII script", insertLines(300, QStringLiteral("\n"))},
        {"Latin, Greek and Cyrillic",
         QStringLiteral("SELECT N'café', N'λόγος', N'привет';\r\n").repeated(50)},
        {"CJK and a pair", QStringLiteral("-- 中文注释 𝄞\nSELECT N'日本語' AS 名前;\n").repeated(40)},
        {"the edges of each width",
         QString::fromUtf16(u"\u007f\u0080\u07ff\u0800\uffff\U00010000\U0010ffff")},
        {"a lone high surrogate inside", QStringLiteral("SELECT '") + high + QStringLiteral("x';")},
        {"a lone low surrogate at the start", low + QStringLiteral("SELECT 1;")},
        {"a high surrogate at the end", QStringLiteral("SELECT 1; -- ") + high},
        {"swapped halves", QStringLiteral("x") + low + high + QStringLiteral("y")},
        // Longer than one counting block, with a surrogate pair across its edge.
        {"a large text", QString(32767, u'a') + QStringLiteral("𝄞é中") + QString(40000, u'b')},
    };
    for (const Utf8LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf16Positions::utf8Length(c.text), c.text.toUtf8().size());
    }
}

TEST_F(EditorTest, LineOffsetsAreTheOffsetsOfEachLinesStartAndEnd) {
    const QChar high(char16_t(0xD834));
    const std::vector<Utf8LengthCase> cases{
        {"empty", QString()},
        {"LF lines and an empty last line", insertLines(40, u"\n"_s)},
        {"CR LF and lone CR", u"SELECT 1;\r\n\r\nSELECT 2;\rSELECT 3;\r\n"_s},
        {"blank and indented lines", u"BEGIN\n    SELECT 1;\n\n\t\tEND\n   \n"_s},
        {"non-ASCII and pairs", u"-- 中文 𝄞\nSELECT N'café𝄞' AS 名前;\n\n𝄞"_s.repeated(20)},
        {"a lone surrogate", u"SELECT '"_s + high + u"';\nSELECT 2;"_s},
        {"one long line", u"SELECT "_s + QString(3000, u'x') + u"é"_s},
        {"non-ASCII just before each kind of break", u"SELECT N'é'\r\n'中'\r'𝄞'\n"_s + high + u"\n\r\n𝄞"_s},
        {"long lines of a script",
         u"SELECT o.id, c.name FROM dbo.Orders AS o WHERE o.note = N'naïve';\n"_s.repeated(300)},
    };
    const auto sci = [&](unsigned message, qint64 w = 0, qint64 l = 0) {
        return qint64(editor->textView()->SendScintilla(message, static_cast<unsigned long>(w), long(l)));
    };
    for (const Utf8LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        editor->setText(c.text);
        ASSERT_TRUE(loadWhole(*editor));
        const Utf16Positions& positions = editor->positions();
        const qint64 lines = sci(QsciScintillaBase::SCI_GETLINECOUNT);
        for (qint64 line = 0; line < lines; ++line) {
            const TextRange plain{positions.offset(sci(QsciScintillaBase::SCI_POSITIONFROMLINE, line)),
                                  positions.offset(sci(QsciScintillaBase::SCI_GETLINEENDPOSITION, line))};
            EXPECT_EQ(positions.lineOffsets(line), plain) << "line " << line;
        }
    }
}

TEST_F(EditorTest, TextTakenInSlicesEqualsTheWholeText) {
    const std::vector<SlicedText> cases{
        {"lines of inserts", insertLines(200, QStringLiteral("\n")), 300},
        {"CR LF lines", insertLines(120, QStringLiteral("\r\n")), 257},
        {"a block comment across slices",
         QStringLiteral("SELECT 1;\n/* a comment\nthat runs on\n") + insertLines(40, QStringLiteral("\n")) +
             QStringLiteral("*/ SELECT 'done';\n"),
         90},
        {"one long line", QStringLiteral("SELECT ") + QString(5000, u'x') + QStringLiteral(" AS y"), 700},
        {"non-ASCII and surrogate pairs",
         QString(QStringLiteral("SELECT N'é𝄞中' AS x; ")).repeated(300) + QStringLiteral("\n-- 𝄞"), 101},
    };
    for (const SlicedText& c : cases) {
        SCOPED_TRACE(c.name);
        auto pane = make();
        int changes = 0;
        QObject::connect(&*pane, &SQLEditorControllerPrivate::textChanged, &*pane,
                         [&](const QString&) { ++changes; });
        pane->loadSlice = c.slice;
        pane->setText(c.text);
        ASSERT_TRUE(pane->isLoading());
        EXPECT_TRUE(c.text.startsWith(pane->text()));
        EXPECT_LT(pane->text().size(), c.text.size());
        ASSERT_TRUE(loadWhole(*pane));
        EXPECT_EQ(pane->text(), c.text);
        EXPECT_EQ(pane->textView()->text(), c.text);
        EXPECT_EQ(pane->document()->lexCache(), LineLexCache(c.text));
        EXPECT_EQ(changes, 0);
        EXPECT_FALSE(pane->textView()->isUndoAvailable());
        EXPECT_FALSE(pane->textView()->isReadOnly());
    }
}

namespace {

// All of Scintilla's bytes as text: QScintilla's own text() stops at a NUL.
QString scintillaText(SQLEditorControllerPrivate& c) {
    const auto length = c.textView()->SendScintilla(QsciScintillaBase::SCI_GETTEXTLENGTH);
    QByteArray bytes(length + 1, Qt::Uninitialized);
    c.textView()->SendScintilla(QsciScintillaBase::SCI_GETTEXT, static_cast<unsigned long>(length + 1),
                                bytes.data());
    return QString::fromUtf8(bytes.constData(), length);
}

} // namespace

// A NUL some export tool left in a script is text like any other: set whole, taken in slices or on
// a worker, it is in the editor's text and in Scintilla's, and an edit past it lands where it should.
TEST_F(EditorTest, ANulIsTextLikeAnyOther) {
    const QString text = QStringLiteral("-- ") + QChar(0) + QStringLiteral("\n") +
                         insertLines(40, QStringLiteral("\n")) + QChar(0) + QStringLiteral("SELECT 1;");
    struct Road {
        const char* name;
        qsizetype slice;
        qsizetype background;
    };
    for (const Road& road :
         {Road{"whole", 1 << 20, 1 << 23}, Road{"in slices", 90, 1 << 23}, Road{"on a worker", 90, 1}}) {
        SCOPED_TRACE(road.name);
        auto pane = make();
        pane->loadSlice = road.slice;
        pane->loadInBackgroundFrom = road.background;
        pane->setText(text);
        ASSERT_TRUE(loadWholeFromWorker(*pane));
        EXPECT_EQ(pane->text(), text);
        EXPECT_EQ(scintillaText(*pane), text);
        EXPECT_EQ(pane->document()->lexCache(), LineLexCache(text));
        const qsizetype past = text.size() - 3;
        EXPECT_TRUE(pane->replace({past, past}, QStringLiteral("x")));
        EXPECT_EQ(pane->text(), text.left(past) + u'x' + text.mid(past));
        EXPECT_EQ(scintillaText(*pane), pane->text());
    }
}

TEST_F(EditorTest, ALoadingTextTakesNoEditsAndTheEditorIsEditableOnceWhole) {
    const QString text = insertLines(100, QStringLiteral("\n"));
    editor->loadSlice = 500;
    editor->setText(text);
    ASSERT_TRUE(editor->isLoading());
    EXPECT_TRUE(editor->textView()->isReadOnly());
    const QString before = editor->text();
    caret(0);
    type(QStringLiteral("x"));
    key(Qt::Key_Return);
    EXPECT_FALSE(editor->replace({0, 6}, QStringLiteral("DELETE")));
    EXPECT_TRUE(text.startsWith(editor->text()));
    EXPECT_EQ(editor->text().left(before.size()), before);

    ASSERT_TRUE(loadWhole(*editor));
    EXPECT_EQ(editor->text(), text);
    caret(0);
    type(QStringLiteral("x"));
    EXPECT_EQ(editor->text(), u'x' + text);
    // Typing is the only step to undo: the loading left none.
    EXPECT_EQ(undoSteps(), 1);
    EXPECT_EQ(editor->text(), text);
}

// What a tab that follows its editor reads: all of a text still being taken in, the edits, and the
// shared text once the pane is gone.
TEST_F(EditorTest, TheWholeTextReaderReadsALoadingTextWholeAndOutlivesThePane) {
    const QString text = insertLines(100, QStringLiteral("\n"));
    editor->loadSlice = 500;
    editor->setText(text);
    ASSERT_TRUE(editor->isLoading());
    const std::function<const QString&()> read = editor->wholeTextReader();
    EXPECT_LT(editor->text().size(), text.size());
    EXPECT_EQ(read(), text);

    ASSERT_TRUE(loadWhole(*editor));
    ASSERT_TRUE(editor->replace({0, 0}, QStringLiteral("-- edited\n")));
    EXPECT_EQ(read(), QStringLiteral("-- edited\n") + text);
    editor.reset();
    EXPECT_EQ(read(), QStringLiteral("-- edited\n") + text);
}

TEST_F(EditorTest, AGeneratedOneLineScriptStaysWholeAndTakesEditsAtItsEnd) {
    // A generated INSERT on one line, with non-ASCII text and a pair in every row.
    QString text = u"INSERT INTO dbo.Events (ID, Note) VALUES "_s;
    for (int row = 0; row < 4000; ++row)
        text += u"("_s + QString::number(row) + u", N'caf\u00e9 \U0001D11E'), "_s;
    text += u"(4000, N'end');"_s;
    editor->setWordWrap(true);
    editor->textView()->resize(700, 400);
    editor->textView()->show();
    editor->setText(text);
    ASSERT_TRUE(loadWhole(*editor));
    editor->textView()->viewport()->repaint();
    EXPECT_EQ(editor->text(), text);
    EXPECT_EQ(editor->positions().lineOffsets(0), (TextRange{0, text.size()}));

    // A line this long is shown in rows; the user chooses to edit it there.
    ASSERT_GT(text.size(), SQLEditorControllerPrivate::longLineLimit);
    ASSERT_NE(editor->longLineView(), nullptr);
    editor->editLongLinesAnyway();
    editor->textView()->viewport()->repaint();
    caret(text.size());
    QTest::keyClicks(editor->longLineView(), u" -- done"_s);
    editor->textView()->viewport()->repaint();
    EXPECT_EQ(editor->text(), text + u" -- done"_s);
    EXPECT_EQ(editor->positions().lineOffsets(0), (TextRange{0, text.size() + 8}));
    QTest::keyClick(editor->longLineView(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(editor->text() == text);
}

TEST_F(EditorTest, ACaretAskedForPastTheLoadedPartIsPlacedOnceTheTextIsWhole) {
    const QString text = insertLines(150, QStringLiteral("\n"));
    const qsizetype at = text.size() - 20;
    std::vector<TextRange> reported;
    QObject::connect(&*editor, &SQLEditorControllerPrivate::selectionChanged, &*editor,
                     [&](TextRange r) { reported.push_back(r); });
    editor->loadSlice = 400;
    editor->setText(text);
    reported.clear();
    editor->setSelection({at, at});
    ASSERT_TRUE(editor->isLoading());
    ASSERT_TRUE(loadWhole(*editor));
    EXPECT_EQ(editor->selection(), (TextRange{at, at}));
    // Meanwhile the caret at the start was not reported as the one to keep.
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), (TextRange{at, at}));
    for (const TextRange& r : reported)
        EXPECT_EQ(r, (TextRange{at, at}));
    // The caret's line is in view.
    const qint64 line =
        editor->textView()->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                          static_cast<unsigned long>(editor->positions().position(at)));
    const qint64 first = editor->textView()->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    EXPECT_GT(first, 0);
    EXPECT_LE(first, line);
}

TEST_F(EditorTest, ANewTextOrTheRestAtOnceEndsALoad) {
    const QString first = insertLines(80, QStringLiteral("\n"));
    const QString second = QStringLiteral("SELECT 2;\n");
    editor->loadSlice = 300;
    editor->setText(first);
    ASSERT_TRUE(editor->isLoading());
    editor->setText(second);
    EXPECT_FALSE(editor->isLoading());
    EXPECT_EQ(editor->text(), second);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->text(), second); // nothing of the first text comes in later
    EXPECT_FALSE(editor->textView()->isReadOnly());

    editor->setText(first);
    ASSERT_TRUE(editor->isLoading());
    editor->finishLoading();
    EXPECT_FALSE(editor->isLoading());
    EXPECT_EQ(editor->text(), first);
    EXPECT_EQ(editor->textView()->text(), first);
    EXPECT_TRUE(editor->replace({0, 6}, QStringLiteral("DELETE")));

    // A file reloaded from disk meanwhile is what the editor ends with.
    const QString reloaded = insertLines(90, QStringLiteral("\r\n"));
    editor->setText(first);
    ASSERT_TRUE(editor->isLoading());
    editor->replaceExternally(reloaded);
    ASSERT_TRUE(loadWhole(*editor));
    EXPECT_EQ(editor->text(), reloaded);

    // A jump to a line still to come takes the rest first.
    editor->setText(first);
    ASSERT_TRUE(editor->isLoading());
    editor->jump(79);
    EXPECT_FALSE(editor->isLoading());
    const qsizetype last = first.lastIndexOf(u'\n', first.size() - 2) + 1;
    EXPECT_EQ(editor->selection(), (TextRange{last, first.size() - 1}));
}

TEST_F(EditorTest, LoadingKeepsAReadOnlyViewReadOnlyAndFeedsItsSecondPane) {
    const QString text = insertLines(60, QStringLiteral("\n"));
    editor->loadSlice = 250;
    editor->setText(text);
    editor->textView()->setReadOnly(true);
    auto mirror = make(editor.get());
    ASSERT_TRUE(loadWhole(*editor));
    EXPECT_TRUE(editor->textView()->isReadOnly());
    EXPECT_EQ(mirror->text(), text);
    EXPECT_EQ(mirror->textView()->text(), text);
    editor->textView()->setReadOnly(false);
    EXPECT_TRUE(editor->replace({0, 6}, QStringLiteral("DELETE")));
    EXPECT_EQ(mirror->text(), QStringLiteral("DELETE") + text.mid(6));
}

TEST_F(EditorTest, TextTakenInOnAWorkerEqualsTheWholeText) {
    const QChar high(char16_t(0xD834));
    const std::vector<WorkerLoadCase> cases{
        {"lines of inserts", insertLines(400, QStringLiteral("\n")), 500},
        {"CR LF lines, the first slice ending between CR and LF", insertLines(200, QStringLiteral("\r\n")),
         62},
        {"Latin, Greek and CJK",
         QStringLiteral("SELECT N'café', N'λόγος', N'日本語' AS 名前;\n").repeated(200), 333},
        {"surrogate pairs, the first slice's end inside one",
         QStringLiteral("ab") + QStringLiteral("𝄞").repeated(900), 3},
        {"a long line of pairs and text", QStringLiteral("SELECT N'é𝄞中' AS x; ").repeated(400), 101},
        // Past a megabyte Scintilla takes the bytes in two appends, cut a little before the end:
        // here where the cut would fall between CR and LF, and inside a character of four bytes.
        {"past a megabyte, cut before a CR LF",
         insertLines(18'000, QStringLiteral("\r\n")) + QStringLiteral("\r\n") + QString(63, u'x'), 5000},
        {"past a megabyte, cut before a pair",
         insertLines(18'000, QStringLiteral("\n")) + QStringLiteral("𝄞") + QString(62, u'x'), 5000},
    };
    for (const WorkerLoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto pane = make();
        int changes = 0;
        QObject::connect(&*pane, &SQLEditorControllerPrivate::textChanged, &*pane,
                         [&](const QString&) { ++changes; });
        pane->loadSlice = c.slice;
        pane->loadInBackgroundFrom = 1;
        pane->setText(c.text);
        ASSERT_TRUE(pane->isLoading());
        EXPECT_TRUE(pane->textView()->isReadOnly());
        EXPECT_TRUE(c.text.startsWith(pane->text()));
        EXPECT_LT(pane->text().size(), c.text.size());
        ASSERT_TRUE(loadWholeFromWorker(*pane));
        EXPECT_EQ(pane->text(), c.text);
        EXPECT_EQ(pane->textView()->text(), c.text);
        EXPECT_EQ(pane->document()->lexCache(), LineLexCache(c.text));
        EXPECT_TRUE(offsetsRoundTrip(*pane));
        EXPECT_EQ(changes, 0);
        EXPECT_FALSE(pane->textView()->isUndoAvailable());
        EXPECT_FALSE(pane->textView()->isReadOnly());
        // The new document edits as the old one did: UTF-8, one step to undo.
        EXPECT_TRUE(pane->replace({c.text.size(), c.text.size()}, QStringLiteral("é𝄞")));
        EXPECT_EQ(pane->text(), c.text + QStringLiteral("é𝄞"));
        EXPECT_EQ(pane->textView()->text(), pane->text());
        EXPECT_EQ(changes, 1);
        pane->textView()->undo();
        EXPECT_EQ(pane->text(), c.text);
        EXPECT_FALSE(pane->textView()->isUndoAvailable());
    }
    // A lone surrogate is held as U+FFFD, as a whole-text set holds it.
    const QString broken = insertLines(50, QStringLiteral("\n")) + QStringLiteral("SELECT '") + high +
                           QStringLiteral("';\n") + insertLines(50, QStringLiteral("\n"));
    auto whole = make();
    whole->setText(broken);
    auto pane = make();
    pane->loadSlice = 300;
    pane->loadInBackgroundFrom = 1;
    pane->setText(broken);
    ASSERT_TRUE(loadWholeFromWorker(*pane));
    EXPECT_EQ(pane->text(), whole->text());
    EXPECT_EQ(pane->textView()->text(), whole->textView()->text());
    EXPECT_EQ(pane->document()->lexCache(), LineLexCache(whole->text()));
}

// A byte a script read as UTF-8 holds as a stray (a private-use character, as the file codec gives
// it) is drawn as its number, whatever road the text came in by: set whole, loaded into a new
// document on a worker, and in a pane split off that shares it.
TEST_F(EditorTest, AStrayByteShowsItsNumberWhateverRoadItsTextCameBy) {
    const auto shown = [](SQLEditorControllerPrivate& pane, char16_t c) {
        char text[32] = {};
        const QByteArray encoded = QString(QChar(c)).toUtf8();
        pane.textView()->SendScintilla(QsciScintillaBase::SCI_GETREPRESENTATION, encoded.constData(), text);
        return QByteArray(text);
    };
    const QString script = insertLines(200, QStringLiteral("\n")) + QStringLiteral("SELECT N'caf\uEFE9';\n");
    editor->setText(script);
    EXPECT_EQ(shown(*editor, 0xEFE9), "xE9");
    EXPECT_EQ(shown(*editor, 0xEF80), "x80");
    EXPECT_EQ(shown(*editor, 0xEFFF), "xFF");
    EXPECT_EQ(shown(*editor, 0xEF7F), "") << "not a stray byte's";

    auto pane = make();
    pane->loadSlice = 300;
    pane->loadInBackgroundFrom = 1;
    pane->setText(script);
    ASSERT_TRUE(loadWholeFromWorker(*pane));
    EXPECT_EQ(pane->text(), script);
    EXPECT_EQ(shown(*pane, 0xEFE9), "xE9");
    auto split = make(pane.get());
    EXPECT_EQ(split->text(), script);
    EXPECT_EQ(shown(*split, 0xEFE9), "xE9");
}

// The copy a worker made has room to grow at either end: a key typed into a long text moves only the
// shorter side of it within its block, where an insertion into a text with no room copied all of it
// to a larger block, and one on the first line moved all that follows.
// A text given without room is copied into a block with room on both sides; one that comes with it
// (a file's text as read) is taken as it is, and is the editor's own once the giver lets go of it.
TEST_F(EditorTest, AKeyTypedIntoALoadedTextEditsItInPlace) {
    for (const bool withRoom : {false, true}) {
        SCOPED_TRACE(withRoom ? "given with room" : "given without room");
        const QString text = insertLines(300, QStringLiteral("\n"));
        const qsizetype room = DocumentLoad::growthRoom(text.size());
        QString given = withRoom ? TextInPlace::withRoom(text, room, room) : text;
        const auto* givenBlock = blockOf(given);
        editor->loadSlice = 400;
        editor->loadInBackgroundFrom = 1;
        editor->setText(given);
        ASSERT_TRUE(loadWholeFromWorker(*editor));
        ASSERT_EQ(editor->text(), text);
        EXPECT_EQ(blockOf(editor->text()) == givenBlock, withRoom);
        EXPECT_GE(editor->text().capacity(), text.size() + room);
        given = QString(); // as the tab does once the load is done
        // The background passes over a text this short share the whole of it while they run; the
        // keys come when they are done, as they would between a user's keystrokes.
        const auto passesDone = [&] { return test::waitUntil([&] { return editor->text().isDetached(); }); };
        ASSERT_TRUE(passesDone());
        const auto* block = blockOf(editor->text());
        QString expected = text;
        struct Keys {
            qsizetype at;
            QString typed;   // three keys
            int backspaces;  // then taken back
            qsizetype moved; // how far the text's start moved in its block
        };
        // The start, the first line, past the middle, the end (-1).
        for (Keys keys : {Keys{0, u"xyz"_s, 0, -3}, Keys{5, u"abc"_s, 2, -1},
                          Keys{text.size() * 2 / 3, u"mmm"_s, 1, 0}, Keys{-1, u";;;"_s, 0, 0}}) {
            if (keys.at < 0) keys.at = expected.size();
            SCOPED_TRACE(keys.at);
            ASSERT_TRUE(passesDone());
            const QChar* start = editor->text().constData();
            for (qsizetype i = 0; i < keys.typed.size(); ++i)
                ASSERT_TRUE(editor->replace({keys.at + i, keys.at + i}, keys.typed.mid(i, 1)));
            for (int i = 0; i < keys.backspaces; ++i) {
                const qsizetype caret = keys.at + keys.typed.size() - i;
                ASSERT_TRUE(editor->replace({caret - 1, caret}, QString()));
            }
            expected.insert(keys.at, keys.typed.first(keys.typed.size() - keys.backspaces));
            EXPECT_EQ(blockOf(editor->text()), block);
            EXPECT_EQ(editor->text().constData() - start, keys.moved);
            EXPECT_TRUE(editor->text().isDetached());
            EXPECT_EQ(editor->text(), expected);
            EXPECT_EQ(editor->textView()->text(), expected);
            EXPECT_EQ(editor->document()->lexCache(), LineLexCache(expected));
        }
    }
}

TEST_F(EditorTest, PanesShareTheDocumentAWorkerFilled) {
    const QString text = insertLines(300, QStringLiteral("\n"));
    editor->loadSlice = 400;
    editor->loadInBackgroundFrom = 1;
    editor->setText(text);
    auto during = make(editor.get());
    ASSERT_TRUE(editor->isLoading());
    // A caret in the part already shown stays where it is.
    editor->setSelection({12, 12});
    ASSERT_TRUE(loadWholeFromWorker(*editor));
    auto after = make(editor.get());
    const auto documentOf = [](const SQLEditorControllerPrivate& c) {
        return c.textView()->SendScintillaPtrResult(QsciScintillaBase::SCI_GETDOCPOINTER);
    };
    EXPECT_EQ(documentOf(*during), documentOf(*editor));
    EXPECT_EQ(documentOf(*after), documentOf(*editor));
    EXPECT_EQ(editor->selection(), (TextRange{12, 12}));
    for (SQLEditorControllerPrivate* pane : {editor.get(), during.get(), after.get()}) {
        EXPECT_EQ(pane->text(), text);
        EXPECT_EQ(pane->textView()->text(), text);
        EXPECT_FALSE(pane->textView()->isReadOnly());
    }
    after->setSelection({0, 0});
    type(QStringLiteral("x"), after.get());
    EXPECT_EQ(editor->text(), u'x' + text);
    EXPECT_EQ(during->textView()->text(), u'x' + text);
    EXPECT_EQ(undoSteps(), 1);
    EXPECT_EQ(during->text(), text);
    // The panes go in any order; the document goes with the last.
    editor.reset();
    EXPECT_EQ(after->text(), text);
    during.reset();
    after.reset();
}

TEST_F(EditorTest, ALoadOnAWorkerEndsAtOnceOrForANewText) {
    const QString first = insertLines(200, QStringLiteral("\n"));
    const QString second = insertLines(120, QStringLiteral("\r\n"));
    editor->loadSlice = 300;
    editor->loadInBackgroundFrom = 1;
    editor->setText(first);
    ASSERT_TRUE(editor->isLoading());
    editor->finishLoading();
    EXPECT_FALSE(editor->isLoading());
    EXPECT_EQ(editor->text(), first);
    EXPECT_EQ(editor->textView()->text(), first);
    EXPECT_EQ(editor->document()->lexCache(), LineLexCache(first));

    editor->setText(second);
    ASSERT_TRUE(editor->isLoading());
    editor->setText(first);
    ASSERT_TRUE(loadWholeFromWorker(*editor));
    // Nothing of the text replaced meanwhile comes in later.
    settle();
    EXPECT_EQ(editor->text(), first);
    EXPECT_EQ(editor->textView()->text(), first);

    // The language changed while the worker ran: the caches are the new language's.
    editor->setText(second);
    editor->setLanguage(EditorLanguage::xml);
    ASSERT_TRUE(loadWholeFromWorker(*editor));
    EXPECT_EQ(editor->text(), second);
    ASSERT_TRUE(editor->document()->markupCache().has_value());
    EXPECT_EQ(editor->document()->lexCache(), LineLexCache());

    // A pane closed while its worker runs leaves nothing behind.
    auto closing = make();
    closing->loadSlice = 300;
    closing->loadInBackgroundFrom = 1;
    closing->setText(first);
    closing.reset();
    settle();
}

// A text past plainFrom is held without a style byte beside each byte and shown uncoloured, and
// the editor says so; it edits as any other text, and a shorter text set after it is coloured again.
TEST_F(EditorTest, ATextPastTheColouringBoundShowsPlainAndSaysSo) {
    const QString large = insertLines(300, QStringLiteral("\r\n"));
    const QString small = QStringLiteral("SELECT 1;\n");
    const std::optional<QColor> pink = SQLTheme::colors(editor->textView()->palette()).pink;
    editor->loadSlice = 400;
    editor->plainFrom = large.size();
    std::vector<bool> told;
    QObject::connect(&*editor, &SQLEditorController::colouringOffChanged, &*editor,
                     [&](bool off) { told.push_back(off); });
    editor->setText(small);
    EXPECT_FALSE(editor->colouringOff());
    EXPECT_EQ(editor->colorAt(0), pink);
    EXPECT_TRUE(told.empty());

    editor->setText(large);
    ASSERT_TRUE(loadWholeFromWorker(*editor));
    auto second = make(editor.get());
    for (SQLEditorControllerPrivate* pane : {editor.get(), second.get()}) {
        EXPECT_TRUE(pane->colouringOff());
        EXPECT_EQ(pane->text(), large);
        EXPECT_EQ(pane->textView()->text(), large);
        EXPECT_EQ(pane->colorAt(large.indexOf(u"INSERT")), std::nullopt);
        EXPECT_EQ(pane->colorAt(large.indexOf(u"N'order")), std::nullopt);
    }
    EXPECT_EQ(told, std::vector<bool>{true});
    EXPECT_TRUE(editor->colouringOffNote().contains(u"colouring is off"));
    // Loaded, nothing to undo; an edit is one step, and the text's breaks stay CR LF.
    EXPECT_FALSE(editor->textView()->isUndoAvailable());
    EXPECT_TRUE(editor->replace({0, 0}, QStringLiteral("-- a\r\n")));
    EXPECT_EQ(second->text(), QStringLiteral("-- a\r\n") + large);
    EXPECT_EQ(undoSteps(), 1);
    editor->textView()->undo();
    EXPECT_EQ(editor->text(), large);

    // A short text takes a document with colours again, in both panes.
    editor->setText(small);
    ASSERT_TRUE(loadWholeFromWorker(*editor));
    for (SQLEditorControllerPrivate* pane : {editor.get(), second.get()}) {
        EXPECT_FALSE(pane->colouringOff());
        EXPECT_EQ(pane->text(), small);
        EXPECT_EQ(pane->colorAt(0), pink);
    }
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

TEST_F(EditorTest, TheTextsGapFollowsAFarCaretAndLeavesTheTextHistoryAndSelectionsAlone) {
    // Scintilla moves all the text between its gap and a key typed far from it: the gap follows the
    // caret on the turns after a load and after a caret moves, back and ahead (the first pane's, the
    // second's left where it is), and nothing else changes: the text, the second pane's selection,
    // the undo history.
    const QString text = insertLines(60'000, u"\n"_s); // about 4 MB
    auto second = make(editor.get());
    editor->setText(text);
    ASSERT_TRUE(loadWhole(*editor));
    const auto gapNearCaret = [&] {
        for (int turn = 0; turn < 1000; ++turn)
            QCoreApplication::processEvents();
        return qAbs(sci(editor->textView(), QsciScintillaBase::SCI_GETGAPPOSITION) -
                    sci(editor->textView(), QsciScintillaBase::SCI_GETCURRENTPOS)) <= (qint64(1) << 20);
    };
    // Once loaded, to the caret at the top.
    EXPECT_TRUE(gapNearCaret());
    QTest::keyClick(editor->textView(), Qt::Key_X);
    const QString typed = u"x"_s + text;
    // The first pane is the one typed in.
    editor->textView()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor->textView()));
    editor->textView()->setFocus();
    second->setSelection({10, 20});
    // Ahead to the end, and back to the middle, with a selection made.
    for (const TextRange& selected :
         {TextRange{typed.size() - 5, typed.size()}, TextRange{100, typed.size() / 2}}) {
        editor->setSelection(selected);
        EXPECT_TRUE(gapNearCaret()) << selected.start;
        EXPECT_EQ(editor->selection(), selected);
        EXPECT_EQ(second->selection(), (TextRange{10, 20}));
        EXPECT_EQ(editor->text(), typed);
        EXPECT_EQ(second->text(), typed);
    }
    // One undo takes the key away, and nothing more.
    QTest::keyClick(editor->textView(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), text);
    EXPECT_FALSE(sci(editor->textView(), QsciScintillaBase::SCI_CANUNDO));
    QTest::keyClick(editor->textView(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), typed);
}

} // namespace orvek
