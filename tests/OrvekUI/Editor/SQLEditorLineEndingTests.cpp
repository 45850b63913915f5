// The text's line ending is its document's: each pane over it, and a text taken in by slices or on a
// worker, writes the ending the text was set with, through Return and through a paste.
#include "EditorFixture.h"

#include <QClipboard>

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;

struct LoadWay {
    const char* name;
    qsizetype slice;
    qsizetype inBackgroundFrom;
};

TEST_F(EditorTest, EveryPaneWritesTheEndingTheTextWasSetWithHoweverItWasTakenIn) {
    const std::vector<LoadWay> ways{
        {"whole", qsizetype(1) << 20, qsizetype(8) << 20},
        {"in slices", 200, qsizetype(8) << 20},
        {"on a worker", 200, 1},
    };
    for (const LoadWay& way : ways) {
        for (const QString& ending : {u"\r\n"_s, u"\r"_s, u"\n"_s}) {
            SCOPED_TRACE(std::string(way.name) + (ending == u"\r"_s   ? " CR"
                                                  : ending == u"\n"_s ? " LF"
                                                                      : " CR LF"));
            auto first = make();
            first->loadSlice = way.slice;
            first->loadInBackgroundFrom = way.inBackgroundFrom;
            QString text;
            for (int i = 0; i < 40; ++i)
                text += u"SELECT %1 AS n;"_s.arg(i) + ending;
            first->setText(text);
            first->finishLoading();
            ASSERT_EQ(first->text(), text);
            auto second = make(first.get());
            QString expected = text;
            for (SQLEditorControllerPrivate* pane : {first.get(), second.get()}) {
                pane->textView()->setFocus();
                pane->setSelection({pane->text().size(), pane->text().size()});
                QTest::keyClick(pane->textView(), Qt::Key_Return);
                expected += ending;
                EXPECT_EQ(pane->text(), expected);
                QApplication::clipboard()->setText(u"a\nb\r\nc"_s);
                pane->textView()->paste();
                expected += u"a"_s + ending + u"b"_s + ending + u"c"_s;
                EXPECT_EQ(pane->text(), expected);
            }
        }
    }
}

// A file rewritten elsewhere comes back with the endings it has now, and Return writes those.
TEST_F(EditorTest, ATextReplacedFromOutsideTakesItsOwnEnding) {
    editor->setText(u"SELECT 1;\nSELECT 2;\n"_s);
    editor->replaceExternally(u"SELECT 1;\r\nSELECT 3;\r\n"_s);
    EXPECT_EQ(editor->lineEnding(), LineEnding::crLf);
    editor->setSelection({9, 9});
    QTest::keyClick(editor->textView(), Qt::Key_Return);
    EXPECT_EQ(editor->text(), u"SELECT 1;\r\n\r\nSELECT 3;\r\n"_s);
}

} // namespace
} // namespace orvek
