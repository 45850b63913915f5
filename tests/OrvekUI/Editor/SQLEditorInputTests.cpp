/*
 * Sends key, mouse and drag events to the editor's view and checks the text, selection and undo
 * history that come of them. A test typically sets a text, places the caret or selection, sends
 * the event and compares; offsets count QString's UTF-16 units, not Scintilla's bytes. Where the
 * view is put into a parent or window of the test's own, it is taken out again before the test
 * ends, since Qt deletes a widget's children with it. The drop tests add a temporary folder of
 * real files and wait for the editor to finish reading them before they look at the text.
 */
#include "EditorFixture.h"

#include "OrvekUI/Editor/DroppedFiles.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>

namespace orvek {

TEST_F(EditorTest, TabIndentsInsertsSpacesOrIndentsTheSelectedLines) {
    editor->setLanguage(EditorLanguage::json);
    editor->setText(QStringLiteral("{}"));
    caret(1);
    key(Qt::Key_Tab);
    EXPECT_EQ(editor->text(), QStringLiteral("{    }"));
    // The selection {0, 4} ends just after "b", so three lines are touched: "a" and "b" gain four
    // spaces, the empty line between them gains none, and "c" stays as it was.
    editor->setText(QStringLiteral("a\n\nb\nc"));
    editor->setSelection({0, 4});
    key(Qt::Key_Tab);
    EXPECT_EQ(editor->text(), QStringLiteral("    a\n\n    b\nc"));
    // The selection grows with the lines: its start stays at 0, before the new indent, and its end
    // moves from 4 to 12 for the two indents of four.
    EXPECT_EQ(editor->selection(), (TextRange{0, 12}));
    EXPECT_EQ(undoSteps(), 1); // the indent is one step; the text setter made none
}

// Six leading spaces become two, one indent of four being taken off. The caret at 10 is inside the
// word SELECT, so the outdent has to work on the line's start and not on the text before the
// caret. Qt reports Shift+Tab as Key_Backtab, hence the key sent.
TEST_F(EditorTest, ShiftTabOutdentsTheCaretLineWhereverTheCaretStands) {
    editor->setText(QStringLiteral("      SELECT 1"));
    caret(10);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("  SELECT 1"));
}

TEST_F(EditorTest, ReturnCopiesTheWholeIndentRunAsOneStep) {
    struct Case {
        QString text;
        qsizetype caret;
        QString expected;
    };
    // The second case splits the indent itself: with the caret at 2 of four spaces, two stay on
    // the old line, and the new one gets the full run of four plus the two that stood after the
    // caret, six in all. With no indent, only the break goes in.
    const Case cases[] = {
        {QStringLiteral("\t  x"), 4, QStringLiteral("\t  x\n\t  ")},
        {QStringLiteral("    abc"), 2, QStringLiteral("  \n      abc")},
        {QStringLiteral("BEGIN"), 5, QStringLiteral("BEGIN\n")},
    };
    for (const auto& c : cases) {
        editor->setText(c.text);
        caret(c.caret);
        key(Qt::Key_Return);
        EXPECT_EQ(editor->text(), c.expected) << c.text.toStdString();
        // A single undo has to take back the break and the copied indent together.
        editor->textView()->undo();
        EXPECT_EQ(editor->text(), c.text);
    }
}

TEST_F(EditorTest, EscapeWithNoListGoesToTheParent) {
    QWidget parent;
    // Counts Escape presses that reach the parent. It returns false so that the event still goes
    // on to the parent as usual.
    struct Catcher : QObject {
        int escapes = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                ++escapes;
            return false;
        }
    } catcher;
    editor->textView()->setParent(&parent);
    parent.installEventFilter(&catcher);
    parent.show();
    editor->textView()->setFocus();
    // Qt passes a key press on to the parent widget only if the focused one ignores it, so a count
    // of 1 shows that the view did not keep the key.
    key(Qt::Key_Escape);
    EXPECT_EQ(catcher.escapes, 1);
    editor->textView()->setParent(nullptr);
}

TEST_F(EditorTest, StandardScintillaKeysThatClaimWindowChordsAreCleared) {
    editor->setText(QStringLiteral("one\ntwo"));
    caret(1);
    // Ctrl+Shift+L would delete the line in a plain QScintilla; Ctrl+D would duplicate it.
    key(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    key(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("one\ntwo"));
    // Caret, selection, undo and clipboard stay.
    key(Qt::Key_End, Qt::ShiftModifier);
    // From the caret at 1 to the end of "one" is {1, 3}, so "ne" is what gets copied and then
    // pasted at the end of the text, giving "twone".
    EXPECT_EQ(editor->selection(), (TextRange{1, 3}));
    key(Qt::Key_C, Qt::ControlModifier);
    key(Qt::Key_End, Qt::ControlModifier);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("one\ntwone"));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), QStringLiteral("one\ntwo"));
}

// The same chord, Ctrl+D, is pressed twice: with the menu item enabled the menu runs and the text
// stays; with it disabled the key falls to the editor's own command, which duplicates the line.
TEST_F(EditorTest, AnEnabledMenuItemWithTheSameChordWins) {
    QMainWindow window;
    QMenu* menu = window.menuBar()->addMenu(QStringLiteral("Edit"));
    int menuRuns = 0;
    QAction* action = menu->addAction(QStringLiteral("Duplicate"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    QObject::connect(action, &QAction::triggered, [&] { ++menuRuns; });
    editor->textView()->setParent(nullptr);
    window.setCentralWidget(editor->textView());
    window.show();
    // A window's shortcuts fire only while that window is the active one.
    QApplication::setActiveWindow(&window);
    editor->textView()->setFocus();
    editor->setText(QStringLiteral("x"));
    caret(1);
    key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(menuRuns, 1);
    EXPECT_EQ(editor->text(), QStringLiteral("x"));
    action->setEnabled(false);
    key(Qt::Key_D, Qt::ControlModifier);
    // Still 1: the disabled item did not run, so the second "x" comes from the editor alone.
    EXPECT_EQ(menuRuns, 1);
    EXPECT_EQ(editor->text(), QStringLiteral("x\nx"));
    // An upper-case key equivalent carries Shift.
    QKeyEvent shiftK(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    QKeyEvent plainK(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
    menu->addAction(QStringLiteral("Delete Line"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    // The item asks for Ctrl+Shift+K, so the same key without Shift must not match it.
    EXPECT_TRUE(SQLTextView::enabledMenuItem(shiftK, window.menuBar()));
    EXPECT_FALSE(SQLTextView::enabledMenuItem(plainK, window.menuBar()));
    // Gives the view back before the window is destroyed, which would delete its central widget.
    window.takeCentralWidget();
}

TEST_F(EditorTest, CtrlClickNavigatesOnlyInSqlWithAHandler) {
    editor->setText(QStringLiteral("SELECT * FROM dbo.Orders"));
    std::vector<std::pair<EditorNavigation, qsizetype>> asked;
    // Offset 20 is the "d" of Orders, which starts at 18. Scintilla takes byte positions, so the
    // offset is converted first; the few pixels added move the point from the character's top left
    // corner to inside it.
    const QPoint onOrders = [&] {
        const qint64 p = editor->positions().position(20);
        return QPoint(
            int(editor->textView()->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0ul, long(p))) +
                2,
            int(editor->textView()->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0ul, long(p))) +
                5);
    }();
    QTest::mouseClick(editor->textView()->viewport(), Qt::LeftButton, Qt::ControlModifier, onOrders);
    EXPECT_TRUE(asked.empty()); // no handler: QScintilla's click
    QObject::connect(&*editor, &SQLEditorControllerPrivate::navigationRequested, &*editor,
                     [&](EditorNavigation n, qsizetype at) { asked.emplace_back(n, at); });
    QTest::mouseClick(editor->textView()->viewport(), Qt::LeftButton, Qt::ControlModifier, onOrders);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, EditorNavigation::goToDefinition);
    EXPECT_EQ(asked[0].second, 20);
    // The click also places the caret at the offset it reports.
    EXPECT_EQ(editor->selection(), (TextRange{20, 20}));
    editor->setLanguage(EditorLanguage::xml);
    QTest::mouseClick(editor->textView()->viewport(), Qt::LeftButton, Qt::ControlModifier, onOrders);
    // In XML the same click asks for nothing, though the handler is still connected.
    EXPECT_EQ(asked.size(), 1u);
}

class DropTest : public EditorTest {
protected:
    // The file is closed, and so flushed, as `f` goes out of scope; the returned path can be read
    // straight away.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // Plays a whole drop: the drag's entry, the drop, then the wait for the files to be read and
    // for their text to go in. The events only point to the mime data, so it is deleted last.
    void drop(const QList<QUrl>& urls) {
        auto* mime = new QMimeData;
        mime->setUrls(urls);
        // Qt delivers a drop only to the widget that accepted the drag's entry.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->textView()->viewport(), &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->textView()->viewport(), &event);
        editor->pendingDrop().waitForFinished();
        settle();
        delete mime;
    }
    QTemporaryDir dir;
};

TEST_F(DropTest, ReadableFilesAreJoinedAndFoldersSkipped) {
    const QString a = write(QStringLiteral("a.sql"), "SELECT 1;");
    const QString b = write(QStringLiteral("b.sql"), "\xEF\xBB\xBFSELECT N'\xC3\xA9';");
    editor->setText(QString());
    // The folder sits between the two files and leaves no blank line in the result: the pieces are
    // joined by one line break. The UTF-8 byte order mark that opens b.sql does not reach the text
    // either.
    drop({QUrl::fromLocalFile(a), QUrl::fromLocalFile(dir.path()), QUrl::fromLocalFile(b)});
    EXPECT_EQ(editor->text(), QStringLiteral("SELECT 1;\nSELECT N'é';"));
    EXPECT_EQ(editor->selection().start, editor->text().size());
    // Both files went in as one step, so one undo empties the editor again.
    editor->textView()->undo();
    EXPECT_EQ(editor->text(), QString());
}

TEST_F(DropTest, AFileOverTheLimitIsSkippedLikeAnUnreadableOne) {
    const QString small = write(QStringLiteral("small.sql"), "SELECT 1;");
    const QString big = write(QStringLiteral("big.bak"), QByteArray(2048, 'x'));
    // The 2048 byte file comes first and exceeds the limit of 1024; it is left out without an
    // empty entry, and the file after it is still read.
    const QStringList texts =
        DroppedFiles::read({QUrl::fromLocalFile(big), QUrl::fromLocalFile(small)}, /*limit=*/1024);
    EXPECT_EQ(texts, QStringList{QStringLiteral("SELECT 1;")});
    EXPECT_EQ(DroppedFiles::maxFileSize, 64ll * 1024 * 1024);
    // A sparse file just over 64 MB takes no memory to make, and is not read.
    QFile sparse(dir.filePath(QStringLiteral("backup.bak")));
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    // One byte over is the smallest size that must be refused.
    ASSERT_TRUE(sparse.resize(DroppedFiles::maxFileSize + 1));
    sparse.close();
    editor->setText(QStringLiteral("x"));
    drop({QUrl::fromLocalFile(sparse.fileName())});
    EXPECT_EQ(editor->text(), QStringLiteral("x"));
}

} // namespace orvek
