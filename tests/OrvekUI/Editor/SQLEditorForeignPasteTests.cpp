// A paste from a clipboard another program owns (xclip, on a virtual display of the test's own) is
// read off the window's thread and then goes in as a paste of the same text would: a short one at
// once, a long one by slices. What is typed meanwhile waits and goes in after it, in order. An
// owner with no text, or one that never answers, pastes nothing, the window turning all the while.
// The view is pointed at the test's display in place of the application's (the tests run on the
// offscreen platform); from there on the road is the one a paste takes on an X11 display.
#include "EditorFixture.h"
#include "support/X11TestDisplay.h"

#include "support/BusyPool.h"
#include "support/EventLoopWait.h"

#include <QClipboard>
#include <QThreadPool>
#include <QTimer>

#include <memory>

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// A copied script of about `bytes` bytes, with CR LF breaks as Windows tools write them.
QByteArray copiedScript(qsizetype bytes) {
    QByteArray text;
    for (int i = 0; text.size() < bytes; ++i)
        text += "INSERT INTO Sales.OrderLines (OrderID, Description) VALUES (" + QByteArray::number(i) +
                ", N'Gr\xC3\xBC\xC3\x9F"
                "e \xF0\x9F\x98\x80');\r\n";
    return text;
}

class ForeignPasteTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        if (!test::X11TestDisplay::available()) GTEST_SKIP() << "needs Xvfb and xclip";
        display = std::make_unique<test::X11TestDisplay>();
        ASSERT_FALSE(display->name().isEmpty());
        readFrom(5000ms);
        view()->foreignPasteInput().pollInterval = 0;
        // What Qt's clipboard holds here is not what the other program owns: a paste that took it
        // would show.
        QApplication::clipboard()->setText(u"-- not the other program's"_s);
    }
    SQLTextView* view() { return editor->textView(); }
    void readFrom(std::chrono::milliseconds answerWithin) {
        view()->setForeignClipboard(ForeignClipboard{
            [name = display->name()] { return std::optional<QByteArray>(name); }, answerWithin});
    }
    bool pasteEnded() {
        return test::waitUntil([&] {
            return !view()->isReadingClipboard() && !editor->isPasting() &&
                   !view()->foreignPasteInput().holding();
        });
    }

    std::unique_ptr<test::X11TestDisplay> display;
};

TEST_F(ForeignPasteTest, TheTextIsReadAsideAndWhatIsTypedMeanwhileGoesInAfterIt) {
    const QString lfScript = u"SELECT 1;\nSELECT 2;\n"_s;
    const QString crlfScript = u"SELECT 1;\r\nSELECT 2;\r\n"_s;
    const QByteArray large = copiedScript(3'000'000);
    QString largeLf = QString::fromUtf8(large);
    largeLf.replace(u"\r\n"_s, u"\n"_s);
    struct Case {
        const char* name;
        QString script;
        TextRange selection;
        QByteArray copied;
        bool byKey;       // Ctrl+V, else the view's paste (what the Edit menu calls)
        QString expected; // with "ab" typed while the clipboard was read
        // Offered as a column selection, by a client of the test's own, and nothing typed.
        bool column = false;
    };
    const std::vector<Case> cases{
        {"a short statement at the caret, by the key",
         crlfScript,
         {11, 11},
         "SELECT N'\xC3\xA9t\xC3\xA9';\r\n",
         true,
         u"SELECT 1;\r\nSELECT N'\u00E9t\u00E9';\r\nabSELECT 2;\r\n"_s},
        {"a short statement over a selection, by paste()",
         lfScript,
         {0, 9},
         "SELECT 3;",
         false,
         u"SELECT 3;ab\nSELECT 2;\n"_s},
        {"megabytes of CR LF lines at the end of an LF text, by the key",
         lfScript,
         {20, 20},
         large,
         true,
         lfScript + largeLf + u"ab"_s},
        {"a column selection of another editor",
         lfScript,
         {0, 0},
         "-- \n-- ",
         true,
         u"-- SELECT 1;\n-- SELECT 2;\n"_s,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->setText(c.script);
        editor->setSelection(c.selection);
        ASSERT_TRUE(c.column ? display->ownOffering({"UTF8_STRING", "MSDEVColumnSelect"}, c.copied)
                             : display->ownWithXclip(c.copied));
        if (c.byKey)
            key(Qt::Key_V, Qt::ControlModifier);
        else
            view()->paste();
        ASSERT_TRUE(view()->isReadingClipboard());
        if (!c.column) type(u"ab"_s);
        EXPECT_EQ(editor->text(), c.script);
        ASSERT_TRUE(pasteEnded());
        EXPECT_EQ(editor->text().size(), c.expected.size());
        EXPECT_TRUE(editor->text() == c.expected)
            << editor->text().first(std::min<qsizetype>(200, editor->text().size())).toStdString();
        if (c.column) continue;
        const qsizetype caretAt = c.expected.indexOf(u"ab"_s) + 2;
        EXPECT_EQ(editor->selection(), (TextRange{caretAt, caretAt}));
    }
}

TEST_F(ForeignPasteTest, AnOwnerWithoutTextOrThatNeverAnswersPastesNothingAndTheWindowTurns) {
    const QString script = u"SELECT 1;\r\nSELECT 2;\r\n"_s;
    struct Case {
        const char* name;
        bool silent; // else xclip with an image
    };
    for (const Case& c : {Case{"an owner that never answers", true}, Case{"an owner of an image", false}}) {
        SCOPED_TRACE(c.name);
        editor->setText(script);
        caret(11);
        ASSERT_TRUE(c.silent ? display->ownSilently()
                             : display->ownWithXclip("\x89PNG\r\n\x1A\n", "image/png"));
        // Short enough for a test, long enough for the turns below to come while the read waits.
        readFrom(c.silent ? 300ms : 5000ms);
        key(Qt::Key_V, Qt::ControlModifier);
        bool turned = false;
        QTimer::singleShot(0, view(), [&] { turned = view()->isReadingClipboard(); });
        type(u"x"_s);
        if (c.silent) {
            QCoreApplication::processEvents();
            EXPECT_TRUE(turned);
        }
        ASSERT_TRUE(pasteEnded());
        EXPECT_EQ(editor->text(), u"SELECT 1;\r\nxSELECT 2;\r\n"_s);
    }
}

// The read has a thread of its own: work that fills the shared pool (a file read, a pass over a
// long text) does not keep the paste, and the keys typed after it, waiting.
TEST_F(ForeignPasteTest, ThePasteGoesInWhileTheSharedPoolIsBusy) {
    editor->setText(u"SELECT 1;\n"_s);
    caret(0);
    ASSERT_TRUE(display->ownWithXclip("-- first\n"));
    // Passes over the texts of the tests before may still be running (some hand their results to
    // this thread as they end): they end first, with the event loop turning, so that every worker
    // can be held.
    ASSERT_TRUE(test::waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
    test::BusyPool busy;
    ASSERT_TRUE(busy.hold());
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(test::waitUntil([&] { return editor->text() == u"-- first\nSELECT 1;\n"_s; }));
    busy.release();
    // The held workers go before the pool that holds them.
    EXPECT_TRUE(test::waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
}

} // namespace
} // namespace orvek
