/*
 * Checks the message lines that each outcome of a parse check turns into: no connection, check
 * unavailable, no errors, and errors.
 */
#include "AppLogic/Query/ParseResultMessages.h"

#include <gtest/gtest.h>

using namespace orvek;
using MessageKind = RunMessage::Kind;

// An absent result and a clean one both give a single info line, while an unavailable check gives
// an error line that carries its reason.
TEST(ParseResultMessages, EveryOutcome) {
    EXPECT_EQ(
        ParseResultMessages::lines(std::nullopt),
        (std::vector<ParseResultMessage>{
            {MessageKind::info, QStringLiteral("Choose a connection to check the SQL on the server."), {}}}));
    EXPECT_EQ(ParseResultMessages::lines(ParseCheckResult::unavailable(QStringLiteral("Cancelled."))),
              (std::vector<ParseResultMessage>{
                  {MessageKind::error, QStringLiteral("Couldn't check the SQL: Cancelled."), {}}}));
    EXPECT_EQ(ParseResultMessages::lines(ParseCheckResult::checked({})),
              (std::vector<ParseResultMessage>{
                  {MessageKind::info, QStringLiteral("Commands completed successfully."), {}}}));
    const auto two = ParseResultMessages::lines(ParseCheckResult::checked(
        {{102, 15, 3, QStringLiteral("Incorrect syntax near 'FORM'.")},
         {156, 15, 8, QStringLiteral("Incorrect syntax near the keyword 'WHERE'.")}}));
    EXPECT_EQ(
        two,
        (std::vector<ParseResultMessage>{
            {MessageKind::error, QStringLiteral("Msg 102, Level 15, Line 4: Incorrect syntax near 'FORM'."),
             3},
            {MessageKind::error,
             QStringLiteral("Msg 156, Level 15, Line 9: Incorrect syntax near the keyword 'WHERE'."), 8}}));
}
