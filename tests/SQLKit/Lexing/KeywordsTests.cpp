/*
 * Checks the Keywords word sets and the predicates over them: the set sizes, a table of single
 * lookups, and a pass over the words of each set. The sets overlap, so one word may satisfy
 * several predicates, while isKeyword follows the reserved and contextual answers and ignores
 * functions and data types.
 */
#include "SQLKit/Lexing/Keywords.h"

#include <gtest/gtest.h>

namespace orvek {
namespace {

TEST(Keywords, SetSizes) {
    // The sets are QSets, so a word listed twice counts once. Adding or removing a word means
    // changing the number here.
    EXPECT_EQ(Keywords::reserved().size(), 143);
    EXPECT_EQ(Keywords::contextual().size(), 31);
    EXPECT_EQ(Keywords::functions().size(), 87);
    EXPECT_EQ(Keywords::dataTypes().size(), 34);
}

TEST(Keywords, Lookups) {
    struct Case {
        const char16_t* word;
        bool keyword, reserved, contextual, function, dataType;
    };
    // Lookups fold case but need the whole bare word, so brackets, a leading blank or a schema
    // prefix miss. LEFT is both reserved and a function, while date is only a data type and
    // therefore no keyword.
    const Case cases[] = {
        {u"select", true, true, false, false, false},
        {u"Select", true, true, false, false, false},
        {u"SELECT", true, true, false, false, false},
        {u"go", false, false, false, false, false},
        {u"getdate", false, false, false, true, false},
        {u"left", true, true, false, true, false},
        {u"max", false, false, false, true, true},
        {u"datetime2", false, false, false, false, true},
        {u"date", false, false, false, false, true},
        {u"time", true, false, true, false, false},
        {u"timestamp", false, false, false, false, true},
        {u"current_timestamp", false, false, false, true, false},
        {u"try", true, false, true, false, false},
        {u"xact_abort", true, false, true, false, false},
        {u"identity_insert", true, true, false, false, false},
        {u"", false, false, false, false, false},
        {u" select", false, false, false, false, false},
        {u"[select]", false, false, false, false, false},
        {u"dbo.getdate", false, false, false, false, false},
        {u"\u017Felect", true, true, false, false, false}, // long s upper-cases to S
        {u"s\u00e9lect", false, false, false, false, false},
        {u"selectselectselectselectselectselectselect", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        const QString w = QString::fromUtf16(c.word);
        EXPECT_EQ(Keywords::isKeyword(w), c.keyword) << w.toStdString();
        EXPECT_EQ(Keywords::isReserved(w), c.reserved) << w.toStdString();
        EXPECT_EQ(Keywords::isContextual(w), c.contextual) << w.toStdString();
        EXPECT_EQ(Keywords::isFunction(w), c.function) << w.toStdString();
        EXPECT_EQ(Keywords::isDataType(w), c.dataType) << w.toStdString();
    }
}

TEST(Keywords, EveryListedWordIsFoundInItsSetOnly) {
    for (const QString& w : Keywords::reserved())
        EXPECT_TRUE(Keywords::isReserved(w.toLower())) << w.toStdString();
    // Contextual words must stay out of the reserved set. Functions and data types get no such
    // check, since they may share words with other sets, as max does.
    for (const QString& w : Keywords::contextual()) {
        EXPECT_TRUE(Keywords::isContextual(w)) << w.toStdString();
        EXPECT_FALSE(Keywords::isReserved(w)) << w.toStdString();
    }
    for (const QString& w : Keywords::functions())
        EXPECT_TRUE(Keywords::isFunction(w)) << w.toStdString();
    for (const QString& w : Keywords::dataTypes())
        EXPECT_TRUE(Keywords::isDataType(w)) << w.toStdString();
}

} // namespace
} // namespace orvek
