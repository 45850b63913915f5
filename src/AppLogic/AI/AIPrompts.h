#pragma once
// Turns an assistant action into the messages sent to the AI server: the system prompt with the
// connection, table definitions and team rules, and one user prompt per action. Also summarises
// execution plans for the model, picks the table definitions of a scope within a budget, and takes
// the SQL code blocks out of an answer. Pure; any thread.

#include "AIClient/ChatMessage.h"
#include "AppLogic/AI/AIAction.h"
#include "AppLogic/AI/AIContext.h"
#include "AppLogic/AI/AISchemaContext.h"
#include "AppLogic/AI/AISchemaScope.h"
#include "SQLKit/Plans/PlanDocument.h"
#include "SQLKit/Schema/SchemaSnapshot.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orvek::AIPrompts {

inline constexpr int maxContextTables = 400;
inline constexpr int maxContextCharacters = 80000;

QString system(const AIContext& context);
// The system message and the action's user message. Secrets in the SQL and the extra text are
// blanked first (AIRedaction::redactSecrets).
std::vector<ChatMessage> messages(AIAction action, const QString& sql, const std::optional<QString>& extra,
                                  const AIContext& context);
// One header a statement, its warnings, its costliest operators and its missing-index hints; none
// when there would be no line.
std::optional<QString> planSummary(const std::vector<PlanDocument>& documents, int operators);
// The bodies of the answer's SQL (or untagged) code blocks, in order.
QStringList codeBlocks(const QString& answer);

// The definitions of the tables and views the scope selects from the snapshot, at most
// `maxTables` of them and `maxCharacters` characters, stopping at the first line that doesn't fit.
AISchemaContext schemaContext(const QString& sql, const std::optional<SchemaSnapshot>& snapshot,
                              const AISchemaScope& scope, int maxTables, int maxCharacters);
// Without a budget: all tables, or those named in the text.
QString schemaContext(const QString& sql, const std::optional<SchemaSnapshot>& snapshot, bool all, int limit);

} // namespace orvek::AIPrompts
