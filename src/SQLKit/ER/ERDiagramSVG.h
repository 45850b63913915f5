#pragma once

#include "SQLKit/ER/ERLayout.h"

namespace orvek {

// A laid-out ER diagram as a standalone SVG document, byte for byte the same for the same input.
namespace ERDiagramSVG {
QString render(const ERModel& model, const QHash<QString, ERRect>& frames, const QSet<QString>& expanded,
               const ERMetrics& metrics);
// A coordinate: whole numbers bare ("20", "-0" as "0"), others with one decimal ("62.4").
QString n(double value);
// XML text: markup characters as entities, control characters other than tab and line breaks as "?".
QString esc(const QString& text);
} // namespace ERDiagramSVG

} // namespace orvek
