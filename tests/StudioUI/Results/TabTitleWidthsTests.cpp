#include "StudioUI/Results/TabTitleWidths.h"

#include <QApplication>
#include <QFontMetrics>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

// Looked up or shaped, a title's width is what shaping it gives, in the window's font and in others,
// and a run's "Result N" titles are shaped once per count of digits.
TEST(TabTitleWidths, EachTitleIsAsWideAsShapingItGivesWhileSetTitlesAreShapedByShape) {
    const QStringList titles = {u"Result"_s,    u"Result 1"_s,       u"Result 7"_s,       u"Result 10"_s,
                                u"Result 99"_s, u"Result 100000"_s,  u"Result 100001"_s,  u"Result 711111"_s,
                                u"Messages"_s,  u"Tables 2024 Q1"_s, u"Tables 1999 Q4"_s, u"Übersicht 12"_s,
                                u"٣٤ نتائج"_s,  u"12 نتائج"_s,       u"۱۲ نتائج"_s,       u""_s};
    QFont bold = QApplication::font();
    bold.setBold(true);
    QFont large = QApplication::font();
    large.setPointSizeF(large.pointSizeF() * 1.7);
    QFont mono(u"Monospace"_s);
    for (const QFont& font : {QApplication::font(), bold, large, mono}) {
        SCOPED_TRACE(font.toString().toStdString());
        TabTitleWidths widths;
        const QFontMetrics metrics(font);
        for (int pass = 0; pass < 2; ++pass)
            for (const QString& title : titles)
                EXPECT_EQ(widths.width(font, title), metrics.horizontalAdvance(title)) << title.toStdString();
    }

    TabTitleWidths widths;
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    for (int i = 1; i <= 5000; ++i) {
        const QString title = u"Result "_s + QString::number(i);
        ASSERT_EQ(widths.width(font, title), metrics.horizontalAdvance(title)) << i;
    }
    // One a count of digits: the tests' font (DejaVu Sans, as the packages install it) has digits of
    // one advance, as interface fonts do.
    EXPECT_EQ(widths.shaped(), 4);

    // A new font measures again.
    const int before = widths.shaped();
    EXPECT_EQ(widths.width(bold, u"Result 1"_s), QFontMetrics(bold).horizontalAdvance(u"Result 1"_s));
    EXPECT_EQ(widths.shaped(), before + 1);
}
