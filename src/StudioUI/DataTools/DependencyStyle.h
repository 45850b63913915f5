#pragma once
// The look of a dependency walk's objects, shared by the sheet's tree rows and graph boxes: the
// symbol and tint of each object type, an object's type as shown, and its name as shown (schema and
// name inside the root's database, the bracketed three-part name outside it).

#include "SQLKit/Dependencies/DependencyGraph.h"

#include <QColor>
#include <QString>

class QPalette;

namespace orvek::DependencyStyle {

QString icon(DependencyObjectType type);
QColor tint(DependencyObjectType type, const QPalette& palette);
// A node without a type code, resolved or not, is `unknown`.
DependencyObjectType displayType(const DependencyGraph::Node& node);
QString shownName(const DependencyGraph& graph, const DependencyGraph::Node& node);

} // namespace orvek::DependencyStyle
