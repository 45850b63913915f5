#include "AppLogic/Query/ParseResultMessages.h"

namespace orvek::ParseResultMessages {

std::vector<ParseResultMessage> lines(const std::optional<ParseCheckResult>& result) {
    using Kind = RunMessage::Kind;
    if (!result)
        return {{Kind::info, QStringLiteral("Choose a connection to check the SQL on the server."), {}}};
    if (result->kind == ParseCheckResult::Kind::unavailable)
        return {{Kind::error, QStringLiteral("Couldn't check the SQL: ") + result->reason, {}}};
    if (result->errors.empty()) return {{Kind::info, QStringLiteral("Commands completed successfully."), {}}};
    std::vector<ParseResultMessage> out;
    for (const ParseError& error : result->errors)
        out.push_back({Kind::error,
                       QStringLiteral("Msg ") + QString::number(error.number) + QStringLiteral(", Level ") +
                           QString::number(error.severity) + QStringLiteral(", Line ") +
                           QString::number(error.line + 1) + QStringLiteral(": ") + error.message,
                       int(error.line)});
    return out;
}

} // namespace orvek::ParseResultMessages
