/*
 * Checks how object type codes are classified and how a dependency graph grows and is laid out.
 * Nodes are added first and addressed by index, with the root at 0; edges then connect those
 * indexes and are numbered in the order they were created. Layers, positions and the tree are
 * derived from these two lists, so the expected results depend on the order of the add and connect
 * calls.
 */
#include "SQLKit/Dependencies/DependencyGraph.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;
using T = DependencyObjectType;

namespace {

// The fixed database and schema leave the object name as the one part that tells nodes apart.
DBObjectName obj(const QString& name) {
    return DBObjectName{u"Sales"_s, u"dbo"_s, name};
}

} // namespace

TEST(DependencyObjectType, Classifies) {
    struct Case {
        std::optional<QString> code;
        T type;
        std::optional<ExplorerItemKind> kind;
    };
    // Codes are matched without regard to case or surrounding spaces, since SQL Server pads them
    // to two characters. A code can have a type and still no explorer kind: S counts as a table
    // and X as a procedure, but neither maps to an item. Blank and absent codes are unknown,
    // whereas a code that is present but not recognised is other.
    const Case cases[] = {
        {u"U "_s, T::table, ExplorerItemKind::table},
        {u"S"_s, T::table, std::nullopt},
        {u"  v "_s, T::view, ExplorerItemKind::view},
        {u"pc"_s, T::procedure, ExplorerItemKind::procedure},
        {u"X"_s, T::procedure, std::nullopt},
        {u"FN"_s, T::function, ExplorerItemKind::scalarFunction},
        {u"IF"_s, T::function, ExplorerItemKind::tableFunction},
        {u"AF"_s, T::function, ExplorerItemKind::aggregateFunction},
        {u"TA"_s, T::trigger, ExplorerItemKind::trigger},
        {u"SN"_s, T::synonym, ExplorerItemKind::synonym},
        {u"SO"_s, T::sequence, ExplorerItemKind::sequence},
        {u"TT"_s, T::type, std::nullopt},
        {u"TYPE"_s, T::type, std::nullopt},
        {u"  "_s, T::unknown, std::nullopt},
        {u"D"_s, T::other, std::nullopt},
        {u"U\n"_s, T::other, std::nullopt}, // line breaks are not trimmed
        {std::nullopt, T::unknown, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DependencyObjectTypes::fromCode(c.code), c.type)
            << c.code.value_or(u"<none>"_s).toStdString();
        EXPECT_EQ(DependencyObjectTypes::explorerKind(c.code), c.kind)
            << c.code.value_or(u"<none>"_s).toStdString();
    }
    EXPECT_EQ(DependencyObjectTypes::title(T::unknown), u"Unresolved"_s);
    EXPECT_EQ(DependencyObjectTypes::singular(T::other), u"object"_s);
    EXPECT_EQ(DependencyObjectTypes::fromRawValue(10), std::nullopt);
    EXPECT_EQ(DependencyObjectTypes::fromRawValue(3), T::function);
}

TEST(DependencyGraph, NewGraphAndAdding) {
    DependencyGraph g(obj(u"Root"_s), u" P "_s);
    EXPECT_EQ(g.root().typeCode, u"P"_s);
    EXPECT_TRUE(g.tree().empty());
    EXPECT_EQ(g.layers(), (std::vector<std::vector<int>>{{0}}));
    EXPECT_EQ(g.positions(100, 30), (std::vector<DependencyGraph::Point>{{0, 0}}));

    const int a = g.add(obj(u"A"_s), u"  "_s, 1);
    EXPECT_EQ(g.nodes[size_t(a)].typeCode, std::nullopt);
    EXPECT_EQ(g.nodes[size_t(a)].type(), T::unknown);
    // Names match without regard to case, so this finds the existing node and returns its index.
    // It fills in the missing type code, but the depth stays 1 although 5 is passed.
    EXPECT_EQ(g.add(DBObjectName{u"SALES"_s, u"DBO"_s, u"a"_s}, u"U"_s, 5), a);
    EXPECT_EQ(g.nodes[size_t(a)].typeCode, u"U"_s);
    EXPECT_EQ(g.nodes[size_t(a)].depth, 1);
    // A type code that is already known isn't replaced: U stays although V is passed.
    EXPECT_EQ(g.add(obj(u"A"_s), u"V"_s, 2), a);
    EXPECT_EQ(g.nodes[size_t(a)].typeCode, u"U"_s);
    g.update(a, [](DependencyGraph::Node& n) { n.unresolved = u"doesn't exist"_s; });
    EXPECT_EQ(g.nodes[size_t(a)].unresolved, u"doesn't exist"_s);
}

TEST(DependencyGraph, CyclesMergingLayersAndTree) {
    // The indexes are root 0, A 1, B 2 and C 3. The numbers in the edge comments below return in
    // the tree's ids.
    DependencyGraph g(obj(u"Root"_s), u"P"_s);
    const int a = g.add(obj(u"A"_s), u"V"_s, 1);
    const int b = g.add(obj(u"B"_s), u"U"_s, 1);
    const int c = g.add(obj(u"C"_s), u"U"_s, 2);
    g.connect(0, a, u"selects from"_s); // edge 0
    g.connect(0, b, u""_s);             // edge 1
    g.connect(a, b, u"joins"_s);        // edge 2: b now in layer 2
    g.connect(b, a, u"x"_s);            // edge 3: closes a cycle
    g.connect(c, c, u""_s);             // edge 4: self cycle
    g.connect(0, a, u"updates"_s);      // merged
    g.connect(0, a, u"updates"_s);
    g.connect(0, a, u"from"_s);
    g.connect(0, a, u""_s);
    // Nine connect calls leave five edges, because the four repeats of root to A go into edge 0.
    // There "updates" is added once, "from" already occurs in "selects from", and the empty text
    // adds nothing.
    ASSERT_EQ(g.edges.size(), 5u);
    EXPECT_EQ(g.edges[0].how, u"selects from, updates"_s);
    // A already reaches B through edge 2, so the edge back from B closes a loop.
    EXPECT_TRUE(g.edges[3].isCycle);
    EXPECT_TRUE(g.edges[4].isCycle);
    EXPECT_FALSE(g.edges[2].isCycle);
    // A node sits one layer below its deepest parent, with cycle edges ignored: B is in layer 2
    // through A despite its direct edge from the root. C has nothing but its self edge, so it
    // stays in layer 0.
    EXPECT_EQ(g.layers(), (std::vector<std::vector<int>>{{0, c}, {a}, {b}}));
    const auto p = g.positions(200, 40);
    // x is the layer times 200 and y the place within the layer times 40. B is first in layer 2, C
    // second in layer 0.
    EXPECT_EQ(p[size_t(b)], (DependencyGraph::Point{400, 0}));
    EXPECT_EQ(p[size_t(c)], (DependencyGraph::Point{0, 40}));

    // Groups follow type, not insertion: Tables comes first although the view A was connected
    // earlier. C is a table too, but no edge leads to it from the root, so it is missing here.
    const auto tree = g.tree();
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].title, u"Tables"_s);
    EXPECT_EQ(tree[1].title, u"Views"_s);
    // B expands under the root, where its tree edge (edge 1) leads; its cycle edge back to A is a leaf.
    ASSERT_EQ(tree[0].items.size(), 1u);
    // An id is the path of edge indexes from the root, so one object reached by two routes gets
    // two different ids.
    EXPECT_EQ(tree[0].items[0].id, u"/1"_s);
    ASSERT_TRUE(tree[0].items[0].children);
    EXPECT_EQ(tree[0].items[0].children->at(0).id, u"/1/3"_s);
    EXPECT_TRUE(tree[0].items[0].children->at(0).isCycle);
    EXPECT_FALSE(tree[0].items[0].children->at(0).children);
    // A expands; B reached again under A is a leaf (its tree edge is edge 1).
    const auto& viaA = tree[1].items[0];
    EXPECT_EQ(viaA.id, u"/0"_s);
    ASSERT_TRUE(viaA.children);
    EXPECT_EQ(viaA.children->at(0).id, u"/0/2"_s);
    EXPECT_FALSE(viaA.children->at(0).children);
}
