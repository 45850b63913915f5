// The user's locale must not reach the libraries: under a German locale the connection library's
// date texts would lose AM/PM and take German month names, so 13:05 and 01:05 would read alike.

#include "ServerFixture.h"

#include "SQLClient/LibraryLocale.h"
#include "support/ForeignLocale.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>

using namespace orvek;
using namespace orvek::testing;

using LibraryLocaleTest = ServerFixture;

namespace {

QString categoryName(int category) {
    const char* name = std::setlocale(category, nullptr);
    return name ? QString::fromLatin1(name) : QString();
}

} // namespace

TEST_F(LibraryLocaleTest, PinningKeepsNumbersAndTimesAtCAndTheRestAsTheUserHasIt) {
    const auto german = test::ForeignLocale::german();
    ASSERT_TRUE(german) << german.error().toStdString();
    test::ForeignLocale::Scope scope(*german);
    ASSERT_TRUE(scope.active());
    // What the application object leaves behind under LANG=de_DE.UTF-8.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_STREQ(nl_langinfo(PM_STR), "");
    EXPECT_FALSE(LibraryLocale::isPinned());

    LibraryLocale::pin();
    EXPECT_TRUE(LibraryLocale::isPinned());
    EXPECT_EQ(categoryName(LC_NUMERIC), QStringLiteral("C"));
    EXPECT_EQ(categoryName(LC_TIME), QStringLiteral("C"));
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    EXPECT_STREQ(nl_langinfo(PM_STR), "PM");
    EXPECT_EQ(categoryName(LC_CTYPE), *german) << "the character set stays the user's";
    EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
}

// Date texts decoded under a German user locale, once pinned: each distinct time keeps its own
// text, in the server's own form on a 24-hour clock.
TEST_F(LibraryLocaleTest, DateTextsUnderAGermanUserLocaleStayDistinctAndCorrect) {
    const auto german = test::ForeignLocale::german();
    ASSERT_TRUE(german) << german.error().toStdString();
    struct Case {
        QDateTime value;
        QString text;
    };
    const Case cases[] = {
        {QDateTime(QDate(2024, 3, 1), QTime(13, 5)), QStringLiteral("2024-03-01 13:05:00.000")},
        {QDateTime(QDate(2024, 3, 1), QTime(1, 5)), QStringLiteral("2024-03-01 01:05:00.000")},
        {QDateTime(QDate(2024, 10, 31), QTime(12, 0)), QStringLiteral("2024-10-31 12:00:00.000")},
        {QDateTime(QDate(2024, 10, 31), QTime(0, 0)), QStringLiteral("2024-10-31 00:00:00.000")},
        {QDateTime(QDate(2024, 12, 24), QTime(23, 59, 59, 997)), QStringLiteral("2024-12-24 23:59:59.997")},
    };
    TdsResultSet set;
    set.columns = {{QStringLiteral("at"), TdsType::DateTime}};
    for (const Case& c : cases)
        set.rows.push_back({c.value});
    addRule(QStringLiteral("times"), {set});

    test::ForeignLocale::Scope scope(*german);
    ASSERT_TRUE(scope.active());
    LibraryLocale::pin();
    auto connection = connect();
    ASSERT_TRUE(connection);
    const auto rows = QCoro::waitFor(connection->query(QStringLiteral("times")));
    ASSERT_TRUE(rows) << errorText(rows).toStdString();
    ASSERT_EQ(rows->size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ((*rows)[i].values[0].toString(), cases[i].text) << cases[i].value.toString().toStdString();
}
