#include "OrvekUI/Editor/GutterLayout.h"
#include "OrvekUI/Editor/SQLTheme.h"

#include <QFontMetricsF>
#include <cmath>

namespace orvek {

GutterLayout::GutterLayout(qsizetype lineCount, bool showsIcons) {
    qsizetype n = lineCount < 2 ? 1 : lineCount;
    digits = 0;
    for (; n > 0; n /= 10)
        ++digits;
    const double digitWidth = QFontMetricsF(SQLTheme::gutterFont()).horizontalAdvance(u'0');
    iconsWidth = showsIcons ? iconRoom : 0;
    width = qMax(minimumWidth, int(std::ceil((showsIcons ? iconRoom : 4) + digitWidth * digits + 8)));
}

} // namespace orvek
