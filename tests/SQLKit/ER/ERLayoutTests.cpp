/*
 * Pins the numbers of the diagram layout: box sizes, the place of each box, the size of the whole
 * and the points of a relationship's line. The tests describe tables with two small helpers, build
 * an ERModel from them and pass it on with one shared set of default metrics. Frames are kept by
 * lower-case table id, such as dbo.twelve, however the name is spelled. Many expected values are
 * written as sums of margins, box widths and gaps, so a changed default in the metrics shows in
 * several tests at once.
 */
#include "SQLKit/ER/ERLayout.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// Makes columns c0, c1 and so on, NOT NULL, and puts the first `keys` of them in the primary key.
// With 0 keys the table has no primary key at all, rather than one without columns.
TableDetail table(const QString& name, int columns, int keys = 1, const QString& type = u"int"_s) {
    TableDetail t;
    t.schema = u"dbo"_s;
    t.name = name;
    KeyDetail pk;
    for (int i = 0; i < columns; ++i) {
        ColumnDetail c;
        c.name = u"c"_s + QString::number(i);
        c.type = type;
        c.isNullable = false;
        t.columns.push_back(c);
        if (i < keys) pk.columns.push_back(KeyColumn{c.name, false});
    }
    if (keys > 0) t.primaryKey = pk;
    return t;
}

// Both ends use c0, so each table needs at least one column. The parent is given by name only and
// may be the child itself. Add the reference before building the ERModel, which derives its
// relationships from these keys.
void references(TableDetail& child, const QString& parent) {
    ForeignKeyDetail fk;
    fk.name = u"FK_"_s + child.name + u"_"_s + parent;
    fk.columns = {u"c0"_s};
    fk.refSchema = u"dbo"_s;
    fk.refTable = parent;
    fk.refColumns = {u"c0"_s};
    child.foreignKeys.push_back(fk);
}

const ERMetrics metrics;

} // namespace

TEST(ERLayout, BoxesAndCollapsing) {
    const ERModel m({table(u"Twelve"_s, 12), table(u"Thirteen"_s, 13, 2), table(u"Keys"_s, 20, 20)});
    const ERTable twelve = *m.table(u"dbo.twelve"_s), thirteen = *m.table(u"dbo.thirteen"_s),
                  keys = *m.table(u"dbo.keys"_s);
    // Twelve columns are still shown in full, and a thirteenth makes the table collapsible. Keys
    // has twenty but can't collapse, because all of them belong to its primary key and none could
    // be hidden.
    EXPECT_FALSE(ERLayout::isCollapsible(twelve, metrics));
    EXPECT_TRUE(ERLayout::isCollapsible(thirteen, metrics));
    EXPECT_FALSE(ERLayout::isCollapsible(keys, metrics));
    const ERRows collapsed = ERLayout::rows(thirteen, false, metrics);
    EXPECT_EQ(collapsed.columns.size(), 2u);
    EXPECT_EQ(collapsed.hidden, 11);
    // A box with one row is 50 high and each further row adds 18. So 86 is three rows, the two key
    // columns and one more besides them, and 284 is fourteen: the expanded table has that
    // additional row too.
    EXPECT_EQ(ERLayout::size(thirteen, false, metrics).height, 86);
    EXPECT_EQ(ERLayout::size(thirteen, true, metrics).height, 284);
    // Short names give the least width, 150, and the name of 80 characters below is held at the
    // greatest, 320.
    EXPECT_EQ(ERLayout::size(twelve, false, metrics).width, 150);
    TableDetail wide = table(u"W"_s, 1);
    wide.columns[0].name = QString(80, u'x');
    EXPECT_EQ(ERLayout::size(ERModel({wide}).tables[0], false, metrics).width, 320);
    // Widths count graphemes: a flag is one character, like "x".
    TableDetail flag = table(u"F"_s, 1), plain = table(u"F"_s, 1);
    // The flag is two code points in four UTF-16 units, so QString::size would count 24 here
    // against 21 for the plain name.
    flag.columns[0].name = QString(20, u'x') + u"\U0001F1F3\U0001F1F5"_s;
    plain.columns[0].name = QString(21, u'x');
    EXPECT_EQ(ERLayout::size(ERModel({flag}).tables[0], false, metrics),
              ERLayout::size(ERModel({plain}).tables[0], false, metrics));
    EXPECT_EQ(ERLayout::typeLabel(ERColumn{u"a"_s, u"int"_s, true}), u"int NULL"_s);
    EXPECT_EQ(ERLayout::rounded(2.5), 3);
    // Halves go away from zero on the negative side too; adding 0.5 and taking the floor would
    // give -2.
    EXPECT_EQ(ERLayout::rounded(-2.5), -3);
}

TEST(ERLayout, LayersGroupsAndGrid) {
    EXPECT_TRUE(ERLayout::layout(ERModel(std::vector<TableDetail>{}), {}, metrics, {}).isEmpty());
    EXPECT_EQ(ERLayout::contentSize({}, metrics), (ERSize{84, 40}));

    // A -> B -> C: C, B, A from left to right.
    TableDetail a = table(u"A"_s, 2), b = table(u"B"_s, 3), c = table(u"C"_s, 2);
    references(a, u"B"_s);
    references(b, u"C"_s);
    const auto chain = ERLayout::layout(ERModel({a, b, c}), {}, metrics, {});
    // A referenced table stands left of the table that refers to it. Each layer begins 240 after
    // the one before, a box of 150 and a gap of 90, which gives 20, 260 and 500.
    EXPECT_EQ(chain.value(u"dbo.c"_s).x, 20);
    EXPECT_EQ(chain.value(u"dbo.b"_s).x, 20 + 150 + 90);
    EXPECT_EQ(chain.value(u"dbo.a"_s).x, 20 + 2 * (150 + 90));
    // Vertically centred: the 3-row box is 18 taller than the 2-row ones.
    EXPECT_EQ(chain.value(u"dbo.b"_s).y, 20);
    // The boxes are 86 and 68 high, so the lower one starts half the difference, 9, further down.
    EXPECT_EQ(chain.value(u"dbo.c"_s).y, 29);

    // Two tables referencing each other: a in layer 0, b in layer 1.
    TableDetail x = table(u"a"_s, 1), y = table(u"b"_s, 1);
    references(x, u"b"_s);
    references(y, u"a"_s);
    const auto cycle = ERLayout::layout(ERModel({x, y}), {}, metrics, {});
    // In a cycle no table is free of references to start from, so the layout must still come to an
    // end and settle on one order.
    EXPECT_LT(cycle.value(u"dbo.a"_s).x, cycle.value(u"dbo.b"_s).x);

    // Self-reference only: unrelated, in the grid; five unrelated tables: 3 columns, 2 rows.
    std::vector<TableDetail> loose;
    for (int i = 0; i < 5; ++i)
        loose.push_back(table(u"t"_s + QString::number(i), 1));
    references(loose[0], u"t0"_s);
    const auto grid = ERLayout::layout(ERModel(loose), {}, metrics, {});
    // t2 ends the first row at 376, two steps of 178 along. t3 opens the second row at 98, below a
    // box of 50 and a gap of 28.
    EXPECT_EQ(grid.value(u"dbo.t2"_s).x, 20 + 2 * (150 + 28));
    EXPECT_EQ(grid.value(u"dbo.t3"_s).x, 20);
    EXPECT_EQ(grid.value(u"dbo.t3"_s).y, 20 + 50 + 28);

    // A saved position moves only its frame.
    const auto moved = ERLayout::layout(ERModel(loose), {}, metrics,
                                        {{u"dbo.t1"_s, ERPoint{500, 7}}, {u"dbo.nothing"_s, ERPoint{1, 1}}});
    EXPECT_EQ(moved.value(u"dbo.t1"_s), (ERRect{500, 7, 150, 50}));
    EXPECT_EQ(moved.value(u"dbo.t0"_s), grid.value(u"dbo.t0"_s));
    // The position saved for dbo.nothing, which is no table of the model, adds no frame.
    EXPECT_EQ(moved.size(), 5);
    // The right edge of the last column is at 526, and the same 84 that an empty diagram is wide
    // comes on top.
    EXPECT_EQ(ERLayout::contentSize(grid, metrics).width, 20 + 3 * 150 + 2 * 28 + 84);
}

TEST(ERLayout, GeometryAndJson) {
    const ERRect r{0, 0, 10, 10};
    // Rectangles that merely share an edge don't intersect, yet a point on the edge counts as
    // contained, as the corner 10, 10 shows.
    EXPECT_FALSE(r.intersects(ERRect{10, 0, 5, 5}));
    EXPECT_TRUE(r.intersects(ERRect{9, 9, 5, 5}));
    EXPECT_TRUE(r.contains(ERPoint{10, 10}));
    EXPECT_EQ(r.midY(), 5);
    EXPECT_EQ(ERRect::fromJson(r.toJson()), r);
    EXPECT_EQ(ERPoint::fromJson(QJsonObject{{u"x"_s, 1}, {u"y"_s, 2}}), (ERPoint{1, 2}));
    // A missing coordinate gives no point at all instead of one with y at 0.
    EXPECT_FALSE(ERPoint::fromJson(QJsonObject{{u"x"_s, 1}}));
}

TEST(ERLayout, Routes) {
    TableDetail parent = table(u"P"_s, 3), child = table(u"C"_s, 3, 1);
    ForeignKeyDetail fk;
    fk.name = u"FK"_s;
    fk.columns = {u"c1"_s};
    fk.refSchema = u"dbo"_s;
    fk.refTable = u"P"_s;
    fk.refColumns = {u"c0"_s};
    child.foreignKeys = {fk};
    TableDetail self = table(u"S"_s, 3);
    ForeignKeyDetail own = fk;
    own.refTable = u"S"_s;
    self.foreignKeys = {own};
    const ERModel model({parent, child, self});
    // Both keys are named FK, since own was copied from fk, so the self-reference must be ruled
    // out to find the one from C to P. The result refers into the model and is valid only as long
    // as the model is.
    const ERRelationship& r =
        *std::find_if(model.relationships.begin(), model.relationships.end(),
                      [](const ERRelationship& x) { return x.name == u"FK"_s && !x.isSelfReference(); });
    QHash<QString, ERRect> frames{{u"dbo.p"_s, ERRect{20, 20, 150, 86}},
                                  {u"dbo.c"_s, ERRect{260, 20, 150, 86}}};
    // The points run from child to parent. Below a title band of 26, c1 is the second row with its
    // middle at 20 + 26 + 18 + 9 = 73, and c0 the first at 55. The line turns halfway between the
    // facing edges: (170 + 260) / 2 = 215.
    EXPECT_EQ(ERLayout::route(r, model, frames, {}, metrics),
              (std::vector<ERPoint>{{260, 73}, {215, 73}, {215, 55}, {170, 55}}));
    frames[u"dbo.c"_s] = ERRect{200, 20, 150, 86}; // 30 right of the parent: around the right
    // The turn lies 22 beyond the outer right edge, 200 + 150 + 22 = 372, and the line comes back
    // to the parent's right edge at 170.
    EXPECT_EQ(ERLayout::route(r, model, frames, {}, metrics),
              (std::vector<ERPoint>{{350, 73}, {372, 73}, {372, 55}, {170, 55}}));
    frames[u"dbo.c"_s] = ERRect{20, 200, 150, 86}; // stacked
    // Both right edges are at 170 here, so the turn is at 170 + 22.
    EXPECT_EQ(ERLayout::route(r, model, frames, {}, metrics)[1].x, 192);
    frames.remove(u"dbo.p"_s);
    EXPECT_TRUE(ERLayout::route(r, model, frames, {}, metrics).empty());

    const ERRelationship& loop = *std::find_if(model.relationships.begin(), model.relationships.end(),
                                               [](const ERRelationship& x) { return x.isSelfReference(); });
    const QHash<QString, ERRect> selfFrame{{u"dbo.s"_s, ERRect{20, 20, 150, 86}}};
    // A loop leaves and enters on the right edge of its one box, with the same 22 to the turn.
    EXPECT_EQ(ERLayout::route(loop, model, selfFrame, {}, metrics),
              (std::vector<ERPoint>{{170, 73}, {192, 73}, {192, 55}, {170, 55}}));
    // Same height both ends: a straight line between facing edges.
    ERRelationship level = r;
    // Changed on a copy, because r is a const reference into the model. With c0 at both ends the
    // two heights are 55, and the two middle points fall away.
    level.childColumns = {u"c0"_s};
    const QHash<QString, ERRect> apart{{u"dbo.p"_s, ERRect{20, 20, 150, 86}},
                                       {u"dbo.c"_s, ERRect{260, 20, 150, 86}}};
    EXPECT_EQ(ERLayout::route(level, model, apart, {}, metrics),
              (std::vector<ERPoint>{{260, 55}, {170, 55}}));
    // A hidden column is reached at the title band's middle.
    EXPECT_EQ(ERLayout::rowY(u""_s, model.tables[0], ERRect{0, 0, 150, 86}, false, metrics), 13);
}
