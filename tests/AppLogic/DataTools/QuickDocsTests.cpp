// The quick documentation card's content through the real FreeTDS client: the object's facts, then
// what suits its kind, read from the test server's catalog under the catalog's spelling.

#include "../../SQLClient/ServerFixture.h"

#include "AppLogic/DataTools/QuickDocs.h"
#include "SQLKit/Tools/ToolSQL.h"
#include "support/TdsCatalog.h"

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString docsDatabase = u"Sh]op"_s;

class QuickDocsTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        catalog.database(u"Shop"_s).name = docsDatabase;
        TdsCatalogObject obrien{u"dbo"_s, u"O'Brien"_s};
        obrien.columns = {{u"Id"_s, u"int"_s, false}};
        catalog.database(docsDatabase).objects.push_back(obrien);
    }

    // The lookup of (schema, name) as the caller spells them answers with the catalog's facts.
    void facts(const QString& schema, const QString& name, std::optional<std::pair<QString, QString>> found,
               const QString& type = {}, const QString& base = {}) {
        TdsResultSet set;
        auto text = [](const QString& n) { return TdsColumn{n, TdsType::NVarChar, 256}; };
        set.columns = {text(u"s"_s),          text(u"n"_s),        text(u"t"_s),
                       text(u"base"_s),       text(u"ps"_s),       text(u"pn"_s),
                       text(u"created"_s),    text(u"modified"_s), {u"rows"_s, TdsType::BigInt},
                       text(u"description"_s)};
        const QVariant null;
        if (found)
            set.rows.push_back({found->first, found->second, type, base.isEmpty() ? null : QVariant(base),
                                null, null, u"2026-11-07 14:30:00"_s, u"2026-11-08 09:00:00"_s,
                                type == u"U" ? QVariant(qlonglong(42)) : null, null});
        addRule(ToolSQL::inDatabase(docsDatabase, DependencyQueries::lookup(schema, name)), {set});
    }

    TdsCatalog catalog = TdsCatalog::sample();
};

} // namespace

TEST_F(QuickDocsTest, EachKindReadsWhatSuitsItUnderTheCatalogsSpelling) {
    facts(u"DBO"_s, u"orders"_s, std::pair{u"dbo"_s, u"Orders"_s}, u"U"_s);
    facts(u"dbo"_s, u"OrderTotals"_s, std::pair{u"dbo"_s, u"OrderTotals"_s}, u"V"_s);
    facts(u"dbo"_s, u"placeorder"_s, std::pair{u"dbo"_s, u"PlaceOrder"_s}, u"P "_s);
    facts(u"dbo"_s, u"OrderCount"_s, std::pair{u"dbo"_s, u"OrderCount"_s}, u"FN"_s);
    facts(u"dbo"_s, u"trg_Orders_Audit"_s, std::pair{u"dbo"_s, u"trg_Orders_Audit"_s}, u"TR"_s);
    facts(u"dbo"_s, u"Clients"_s, std::pair{u"dbo"_s, u"Clients"_s}, u"SN"_s, u"[Shop].[dbo].[Customers]"_s);
    facts(u"dbo"_s, u"o'brien"_s, std::pair{u"dbo"_s, u"O'Brien"_s}, u"U"_s);
    facts(u"dbo"_s, u"Nowhere"_s, std::nullopt);
    server->addRule(catalog.rule());
    auto connection = connect();
    ASSERT_TRUE(connection);

    struct Case {
        QString schema, name;
        bool found = true;
        std::optional<QString> table; // the detail's name
        int parameters = 0;
        int lines = 0;
        QString firstLine;
    };
    const Case cases[] = {
        {u"DBO"_s, u"orders"_s, true, u"Orders"_s},
        {u"dbo"_s, u"OrderTotals"_s, true, u"OrderTotals"_s},
        {u"dbo"_s, u"placeorder"_s, true, std::nullopt, 3, 6,
         u"CREATE PROCEDURE dbo.PlaceOrder @CustomerId int, @Note nvarchar(200), @OrderId int OUTPUT"_s},
        {u"dbo"_s, u"OrderCount"_s, true, std::nullopt, 1, 0}, // encrypted: no head
        {u"dbo"_s, u"trg_Orders_Audit"_s, true, std::nullopt, 0, 2,
         u"CREATE TRIGGER dbo.trg_Orders_Audit ON dbo.Orders AFTER UPDATE AS"_s},
        {u"dbo"_s, u"Clients"_s},
        {u"dbo"_s, u"o'brien"_s, true, u"O'Brien"_s},
        {u"dbo"_s, u"Nowhere"_s, false},
    };
    for (const Case& c : cases) {
        const auto doc = QCoro::waitFor(QuickDocs::load(*connection, docsDatabase, c.schema, c.name));
        ASSERT_TRUE(doc) << c.name.toStdString() << ": " << doc.error().description().toStdString();
        ASSERT_EQ(doc->has_value(), c.found) << c.name.toStdString();
        if (!c.found) continue;
        const QuickDoc& d = **doc;
        EXPECT_EQ(d.lookup.object.database, docsDatabase);
        EXPECT_EQ(d.table.has_value(), c.table.has_value()) << c.name.toStdString();
        if (d.table) {
            EXPECT_EQ(d.table->name, *c.table) << "the catalog's spelling";
            EXPECT_EQ(d.table->isView, *c.table == u"OrderTotals");
        }
        EXPECT_EQ(int(d.parameters.size()), c.parameters) << c.name.toStdString();
        EXPECT_EQ(d.definitionLines, c.lines) << c.name.toStdString();
        EXPECT_EQ(d.definitionHead.isEmpty(), c.lines == 0) << c.name.toStdString();
        if (!c.firstLine.isEmpty()) {
            EXPECT_EQ(d.definitionHead.value(0), c.firstLine);
        }
    }
    const auto synonym = QCoro::waitFor(QuickDocs::load(*connection, docsDatabase, u"dbo"_s, u"Clients"_s));
    EXPECT_EQ((*synonym)->lookup.baseObject, u"[Shop].[dbo].[Customers]"_s);
    EXPECT_EQ(connection->currentDatabase(), u"master"_s);
    QCoro::waitFor(connection->close());
}

TEST_F(QuickDocsTest, FailuresReachTheCallerWithoutAPartialCard) {
    // The lookup finds an object the catalog no longer has: the reader's not-found error.
    facts(u"dbo"_s, u"Vanished"_s, std::pair{u"dbo"_s, u"Vanished"_s}, u"U"_s);
    addRule(ToolSQL::inDatabase(docsDatabase, DependencyQueries::lookup(u"dbo"_s, u"Locked"_s)),
            {TdsMessage{229, 5, 14, 1, u"The SELECT permission was denied on the object 'objects'."_s, {}}});
    server->addRule(catalog.rule());
    auto connection = connect();
    ASSERT_TRUE(connection);

    const auto vanished = QCoro::waitFor(QuickDocs::load(*connection, docsDatabase, u"dbo"_s, u"Vanished"_s));
    ASSERT_FALSE(vanished);
    ASSERT_TRUE(vanished.error().notFound());
    EXPECT_EQ(vanished.error().description(),
              u"dbo.Vanished no longer exists (or this login can't see it)."_s);

    const auto locked = QCoro::waitFor(QuickDocs::load(*connection, docsDatabase, u"dbo"_s, u"Locked"_s));
    ASSERT_FALSE(locked);
    ASSERT_TRUE(locked.error().sqlError());
    EXPECT_EQ(locked.error().sqlError()->number, 229);
    QCoro::waitFor(connection->close());
}

TEST(QuickDocs, TheHeadStartsAtTheFirstNonBlankLine) {
    QStringList thirty;
    for (int i = 1; i <= 30; ++i)
        thirty.append(u"line "_s + QString::number(i));
    struct Case {
        const char* what;
        QString text;
        int lines;
        int head;
        QString first;
    };
    const Case cases[] = {
        {"blank lines first, no final line feed", u"\n  \n\t\n"_s + thirty.join(u'\n'), 30, 20, u"line 1"_s},
        {"a final line feed counts an empty line", u"\n  \n\t\n"_s + thirty.join(u'\n') + u'\n', 31, 20,
         u"line 1"_s},
        {"five lines", u"a\nb\nc\nd\ne"_s, 5, 5, u"a"_s},
        {"Windows line ends", u"a\r\nb\r\n"_s, 3, 3, u"a"_s},
        {"all blank", u" \n\t"_s, 2, 2, u" "_s},
    };
    for (const Case& c : cases) {
        QuickDoc doc;
        QuickDocs::setDefinition(doc, c.text);
        EXPECT_EQ(doc.definitionLines, c.lines) << c.what;
        EXPECT_EQ(doc.definitionHead.size(), c.head) << c.what;
        EXPECT_EQ(doc.definitionHead.value(0), c.first) << c.what;
        for (const QString& line : doc.definitionHead)
            EXPECT_FALSE(line.contains(u'\r')) << c.what;
    }
}
