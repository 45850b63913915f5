#include "ProfilerCore/TraceError.h"
#include "ProfilerCore/TraceFileError.h"

#include <gtest/gtest.h>

using namespace orvek;

TEST(TraceError, DescriptionsAreTheUserTexts) {
    struct Case {
        QString description;
        const char* expected;
    };
    const Case cases[] = {
        {TraceError::missingPermission(QStringLiteral("L"), {QStringLiteral("A"), QStringLiteral("B")})
             .description(),
         "This login can't create traces. Ask a DBA to grant A and B to L."},
        {TraceError::missingPermission(QStringLiteral("sa"), {QStringLiteral("VIEW SERVER STATE")})
             .description(),
         "This login can't create traces. Ask a DBA to grant VIEW SERVER STATE to sa."},
        {TraceError::sessionCreateFailed(QStringLiteral("no room")).description(),
         "The trace could not be created: no room"},
        {TraceFileError::corrupt(QStringLiteral("bad header")).description(),
         "The trace file is damaged: bad header"},
        {TraceFileError::notATrace().description(), "This file isn't an Orvek Riva Dovero trace."},
        {TraceFileError::newerVersion().description(),
         "This trace was saved by a newer version of Orvek Riva Dovero."},
        {TraceFileError::tooLarge().description(), "This trace is too large to open."},
        {ServerTraceFileError::cannotOpen(QStringLiteral("C:\\x.xel"), QStringLiteral("denied"))
             .description(),
         "Couldn't open C:\\x.xel on the server: denied"},
        {description(TraceFailure(SQLError::timedOut())), "The query timed out."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.description, QString::fromUtf8(c.expected));
}

TEST(TraceError, EqualityComparesPayloadsInOrder) {
    const auto ab =
        TraceError::missingPermission(QStringLiteral("L"), {QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_EQ(ab,
              TraceError::missingPermission(QStringLiteral("L"), {QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_NE(ab,
              TraceError::missingPermission(QStringLiteral("L"), {QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_NE(TraceError::sessionCreateFailed(QStringLiteral("x")),
              TraceError::sessionCreateFailed(QStringLiteral("y")));
}
