// The dependency batches through the real FreeTDS client: rows with NULLs and names holding "'" and
// "]" come back and decode into the visit and the fact sheet.

#include "../../SQLClient/ServerFixture.h"

#include "SQLKit/Dependencies/DependencyQueries.h"
#include "SQLKit/Tools/ToolSQL.h"

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// Turns result rows into the name-to-text maps that the decoders take. A NULL gets no entry, so a
// decoder sees it as a missing key. When two columns share a name, the later value that isn't NULL
// replaces the earlier one.
std::vector<CatalogRow> catalogRows(const std::vector<SQLRow>& rows) {
    std::vector<CatalogRow> out;
    for (const SQLRow& r : rows) {
        CatalogRow row;
        // Columns and values run in parallel, so one index serves both.
        for (qsizetype i = 0; i < r.columns.size(); ++i)
            if (const auto text = r.values[size_t(i)].stringValue()) row.insert(r.columns[i], *text);
        out.push_back(std::move(row));
    }
    return out;
}

TdsColumn text(const QString& name) {
    return {name, TdsType::NVarChar, 256};
}

} // namespace

using DependencyServerTest = ServerFixture;

// One answer holds a case for each decoding rule: a duplicate in other letter case, a linked
// server, a missing schema and an object that wasn't found.
TEST_F(DependencyServerTest, DependenciesBatchDecodesNullsAndAwkwardNames) {
    // The quote matters inside string literals and the bracket inside bracketed names. The names
    // mix both, so the batch text has to survive either kind of quoting on its way to the server.
    const DBObjectName object{u"Sa'les"_s, u"d]bo"_s, u"O'r]ders"_s};
    const QString batch = ToolSQL::inDatabase(object.database, DependencyQueries::dependencies(object));
    TdsResultSet set;
    set.columns = {text(u"role"_s),
                   text(u"srv"_s),
                   text(u"db"_s),
                   text(u"s"_s),
                   text(u"n"_s),
                   text(u"col"_s),
                   text(u"how"_s),
                   {u"sel"_s, TdsType::Int},
                   {u"upd"_s, TdsType::Int},
                   text(u"t"_s),
                   {u"found"_s, TdsType::Int}};
    const QVariant null;
    // The self row has a type but a NULL in found, and the object still counts as existing. The
    // second and third rows share found = 77 and differ in letter case only, so they stand for the
    // same table.
    set.rows = {
        {u"self"_s, null, u"Sa'les"_s, u"d]bo"_s, null, null, null, null, null, u"P"_s, null},
        {u"rel"_s, null, u"Sa'les"_s, u"d]bo"_s, u"It]em's"_s, u"Qty"_s, null, qlonglong(1), qlonglong(0),
         u"U"_s, qlonglong(77)},
        {u"rel"_s, null, u"Sa'les"_s, u"D]BO"_s, u"IT]EM'S"_s, null, null, qlonglong(1), qlonglong(1), u"U"_s,
         qlonglong(77)},
        {u"rel"_s, u"LINK'1"_s, u"Far"_s, u"dbo"_s, u"Remote"_s, null, null, null, null, null, null},
        {u"rel"_s, null, u"Sa'les"_s, null, u"Gone"_s, null, null, null, null, null, null},
    };
    addRule(batch, {set});

    auto connection = connect();
    ASSERT_TRUE(connection);
    const auto rows = QCoro::waitFor(connection->query(batch));
    ASSERT_TRUE(rows) << errorText(rows).toStdString();
    // The rows are already held locally, so the connection can go before they are decoded.
    QCoro::waitFor(connection->close());

    const DependencyVisit visit =
        DependencyQueries::decode(catalogRows(*rows), DependencyDirection::dependencies);
    EXPECT_TRUE(visit.exists);
    // Four rel rows become three relations, because the two spellings of It]em's merge. The first
    // spelling is kept.
    ASSERT_EQ(visit.relations.size(), 3u);
    EXPECT_EQ(visit.relations[0].object, (DBObjectName{u"Sa'les"_s, u"d]bo"_s, u"It]em's"_s}));
    // The flags of the merged rows are combined: sel is 1 in both and upd is 0, then 1, which
    // gives both verbs.
    EXPECT_EQ(visit.relations[0].how, u"selects from, updates"_s);
    EXPECT_EQ(visit.relations[0].columns, QStringList{u"Qty"_s});
    EXPECT_EQ(visit.relations[1].unresolved, u"on linked server LINK'1"_s);
    // The row had NULL for the schema, and dbo is filled in.
    EXPECT_EQ(visit.relations[2].object.schema, u"dbo"_s);
    EXPECT_EQ(visit.relations[2].unresolved, u"doesn't exist"_s);
}

// Two independent answers over one connection: the fact sheet of a table, and the usages of an
// object that doesn't exist.
TEST_F(DependencyServerTest, LookupAndAMissingObject) {
    const QString lookup =
        ToolSQL::inDatabase(u"Sales"_s, DependencyQueries::lookup(u"d]bo"_s, u"O'r]ders"_s));
    TdsResultSet facts;
    // The row count is sent as BigInt because 12345678901 doesn't fit in 32 bits, whose signed
    // limit is 2147483647. The three NULLs after the type leave the table without a base object.
    facts.columns = {text(u"s"_s),          text(u"n"_s),        text(u"t"_s),
                     text(u"base"_s),       text(u"ps"_s),       text(u"pn"_s),
                     text(u"created"_s),    text(u"modified"_s), {u"rows"_s, TdsType::BigInt},
                     text(u"description"_s)};
    const QVariant null;
    facts.rows = {{u"d]bo"_s, u"O'r]ders"_s, u"U"_s, null, null, null, u"2026-11-07 14:30:00"_s,
                   u"2026-11-08 09:00:00"_s, qlonglong(12345678901), u"Orders of 'today'"_s}};
    addRule(lookup, {facts});
    const DBObjectName gone{u"Sales"_s, u"dbo"_s, u"Gone"_s};
    const QString usages = ToolSQL::inDatabase(gone.database, DependencyQueries::usages(gone));
    TdsResultSet self;
    // The usages batch has other columns, in another order, than the dependencies batch. The
    // shared decoder copes because it gets its values by name.
    self.columns = {text(u"role"_s),
                    text(u"db"_s),
                    text(u"s"_s),
                    text(u"n"_s),
                    text(u"t"_s),
                    text(u"how"_s),
                    {u"sb"_s, TdsType::Int},
                    {u"sel"_s, TdsType::Int},
                    {u"upd"_s, TdsType::Int},
                    {u"found"_s, TdsType::Int}};
    // Only the role and the database are filled. With no type and nothing in found, the object is
    // taken as missing.
    self.rows = {{u"self"_s, u"Sales"_s, null, null, null, null, null, null, null, null}};
    addRule(usages, {self});

    auto connection = connect();
    ASSERT_TRUE(connection);
    const auto factRows = QCoro::waitFor(connection->query(lookup));
    ASSERT_TRUE(factRows) << errorText(factRows).toStdString();
    // Sent after the first answer has been read to its end, as both use the same connection.
    const auto usageRows = QCoro::waitFor(connection->query(usages));
    ASSERT_TRUE(usageRows) << errorText(usageRows).toStdString();
    QCoro::waitFor(connection->close());

    // The fact sheet has no database column, so the caller passes the name in for the object.
    const auto l = DependencyQueries::decodeLookup(catalogRows(*factRows), u"Sales"_s);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->object, (DBObjectName{u"Sales"_s, u"d]bo"_s, u"O'r]ders"_s}));
    EXPECT_EQ(l->rowCount, 12345678901);
    EXPECT_EQ(l->baseObject, std::nullopt);
    EXPECT_EQ(l->description, u"Orders of 'today'"_s);
    const auto visit = DependencyQueries::decode(catalogRows(*usageRows), DependencyDirection::usages);
    EXPECT_FALSE(visit.exists);
    EXPECT_TRUE(visit.relations.empty());
}
