#include "OrvekUI/Style/ExplorerIcons.h"
#include "OrvekUI/Style/SymbolLabel.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

int symbolDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// How many pixels of the image's left square are nearer the colour asked for than the other one
// (thin strokes are smoothed into their background).
int pixelsNear(const QImage& image, int side, const QColor& colour, const QColor& other) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < side && x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (symbolDistance(p, colour) < symbolDistance(p, other)) ++count;
        }
    return count;
}

} // namespace

// The marks that emoji used to draw: each bundled, drawn before the text in the label's own text
// colour (a dark theme's light grey, a light theme's dark one), and the text keeps its room.
TEST(SymbolLabel, DrawsTheBundledSymbolInTheTextColour) {
    struct SymbolCase {
        const char* symbol;
        QString text;
        QColor ink, paper;
    };
    const SymbolCase cases[] = {
        {"lock", u"Read-only"_s, QColor(0x30, 0x30, 0x30), Qt::white},
        {"key", QString(), QColor(0xe8, 0xe8, 0xea), QColor(0x2b, 0x2b, 0x2e)},
        {"pin", u"Pinned"_s, QColor(0xe8, 0xe8, 0xea), QColor(0x2b, 0x2b, 0x2e)},
        {"doc.on.clipboard", u"Clipboard"_s, QColor(0x30, 0x30, 0x30), Qt::white},
    };
    for (const SymbolCase& c : cases) {
        SCOPED_TRACE(c.symbol);
        const QString symbol = QString::fromLatin1(c.symbol);
        EXPECT_TRUE(ExplorerIcons::hasBundled(symbol));
        SymbolLabel label(symbol, c.text);
        QPalette p = label.palette();
        p.setColor(QPalette::WindowText, c.ink);
        p.setColor(QPalette::Window, c.paper);
        label.setPalette(p);
        label.setAutoFillBackground(true);
        label.resize(label.sizeHint());
        EXPECT_EQ(label.text(), c.text);
        EXPECT_GE(label.contentsMargins().left(), label.symbolSize());
        const QImage image = label.grab().toImage();
        EXPECT_GT(pixelsNear(image, label.symbolSize(), c.ink, c.paper), 8)
            << "the symbol is drawn in the ink";
        EXPECT_GT(pixelsNear(image, label.symbolSize(), c.paper, c.ink), 8) << "on the paper";
    }
    // Without a symbol the text has the label to itself.
    SymbolLabel plain(u"lock"_s, u"Read-only"_s);
    plain.setSymbol(QString());
    EXPECT_EQ(plain.contentsMargins().left(), 0);
}
