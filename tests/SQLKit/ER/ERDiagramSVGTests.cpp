/*
 * Compares the SVG text of a diagram with literal strings and with a stored file, so that a
 * difference of one character fails. The largest test builds two related tables by hand, makes a
 * model of them, lays it out and renders it with the frames that the layout gave. Rendering takes
 * its positions from those frames, and a relationship that lacks one is left out.
 */
#include "SQLKit/ER/ERDiagramSVG.h"
#include "SQLKit/SQLKitTestValues.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// A column as the diagram tests mostly want it: NOT NULL unless told.
ColumnDetail diagramColumn(const QString& name, const QString& type, bool nullable = false) {
    return columnDetail(name, type, nullable);
}

} // namespace

TEST(ERDiagramSVG, EmptyDiagram) {
    // No tables still give a complete document with a white background, 84 by 40, which is also
    // what ERLayout::contentSize gives for no frames.
    EXPECT_EQ(
        ERDiagramSVG::render(ERModel(std::vector<TableDetail>{}), {}, {}, ERMetrics{}),
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"84\" "
        u"height=\"40\" viewBox=\"0 0 84 40\" font-family=\"-apple-system, Helvetica, Arial, sans-serif\" "
        u"font-size=\"11\">\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n</svg>\n"_s);
}

TEST(ERDiagramSVG, NumbersAndEscapes) {
    EXPECT_EQ(ERDiagramSVG::n(215), u"215"_s);
    EXPECT_EQ(ERDiagramSVG::n(62.35), u"62.4"_s);
    // A value that isn't whole keeps its one decimal even when rounding makes it whole, hence 1.0
    // here but plain 215 above.
    EXPECT_EQ(ERDiagramSVG::n(0.96), u"1.0"_s);
    EXPECT_EQ(ERDiagramSVG::n(-0.0), u"0"_s);
    EXPECT_EQ(ERDiagramSVG::n(-6), u"-6"_s);
    // U+0007 can't appear in XML 1.0 even when escaped, so it becomes a question mark, while the
    // tab and the surrogate pair pass through.
    EXPECT_EQ(ERDiagramSVG::esc(u"FK_a&b <id> \"x\" 'y'\u0007\t\U0001F600"_s),
              u"FK_a&amp;b &lt;id&gt; &quot;x&quot; &apos;y&apos;?\t\U0001F600"_s);
}

TEST(ERDiagramSVG, GoldenDiagram) {
    TableDetail parent;
    parent.schema = u"dbo"_s;
    parent.name = u"Customers"_s;
    parent.columns = {diagramColumn(u"Id"_s, u"int"_s), diagramColumn(u"<Name>"_s, u"nvarchar(50)"_s, true)};
    KeyDetail pk;
    pk.columns = {KeyColumn{u"Id"_s, false}};
    parent.primaryKey = pk;
    ForeignKeyDetail self;
    self.name = u"FK_a&b"_s;
    self.columns = {u"<Name>"_s};
    self.refSchema = u"dbo"_s;
    self.refTable = u"Customers"_s;
    self.refColumns = {u"Id"_s};
    parent.foreignKeys = {self};

    TableDetail child;
    child.schema = u"dbo"_s;
    child.name = u"Orders"_s;
    child.columns = {diagramColumn(u"Id"_s, u"int"_s), diagramColumn(u"CustomerId"_s, u"int"_s)};
    for (int i = 0; i < 12; ++i)
        child.columns.push_back(diagramColumn(u"Extra"_s + QString::number(i), u"varchar(10)"_s, true));
    // With its twelve extras this table has fourteen columns, past the twelve a box still shows in
    // full.
    child.primaryKey = pk;
    ForeignKeyDetail fk;
    fk.name = u"FK_Orders_Customers"_s;
    fk.columns = {u"CustomerId"_s};
    fk.refSchema = u"dbo"_s;
    fk.refTable = u"Customers"_s;
    fk.refColumns = {u"Id"_s};
    child.foreignKeys = {fk};
    // Copied from fk, so only the name and the target differ. No table Gone is in the model, so no
    // relationship comes of it.
    ForeignKeyDetail dangling = fk;
    dangling.name = u"FK_gone"_s;
    dangling.refTable = u"Gone"_s;
    child.foreignKeys.push_back(dangling);

    const ERModel model({parent, child});
    const ERMetrics metrics;
    const auto frames = ERLayout::layout(model, {}, metrics, {});
    const QString svg = ERDiagramSVG::render(model, frames, {}, metrics);
    // Iterating a QHash gives no dependable order, so nothing in the output may hang on the order
    // of the frames.
    EXPECT_EQ(svg, ERDiagramSVG::render(model, frames, {}, metrics));
    EXPECT_EQ(svg, dataEditFixture(u"er-diagram.svg"_s)) << svg.toStdString();
    // A relationship without frames writes nothing.
    QHash<QString, ERRect> only = frames;
    only.remove(u"dbo.orders"_s);
    // FK_Orders_Customers has lost one end, which leaves the self-reference of Customers as the
    // one to count.
    EXPECT_EQ(ERDiagramSVG::render(model, only, {}, metrics).count(u"class=\"relationship\""_s), 1);
}
