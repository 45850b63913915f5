/*
 * Maps an object type to its symbol and colour, and a graph node to the type and name shown for
 * it. Callers first turn a node into a type with displayType() and pass that to icon() and tint().
 * The functions hold no state, and the colours depend on the palette handed in, so they have to be
 * asked for again after a palette change.
 */
#include "StudioUI/DataTools/DependencyStyle.h"

#include "OrvekUI/Style/ExplorerColors.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::DependencyStyle {

QString icon(DependencyObjectType type) {
    switch (type) {
    case DependencyObjectType::table:
        return u"tablecells"_s;
    case DependencyObjectType::view:
        return u"eye"_s;
    case DependencyObjectType::procedure:
        return u"gearshape"_s;
    case DependencyObjectType::function:
        return u"function"_s;
    case DependencyObjectType::trigger:
        return u"bolt"_s;
    case DependencyObjectType::synonym:
        return u"arrow.triangle.branch"_s;
    case DependencyObjectType::sequence:
        return u"number"_s;
    case DependencyObjectType::type:
        return u"t.square"_s;
    case DependencyObjectType::other:
        return u"doc"_s;
    case DependencyObjectType::unknown:
        return u"questionmark.diamond"_s;
    }
    // Reached only by a value that matches no case, which is possible because the tree row casts a
    // stored int back to the enum.
    return u"doc"_s;
}

QColor tint(DependencyObjectType type, const QPalette& palette) {
    using ExplorerColors::Hue;
    const auto hue = [&](Hue h) { return ExplorerColors::hue(h, palette); };
    switch (type) {
    case DependencyObjectType::table:
        return hue(Hue::blue);
    case DependencyObjectType::view:
        return hue(Hue::teal);
    case DependencyObjectType::procedure:
        return hue(Hue::purple);
    case DependencyObjectType::function:
        return hue(Hue::indigo);
    case DependencyObjectType::trigger:
        return hue(Hue::orange);
    // These three share one colour, so only the symbol tells them apart.
    case DependencyObjectType::synonym:
    case DependencyObjectType::sequence:
    case DependencyObjectType::type:
        return hue(Hue::brown);
    case DependencyObjectType::other:
        return hue(Hue::gray);
    case DependencyObjectType::unknown:
        return hue(Hue::red);
    }
    return hue(Hue::gray);
}

DependencyObjectType displayType(const DependencyGraph::Node& node) {
    return DependencyObjectTypes::fromCode(node.typeCode);
}

// The database names are compared without regard to case: with a root in Sales, an object in SALES
// gets the short name and one in HR the qualified name.
QString shownName(const DependencyGraph& graph, const DependencyGraph::Node& node) {
    const bool sameDatabase =
        node.object.database.compare(graph.root().object.database, Qt::CaseInsensitive) == 0;
    return sameDatabase ? node.object.displayName() : node.object.qualifiedName();
}

} // namespace orvek::DependencyStyle
