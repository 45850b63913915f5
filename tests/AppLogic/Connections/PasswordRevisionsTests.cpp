/*
 * Checks a counter kept per identifier and reached through static calls; fresh random identifiers
 * keep counts from other tests out of these expectations.
 */
#include "AppLogic/Connections/PasswordRevisions.h"

#include <gtest/gtest.h>

using namespace orvek;

TEST(PasswordRevisions, EachConnectionCountsFromZero) {
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    EXPECT_EQ(PasswordRevisions::current(a), 0u);
    EXPECT_EQ(PasswordRevisions::bump(a), 1u);
    EXPECT_EQ(PasswordRevisions::bump(a), 2u);
    EXPECT_EQ(PasswordRevisions::bump(b), 1u);
    EXPECT_EQ(PasswordRevisions::current(a), 2u);
}
