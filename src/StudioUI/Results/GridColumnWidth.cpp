#include "StudioUI/Results/GridColumnWidth.h"

#include "TextKit/Unicode.h"

#include <QFontMetrics>

#include <algorithm>

namespace orvek {

namespace {

// Past the cap a longer text changes nothing; measuring only its start keeps a column of long
// values as quick to fit as one of short ones.
constexpr qsizetype measuredUnits = 160;

int advance(const QFontMetrics& metrics, const QString& text) {
    return metrics.horizontalAdvance(GridColumnWidth::measured(text).toString());
}

} // namespace

QStringView GridColumnWidth::measured(QStringView text) {
    if (text.size() <= measuredUnits) return text;
    // Cut between characters: half a surrogate pair or a letter without its accent would measure
    // as a replacement box or a bare letter.
    return text.first(Unicode::graphemeBoundaryAtOrBefore(text, measuredUnits));
}

int GridColumnWidth::header(const QFontMetrics& metrics, const QString& name) {
    // The section's margins and the sort indicator beside the title.
    return advance(metrics, name) + 28;
}

int GridColumnWidth::cell(const QFontMetrics& metrics, const QString& text) {
    // 4 in from either side (as drawn), the grid line and a little air.
    return advance(metrics, text) + 12;
}

int GridColumnWidth::fit(const QFontMetrics& headerMetrics, const QString& name,
                         const QFontMetrics& cellMetrics, const std::vector<QString>& texts) {
    int width = header(headerMetrics, name);
    for (const QString& text : texts) {
        if (width >= maximum) break;
        width = std::max(width, cell(cellMetrics, text));
    }
    return std::clamp(width, minimum, maximum);
}

} // namespace orvek
