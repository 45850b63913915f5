#include "ServerFixture.h"

#include "SQLClient/FreeTDSDecoding.h"

#include <QTimeZone>
#include <QUuid>

#include <sybdb.h>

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
    const Case cases[] = {{47, C::char_},   {39, C::char_},   {35, C::char_},   {99, C::char_},  {103, C::char_},
                          {45, C::binary}, {37, C::binary}, {34, C::binary}, {48, C::int_},   {52, C::int_},
                          {56, C::int_},    {127, C::int_},   {38, C::int_},    {50, C::int_},   {104, C::int_},
                          {62, C::float_},  {59, C::float_},  {109, C::float_}, {60, C::float_}, {122, C::float_},
                          {110, C::float_}, {106, C::float_}, {108, C::float_}, {61, C::other}, {36, C::other},
                          {42, C::other},  {241, C::other}, {0, C::other}};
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
         SQLValue::fromDouble(-1234567890123456789012345678.0123456789),
         SQLValue::fromDouble(1e-10)},
        {{QStringLiteral("m"), TdsType::Money},
         QStringLiteral("-922337203685477.5808"),
         QStringLiteral("922337203685477.5807"),
         SQLValue::fromDouble(-922337203685477.5808),
         SQLValue::fromDouble(922337203685477.5807)},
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

namespace {

// The library's own text for a datetime given as the server sends it.
QString libraryDateTimeText(qint32 days, quint32 ticks) {
    BYTE bytes[8];
    std::memcpy(bytes, &days, 4);
    std::memcpy(bytes + 4, &ticks, 4);
    char text[64] = {};
    const DBINT n =
        dbconvert(nullptr, SYBDATETIME, bytes, 8, SYBCHAR, reinterpret_cast<BYTE*>(text), DBINT(sizeof text));
    return n > 0 ? QString::fromUtf8(text, n).trimmed() : QString();
}

} // namespace

// Datetime texts are written without the library once a result has checked they read the same: a
// spread of days over the type's whole range, every hour and each rounding of the 1/300 s ticks
// arrive as the library itself would write them.
TEST_F(DecodingTest, DateTimeTextsWrittenHereAreTheLibrarys) {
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
    // The library converts without a session once it is set up, as it is after a connect.
    ASSERT_TRUE(FreeTDSDecoding::ownDateTimeTextMatchesLibrary(nullptr));
    const auto rows = QCoro::waitFor(connection->query(QStringLiteral("datetimes")));
    ASSERT_TRUE(rows) << errorText(rows).toStdString();
    ASSERT_EQ(rows->size(), sent.size() + 1);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // The ticks as the server writes the time back from its milliseconds.
        const qint64 ms = (qint64(sent[i].second) * 1000 + 150) / 300;
        const auto ticks = quint32((ms * 300 + 500) / 1000);
        EXPECT_EQ((*rows)[i].values[0].toString(), libraryDateTimeText(sent[i].first, ticks))
            << sent[i].first << " " << sent[i].second;
    }
    EXPECT_TRUE(rows->back().values[0].isNull());
}
