// The problem display drawn over real editors: gutter, squiggles, fills, ticks, counter and tips.
#include "DiagnosticsFixture.h"

#include "OrvekUI/Editor/GutterLayout.h"
#include "OrvekUI/Editor/SQLTheme.h"
#include "OrvekUI/Editor/ScintillaCall.h"

#include <QDir>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolButton>
#include <cmath>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// QPalette::setColor without a group sets the active, inactive and disabled colours together, so
// the look doesn't depend on whether the test window has focus. Roles not named here keep their
// defaults.
QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    p.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    p.setColor(QPalette::Text, QColor(0xE6, 0xE6, 0xE6));
    p.setColor(QPalette::WindowText, QColor(0xE6, 0xE6, 0xE6));
    p.setColor(QPalette::Button, QColor(0x32, 0x32, 0x32));
    p.setColor(QPalette::ButtonText, QColor(0xE6, 0xE6, 0xE6));
    p.setColor(QPalette::Highlight, QColor(0x2F, 0x6F, 0xD0));
    p.setColor(QPalette::PlaceholderText, QColor(0x9A, 0x9A, 0x9A));
    return p;
}

// How many pixels of a rectangle are near a colour.
int countNear(const QImage& image, const QRect& area, const QColor& color, int tolerance = 150) {
    // Distance is the sum of the three channel differences. The default of 150 allows about 50 per
    // channel, so antialiased edges still count, while white against the red E0332F is 31 + 204 +
    // 208 = 443 and does not.
    int n = 0;
    // Clipping to the image keeps pixelColor in range. An area wholly outside it leaves an empty
    // rectangle, so the loops don't run and the count is 0.
    const QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                    std::abs(c.blue() - color.blue()) <=
                tolerance)
                ++n;
        }
    return n;
}

} // namespace

// Adds pictures of the viewport to the diagnostics fixture. Rectangles from the renderer can be
// used directly as pixel areas in these pictures as long as the device pixel ratio is 1.
class ProblemViewTest : public DiagnosticsTest {
protected:
    // Pending layout and repaint work has to settle first, or the picture could show the state
    // before the last change.
    QImage grab() {
        settle(2);
        return editor->textView()->viewport()->grab().toImage();
    }
    // Saves a picture for a person to look at when ORVEK_GRAB_DIR names a folder.
    void keep(const QString& name) {
        // Without the variable nothing is written, so ordinary runs leave no files behind.
        const QString dir = qEnvironmentVariable("ORVEK_GRAB_DIR");
        if (!dir.isEmpty()) editor->textView()->grab().save(QDir(dir).filePath(name));
    }
    // Read from the view's current palette on each call: after a switch to the dark palette the
    // same call gives the dark shades.
    EditorColors colors() { return SQLTheme::colors(editor->textView()->palette()); }
};

// Each text is checked as SQL and then as plain text, since both must break lines at LF, CR and
// CRLF alike. An empty last line gets no number unless it is the one line of an empty text.
TEST_F(ProblemViewTest, GutterNumbersEveryLineTheEditorBreaks) {
    struct Case {
        QString text;
        std::vector<qsizetype> numbers;
    };
    const Case cases[] = {
        {u""_s, {1}},
        {u"a\nb\nc"_s, {1, 2, 3}},
        {u"a\nb\n"_s, {1, 2}},     // no number beside the empty last line
        {u"a\rb\nc"_s, {1, 2, 3}}, // a lone CR breaks a line as Go to Line counts it
        {u"a\rb\rc\r"_s, {1, 2, 3}},
        {u"a\r\nb\r\n\r\nc"_s, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        editor->setText(c.text);
        settle();
        std::vector<qsizetype> numbers;
        for (const LineLabel& label : editor->renderer().lineLabels())
            numbers.push_back(label.number);
        EXPECT_EQ(numbers, c.numbers) << c.text.toStdString();
        // A plain-text tab numbers the same lines.
        editor->setLanguage(EditorLanguage::text);
        settle();
        numbers.clear();
        for (const LineLabel& label : editor->renderer().lineLabels())
            numbers.push_back(label.number);
        EXPECT_EQ(numbers, c.numbers) << "text: " << c.text.toStdString();
        // Back to SQL, or the next case would start as plain text.
        editor->setLanguage(EditorLanguage::sql);
    }
    // With word wrap a long line is numbered once, on its first row.
    editor->setWordWrap(true);
    // 407 characters on the first line, meant to be wider than the view.
    editor->setText(u"SELECT "_s + QString(400, u'x') + u"\nSELECT 2"_s);
    settle();
    const auto labels = editor->renderer().lineLabels();
    // The wrapped line takes several rows but has one label.
    ASSERT_EQ(labels.size(), 2u);
    // The second label is more than one row down, which shows that the line really wrapped.
    EXPECT_GT(labels[1].y - labels[0].y, labels[0].height);
}

// The width is a left margin, the digits of the line count and 8 more, with 44 as the minimum. The
// margin is 31 for SQL and 4 otherwise. With digits 7 wide, 12345 lines give 31 + 35 + 8 = 74.
TEST_F(ProblemViewTest, GutterWidthFollowsLineCountAndLanguage) {
    const double digit = QFontMetricsF(SQLTheme::gutterFont()).horizontalAdvance(u'0');
    EXPECT_EQ(GutterLayout(5, true).width, qMax(44, int(std::ceil(31 + digit + 8))));
    EXPECT_EQ(GutterLayout(12345, true).width, int(std::ceil(31 + 5 * digit + 8)));
    EXPECT_EQ(GutterLayout(100000, false).width, qMax(44, int(std::ceil(4 + 6 * digit + 8))));
    editor->setText(QString(u"x\n"_s).repeated(20000));
    settle();
    // 20000 line breaks make 20001 lines, because the empty line after the last break counts for
    // the width though it has no label.
    EXPECT_EQ(editor->gutterWidth(), GutterLayout(20001, true).width);
    editor->setLanguage(EditorLanguage::json);
    // Five digits without the SQL margin need 4 + 5 × digit + 8, which stays at or under 44 for
    // digits up to 6.4 wide, so the minimum applies.
    EXPECT_EQ(editor->gutterWidth(), 44);
    editor->setShowLineNumbers(false);
    EXPECT_EQ(editor->gutterWidth(), 0);
    EXPECT_EQ(editor->renderer().lineLabels().empty(), false); // labels still exist; the gutter hides them
}

// Pixels are counted in narrow bands at the bottom of each row, where squiggles and dashes lie.
// Three server problems sit on the first line at 7, 16 and 28; the run error covers SELECT on the
// second line, which starts at 38.
TEST_F(ProblemViewTest, SquigglesDashesAndRunFillsAreDrawnUnderTheirText) {
    editor->setText(u"SELECT bad FROM worse WHERE info = 1;\nSELECT 2;"_s);
    caret(40);
    // Each range here fits on one row, so the first rectangle is the whole of it; at(0) throws if
    // the range has no row in view.
    const auto rowRect = [&](TextRange r) { return editor->renderer().diagnosticRects(r).at(0); };
    const QRect errorRect = rowRect({7, 10}), warnRect = rowRect({16, 21}), infoRect = rowRect({28, 32}),
                runRect = rowRect({38, 44});
    // The baseline picture. It proves that the red counted later comes from the problems and not
    // from syntax colours.
    const QImage before = grab();
    editor->setDiagnostics({problem(7, 10, V::error), problem(16, 21, V::warning), problem(28, 32, V::info)},
                           S::server);
    // Sources are kept apart: setting the run errors leaves the server's problems in place, as the
    // picture taken next shows.
    editor->setDiagnostics({problem(38, 44, V::error)}, S::run);
    const QImage after = grab();
    keep(u"problems-light.png"_s);
    // QRect::bottom() is the last row of pixels inside the rectangle, so this band is the lowest 5
    // pixels of the text row.
    const QRect underError(errorRect.left(), errorRect.bottom() - 4, errorRect.width(), 5);
    EXPECT_EQ(countNear(before, underError, colors().red), 0);
    EXPECT_GT(countNear(after, underError, colors().red), 4);
    const QRect underWarning(warnRect.left(), warnRect.bottom() - 4, warnRect.width(), 5);
    EXPECT_GT(countNear(after, underWarning, colors().yellow), 4);
    const QRect underInfo(infoRect.left(), infoRect.bottom() - 3, infoRect.width(), 4);
    EXPECT_GT(countNear(after, underInfo, SQLTheme::infoColor(), 120), 2);
    // A run error: a faint red fill, never a squiggle.
    const QColor fill = after.pixelColor(runRect.left() + 1, runRect.top() + 1);
    const QColor plain = before.pixelColor(runRect.left() + 1, runRect.top() + 1);
    // Red minus green measures the tint without fixing the fill's exact shade, which is faint and
    // mixed with the background.
    EXPECT_GT(fill.red() - fill.green(), plain.red() - plain.green());
    const QRect underRun(runRect.left(), runRect.bottom() - 3, runRect.width(), 4);
    // The tolerance is tighter here so that the faint fill isn't counted as the full red of a
    // squiggle.
    EXPECT_EQ(countNear(after, underRun, colors().red, 60), 0);
    // Its gutter icon: red beside line 2.
    const auto labels = editor->renderer().lineLabels();
    ASSERT_GE(labels.size(), 2u);
    EXPECT_GT(countNear(after, QRect(2, labels[1].y, 12, labels[1].height), QColor(0xE0, 0x33, 0x2F)), 10);
    // The first line has a server error but no run error, and so no icon.
    EXPECT_EQ(countNear(after, QRect(2, labels[0].y, 12, labels[0].height), QColor(0xE0, 0x33, 0x2F)), 0);

    // A new palette must reach the drawing without the problems being set again. The text doesn't
    // move, so the band under the error is still the right place to look.
    editor->textView()->setPalette(darkPalette());
    settle();
    keep(u"problems-dark.png"_s);
    const QImage dark = grab();
    EXPECT_GT(countNear(dark, underError, colors().red), 4);
}

// Scintilla counts positions in bytes and the editor in QString units. The text is plain ASCII, so
// the same numbers serve for both.
TEST_F(ProblemViewTest, ProblemRectsFollowWrappedRowsAsScintillaPlacesThem) {
    // The rows a problem covers, read one position at a time from Scintilla: each row runs from its
    // first position to the line's end on the last row, or one digit past its last position.
    editor->setWordWrap(true);
    const QString text = u"SELECT "_s + QString(400, u'x') + u"\nSELECT 2;"_s;
    editor->setText(text);
    settle();
    SQLTextView* view = editor->textView();
    const int h = int(sci(view, QsciScintillaBase::SCI_TEXTHEIGHT, 0));
    // SCI_TEXTWIDTH needs a string argument, so it goes through SendScintilla directly.
    const int digit =
        int(view->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, QsciScintillaBase::STYLE_DEFAULT, "0"));
    auto xAt = [&](qint64 p) { return int(sci(view, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, p)); };
    auto yAt = [&](qint64 p) { return int(sci(view, QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, p)); };
    // Walks from `start` to `end` and closes a rectangle each time the y coordinate changes.
    auto expected = [&](qint64 start, qint64 end) {
        std::vector<QRect> rows;
        qint64 rowStart = start;
        for (qint64 p = start + 1; p <= end; ++p) {
            const bool sameRow = yAt(p) == yAt(rowStart);
            // Still inside the row and not yet at the end, so the current row keeps growing.
            if (p < end && sameRow) continue;
            // If the range ends on this row, its right edge is the x of `end`. If the text goes on
            // in the next row, x there starts again at the left, so the edge is taken from the
            // last position on this row plus one digit.
            const int right = p == end && sameRow ? xAt(end) : xAt(p - 1) + digit;
            // At least 1 wide, so a row never vanishes.
            rows.emplace_back(xAt(rowStart), yAt(rowStart), qMax(1, right - xAt(rowStart)), h);
            // `p` is the first position of the next row. If it is also `end`, the loop stops and
            // that row, which holds no character of the range, gets no rectangle.
            rowStart = p;
        }
        return rows;
    };
    struct Case {
        qsizetype start, end;
        size_t minimumRows;
    };
    const Case cases[] = {
        {0, 407, 2},   // the whole wrapped line
        {3, 300, 2},   // starting and ending inside rows
        {100, 105, 1}, // inside one row
        {408, 417, 1}, // the short line after it, to the end of the text
    };
    for (const Case& c : cases) {
        const auto rects = editor->renderer().diagnosticRects({c.start, c.end});
        EXPECT_EQ(rects, expected(c.start, c.end)) << c.start << ".." << c.end;
        // Guards the comparison itself: if the text had not wrapped, both sides could agree on a
        // single row and prove nothing about wrapping.
        EXPECT_GE(rects.size(), c.minimumRows) << c.start << ".." << c.end;
    }
}

// The text has 9 characters, so {3, 3} is empty and {9, 20} starts at its end. Neither has a
// rectangle, yet an empty error and a warning at 50 both keep their tick.
TEST_F(ProblemViewTest, EmptyOrOutsideProblemsDrawNothingButStillTick) {
    editor->setText(u"SELECT 1;"_s);
    EXPECT_TRUE(editor->renderer().diagnosticRects({3, 3}).empty());
    EXPECT_TRUE(editor->renderer().diagnosticRects({9, 20}).empty());
    editor->setDiagnostics({problem(3, 3), problem(50, 60, V::warning), problem(0, 1, V::info)}, S::server);
    // ticks takes the height to lay out for, so positions can be checked without resizing the
    // strip.
    const auto ticks = editor->problems().strip()->ticks(200);
    ASSERT_EQ(ticks.size(), 2u); // information gets no tick
    EXPECT_TRUE(ticks[0].isError);
    EXPECT_EQ(ticks[0].y, 0); // a one-line text ticks at the top
}

// 100 lines that each end in a break make 101 lines. The last SELECT is on line index 99, so its
// tick belongs near 300 × 99 / 101, about 294.
TEST_F(ProblemViewTest, TicksArePlacedByLineAndNeverBelowTheStrip) {
    QString text;
    for (int i = 0; i < 100; ++i)
        text += u"SELECT "_s + QString::number(i) + u";\n"_s;
    editor->setText(text);
    const qsizetype lastLine = text.lastIndexOf(u"SELECT"_s);
    // Given out of order on purpose: the last line's problem comes second but its tick is third,
    // so the ticks are sorted by place.
    editor->setDiagnostics({problem(0, 6, V::warning), problem(lastLine, lastLine + 6), problem(0, 6)},
                           S::server);
    const auto ticks = editor->problems().strip()->ticks(300);
    ASSERT_EQ(ticks.size(), 3u);
    // A tick is 2 high, so 298 is the lowest place that fits into 300.
    EXPECT_LE(ticks[2].y, 298);
    EXPECT_GT(ticks[2].y, 290);
    // The strip sits at the right edge, at least 8 wide, over the scroll bar; mouse-transparent.
    auto* strip = editor->problems().strip();
    EXPECT_GE(strip->width(), DiagnosticsStrip::minimumWidth);
    // QRect::right() is one less than the left edge plus the width; the rest of the allowance of 3
    // leaves room for a frame.
    EXPECT_GE(strip->geometry().right(), editor->textView()->width() - 3);
    EXPECT_TRUE(strip->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QImage image = strip->grab().toImage();
    // A warning and an error share the first line, so their ticks overlap at the top. Red must be
    // what is seen there.
    EXPECT_GT(countNear(image, QRect(2, 0, strip->width() - 4, 3), colors().red), 2); // errors over warnings
}

TEST_F(ProblemViewTest, ALastLineTickIsKeptInsideTheStripAndTheStripCoversTheScrollBar) {
    // 400 lines without a final line break: the last line's place, 399/400 of the height, would
    // leave its 2-pixel tick hanging over the strip's bottom edge.
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines << u"SELECT "_s + QString::number(i) + u";"_s;
    const QString text = lines.join(u'\n');
    editor->setText(text);
    const qsizetype last = text.lastIndexOf(u"SELECT"_s);
    editor->setDiagnostics({problem(last, last + 6), problem(0, 6, V::warning)}, S::server);
    // Unclamped, the last tick would be at 299.25 for a height of 300 and at 99.75 for 100. Both
    // are pulled up to the height minus 2.
    for (const int height : {300, 100}) {
        const auto ticks = editor->problems().strip()->ticks(height);
        ASSERT_EQ(ticks.size(), 2u); // in text order
        EXPECT_EQ(ticks[0].y, 0) << height;
        EXPECT_EQ(ticks[1].y, height - 2) << height;
    }

    // The strip is as wide as the scroll bar it lies over, and never narrower than its minimum.
    settle(2);
    const QScrollBar* bar = editor->textView()->verticalScrollBar();
    DiagnosticsStrip* strip = editor->problems().strip();
    ASSERT_TRUE(bar->isVisible());
    // A bar no wider than the minimum would make the next comparison pass without showing that the
    // strip follows the bar.
    ASSERT_GT(bar->width(), int(DiagnosticsStrip::minimumWidth));
    EXPECT_EQ(strip->width(), bar->width());
    EXPECT_EQ(strip->geometry().right(), editor->textView()->width() - 1);
    // The height is that of the viewport, not of the whole view.
    EXPECT_EQ(strip->height(), editor->textView()->viewport()->height());
    editor->setText(u"SELECT 1;"_s);
    settle(2);
    // A text that fits: no scroll bar, and the strip keeps its minimum inside the frame.
    ASSERT_FALSE(bar->isVisible());
    EXPECT_EQ(strip->width(), int(DiagnosticsStrip::minimumWidth));
    EXPECT_EQ(strip->geometry().right(), editor->textView()->width() - editor->textView()->frameWidth() - 1);
}

// The strip may merge ticks before painting, as long as the pixels come out the same. The test
// paints each tick by itself and compares the two images exactly. With 5000 lines on a short
// strip, many ticks share a pixel or overlap.
TEST_F(ProblemViewTest, TheStripDrawsExactlyWhatATickPerProblemDraws) {
    // Every line's start, for placing problems by line.
    QString text;
    std::vector<qsizetype> starts;
    for (int i = 0; i < 5000; ++i) {
        // Offset of line i, stored before its text is added.
        starts.push_back(text.size());
        text += u"SELECT o.id FROM dbo.Orders AS o WHERE o.id = "_s + QString::number(i) + u";\n"_s;
    }
    editor->setText(text);
    const auto at = [&](int line, V severity) {
        return problem(starts[size_t(line)], starts[size_t(line)] + 6, severity);
    };
    struct Case {
        const char* name;
        std::function<std::vector<SQLDiagnostic>()> problems;
    };
    const Case cases[] = {
        {"two warnings on every line",
         [&] {
             std::vector<SQLDiagnostic> out;
             for (int line = 0; line < 5000; ++line) {
                 out.push_back(at(line, V::warning));
                 out.push_back(at(line, V::warning));
             }
             return out;
         }},
        {"errors among warnings, and information",
         [&] {
             std::vector<SQLDiagnostic> out;
             for (int line = 0; line < 5000; ++line)
                 out.push_back(at(line, line % 7 == 0 ? V::error : line % 11 == 0 ? V::info : V::warning));
             return out;
         }},
        {"sparse, with gaps just wider than a tick and the last line",
         [&] {
             std::vector<SQLDiagnostic> out;
             // The step varies with the line, from 13 to 17: the walk goes 0, 13, 29, 46.
             // Neighbouring ticks are therefore sometimes apart and sometimes touching.
             for (int line = 0; line < 5000; line += 13 + line % 5)
                 out.push_back(at(line, line % 3 == 0 ? V::error : V::warning));
             out.push_back(at(4999, V::error));
             return out;
         }},
        {"one", [&] { return std::vector<SQLDiagnostic>{at(2500, V::warning)}; }},
    };
    for (const Case& c : cases) {
        editor->setDiagnostics(c.problems(), S::server);
        DiagnosticsStrip* strip = editor->problems().strip();
        ASSERT_NE(strip, nullptr);
        // On a strip without a real height the ticks would all collapse and the comparison would
        // say little.
        ASSERT_GT(strip->height(), 100);
        for (const qreal ratio : {1.0, 2.0}) {
            // The image is sized in device pixels, while painting uses the strip's own coordinates
            // once the ratio is set. At ratio 2 an edge that falls on a half coordinate becomes
            // visible.
            const QSize size = strip->size() * ratio;
            QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
            drawn.setDevicePixelRatio(ratio);
            drawn.fill(Qt::white);
            // QImage copies share their data until one is painted on, so both copies stay white
            // while `drawn` is changed.
            const QImage blank = drawn;
            QImage expected = drawn;
            // Empty render flags leave out the window background and children, so the white fill
            // stays visible between the ticks as it does in the expected image.
            strip->render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
            // One fill per tick, warnings first, as the strip was once drawn.
            QPainter p(&expected);
            const EditorColors shades = SQLTheme::colors(strip->palette());
            // Errors are painted in the second pass so that they cover warnings at the same place.
            for (const bool errors : {false, true})
                for (const ScrollerTick& t : strip->ticks(strip->height()))
                    if (t.isError == errors)
                        p.fillRect(QRectF(2, t.y, strip->width() - 4, 2),
                                   errors ? shades.red : shades.yellow);
            // The painter must let go of the image before it is compared.
            p.end();
            // Keeps two blank images from passing as equal.
            EXPECT_NE(drawn, blank) << c.name;
            EXPECT_EQ(drawn, expected) << c.name << " at ratio " << ratio;
        }
    }
}

// The strip keeps its computed fills between paints. Each step changes something that can move a
// tick, then the kept fills are compared with freshly computed ones. The steps build on one
// another in a single editor, so their order matters.
TEST_F(ProblemViewTest, TheStripsKeptFillsFollowEveryChangeThatMovesATick) {
    QString text;
    for (int i = 0; i < 400; ++i)
        text += u"SELECT o.id FROM dbo.Orders AS o WHERE o.id = "_s + QString::number(i) + u";\n"_s;
    editor->setText(text);
    std::vector<SQLDiagnostic> problems;
    // One problem per line on each dbo.Orders, which is 10 characters long, with every ninth an
    // error.
    for (qsizetype at = text.indexOf(u"dbo"_s); at >= 0; at = text.indexOf(u"dbo"_s, at + 1))
        problems.push_back(problem(at, at + 10, problems.size() % 9 == 0 ? V::error : V::warning));
    editor->setDiagnostics(problems, S::server);
    DiagnosticsStrip* strip = editor->problems().strip();
    ASSERT_NE(strip, nullptr);
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"nothing", [] {}},
        {"lines typed above every problem",
         [&] {
             caret(0);
             for (int i = 0; i < 3; ++i)
                 key(Qt::Key_Return);
         }},
        {"lines typed below every problem",
         [&] {
             caret(editor->text().size());
             for (int i = 0; i < 6; ++i)
                 key(Qt::Key_Return);
         }},
        {"a line with its problem deleted",
         [&] {
             // Three line breaks were typed at the top earlier, so offset 3 starts the first
             // SELECT line. The selection runs past that line's break and removes the line whole.
             editor->setSelection({3, editor->text().indexOf(u'\n', 3) + 1});
             key(Qt::Key_Delete);
         }},
        {"a line break replaced by a space, same length",
         [&] {
             // Finds a line break well inside the text. Replacing it with a space joins two lines,
             // so the ticks below move although the text's length stays the same; a check on
             // length alone would miss this.
             const qsizetype at = editor->text().indexOf(u";\n"_s, 5000) + 1;
             editor->setSelection({at, at + 1});
             type(u" "_s);
         }},
        {"problems replaced", [&] { editor->setDiagnostics({problem(40, 50)}, S::server); }},
        {"problems back", [&] { editor->setDiagnostics(problems, S::server); }},
        {"the strip shorter", [&] { editor->textView()->resize(editor->textView()->width(), 180); }},
        {"the strip taller", [&] { editor->textView()->resize(editor->textView()->width(), 420); }},
        {"plain text", [&] { editor->setLanguage(EditorLanguage::text); }},
        {"T-SQL again", [&] { editor->setLanguage(EditorLanguage::sql); }},
    };
    for (const Step& step : steps) {
        step.change();
        settle();
        // Computed anew from the ticks for the strip's present height, independent of what the
        // strip has kept.
        const auto fresh = DiagnosticsStrip::spans(strip->ticks(strip->height()));
        EXPECT_EQ(strip->currentSpans(), fresh) << step.name;
        // Ticks exist while the editor runs SQL and vanish for plain text, so the fills must be
        // dropped there and come back with the language.
        EXPECT_EQ(fresh.empty(), !editor->runsSQL()) << step.name;
        // Drawn: exactly the fresh fills.
        QImage drawn(strip->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::white);
        QImage expected = drawn;
        strip->render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
        QPainter p(&expected);
        const EditorColors shades = SQLTheme::colors(strip->palette());
        for (const DiagnosticsStrip::Span& span : fresh)
            p.fillRect(QRectF(2, span.top, strip->width() - 4, span.bottom - span.top),
                       span.isError ? shades.red : shades.yellow);
        p.end();
        EXPECT_EQ(drawn, expected) << step.name;
    }
}

// In the text a, b and c are at 7, 10 and 13. The information at 0 is in none of the counts.
TEST_F(ProblemViewTest, CounterShowsOnlyNonZeroCountsAndSteps) {
    editor->setText(u"SELECT a, b, c FROM t;"_s);
    editor->setDiagnostics({problem(7, 8, V::warning), problem(10, 11, V::warning),
                            problem(13, 14, V::warning), problem(0, 1, V::info)},
                           S::server);
    ProblemCounterView* counter = editor->problems().counter();
    ASSERT_NE(counter, nullptr);
    settle();
    EXPECT_TRUE(counter->isVisible());
    // isHidden reads the button's own flag, so the answer doesn't depend on whether the parent
    // window is on screen.
    EXPECT_TRUE(counter->errorsButton()->isHidden());
    EXPECT_FALSE(counter->warningsButton()->isHidden());
    EXPECT_EQ(counter->warningsButton()->text(), u"3"_s);
    EXPECT_FALSE(counter->previousButton()->isHidden());
    // The spoken text names both counts even when one is zero and its button hidden.
    EXPECT_EQ(counter->accessibleDescription(), u"0 errors, 3 warnings"_s);
    const int right = counter->geometry().right();
    const int width = counter->width();
    // An error from another source joins the counts: the warnings stay and the errors button
    // appears, which makes the counter wider.
    editor->setDiagnostics({problem(2, 3)}, S::local);
    // The right edge is the anchor, so a wider counter must move its left edge.
    EXPECT_EQ(counter->geometry().right(), right); // grows to the left
    EXPECT_GT(counter->width(), width);
    caret(0);
    QTest::mouseClick(counter->nextButton(), Qt::LeftButton);
    // Stepping puts the caret at the problem's start and selects nothing.
    EXPECT_EQ(editor->selection(), (TextRange{2, 2}));
    QTest::mouseClick(counter->warningsButton(), Qt::LeftButton); // next problem of any severity
    EXPECT_EQ(editor->selection(), (TextRange{7, 7}));
    QTest::mouseClick(counter->previousButton(), Qt::LeftButton);
    EXPECT_EQ(editor->selection(), (TextRange{2, 2}));
    keep(u"counter.png"_s);
}

// The first half checks the wording of a tip by itself, the second half which tips are found under
// a point in the editor.
TEST_F(ProblemViewTest, TipsNameRulesSuggestionsAndOverlaps) {
    SQLDiagnostic known = problem(0, 6, V::warning, "Avoid SELECT *.");
    known.ruleID = u"SR0001"_s;
    SQLDiagnostic unknown = problem(0, 6, V::warning, "Custom.");
    unknown.ruleID = u"XX9"_s;
    SQLDiagnostic suggested = problem(0, 6, V::error, "Invalid column name 'nmae'.");
    suggested.suggestion = u"name"_s;
    // The title lookup is passed in. A rule it knows gets "ID · title — message"; one it doesn't
    // know leaves the title out.
    const auto title = &EditorRenderer::ruleTitle;
    const QString knownTip = EditorDiagnosticsState::tipText(known, title);
    EXPECT_TRUE(knownTip.startsWith(u"SR0001 · "_s));
    EXPECT_TRUE(knownTip.endsWith(u" — Avoid SELECT *."_s));
    EXPECT_EQ(EditorDiagnosticsState::tipText(unknown, title), u"XX9 · Custom."_s);
    EXPECT_EQ(EditorDiagnosticsState::tipText(suggested, title),
              u"Invalid column name 'nmae'.\nDid you mean name?"_s);

    editor->setText(u"SELECT name FROM t;\nSELECT 2;"_s);
    // The ranges 7 to 11 and 9 to 16 overlap from 9 to 11, so a point there must give both
    // messages in text order.
    editor->setDiagnostics({problem(7, 11, V::error, "first"), problem(9, 16, V::warning, "second")},
                           S::server);
    editor->setDiagnostics({problem(20, 26, V::error, "run one"), problem(22, 26, V::error, "run two")},
                           S::run);
    settle();
    const QRect r = editor->renderer().diagnosticRects({9, 11}).at(0);
    EXPECT_EQ(editor->toolTipAt(r.center()), u"first\nsecond"_s);
    // The point lies just left of offset 9, where "second" begins, so finding that message depends
    // on the hit area reaching a little past the text.
    EXPECT_EQ(editor->toolTipAt(QPoint(r.left() - 1, r.top() - 2)), u"first\nsecond"_s); // 1 beside, 2 above
    // The first letter alone. It is two letters away from "second", so that message must stay out.
    const QRect only = editor->renderer().diagnosticRects({7, 8}).at(0);
    EXPECT_EQ(editor->toolTipAt(QPoint(only.left() + 2, only.center().y())), u"first"_s);
    const auto labels = editor->renderer().lineLabels();
    // x = 5 is in the gutter's icon column. The tip there joins all run errors of the line,
    // wherever they sit in it.
    EXPECT_EQ(editor->toolTipAt(QPoint(5, labels[1].y + 2)), u"run one\nrun two"_s);
    // The first line has server problems but no run error, so its gutter has no tip.
    EXPECT_EQ(editor->toolTipAt(QPoint(5, labels[0].y + 2)), QString());
    // Through the viewport's tool-tip event.
    QHelpEvent help(QEvent::ToolTip, r.center(), editor->textView()->viewport()->mapToGlobal(r.center()));
    QCoreApplication::sendEvent(editor->textView()->viewport(), &help);
    // The problems were not cleared, but a language without SQL must not show tips for them.
    editor->setLanguage(EditorLanguage::text);
    settle();
    EXPECT_EQ(editor->toolTipAt(r.center()), QString());
}

// Tips are kept for the visible part of the text, so they have to be rebuilt when the view
// scrolls.
TEST_F(ProblemViewTest, TipsFollowScrolling) {
    QString text;
    for (int i = 0; i < 200; ++i)
        text += u"SELECT "_s + QString::number(i) + u";\n"_s;
    editor->setText(text);
    const qsizetype far = text.indexOf(u"SELECT 150;"_s);
    editor->setDiagnostics({problem(far, far + 6, V::error, "far away")}, S::server);
    settle();
    EXPECT_TRUE(editor->renderer().textTips().empty());
    // Moving the caret there scrolls the line into view; the tip must follow without the problems
    // being set again.
    editor->setSelection({far, far});
    settle();
    ASSERT_EQ(editor->renderer().textTips().size(), 1u);
    EXPECT_EQ(editor->renderer().textTips()[0].text, u"far away"_s);
}

// An exact pixel comparison with a plain QPainterPath drawing. Pen width, antialiasing, clipping
// and the order of problems all have to agree.
TEST_F(ProblemViewTest, SquigglesAreExactlyTheZigzagPathsThroughTheirRows) {
    editor->setWordWrap(true);
    QString text;
    for (int i = 0; i < 12; ++i)
        text += u"SELECT o.id FROM dbo.Orders AS o WHERE o.id = "_s + QString::number(i) + u";\n"_s;
    text += u"SELECT "_s + QString(300, u'x') + u" FROM t;\n"_s; // wraps over several rows
    editor->setText(text);
    std::vector<SQLDiagnostic> problems;
    // Lengths cycle through 10, 11 and 12 so that squiggles end at different places in the zigzag,
    // and severities alternate between the two colours.
    for (qsizetype at = text.indexOf(u"dbo"_s), n = 0; at >= 0; at = text.indexOf(u"dbo"_s, at + 1), ++n)
        problems.push_back(problem(at, at + 10 + n % 3, n % 2 ? V::error : V::warning));
    const qsizetype wrapped = text.indexOf(u"xxx"_s);
    // 285 characters, enough to cross several wrapped rows.
    problems.push_back(problem(wrapped + 5, wrapped + 290, V::warning));
    problems.push_back(problem(wrapped + 2, wrapped + 3)); // one character
    settle();
    const QRect all = editor->textView()->viewport()->rect();
    // The plain drawing: the view without its problems, then a path through each row's zigzag.
    editor->setDiagnostics({}, S::server);
    // Taken without problems, so the text, gutter and caret are the same as in the second picture
    // and the squiggles are the one thing left to add.
    QImage expected = grab();
    editor->setDiagnostics(problems, S::server);
    const QImage drawn = grab();
    {
        QPainter p(&expected);
        const int left = editor->gutterWidth();
        // A squiggle must not run into the gutter, so the reference is clipped at the gutter's
        // right edge.
        p.setClipRect(QRect(left, 0, all.width() - left, all.height()));
        p.setRenderHint(QPainter::Antialiasing);
        int rows = 0;
        // The renderer supplies the problems and their rows, so this test covers the shape of the
        // line. Where the rows lie is checked separately against Scintilla.
        for (const SQLDiagnostic& d : editor->renderer().diagnostics(all))
            for (const QRect& r : editor->renderer().diagnosticRects(d.range)) {
                ++rows;
                p.setPen(QPen(d.severity == V::error ? colors().red : colors().yellow, 1));
                // The middle of the zigzag is 1.5 above the row's lower edge, so its swing of 1.5
                // each way just touches that edge.
                const double base = r.top() + r.height() - 1.5;
                const double end = r.left() + r.width();
                QPainterPath path(QPointF(r.left(), base));
                double x = r.left();
                bool up = true;
                while (x < end) {
                    // Steps of 2, with the last one cut at the row's end. A row from 50 that is 5
                    // wide goes to 52 up, 54 down and 55 up.
                    x = qMin(x + 2, end);
                    path.lineTo(x, base + (up ? -1.5 : 1.5));
                    up = !up;
                }
                p.drawPath(path);
            }
        EXPECT_GT(rows, int(problems.size())); // the long problem spans rows
    }
    EXPECT_EQ(drawn, expected);
}

// Rows for many ranges are computed in one call, which can share work between them. Each range
// asked for by itself is the reference, and the two must agree whatever the scrolling, wrapping or
// hidden lines.
TEST_F(ProblemViewTest, OnePaintsRowsForManyProblemsAreEachProblemsOwnRows) {
    // A long procedure with comments, labels, dynamic SQL, text beyond ASCII (accents, a surrogate
    // pair, CJK), CRLF breaks and lines long enough to wrap.
    QString text = u"CREATE PROCEDURE dbo.Load @id int AS\r\nBEGIN\r\n"_s;
    for (int i = 0; i < 120; ++i) {
        text += u"    -- step "_s + QString::number(i) + u": café 🍰 順序\r\n"_s;
        text += u"retry"_s + QString::number(i) + u":\r\n"_s;
        text += u"    SELECT o.id, N'Crème brûlée 🍰' AS name FROM dbo.Orders AS o WHERE o.id = @id + "_s +
                QString::number(i) + u";\r\n"_s;
        // Every tenth step adds a line with a long literal, so the wrapped views have lines that
        // cover several rows.
        if (i % 10 == 0)
            text += u"    EXEC sp_executesql N'SELECT * FROM dbo.Customers WHERE name = N''"_s +
                    QString(150, u'z') + u"'' AND id = @p', N'@p int', @p = "_s + QString::number(i) +
                    u";\r\n"_s;
    }
    text += u"END\r\n"_s;
    editor->setText(text);
    // Every kind of range: a word, a line, several lines, a line's break, from inside a surrogate
    // pair, empty, past the end, and ranges that start above or end below the view.
    std::vector<TextRange> ranges;
    for (const QString& word :
         {u"dbo.Orders"_s, u"🍰"_s, u"順序"_s, u"brûlée"_s, u"retry"_s, u"sp_executesql"_s})
        for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1))
            ranges.push_back({at, at + word.size()});
    // The first break is at 36, so starting 20 earlier still gives a valid offset of 16.
    for (qsizetype at = text.indexOf(u"\r\n"_s), n = 0; at >= 0; at = text.indexOf(u"\r\n"_s, at + 1), ++n) {
        ranges.push_back({at, at + 2});                       // the break alone
        if (n % 7 == 0) ranges.push_back({at - 20, at + 60}); // across it
        if (n % 31 == 0) ranges.push_back({at, at + 900});    // over many lines
    }
    // The cake takes two QString units but is one character in the document, so cake + 1 points
    // into its middle.
    const qsizetype cake = text.indexOf(u"🍰"_s);
    // Also the whole text, one range that runs past the end, one that lies wholly behind it, and
    // one whose end comes before its start.
    ranges.insert(ranges.end(), {{cake + 1, cake + 9},
                                 {cake + 1, cake + 1},
                                 {0, text.size()},
                                 {text.size() - 3, text.size() + 50},
                                 {text.size() + 5, text.size() + 9},
                                 {40, 30}});
    SQLTextView* view = editor->textView();
    // firstLine is a scroll position and horizontal an offset in pixels. Each look starts from the
    // state the one before it left, so all four settings are applied every time.
    const struct Look {
        const char* what;
        bool wrap;
        QSize size;
        int firstLine;
        int horizontal;
    } looks[] = {
        {"top", false, {600, 300}, 0, 0},
        {"scrolled down", false, {600, 300}, 140, 0},
        {"scrolled right", false, {600, 300}, 200, 120},
        {"wrapped", true, {600, 300}, 0, 0},
        {"wrapped, scrolled", true, {600, 300}, 230, 0},
        {"wrapped, resized", true, {420, 520}, 160, 0},
        {"at the end", false, {900, 200}, 1000, 0},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.what);
        editor->setWordWrap(look.wrap);
        view->resize(look.size);
        settle();
        // Scintilla counts display rows here, so in the wrapped views this is not a line number.
        // The value 1000 is more than the text has, and Scintilla stops at its last possible
        // position.
        sci(view, QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, look.firstLine);
        sci(view, QsciScintillaBase::SCI_SETXOFFSET, look.horizontal);
        // Some lines hidden, as folding hides them.
        sci(view, QsciScintillaBase::SCI_SHOWLINES, 0, sci(view, QsciScintillaBase::SCI_GETLINECOUNT));
        // Hidden lines take no row, so a range across them must skip them while the rows below
        // close up.
        sci(view, QsciScintillaBase::SCI_HIDELINES, look.firstLine + 3, look.firstLine + 5);
        settle();
        const std::vector<std::vector<QRect>> together = editor->renderer().diagnosticRects(ranges);
        // One entry per range, even when it is empty, so that index i belongs to the same range on
        // both sides.
        ASSERT_EQ(together.size(), ranges.size());
        size_t rows = 0;
        for (size_t i = 0; i < ranges.size(); ++i) {
            // Stops at the first difference and names the range; the trace above adds the look it
            // happened in.
            ASSERT_EQ(together[i], editor->renderer().diagnosticRects(ranges[i]))
                << ranges[i].start << ".." << ranges[i].end;
            rows += together[i].size();
        }
        EXPECT_GT(rows, 20u); // rows of the view were compared, not only empty lists
    }
}

} // namespace orvek
