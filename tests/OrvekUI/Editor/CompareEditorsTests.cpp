// Two texts side by side: shading, character marks, gap bars, alignment and scrolling together.
#include "OrvekUI/Editor/CompareEditors.h"
#include "OrvekUI/Editor/SQLTheme.h"
#include "OrvekUI/Editor/ScintillaCall.h"

#include <QApplication>
#include <QDir>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

using Sci = QsciScintillaBase;

void settle(int rounds = 4) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
}

QString numbered(int from, int count) {
    QString out;
    for (int i = from; i < from + count; ++i)
        out += u"SELECT "_s + QString::number(i) + u";\n"_s;
    return out;
}

} // namespace

class CompareTest : public ::testing::Test {
protected:
    void SetUp() override {
        compare = std::make_unique<CompareEditorsController>();
        compare->view()->resize(800, 300);
        compare->view()->show();
        compare->equalizeSides();
        settle();
    }
    void showTexts(const QString& l, const QString& r, TextDiff::Options options = {},
                   EditorLanguage language = EditorLanguage::sql) {
        compare->show(l, r, TextDiff(l, r, options), language, options);
        settle();
    }
    void keep(const QString& name) {
        const QString dir = qEnvironmentVariable("ORVEK_GRAB_DIR");
        if (!dir.isEmpty()) compare->view()->grab().save(QDir(dir).filePath(name));
    }
    QColor pixel(DiffPane& pane, qsizetype line, int x) {
        const QImage image = pane.textView()->viewport()->grab().toImage();
        return image.pixelColor(x, pane.lineRect(line).center().y());
    }
    std::unique_ptr<CompareEditorsController> compare;
};

TEST_F(CompareTest, LinesCharactersAndGapsAreShaded) {
    const QString left = u"SELECT a FROM t;\nDELETE x;\nSELECT 1;\n"_s;
    const QString right = u"SELECT b FROM t;\nSELECT 1;\nINSERT y;\n"_s;
    showTexts(left, right);
    keep(u"compare-light.png"_s);
    DiffPane& l = compare->left();
    DiffPane& r = compare->right();
    EXPECT_EQ(l.lineKinds()[0], TextDiff::Kind::changed);
    ASSERT_EQ(l.characterRanges().size(), 1u);
    EXPECT_EQ(l.characterRanges()[0], (TextRange{7, 8}));
    EXPECT_EQ(r.characterRanges()[0], (TextRange{7, 8}));
    const QColor base = l.textView()->palette().color(QPalette::Base);
    const EditorColors colors = SQLTheme::colors(l.textView()->palette());
    // Removed red-ish on the left, added green-ish on the right, same lines plain.
    const QColor removed = pixel(l, 1, 300);
    EXPECT_GT(removed.red() - removed.green(), 10);
    const QColor added = pixel(r, 2, 300);
    EXPECT_GT(added.green() - added.red(), 5);
    EXPECT_EQ(pixel(l, 2, 300), base);
    Q_UNUSED(colors);
    // Where the other side has lines this one lacks: a gap bar.
    // (A hunk with lines on both sides, changed and removed here, adds no gap.)
    EXPECT_EQ(l.gapMarkers(), (std::vector<qsizetype>{3}));
    EXPECT_TRUE(r.gapMarkers().empty());
    const QImage image = l.textView()->viewport()->grab().toImage();
    const int barY = l.lineRect(3).top();
    EXPECT_NE(image.pixelColor(300, barY), pixel(l, 3, 300));
    // Gutter numbers count the diff's lines.
    EXPECT_GT(r.gutterWidth(), 0);
    compare->setShowLineNumbers(false);
    EXPECT_EQ(r.gutterWidth(), 0);
    EXPECT_FALSE(compare->showLineNumbers());
}

TEST_F(CompareTest, KeywordsAreColouredWhereTheyStandAfterAccentsEmojiAndALoneSurrogate) {
    // Each line puts a keyword after characters of one, two, three and four UTF-8 bytes; the last
    // text holds a lone surrogate, which the editor encodes in its own way.
    const QString accents = u"-- caf\u00e9 \u20ac \U0001F600\nSELECT 'na\u00efve' FROM t;\nDELETE x;\n"_s;
    QString lone = u"-- x"_s;
    lone += QChar(0xD800);
    lone += u"\nSELECT 1 FROM u;\n"_s;
    for (const QString& text : {accents, lone}) {
        SCOPED_TRACE(text.toStdString());
        showTexts(text, text + u"SELECT 2;\n"_s);
        QsciScintillaBase* view = compare->left().textView();
        const qint64 length = sci(view, Sci::SCI_GETLENGTH);
        // Every keyword's first and last byte carry the keyword style, and the byte before it doesn't.
        const qint64 keyword = sci(view, Sci::SCI_GETSTYLEAT, sci(view, Sci::SCI_POSITIONFROMLINE, 1));
        EXPECT_NE(keyword, sci(view, Sci::SCI_GETSTYLEAT, 0)) << "SELECT styled apart from the comment";
        for (const char* word : {"SELECT", "FROM"}) {
            const QByteArray all = QByteArray::fromRawData(
                reinterpret_cast<const char*>(sci(view, Sci::SCI_GETCHARACTERPOINTER)), length);
            const qsizetype at = all.indexOf(word);
            ASSERT_GE(at, 0) << word;
            const qsizetype last = at + qsizetype(qstrlen(word)) - 1;
            EXPECT_EQ(sci(view, Sci::SCI_GETSTYLEAT, at), keyword) << word;
            EXPECT_EQ(sci(view, Sci::SCI_GETSTYLEAT, last), keyword) << word;
            EXPECT_NE(sci(view, Sci::SCI_GETSTYLEAT, at - 1), keyword) << word;
        }
    }
}

TEST_F(CompareTest, AnEmptySideShowsNothingAndTheOtherIsAllAdded) {
    showTexts(QString(), u"SELECT 1;\nSELECT 2;"_s);
    EXPECT_TRUE(compare->left().lineKinds().empty());
    EXPECT_EQ(compare->right().lineKinds(),
              (std::vector<TextDiff::Kind>{TextDiff::Kind::added, TextDiff::Kind::added}));
    const QColor base = compare->left().textView()->palette().color(QPalette::Base);
    EXPECT_EQ(pixel(compare->left(), 0, 300), base);
}

TEST_F(CompareTest, CarriageReturnsAlignAndOptionsHideCaseAndSpace) {
    showTexts(u"SELECT a,\r\n  b FROM t;\r\n"_s, u"SELECT a,\r\n  c FROM t;\r\n"_s);
    ASSERT_EQ(compare->left().characterRanges().size(), 1u);
    EXPECT_EQ(compare->left().characterRanges()[0], (TextRange{13, 14})); // "b", after the CR LF
    showTexts(u"select A from t;\nx\n"_s, u"SELECT a FROM t;\ny\n"_s, TextDiff::Options{false, true});
    EXPECT_EQ(compare->left().lineKinds()[0], TextDiff::Kind::same);
    showTexts(u"SELECT  a;\nSELECT 1;\n"_s, u"SELECT a ;\nSELECT 2;\n"_s, TextDiff::Options{true, false});
    for (const TextRange& r : compare->left().characterRanges())
        EXPECT_NE(compare->left().text().at(r.start), u' ');
}

TEST_F(CompareTest, RowsOutsideTheTextsAreSkipped) {
    const TextDiff other(u"a\nb\nc\nd\ne\n"_s, u"a\nB\nc\nD\nE\n"_s, {});
    compare->show(u"a\n"_s, u"x\n"_s, other, EditorLanguage::text, {});
    settle();
    for (const TextRange& r : compare->left().characterRanges())
        EXPECT_LE(r.end, 2);
    EXPECT_LE(compare->left().lineKinds().size(), 2u);
}

TEST_F(CompareTest, PanesScrollTogetherAndRevealShowsAHunk) {
    const QString left = numbered(0, 200);
    const QString right = numbered(0, 50) + numbered(1000, 20) + numbered(50, 150);
    showTexts(left, right);
    DiffPane& l = compare->left();
    DiffPane& r = compare->right();
    // The right pane's top line 100 aligns with left line 80.
    sci(r.textView(), Sci::SCI_SETFIRSTVISIBLELINE, 100); // as the user scrolls
    settle();
    EXPECT_EQ(l.topLine(), 80);
    settle();
    EXPECT_EQ(r.topLine(), 100); // the left pane's own report does not scroll the right back
    const TextDiff diff(left, right, {});
    ASSERT_FALSE(diff.hunks().empty());
    compare->reveal(diff.hunks()[0]);
    settle();
    EXPECT_EQ(r.topLine(), 47);
    EXPECT_EQ(l.topLine(), 47);
    const TextDiff::Hunk early{{0, 1}, {1, 2}, {1, 2}};
    compare->reveal(early);
    settle();
    EXPECT_EQ(l.topLine(), 0);
    // show keeps the left pane's top line.
    l.scroll(60);
    settle();
    showTexts(left, right + u"SELECT 9999;\n"_s);
    EXPECT_EQ(l.topLine(), 60);
    keep(u"compare-scrolled.png"_s);
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::Text, QColor(0xE6, 0xE6, 0xE6));
    compare->view()->setPalette(dark);
    showTexts(u"SELECT a FROM t;\nDELETE x;\nSELECT 1;\n"_s, u"SELECT b FROM t;\nSELECT 1;\nINSERT y;\n"_s);
    keep(u"compare-dark.png"_s);
}

} // namespace orvek
