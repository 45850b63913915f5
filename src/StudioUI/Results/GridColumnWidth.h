#pragma once
// How wide a result column starts: wide enough for its header and for the text of its first rows as
// the grid draws them, measured with the fonts they are drawn in, within a floor that keeps a short
// column clickable and a cap that keeps one long value from pushing the others out of sight.

#include <QString>
#include <QStringView>

#include <vector>

class QFontMetrics;

namespace orvek {

namespace GridColumnWidth {

inline constexpr int minimum = 70;
inline constexpr int maximum = 400;
// The rows measured: enough to see what a column holds, few enough to measure in a blink.
inline constexpr int sampleRows = 100;

// The part of a text its width is measured from: its first 160 units, cut between characters.
QStringView measured(QStringView text);
// The header's title with room for the sort indicator.
int header(const QFontMetrics& metrics, const QString& name);
// One cell's text with the cell's insets.
int cell(const QFontMetrics& metrics, const QString& text);
// The starting width: the wider of the header and the widest cell, within minimum…maximum.
int fit(const QFontMetrics& headerMetrics, const QString& name, const QFontMetrics& cellMetrics,
        const std::vector<QString>& texts);

} // namespace GridColumnWidth
} // namespace orvek
