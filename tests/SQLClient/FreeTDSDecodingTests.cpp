#include "ServerFixture.h"

#include "SQLClient/FreeTDSDecoding.h"
#include "SQLClient/FreeTDSRowReader.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <QUuid>

#include <sybdb.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <limits>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;
using namespace orvek::testing;

using DecodingTest = ServerFixture;

TEST(FreeTDSDecoding, TypeCodesChooseTheCase) {
    using C = FreeTDSDecoding::ValueClass;
    struct Case {
        int code;
        C expected;
    };
    const Case cases[] = {
        {47, C::char_},   {39, C::char_},   {35, C::char_},   {99, C::char_},   {103, C::char_},
        {45, C::binary},  {37, C::binary},  {34, C::binary},  {48, C::int_},    {52, C::int_},
        {56, C::int_},    {127, C::int_},   {38, C::int_},    {50, C::int_},    {104, C::int_},
        {62, C::float_},  {59, C::float_},  {109, C::float_}, {60, C::float_},  {122, C::float_},
        {110, C::float_}, {106, C::float_}, {108, C::float_}, {61, C::other},   {36, C::other},
        {42, C::other},   {241, C::other},  {0, C::other},    {240, C::binary}, {98, C::other}};
    for (const Case& c : cases)
        EXPECT_EQ(FreeTDSDecoding::classify(c.code), c.expected) << c.code;
}

TEST_F(DecodingTest, ValuesAtEveryTypesLimitsAndNull) {
    struct Column {
        TdsColumn column;
        QVariant low;
        QVariant high;
        SQLValue lowExpected;
        SQLValue highExpected;
    };
    const QByteArray bytes("\x00\x01\xfe\xff", 4);
    const std::vector<Column> columns = {
        {{QStringLiteral("i"), TdsType::Int},
         qlonglong(INT32_MIN),
         qlonglong(INT32_MAX),
         SQLValue::fromInt(INT32_MIN),
         SQLValue::fromInt(INT32_MAX)},
        {{QStringLiteral("bi"), TdsType::BigInt},
         qlonglong(INT64_MIN),
         qlonglong(INT64_MAX),
         SQLValue::fromInt(INT64_MIN),
         SQLValue::fromInt(INT64_MAX)},
        {{QStringLiteral("si"), TdsType::SmallInt},
         qlonglong(-32768),
         qlonglong(32767),
         SQLValue::fromInt(-32768),
         SQLValue::fromInt(32767)},
        {{QStringLiteral("ti"), TdsType::TinyInt},
         qlonglong(0),
         qlonglong(255),
         SQLValue::fromInt(0),
         SQLValue::fromInt(255)},
        {{QStringLiteral("b"), TdsType::Bit}, false, true, SQLValue::fromInt(0), SQLValue::fromInt(1)},
        {{QStringLiteral("r"), TdsType::Real},
         double(-FLT_MAX),
         double(FLT_MIN),
         SQLValue::fromDouble(-FLT_MAX),
         SQLValue::fromDouble(FLT_MIN)},
        {{QStringLiteral("f"), TdsType::Float},
         -DBL_MAX,
         DBL_TRUE_MIN,
         SQLValue::fromDouble(-DBL_MAX),
         SQLValue::fromDouble(DBL_TRUE_MIN)},
        {{QStringLiteral("d"), TdsType::Decimal, 0, 38, 10},
         QStringLiteral("-1234567890123456789012345678.0123456789"),
         QStringLiteral("0.0000000001"),
         SQLValue::fromExactNumber(-1234567890123456789012345678.0123456789,
                                   "-1234567890123456789012345678.0123456789"),
         SQLValue::fromExactNumber(1e-10, "0.0000000001")},
        {{QStringLiteral("m"), TdsType::Money},
         QStringLiteral("-922337203685477.5808"),
         QStringLiteral("922337203685477.5807"),
         SQLValue::fromExactNumber(-922337203685477.5808, "-922337203685477.5808"),
         SQLValue::fromExactNumber(922337203685477.5807, "922337203685477.5807")},
        {{QStringLiteral("c"), TdsType::Char, 10},
         QStringLiteral("abc       "),
         QStringLiteral("          "),
         SQLValue::fromString(QStringLiteral("abc       ")),
         SQLValue::fromString(QStringLiteral("          "))},
        {{QStringLiteral("nv"), TdsType::NVarChar, 80},
         QString(),
         QStringLiteral("h\u00e9llo \u2603 \U0001D11E"),
         SQLValue::fromString(QString()),
         SQLValue::fromString(QStringLiteral("h\u00e9llo \u2603 \U0001D11E"))},
        {{QStringLiteral("vb"), TdsType::VarBinary, 8},
         QByteArray(),
         bytes,
         SQLValue::fromBytes(QByteArray()),
         SQLValue::fromBytes(bytes)},
    };
    TdsResultSet set;
    TdsRow low, high, nulls;
    for (const auto& c : columns) {
        set.columns.push_back(c.column);
        low.push_back(c.low);
        high.push_back(c.high);
        nulls.push_back(QVariant());
    }
    set.rows = {low, high, nulls};
    addRule(QStringLiteral("limits"), {set});
    auto connection = connect();
    const auto rows = QCoro::waitFor(connection->query(QStringLiteral("limits")));
    ASSERT_TRUE(rows) << errorText(rows).toStdString();
    ASSERT_EQ(rows->size(), 3u);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        SCOPED_TRACE(columns[i].column.name.toStdString());
        EXPECT_EQ((*rows)[0].values[i], columns[i].lowExpected)
            << (*rows)[0].values[i].stringValue().value_or(u"NULL"_s).toStdString();
        EXPECT_EQ((*rows)[1].values[i], columns[i].highExpected)
            << (*rows)[1].values[i].stringValue().value_or(u"NULL"_s).toStdString();
        EXPECT_TRUE((*rows)[2].values[i].isNull());
    }
}

TEST_F(DecodingTest, OtherTypesBecomeTheLibrarysTrimmedText) {
    TdsResultSet set;
    set.columns = {{QStringLiteral("dt"), TdsType::DateTime},
                   {QStringLiteral("d"), TdsType::Date},
                   {QStringLiteral("t"), TdsType::Time, 0, 0, 7},
                   {QStringLiteral("dt2"), TdsType::DateTime2, 0, 0, 7},
                   {QStringLiteral("dto"), TdsType::DateTimeOffset, 0, 0, 7},
                   {QStringLiteral("u"), TdsType::UniqueIdentifier},
                   {QStringLiteral("x"), TdsType::Xml, -1}};
    const QUuid uuid(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    set.rows = {{QDateTime(QDate(1753, 1, 1), QTime(0, 0)), QDate(9999, 12, 31), QTime(23, 59, 59, 999),
                 QDateTime(QDate(2026, 12, 13), QTime(18, 30, 5, 123)),
                 QDateTime(QDate(2026, 12, 13), QTime(18, 30, 5), QTimeZone(3600)), uuid,
                 QStringLiteral("<a>\u00e9</a>")},
                TdsRow(7)};
    addRule(QStringLiteral("others"), {set});
    auto connection = connect();
    const auto rows = QCoro::waitFor(connection->query(QStringLiteral("others")));
    ASSERT_TRUE(rows) << errorText(rows).toStdString();
    ASSERT_EQ(rows->size(), 2u);
    for (std::size_t i = 0; i < 7; ++i) {
        const SQLValue& v = (*rows)[0].values[i];
        ASSERT_EQ(v.kind(), SQLValue::Kind::string) << i;
        EXPECT_FALSE(v.toString().isEmpty()) << i;
        EXPECT_EQ(v.toString(), v.toString().trimmed()) << i;
        EXPECT_TRUE((*rows)[1].values[i].isNull()) << i;
    }
    EXPECT_TRUE((*rows)[0].values[0].toString().contains(QStringLiteral("1753")));
    EXPECT_TRUE((*rows)[0].values[1].toString().contains(QStringLiteral("9999")));
    EXPECT_EQ((*rows)[0].values[5].toString().toUpper(),
              QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    EXPECT_EQ((*rows)[0].values[6].toString(), QStringLiteral("<a>\u00e9</a>"));
}

// The library hands a sql_variant's bytes without its base type (text already in UTF-8, binary
// and dates too) and converts none: every value that is not NULL says it cannot be read and how to
// read it, an empty text included, and a NULL stays NULL, read whole or streamed.
TEST_F(DecodingTest, VariantValuesSayTheyCannotBeReadAndNullStaysNull) {
    const auto variant = [](TdsColumn base, QVariant value) {
        return QVariant::fromValue(TdsVariant{std::move(base), std::move(value)});
    };
    TdsResultSet set;
    set.columns = {{u"name"_s, TdsType::NVarChar, 70}, {u"value"_s, TdsType::SqlVariant}};
    set.rows = {
        {u"ProductVersion"_s, variant({{}, TdsType::NVarChar, 256}, u"16.0.1000.6"_s)},
        {u"max server memory (MB)"_s, variant({{}, TdsType::Int}, qlonglong(2147483647))},
        {u"MS_Description"_s, variant({{}, TdsType::NVarChar, 7500}, u"Kunden – Stammdaten"_s)},
        {u"empty"_s, variant({{}, TdsType::NVarChar, 20}, u""_s)},
        {u"bytes"_s, variant({{}, TdsType::VarBinary, 10}, QByteArray("\x0a\xff", 2))},
        {u"when"_s, variant({{}, TdsType::DateTime}, QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15)))},
        {u"nothing"_s, QVariant::fromValue(TdsVariant{{{}, TdsType::Int}, QVariant()})},
    };
    addRule(u"variants"_s, {set});
    auto connection = connect();
    const auto rows = QCoro::waitFor(connection->query(u"variants"_s));
    ASSERT_TRUE(rows) << errorText(rows).toStdString();
    ASSERT_EQ(rows->size(), set.rows.size());
    const SQLValue unreadable = SQLValue::fromString(FreeTDSDecoding::unreadableVariantText());
    for (std::size_t r = 0; r + 1 < rows->size(); ++r)
        EXPECT_EQ((*rows)[r].values[1], unreadable) << r;
    EXPECT_TRUE(rows->back().values[1].isNull());
    EXPECT_TRUE(unreadable.toString().contains(u"CAST"_s));

    EventLog log;
    ASSERT_TRUE(QCoro::waitFor(connection->stream(u"variants"_s, 3, log.handler())));
    std::vector<std::vector<SQLValue>> streamed;
    for (auto& block : log.all<StreamEvents::Rows>())
        for (auto& row : block.rows)
            streamed.push_back(std::move(row));
    ASSERT_EQ(streamed.size(), rows->size());
    for (std::size_t r = 0; r < streamed.size(); ++r)
        EXPECT_EQ(streamed[r][1], (*rows)[r].values[1]) << r;
}

TEST_F(DecodingTest, LongValuesArriveWhole) {
    QString text;
    text.reserve(1 << 20);
    for (int i = 0; text.size() < (1 << 20); ++i)
        text += QChar(u'a' + i % 26) + (i % 1000 == 0 ? QStringLiteral("\u00e9") : QString());
    QByteArray bytes(1 << 20, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    const QString xml = QStringLiteral("<r>") + text + QStringLiteral("</r>");
    TdsResultSet set;
    set.columns = {{QStringLiteral("nv"), TdsType::NVarChar, -1},
                   {QStringLiteral("vb"), TdsType::VarBinary, -1},
                   {QStringLiteral("x"), TdsType::Xml, -1}};
    set.rows = {{text, bytes, xml}};
    addRule(QStringLiteral("long"), {set});
    auto connection = connect();
    const auto rows = QCoro::waitFor(connection->query(QStringLiteral("long")));
    ASSERT_TRUE(rows) << errorText(rows).toStdString();
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].values[0].stringValue().value_or(QString()).size(), text.size());
    EXPECT_TRUE((*rows)[0].values[0] == SQLValue::fromString(text));
    EXPECT_TRUE((*rows)[0].values[1] == SQLValue::fromBytes(bytes));
    EXPECT_TRUE((*rows)[0].values[2] == SQLValue::fromString(xml));

    EventLog log;
    ASSERT_TRUE(QCoro::waitFor(connection->stream(QStringLiteral("long"), 1, log.handler())));
    const auto chunks = log.all<StreamEvents::Rows>();
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_TRUE(chunks[0].rows[0][0] == SQLValue::fromString(text));
}

// Datetimes arrive in the server's own form at every part of the type's range: a spread of days
// over the whole range, every hour and each rounding of the 1/300 s ticks to milliseconds.
TEST_F(DecodingTest, DateTimesArriveInTheServersOwnForm) {
    std::vector<std::pair<qint32, quint32>> sent; // days since 1900-01-01, ticks since midnight
    for (qint32 days = -53690; days <= 2958463; days += 9973)
        sent.emplace_back(days, quint32(days & 0x7fff) * 2579u % (300u * 86400u));
    for (quint32 hour = 0; hour < 24; ++hour)
        for (quint32 tick : {0u, 1u, 2u, 150u, 299u})
            sent.emplace_back(45657, 300u * (hour * 3600u + 61u) + tick);
    sent.emplace_back(2958463, 300u * 86400u - 1u);
    TdsResultSet set;
    set.columns = {{QStringLiteral("at"), TdsType::DateTime}, {QStringLiteral("n"), TdsType::Int}};
    for (const auto& [days, ticks] : sent) {
        const QDate date = QDate(1900, 1, 1).addDays(days);
        const int ms = int((qint64(ticks) * 1000 + 150) / 300);
        set.rows.push_back({QDateTime(date, QTime(0, 0).addMSecs(ms)), qlonglong(days)});
    }
    set.rows.push_back(TdsRow(2));
    addRule(QStringLiteral("datetimes"), {set});
    auto connection = connect();
    const auto rows = QCoro::waitFor(connection->query(QStringLiteral("datetimes")));
    ASSERT_TRUE(rows) << errorText(rows).toStdString();
    ASSERT_EQ(rows->size(), sent.size() + 1);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // The moment as the server holds it: the ticks it writes from the milliseconds sent, and
        // the milliseconds it shows of them.
        const qint64 ms = (qint64(sent[i].second) * 1000 + 150) / 300;
        const auto ticks = qint64((ms * 300 + 500) / 1000);
        const qint64 shown = (ticks * 1000 + 150) / 300;
        const QDateTime at(QDate(1900, 1, 1).addDays(sent[i].first), QTime(0, 0).addMSecs(int(shown)));
        EXPECT_EQ((*rows)[i].values[0].toString(), at.toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s))
            << sent[i].first << " " << sent[i].second;
    }
    EXPECT_TRUE(rows->back().values[0].isNull());
}

// A whole row read at once, as results and streams read it (fixed widths without their lengths,
// datetime texts written here), holds what reading each of its values on its own gives: over every
// column type the server sends, with non-ASCII and (max) texts, limits, and NULL in each.
TEST_F(DecodingTest, RowValuesEqualEachValueReadOnItsOwn) {
    TdsResultSet set;
    set.columns = {{u"i"_s, TdsType::Int},
                   {u"bi"_s, TdsType::BigInt},
                   {u"si"_s, TdsType::SmallInt},
                   {u"ti"_s, TdsType::TinyInt},
                   {u"b"_s, TdsType::Bit},
                   {u"r"_s, TdsType::Real},
                   {u"f"_s, TdsType::Float},
                   {u"d"_s, TdsType::Decimal, 0, 38, 10},
                   {u"n"_s, TdsType::Numeric, 0, 9, 2},
                   {u"m"_s, TdsType::Money},
                   {u"sm"_s, TdsType::Money, 4},
                   {u"c"_s, TdsType::Char, 10},
                   {u"vc"_s, TdsType::VarChar, 50},
                   {u"vcm"_s, TdsType::VarChar, -1},
                   {u"nc"_s, TdsType::NChar, 20},
                   {u"nv"_s, TdsType::NVarChar, 80},
                   {u"nvm"_s, TdsType::NVarChar, -1},
                   {u"bin"_s, TdsType::Binary, 4},
                   {u"vb"_s, TdsType::VarBinary, 8},
                   {u"vbm"_s, TdsType::VarBinary, -1},
                   {u"dt"_s, TdsType::DateTime},
                   {u"sdt"_s, TdsType::SmallDateTime},
                   {u"dt2"_s, TdsType::DateTime2, 0, 0, 7},
                   {u"da"_s, TdsType::Date},
                   {u"t"_s, TdsType::Time, 0, 0, 7},
                   {u"dto"_s, TdsType::DateTimeOffset, 0, 0, 7},
                   {u"u"_s, TdsType::UniqueIdentifier},
                   {u"x"_s, TdsType::Xml, -1}};
    const QString longText = QString(5000, u'w') + u"\u00e9\u2603"_s;
    const auto row = [&](int i) {
        const QDateTime at(QDate(1753 + 311 * i, 1 + i % 12, 1 + 7 * i % 28), QTime(i % 24, 59, 7, 3 * i));
        const QString name = u"customer name number %1 \u00e9 \u2603 \U0001D11E"_s.arg(i);
        return TdsRow{qlonglong(i % 2 ? INT32_MIN + i : 100000 + i),
                      qlonglong(i % 2 ? INT64_MAX - i : -i),
                      qlonglong(-32768 + i),
                      qlonglong(255 - i),
                      i % 2 == 0,
                      1.5 / (i + 1),
                      1234.5 + i * 1e10,
                      u"-12345678901234567890123456.01234567%1"_s.arg(i, 2, 10, QChar(u'0')),
                      u"%1.05"_s.arg(i * 1000),
                      u"-922337203685477.%1"_s.arg(5808 - i),
                      u"214748.%1"_s.arg(3647 - i),
                      u"ab%1"_s.arg(i),
                      u"caf\u00e9 %1"_s.arg(i),
                      longText.left(4000 + i),
                      u"\u00e9\u00e8 %1"_s.arg(i),
                      name,
                      longText + name,
                      QByteArray("\x00\x01\xfe", 3) + char(i),
                      QByteArray(i % 8, char(0x80 + i)),
                      QByteArray(9000 + i, char(i)),
                      at,
                      QDateTime(QDate(1900 + 7 * i, 6, 6), QTime(i % 24, 30)),
                      at.addMSecs(i * 1111),
                      at.date(),
                      QTime(i % 24, 0, 1).addMSecs(i * 7),
                      QDateTime(at.date(), QTime(12, 0), QTimeZone(3600 * (i % 14 - 7))),
                      QUuid(u"6F9619FF-8B86-D011-B42D-00C04FC964%1"_s.arg(i, 2, 16, QChar(u'0'))),
                      u"<a n=\"%1\">\u00e9</a>"_s.arg(i)};
    };
    for (int i = 0; i < 24; ++i)
        set.rows.push_back(row(i));
    set.rows.push_back(TdsRow(set.columns.size()));
    addRule(u"every type"_s, {set});

    auto cancels = std::make_shared<CancelGeneration>();
    auto opened = FreeTDSConnection::openSync(config(), cancels);
    ASSERT_TRUE(opened) << opened.error().description().toStdString();
    DbProcess* handle = opened->proc;
    ASSERT_EQ(dbcmd(handle, "every type"), SUCCEED);
    ASSERT_EQ(dbsqlexec(handle), SUCCEED);
    ASSERT_EQ(dbresults(handle), SUCCEED);
    const std::vector<int> types = FreeTDSDecoding::columnTypes(handle);
    ASSERT_EQ(types.size(), set.columns.size());
    // A stream's reader gives the same values.
    FreeTDSRowReader reader(handle, types);
    std::size_t rows = 0;
    while (dbnextrow(handle) == REG_ROW) {
        SCOPED_TRACE(rows);
        const std::vector<SQLValue> values = FreeTDSDecoding::rowValues(handle, types);
        ASSERT_EQ(values.size(), types.size());
        EXPECT_EQ(reader.read(), values);
        for (std::size_t i = 0; i < types.size(); ++i) {
            const SQLValue alone = FreeTDSDecoding::value(handle, int(i) + 1);
            EXPECT_EQ(values[i], alone) << set.columns[i].name.toStdString() << ": "
                                        << values[i].stringValue().value_or(u"NULL"_s).toStdString() << " / "
                                        << alone.stringValue().value_or(u"NULL"_s).toStdString();
            // Only the last row is all NULL.
            EXPECT_EQ(values[i].isNull(), rows == set.rows.size() - 1) << set.columns[i].name.toStdString();
        }
        ++rows;
    }
    EXPECT_EQ(rows, set.rows.size());
    FreeTDSConnection::closeProc(handle);
}

// Rows read by a stream (column readers chosen once, short texts sharing buffers) hold the values the
// plain reading of a whole result gives: texts of every character type with non-ASCII, a leading
// byte order mark, NUL characters and lengths around the shared limit, beside numbers, money,
// dates and times, binary and NULL, over enough rows to fill many buffers.
TEST_F(DecodingTest, StreamedRowsEqualTheResultsReading) {
    TdsResultSet set;
    set.columns = {{u"i"_s, TdsType::Int},
                   {u"c"_s, TdsType::Char, 12},
                   {u"vc"_s, TdsType::VarChar, 8000},
                   {u"vcm"_s, TdsType::VarChar, -1},
                   {u"nc"_s, TdsType::NChar, 16},
                   {u"nv"_s, TdsType::NVarChar, 8000},
                   {u"nvm"_s, TdsType::NVarChar, -1},
                   {u"m"_s, TdsType::Money},
                   {u"d"_s, TdsType::Decimal, 0, 18, 4},
                   {u"f"_s, TdsType::Float},
                   {u"dt"_s, TdsType::DateTime},
                   {u"dt2"_s, TdsType::DateTime2, 0, 0, 7},
                   {u"vb"_s, TdsType::VarBinary, 16},
                   {u"x"_s, TdsType::Xml, -1}};
    const QString texts[] = {u"customer name number 7 \u00e9"_s,
                             u"\ufeffwith a byte order mark"_s,
                             u"nul \u0000 inside"_s,
                             u"\U0001D11E\u2603\u00e9 \u4e00"_s,
                             QString(1023, u'a') + u"\u00e9"_s,
                             QString(1024, u'b'),
                             QString(1025, u'c'),
                             QString(600, u'\u00e8'),
                             QString(3000, u'\u2603'),
                             u"x"_s,
                             u"  padded  "_s};
    const qsizetype textCount = qsizetype(std::size(texts));
    for (int i = 0; i < 3000; ++i) {
        const QString& t = texts[i % textCount];
        const QString& u = texts[(i / 3) % textCount];
        const QDateTime at(QDate(1753 + i % 8000, 1 + i % 12, 1 + i % 28),
                           QTime(i % 24, i % 60, 7, i % 1000));
        TdsRow row{qlonglong(i),
                   u"ab%1"_s.arg(i % 100),
                   t.left(2000),
                   u + t,
                   u"\u00e9%1"_s.arg(i % 1000),
                   t.left(2000),
                   u + t,
                   u"%1.%2"_s.arg(i * 97 - 100000).arg(i % 10000, 4, 10, QChar(u'0')),
                   u"%1.%2"_s.arg(i * 13).arg(i % 10000, 4, 10, QChar(u'0')),
                   i * 1.25e-3,
                   at,
                   at.addMSecs(i),
                   QByteArray(i % 17, char(i)),
                   u"<r n=\"%1\">%2</r>"_s.arg(i).arg(t.left(40))};
        // NULL in a different column each row, and an empty text now and then.
        row[i % row.size()] = QVariant();
        if (i % 29 == 0) row[5] = QString(u""_s);
        set.rows.push_back(std::move(row));
    }
    addRule(u"streamed"_s, {set});
    auto connection = connect();
    const auto plain = QCoro::waitFor(connection->query(u"streamed"_s));
    ASSERT_TRUE(plain) << errorText(plain).toStdString();
    ASSERT_EQ(plain->size(), set.rows.size());
    for (const int blockRows : {1, 7, 1000}) {
        SCOPED_TRACE(blockRows);
        EventLog log;
        ASSERT_TRUE(QCoro::waitFor(connection->stream(u"streamed"_s, blockRows, log.handler())));
        std::vector<std::vector<SQLValue>> streamed;
        for (auto& block : log.all<StreamEvents::Rows>())
            for (auto& row : block.rows)
                streamed.push_back(std::move(row));
        log.events.clear(); // the rows outlive the blocks and the reader that wrote them
        ASSERT_EQ(streamed.size(), plain->size());
        for (std::size_t r = 0; r < streamed.size(); ++r) {
            ASSERT_EQ(streamed[r].size(), set.columns.size());
            for (std::size_t c = 0; c < set.columns.size(); ++c)
                ASSERT_EQ(streamed[r][c], (*plain)[r].values[c])
                    << "row " << r << " column " << set.columns[c].name.toStdString() << ": "
                    << streamed[r][c].stringValue().value_or(u"NULL"_s).left(80).toStdString() << " / "
                    << (*plain)[r].values[c].stringValue().value_or(u"NULL"_s).left(80).toStdString();
        }
    }
}

// The writer that keeps the last date writes what writeDateTimeText writes, over values that keep
// their day, change it, go back to it, and fall outside the range on either part in between.
TEST(FreeTDSDecoding, DateTimeWriterKeepingItsLastDateWritesTheSameTexts) {
    std::vector<std::pair<qint32, quint32>> values; // days since 1900-01-01, ticks since midnight
    for (qint32 days : {45000, 45000, 45001, 45000, -53690, -53691, 2958463, 2958464, 0, -1, 59, 60})
        for (quint32 ticks : {0u, 1u, 299u, 300u * 3600u * 13u + 150u, 300u * 86400u - 1u, 300u * 86400u})
            values.emplace_back(days, ticks);
    for (qint32 days = -53690; days <= 2958463; days += 7919)
        values.emplace_back(days, quint32(days & 0xffff) * 331u % (300u * 86400u));
    FreeTDSDecoding::DateTimeTextWriter writer;
    for (const auto& [days, ticks] : values) {
        unsigned char bytes[8];
        std::memcpy(bytes, &days, 4);
        std::memcpy(bytes + 4, &ticks, 4);
        char16_t plain[FreeTDSDecoding::dateTimeTextLength] = {};
        char16_t kept[FreeTDSDecoding::dateTimeTextLength] = {};
        const bool plainWritten = FreeTDSDecoding::writeDateTimeText(bytes, plain);
        ASSERT_EQ(writer.write(bytes, kept), plainWritten) << days << " " << ticks;
        if (plainWritten) {
            EXPECT_EQ(QStringView(kept, std::size(kept)), QStringView(plain, std::size(plain)))
                << days << " " << ticks;
        }
    }
}

namespace {

// A numeric laid out as the library holds it: precision, scale, a sign byte (1 for negative), then
// the magnitude, most significant byte first, in as many bytes as the precision takes.
DBNUMERIC numeric(int precision, int scale, bool negative, unsigned __int128 magnitude) {
    static constexpr int bytes[] = {1,  2,  2,  3,  3,  4,  4,  4,  5,  5,  6,  6,  6,
                                    7,  7,  8,  8,  9,  9,  9,  10, 10, 11, 11, 11, 12,
                                    12, 13, 13, 14, 14, 14, 15, 15, 16, 16, 16, 17, 17};
    DBNUMERIC n{};
    n.precision = static_cast<unsigned char>(precision);
    n.scale = static_cast<unsigned char>(scale);
    n.array[0] = negative ? 1 : 0;
    for (int i = bytes[precision] - 1; i >= 1; --i, magnitude >>= 8)
        n.array[i] = static_cast<unsigned char>(magnitude & 0xFF);
    return n;
}

unsigned __int128 digits(const char* text) {
    unsigned __int128 v = 0;
    for (const char* p = text; *p; ++p)
        v = v * 10 + unsigned(*p - '0');
    return v;
}

} // namespace

// Decimal and numeric values keep every digit and their scale, from the smallest step to the widest
// precision; the library reads the same layout to the same text.
TEST(FreeTDSDecoding, DecimalDigitsAtTheColumnsScale) {
    struct Case {
        int precision, scale;
        bool negative;
        const char* magnitude;
        const char* text;
    };
    const Case cases[] = {
        {38, 10, false, "123456789012345678901234567890", "12345678901234567890.1234567890"},
        {38, 10, true, "999999999999999999999999999999", "-99999999999999999999.9999999999"},
        {38, 0, false, "99999999999999999999999999999999999999", "99999999999999999999999999999999999999"},
        {38, 38, true, "1", "-0.00000000000000000000000000000000000001"},
        {20, 10, false, "1", "0.0000000001"},
        {10, 2, true, "1250", "-12.50"},
        {10, 2, false, "0", "0.00"},
        {10, 2, true, "0", "0.00"}, // a negative zero shows as the server shows it
        {5, 0, false, "0", "0"},
        {1, 0, false, "9", "9"},
        {9, 9, false, "999999999", "0.999999999"},
        {19, 4, true, "9223372036854775808", "-922337203685477.5808"},
        {28, 3, false, "1000", "1.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const DBNUMERIC n = numeric(c.precision, c.scale, c.negative, digits(c.magnitude));
        EXPECT_EQ(FreeTDSDecoding::decimalText(reinterpret_cast<const unsigned char*>(&n)), c.text);
        const SQLValue v =
            FreeTDSDecoding::valueOf(nullptr, SYBDECIMAL, reinterpret_cast<const BYTE*>(&n), DBINT(sizeof n));
        EXPECT_EQ(v.kind(), SQLValue::Kind::double_);
        EXPECT_EQ(v.exactText(), QLatin1StringView(c.text));
        EXPECT_EQ(v.toDouble(), std::strtod(c.text, nullptr));
        if (c.negative && std::strcmp(c.magnitude, "0") != 0) {
            char library[64] = {};
            const DBINT n2 =
                dbconvert(nullptr, SYBNUMERIC, reinterpret_cast<const BYTE*>(&n), DBINT(sizeof n), SYBCHAR,
                          reinterpret_cast<BYTE*>(library), DBINT(sizeof library));
            ASSERT_GT(n2, 0);
            EXPECT_EQ(QString::fromLatin1(library, n2).trimmed(), QString::fromLatin1(c.text));
        }
    }
    DBNUMERIC bad = numeric(10, 2, false, 5);
    bad.scale = 11; // more digits after the point than in the number
    EXPECT_EQ(FreeTDSDecoding::decimalText(reinterpret_cast<const unsigned char*>(&bad)), "");
}

// Money keeps its four decimals, as the server shows them, up to both ends of money and smallmoney.
TEST(FreeTDSDecoding, MoneyAtFourDecimals) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {INT64_MAX, "922337203685477.5807"},
        {INT64_MIN, "-922337203685477.5808"},
        {INT32_MAX, "214748.3647"},
        {INT32_MIN, "-214748.3648"},
        {0, "0.0000"},
        {-5000, "-0.5000"},
        {125000, "12.5000"},
        {1, "0.0001"},
    };
    for (const auto& [units, text] : cases)
        EXPECT_EQ(FreeTDSDecoding::moneyText(units), text);
    // The library holds money high half first; smallmoney as one 32-bit number.
    const DBMONEY max{INT32_MAX, 0xFFFFFFFFu};
    const SQLValue money =
        FreeTDSDecoding::valueOf(nullptr, SYBMONEY, reinterpret_cast<const BYTE*>(&max), DBINT(sizeof max));
    EXPECT_EQ(money.exactText(), "922337203685477.5807"_L1);
    EXPECT_EQ(money.toDouble(), 922337203685477.5807);
    const DBINT small = INT32_MIN;
    for (const int type : {SYBMONEY4, SYBMONEYN})
        EXPECT_EQ(
            FreeTDSDecoding::valueOf(nullptr, type, reinterpret_cast<const BYTE*>(&small), 4).exactText(),
            "-214748.3648"_L1);
}

namespace {

DBDATETIMEALL moment(int date, std::uint64_t units, int scale, std::optional<int> offset = std::nullopt) {
    DBDATETIMEALL v{};
    v.date = date;
    v.time = units;
    v.time_prec = static_cast<unsigned short>(scale);
    v.has_date = 1;
    v.has_time = 1;
    if (offset) {
        v.offset = static_cast<short>(*offset);
        v.has_offset = 1;
    }
    return v;
}

constexpr std::uint64_t at081500 = (8 * 3600 + 15 * 60) * 10'000'000ULL;
constexpr int jan3rd2023 = 44927; // days from 1900-01-01 (2023-01-01 is 44925)

} // namespace

// Every date and time type in the server's own form, from the value itself: dates across the whole
// range, times at each scale, datetimeoffset at its offset with the moment (sent in UTC) moved into
// it, also across a day.
TEST(FreeTDSDecoding, DateAndTimeTextsFromTheValue) {
    struct Case {
        int type;
        DBDATETIMEALL value;
        const char* text;
    };
    const std::uint64_t fraction = 1234567;
    const Case cases[] = {
        {SYBMSDATE, moment(44925, 0, 0), "2023-01-01"},
        {SYBMSDATE, moment(-693595, 0, 0), "0001-01-01"},
        {SYBMSDATE, moment(2958463, 0, 0), "9999-12-31"},
        {SYBMSDATE, moment(-1, 0, 0), "1899-12-31"},
        {SYBMSDATE, moment(36583, 0, 0), "2000-02-29"},
        {SYBMSDATE, moment(36584, 0, 0), "2000-03-01"},
        {SYBMSTIME, moment(0, at081500 + fraction, 7), "08:15:00.1234567"},
        {SYBMSTIME, moment(0, at081500 + 1234560, 6), "08:15:00.123456"},
        {SYBMSTIME, moment(0, at081500 + 1234500, 5), "08:15:00.12345"},
        {SYBMSTIME, moment(0, at081500 + 1234000, 4), "08:15:00.1234"},
        {SYBMSTIME, moment(0, at081500 + 1230000, 3), "08:15:00.123"},
        {SYBMSTIME, moment(0, at081500 + 1200000, 2), "08:15:00.12"},
        {SYBMSTIME, moment(0, at081500 + 1000000, 1), "08:15:00.1"},
        {SYBMSTIME, moment(0, at081500, 0), "08:15:00"},
        {SYBMSTIME, moment(0, 0, 7), "00:00:00.0000000"},
        {SYBMSTIME, moment(0, 863'999'999'999ULL, 7), "23:59:59.9999999"},
        {SYBMSDATETIME2, moment(jan3rd2023, at081500 + fraction, 7), "2023-01-03 08:15:00.1234567"},
        {SYBMSDATETIME2, moment(jan3rd2023, at081500, 0), "2023-01-03 08:15:00"},
        {SYBMSDATETIME2, moment(-693595, 0, 3), "0001-01-01 00:00:00.000"},
        {SYBMSDATETIME2, moment(2958463, 863'999'999'999ULL, 7), "9999-12-31 23:59:59.9999999"},
        // 06:15 UTC at +02:00 is 08:15 there.
        {SYBMSDATETIMEOFFSET, moment(jan3rd2023, at081500 - 2 * 36'000'000'000ULL + fraction, 7, 120),
         "2023-01-03 08:15:00.1234567 +02:00"},
        {SYBMSDATETIMEOFFSET, moment(jan3rd2023, at081500 + 8 * 36'000'000'000ULL, 0, -480),
         "2023-01-03 08:15:00 -08:00"},
        {SYBMSDATETIMEOFFSET, moment(jan3rd2023, 20 * 36'000'000'000ULL, 3, 840),
         "2023-01-04 10:00:00.000 +14:00"},
        {SYBMSDATETIMEOFFSET, moment(jan3rd2023, 36'000'000'000ULL, 3, -840),
         "2023-01-02 11:00:00.000 -14:00"},
        {SYBMSDATETIMEOFFSET, moment(jan3rd2023, 0, 2, 345), "2023-01-03 05:45:00.00 +05:45"},
        {SYBMSDATETIMEOFFSET, moment(jan3rd2023, 0, 7, 0), "2023-01-03 00:00:00.0000000 +00:00"},
        {SYBMSDATETIMEOFFSET, moment(-693595, 0, 0, 60), "0001-01-01 01:00:00 +01:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto* data = reinterpret_cast<const unsigned char*>(&c.value);
        EXPECT_EQ(FreeTDSDecoding::dateTimeText(c.type, data, sizeof c.value), QString::fromLatin1(c.text));
        EXPECT_EQ(FreeTDSDecoding::valueOf(nullptr, c.type, data, sizeof c.value),
                  SQLValue::fromString(QString::fromLatin1(c.text)));
    }
    // datetime: days from 1900-01-01 and 1/300 s; smalldatetime: days and minutes, two bytes each.
    const auto datetime = [](qint32 days, quint32 ticks) {
        std::array<unsigned char, 8> b;
        std::memcpy(b.data(), &days, 4);
        std::memcpy(b.data() + 4, &ticks, 4);
        return b;
    };
    const std::pair<std::array<unsigned char, 8>, const char*> datetimes[] = {
        {datetime(jan3rd2023, 300 * (8 * 3600 + 15 * 60)), "2023-01-03 08:15:00.000"},
        {datetime(jan3rd2023, 300 * (8 * 3600 + 15 * 60) + 1), "2023-01-03 08:15:00.003"},
        {datetime(jan3rd2023, 300 * (8 * 3600 + 15 * 60) + 2), "2023-01-03 08:15:00.007"},
        {datetime(-53690, 0), "1753-01-01 00:00:00.000"},
        {datetime(2958463, 300 * 86400 - 1), "9999-12-31 23:59:59.997"},
    };
    for (const auto& [bytes, text] : datetimes)
        for (const int type : {SYBDATETIME, SYBDATETIMN})
            EXPECT_EQ(FreeTDSDecoding::dateTimeText(type, bytes.data(), 8), QString::fromLatin1(text))
                << text;
    const std::uint16_t small[] = {std::uint16_t(jan3rd2023), 8 * 60 + 15};
    for (const int type : {SYBDATETIME4, SYBDATETIMN})
        EXPECT_EQ(FreeTDSDecoding::dateTimeText(type, reinterpret_cast<const unsigned char*>(small), 4),
                  u"2023-01-03 08:15:00"_s);
    // A value no server sends has no text of this kind.
    const DBDATETIMEALL past = moment(0, 864'000'000'000ULL, 7);
    EXPECT_FALSE(
        FreeTDSDecoding::dateTimeText(SYBMSTIME, reinterpret_cast<const unsigned char*>(&past), sizeof past));
    EXPECT_FALSE(FreeTDSDecoding::dateTimeText(SYBINT4, reinterpret_cast<const unsigned char*>(&past), 4));
}

// Through the real client and the wire: decimal, numeric, money and smallmoney with their exact
// digits, and each date and time type in the server's form, in a query's rows and a stream's alike.
TEST_F(DecodingTest, ExactNumbersAndDatesThroughTheClient) {
    struct Column {
        TdsColumn column;
        QVariant sent;
        QString text;
    };
    const std::vector<Column> columns = {
        {{u"d"_s, TdsType::Decimal, 0, 38, 10},
         u"12345678901234567890.1234567890"_s,
         u"12345678901234567890.1234567890"_s},
        {{u"dn"_s, TdsType::Decimal, 0, 30, 10},
         u"-99999999999999999999.9999999999"_s,
         u"-99999999999999999999.9999999999"_s},
        {{u"n"_s, TdsType::Numeric, 0, 10, 2}, u"-12.5"_s, u"-12.50"_s},
        {{u"tiny"_s, TdsType::Numeric, 0, 20, 10}, u"0.0000000001"_s, u"0.0000000001"_s},
        {{u"m"_s, TdsType::Money}, u"922337203685477.5807"_s, u"922337203685477.5807"_s},
        {{u"mn"_s, TdsType::Money}, u"-922337203685477.5808"_s, u"-922337203685477.5808"_s},
        {{u"sm"_s, TdsType::Money, 4}, u"-214748.3648"_s, u"-214748.3648"_s},
        {{u"da"_s, TdsType::Date}, u"0001-01-01"_s, u"0001-01-01"_s},
        {{u"dmax"_s, TdsType::Date}, u"9999-12-31"_s, u"9999-12-31"_s},
        {{u"t7"_s, TdsType::Time, 0, 0, 7}, u"08:15:00.1234567"_s, u"08:15:00.1234567"_s},
        {{u"t3"_s, TdsType::Time, 0, 3, 3}, u"08:15:00.123"_s, u"08:15:00.123"_s},
        {{u"t0"_s, TdsType::Time, 0, 1, 0}, u"08:15:00"_s, u"08:15:00"_s},
        {{u"dt"_s, TdsType::DateTime}, u"2023-01-03T08:15:00"_s, u"2023-01-03 08:15:00.000"_s},
        {{u"sdt"_s, TdsType::SmallDateTime}, u"2023-01-03T08:15:00"_s, u"2023-01-03 08:15:00"_s},
        {{u"dt2"_s, TdsType::DateTime2, 0, 0, 7},
         u"2023-01-03T08:15:00.1234567"_s,
         u"2023-01-03 08:15:00.1234567"_s},
        {{u"dt2low"_s, TdsType::DateTime2, 0, 0, 7},
         u"0001-01-01T00:00:00"_s,
         u"0001-01-01 00:00:00.0000000"_s},
        {{u"dto"_s, TdsType::DateTimeOffset, 0, 0, 7},
         u"2023-01-03T08:15:00.1234567+02:00"_s,
         u"2023-01-03 08:15:00.1234567 +02:00"_s},
        {{u"dtow"_s, TdsType::DateTimeOffset, 0, 3, 3},
         u"2023-01-03T01:30:00.5-08:00"_s,
         u"2023-01-03 01:30:00.500 -08:00"_s},
    };
    TdsResultSet set;
    TdsRow row, nulls;
    for (const auto& c : columns) {
        set.columns.push_back(c.column);
        row.push_back(c.sent);
        nulls.push_back(QVariant());
    }
    set.rows = {row, nulls};
    addRule(u"exact"_s, {set});
    auto connection = connect();
    const auto rows = QCoro::waitFor(connection->query(u"exact"_s));
    ASSERT_TRUE(rows) << errorText(rows).toStdString();
    ASSERT_EQ(rows->size(), 2u);
    EventLog log;
    ASSERT_TRUE(QCoro::waitFor(connection->stream(u"exact"_s, 10, log.handler())));
    const auto chunks = log.all<StreamEvents::Rows>();
    ASSERT_EQ(chunks.size(), 1u);
    ASSERT_EQ(chunks[0].rows.size(), 2u);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        SCOPED_TRACE(columns[i].column.name.toStdString());
        const SQLValue& v = (*rows)[0].values[i];
        EXPECT_EQ(v.stringValue(), columns[i].text);
        EXPECT_EQ(chunks[0].rows[0][i], v);
        EXPECT_TRUE((*rows)[1].values[i].isNull());
        if (v.kind() == SQLValue::Kind::double_) {
            EXPECT_EQ(v.exactText(), columns[i].text);
            EXPECT_EQ(v.toDouble(), columns[i].text.toDouble());
        } else {
            EXPECT_EQ(v.kind(), SQLValue::Kind::string);
        }
    }
}

// A script file's values as the client reads them: the test server's JSON reader keeps the seven
// fraction digits of the time types up to their largest value, and the 64-bit integers' ends.
TEST_F(DecodingTest, ScriptedValuesKeepEveryDigitThroughTheClient) {
    struct Column {
        const char* column; // the script's column object, past its name
        const char* value;  // the script's value, as JSON
        SQLValue expected;
    };
    const Column columns[] = {
        {R"("type": "time", "scale": 7)", R"("23:59:59.9999999")",
         SQLValue::fromString(u"23:59:59.9999999"_s)},
        {R"("type": "datetime2", "scale": 7)", R"("9999-12-31 23:59:59.9999999")",
         SQLValue::fromString(u"9999-12-31 23:59:59.9999999"_s)},
        {R"("type": "datetimeoffset", "scale": 7)", R"("9999-12-31T23:59:59.9999999+00:00")",
         SQLValue::fromString(u"9999-12-31 23:59:59.9999999 +00:00"_s)},
        {R"("type": "datetimeoffset")", R"("2023-01-03 08:15:00.1234567 +05:30")",
         SQLValue::fromString(u"2023-01-03 08:15:00.1234567 +05:30"_s)},
        {R"("type": "bigint")", "9223372036854775807", SQLValue::fromInt(INT64_MAX)},
        {R"("type": "bigint", "nullable": false)", "-9223372036854775808", SQLValue::fromInt(INT64_MIN)},
        {R"("type": "bigint")", R"("-9223372036854775808")", SQLValue::fromInt(INT64_MIN)},
    };
    QStringList columnTexts, values;
    for (std::size_t i = 0; i < std::size(columns); ++i) {
        columnTexts << uR"({"name": "c%1", %2})"_s.arg(i).arg(QString::fromUtf8(columns[i].column));
        values << QString::fromUtf8(columns[i].value);
    }
    const QString json =
        uR"({"pattern": "scripted", "actions": [{"resultSet": {"columns": [%1], "rows": [[%2]]}}]})"_s.arg(
            columnTexts.join(u", "_s), values.join(u", "_s));
    QString error;
    auto scripted = TdsTestServer::ruleFromJson(QJsonDocument::fromJson(json.toUtf8()).object(), &error);
    ASSERT_TRUE(scripted) << error.toStdString();
    server->addRule(std::move(*scripted));
    auto connection = connect();
    const auto rows = QCoro::waitFor(connection->query(u"scripted"_s));
    ASSERT_TRUE(rows) << errorText(rows).toStdString();
    ASSERT_EQ(rows->size(), 1u);
    for (std::size_t i = 0; i < std::size(columns); ++i)
        EXPECT_EQ((*rows)[0].values[i], columns[i].expected) << columns[i].column << " " << columns[i].value;
}

// Each character of a column's code page arrives as itself (the library converts by the column's
// collation), and the large types of before (max), rowversion and the CLR types arrive as their
// counterparts: text like varchar(max), image and the CLR types as their bytes. The streamed reading
// gives the same values as the whole result.
TEST_F(DecodingTest, CollatedLargeAndClrValuesArriveAsTheServerHoldsThem) {
    const auto collated = [](const char* name, TdsType type, int length, const char* collation) {
        TdsColumn c{QString::fromUtf8(name), type, length};
        c.collation = QString::fromUtf8(collation);
        return c;
    };
    const auto clr = [](const char* name) {
        TdsColumn c{QString::fromUtf8(name), TdsType::Udt};
        c.udtType = QString::fromUtf8(name);
        return c;
    };
    struct Case {
        TdsColumn column;
        QVariant sent;
        SQLValue expected;
    };
    const QByteArray geometry = QByteArray::fromHex("00000000010C000000000000F03F0000000000000040");
    const Case cases[] = {
        {collated("cp1252", TdsType::VarChar, 40, ""), u"€ „quoted“ – ok"_s,
         SQLValue::fromString(u"€ „quoted“ – ok"_s)},
        {collated("cp1252char", TdsType::Char, 6, "SQL_Latin1_General_CP1_CI_AS"), u"€–"_s,
         SQLValue::fromString(u"€–    "_s)},
        {collated("cp1251", TdsType::VarChar, 40, "Cyrillic_General_CI_AS"), u"Жёлтый € №"_s,
         SQLValue::fromString(u"Жёлтый € №"_s)},
        {collated("cp932", TdsType::VarChar, 40, "Japanese_CI_AS"), u"日本語ｶﾅ Ж"_s,
         SQLValue::fromString(u"日本語ｶﾅ Ж"_s)},
        // Padded to its length in bytes, two a kanji.
        {collated("cp932char", TdsType::Char, 8, "Japanese_CI_AS"), u"日本"_s,
         SQLValue::fromString(u"日本    "_s)},
        {collated("utf8", TdsType::VarChar, 40, "Latin1_General_100_CI_AS_SC_UTF8"), u"é€日😀"_s,
         SQLValue::fromString(u"é€日😀"_s)},
        {collated("cp1251max", TdsType::VarChar, -1, "Cyrillic_General_CI_AS"), u"Съешь же ещё"_s,
         SQLValue::fromString(u"Съешь же ещё"_s)},
        {collated("text", TdsType::Text, 0, ""), u"€ text – 1252"_s,
         SQLValue::fromString(u"€ text – 1252"_s)},
        {collated("text1251", TdsType::Text, 0, "Cyrillic_General_CI_AS"), u"Жёлтый"_s,
         SQLValue::fromString(u"Жёлтый"_s)},
        {{u"ntext"_s, TdsType::NText}, u"Ünïcödé ✓ 日本"_s, SQLValue::fromString(u"Ünïcödé ✓ 日本"_s)},
        {{u"image"_s, TdsType::Image},
         QByteArray::fromHex("89504E470D0A1A0A"),
         SQLValue::fromBytes(QByteArray::fromHex("89504E470D0A1A0A"))},
        {{u"version"_s, TdsType::Timestamp},
         QByteArray::fromHex("00000000000007D1"),
         SQLValue::fromBytes(QByteArray::fromHex("00000000000007D1"))},
        {clr("hierarchyid"), QByteArray::fromHex("5AC0"), SQLValue::fromBytes(QByteArray::fromHex("5AC0"))},
        {clr("geometry"), geometry, SQLValue::fromBytes(geometry)},
        {clr("geography"), QByteArray::fromHex("E6100000010C0000000000004A40"),
         SQLValue::fromBytes(QByteArray::fromHex("E6100000010C0000000000004A40"))},
    };
    TdsResultSet set;
    TdsRow row;
    for (const Case& c : cases) {
        set.columns.push_back(c.column);
        row.push_back(c.sent);
    }
    set.rows = {row, TdsRow(std::size(cases))};
    addRule(u"shapes"_s, {set});
    auto connection = connect();
    const auto rows = QCoro::waitFor(connection->query(u"shapes"_s));
    ASSERT_TRUE(rows) << errorText(rows).toStdString();
    ASSERT_EQ(rows->size(), 2u);
    EventLog log;
    ASSERT_TRUE(QCoro::waitFor(connection->stream(u"shapes"_s, 2, log.handler())));
    const auto chunks = log.all<StreamEvents::Rows>();
    ASSERT_EQ(chunks.size(), 1u);
    ASSERT_EQ(chunks[0].rows.size(), 2u);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].column.name.toStdString());
        EXPECT_EQ((*rows)[0].values[i], cases[i].expected);
        EXPECT_EQ(chunks[0].rows[0][i], cases[i].expected);
        EXPECT_TRUE((*rows)[1].values[i].isNull());
        EXPECT_TRUE(chunks[0].rows[1][i].isNull());
    }
}

// The server cuts large values at its default text size (4096 bytes) for a session that sets none;
// every session asks for whole values itself, so one far longer than the library's own default
// arrives whole.
TEST_F(DecodingTest, EverySessionAsksForWholeLargeValues) {
    const QString text(100'000, u'x');
    const QByteArray bytes(100'000, '\x5a');
    TdsResultSet set;
    set.columns = {{u"t"_s, TdsType::Text}, {u"vm"_s, TdsType::VarChar, -1}, {u"i"_s, TdsType::Image}};
    set.rows = {{text, text, bytes}};
    addRule(u"long"_s, {set});
    auto connection = connect();
    const auto rows = QCoro::waitFor(connection->query(u"long"_s));
    ASSERT_TRUE(rows) << errorText(rows).toStdString();
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].values[0].stringValue().value_or(QString()).size(), text.size());
    EXPECT_EQ((*rows)[0].values[1].stringValue().value_or(QString()).size(), text.size());
    EXPECT_EQ((*rows)[0].values[2], SQLValue::fromBytes(bytes));
    const auto sessions = server->sessions();
    ASSERT_FALSE(sessions.empty());
    EXPECT_TRUE(std::ranges::any_of(sessions[0].requests, [](const TdsRequest& r) {
        return r.text.contains(u"SET TEXTSIZE 2147483647"_s);
    }));
}
