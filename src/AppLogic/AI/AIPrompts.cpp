/*
 * Builds the text sent to the AI server and reads the SQL back out of its answers. `messages`
 * joins the system prompt, made from the context, with a user prompt chosen by the action, after
 * blanking secrets in the query and the extra text. Callers prepare the large parts beforehand:
 * `planSummary` shortens execution plans to their costliest operators, and `schemaContext` lists
 * tables and views up to given limits. `codeBlocks` works in the other direction, on the answer.
 * The functions share no state and depend on their arguments alone.
 */
#include "AppLogic/AI/AIPrompts.h"

#include "AppLogic/AI/AIRedaction.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Plans/PlanFormat.h"
#include "TextKit/Unicode.h"

#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek::AIPrompts {

namespace {

// `s` is the query and `e` the extra text, whose role depends on the action: a plan summary for
// optimize and reviewPlan, the error message for fixError, the request for write, the question for
// chat. Both arrive with their secrets blanked by `messages`. Where `e` is missing, each action
// has its own fallback, such as leaving the plan out or writing "(none)".
QString userPrompt(AIAction action, const QString& s, const std::optional<QString>& e) {
    switch (action) {
    case AIAction::explain:
        return u"Explain what this query does, step by step, and point out anything risky or slow:\n```sql\n"_s +
               s + u"\n```"_s;
    case AIAction::optimize: {
        QString text =
            u"Make this query faster. Show the rewritten query and any index worth adding, and say "
            u"why.\n```sql\n"_s +
            s + u"\n```"_s;
        if (e) text += u"\nIts execution plan, summarised:\n"_s + *e;
        return text;
    }
    case AIAction::reviewPlan:
        return u"Review this execution plan and say how to make the query faster. Look for scans of large "
               u"tables, "
               u"key or RID lookups, estimated rows far from actual rows (stale statistics, parameter "
               u"sniffing), "
               u"implicit conversions (often a variable or parameter whose type doesn't match the column), "
               u"sorts "
               u"or hashes that spill, missing indexes and parallelism. For each problem: the operator, why "
               u"it "
               u"costs, and the fix. Then give the rewritten query and any index worth adding.\n```sql\n"_s +
               s + u"\n```\nThe plan, summarised:\n"_s + e.value_or(u"(none)"_s);
    case AIAction::fixError:
        return u"This query fails with:\n"_s + e.value_or(u"(no message)"_s) +
               u"\nExplain the cause and give the corrected query.\n```sql\n"_s + s + u"\n```"_s;
    case AIAction::write:
        return u"Write a T-SQL query for: "_s + e.value_or(s);
    case AIAction::chat:
        // Without a query the question goes alone, so the prompt has no empty code block.
        if (!s.isEmpty()) return u"About this query:\n```sql\n"_s + s + u"\n```\n"_s + e.value_or(QString());
        return e.value_or(QString());
    }
    return {};
}

// Counts graphemes rather than UTF-16 units, so the cut can't split a surrogate pair or part a
// letter from its combining accent.
QString firstCharacters(const QString& text, int count) {
    return Unicode::graphemePrefix(text, count).toString();
}

// The finite check comes first because std::clamp lets NaN through. The clamp then bounds what
// `PlanFormat::count` gets, and 12.6 is passed on as 13.
QString shareOfCost(double percent) {
    if (!std::isfinite(percent)) return u"?"_s;
    return PlanFormat::count(std::round(std::clamp(percent, -1e14, 1e14)));
}

// Every operator of the tree, an operator before its children; plans nest too deep to recurse.
std::vector<const PlanNode*> preOrder(const PlanNode& root) {
    std::vector<const PlanNode*> out;
    std::vector<const PlanNode*> pending{&root};
    while (!pending.empty()) {
        const PlanNode* node = pending.back();
        pending.pop_back();
        out.push_back(node);
        // The stack gives back the last one pushed, so children go on in reverse. For a root with
        // children A and B, B is pushed before A; A comes out next, and its whole subtree precedes
        // B. The pointers lead into the plan itself, which must outlive the list.
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            pending.push_back(&*child);
    }
    return out;
}

// The singular is for exactly 1; estimates can be fractions, and 0 or 0.5 takes "rows".
QString rowsText(double rows) {
    return PlanFormat::count(rows) + (rows == 1 ? u" row"_s : u" rows"_s);
}

QString operatorLine(const PlanNode& node) {
    QStringList parts{node.physicalOp};
    if (node.objectRef)
        if (const auto table = node.objectRef->qualifiedTable()) parts.append(u"on "_s + *table);
    parts.append(shareOfCost(node.operatorCostPercent) + u" of cost"_s);
    // The plan estimates rows per execution and counts actual rows over all of them: each figure
    // says which it is, so the assistant compares like with like.
    const double executions = node.estimatedExecutions();
    if (executions > 1)
        parts.append(u"est "_s + rowsText(node.estimatedRows) + u" per execution × "_s +
                     PlanFormat::count(executions) + u" executions ("_s +
                     PlanFormat::count(node.estimatedRowsAllExecutions()) + u" in all)"_s);
    else
        parts.append(u"est "_s + rowsText(node.estimatedRows));
    // Checked before the row count, so an operator that never ran isn't shown with a count of
    // actual rows. If neither case applies, the line gives the estimate alone.
    if (node.neverRan()) {
        parts.append(u"never ran"_s);
    } else if (node.actualRows) {
        QString actual = u"actual "_s + rowsText(double(*node.actualRows));
        if (const auto runs = node.actualRuns(); runs && *runs > 1)
            actual += u" over "_s + PlanFormat::count(*runs) + u" runs"_s;
        parts.append(actual);
    }
    if (node.predicate)
        parts.append(u"predicate "_s + AIRedaction::redact(firstCharacters(*node.predicate, 160)));
    if (!node.warnings.isEmpty())
        parts.append(u"warnings: "_s + AIRedaction::redact(node.warnings.join(u"; "_s)));
    return u"- "_s + parts.join(u", "_s);
}

bool isTableOrView(const SchemaObject& object) {
    return object.kind == SchemaObjectKind::table || object.kind == SchemaObjectKind::view;
}

// Gives one line per object, such as `dbo.Orders(Id int not null, Note nvarchar(50))`; a nullable
// column has no mark.
QString definition(const SchemaObject& object) {
    QStringList columns;
    columns.reserve(qsizetype(object.columns.size()));
    for (const SchemaColumn& column : object.columns)
        columns.append(column.name + u' ' + column.type + (column.isNullable ? QString() : u" not null"_s));
    return object.schema + u'.' + object.name + u'(' + columns.join(u", "_s) + u')';
}

// The lower-cased, unquoted words of the text's keywords and names.
QSet<QString> wordsOf(const QString& sql) {
    QSet<QString> words;
    for (const Token& token : Lexer::tokenize(sql)) {
        // Keywords count as well, so a table whose name lexes as a keyword is still found. From
        // `SELECT * FROM [Orders]` come select, from and orders.
        if (token.kind != TokenKind::keyword && token.kind != TokenKind::identifier &&
            token.kind != TokenKind::quotedIdentifier)
            continue;
        words.insert(SchemaSnapshot::unquote(token.text(sql)).toLower());
    }
    return words;
}

// Keeps the snapshot's order, which decides what survives the limits later. The pointers lead into
// `snapshot`, so it must outlive the result.
std::vector<const SchemaObject*> selected(const QString& sql, const SchemaSnapshot& snapshot,
                                          const AISchemaScope& scope) {
    std::vector<const SchemaObject*> out;
    QSet<QString> wanted;
    if (scope.kind == AISchemaScope::Kind::query) wanted = wordsOf(sql);
    if (scope.kind == AISchemaScope::Kind::schemas)
        for (const QString& name : scope.schemas)
            wanted.insert(name.toLower());
    for (const SchemaObject& object : snapshot.objects) {
        if (!isTableOrView(object)) continue;
        switch (scope.kind) {
        case AISchemaScope::Kind::database:
            out.push_back(&object);
            break;
        case AISchemaScope::Kind::query:
            // Matches the bare object name, whatever schema the query gives: a query on
            // `sales.Orders` also selects `dbo.Orders`. An alias or column named like a table
            // selects that table too.
            if (wanted.contains(object.name.toLower())) out.push_back(&object);
            break;
        case AISchemaScope::Kind::schemas:
            if (wanted.contains(object.schema.toLower())) out.push_back(&object);
            break;
        }
    }
    return out;
}

} // namespace

QString system(const AIContext& context) {
    QString text =
        u"You are a senior Microsoft SQL Server engineer helping inside a SQL editor. Answer for T-SQL"_s;
    if (context.version) text += u" on SQL Server "_s + *context.version;
    text +=
        u". Be concise and specific. Put every query or script in a ```sql code block. Never invent tables "
        u"or "
        u"columns that aren't in the schema given; say what you'd need instead. Prefer set-based, sargable "
        u"SQL. Warn before anything that changes or deletes data."_s;
    if (context.database) {
        text += u"\nThe current database is "_s + *context.database;
        // The server is named only along with a database; a context with a server alone mentions
        // neither.
        if (context.server) text += u" on server "_s + *context.server;
        text += u"."_s;
    }
    if (!context.schema.isEmpty()) text += u"\nSchema (tables and columns):\n"_s + context.schema;
    if (context.rules && !context.rules->isEmpty())
        text +=
            u"\nFollow these SQL rules from the user's team in every query you write or suggest; point out "
            u"where the user's SQL breaks them:\n"_s +
            *context.rules;
    return text;
}

std::vector<ChatMessage> messages(AIAction action, const QString& sql, const std::optional<QString>& extra,
                                  const AIContext& context) {
    std::optional<QString> blankedExtra;
    // A missing extra stays missing instead of becoming an empty string, since `userPrompt` picks
    // its fallback texts by that difference.
    if (extra) blankedExtra = AIRedaction::redactSecrets(*extra);
    return {ChatMessage(ChatMessage::Role::system, system(context)),
            ChatMessage(ChatMessage::Role::user,
                        userPrompt(action, AIRedaction::redactSecrets(sql), blankedExtra))};
}

std::optional<QString> planSummary(const std::vector<PlanDocument>& documents, int operators) {
    QStringList lines;
    for (const PlanDocument& document : documents) {
        // Starts again for each document, so two documents with one statement each both give
        // "Statement 1".
        int number = 0;
        for (const PlanStatement& statement : document.statements) {
            ++number;
            QString header = u"Statement "_s + QString::number(number) + u" ("_s + statement.statementType +
                             u", cost "_s + PlanFormat::cost(statement.cost) +
                             (document.isActual ? u", actual plan"_s : u", estimated plan"_s);
            if (statement.degreeOfParallelism && *statement.degreeOfParallelism > 1)
                header += u", parallel DOP "_s + QString::number(*statement.degreeOfParallelism);
            lines.append(header + u"):"_s);
            for (qsizetype i = 0; i < std::min<qsizetype>(5, statement.warnings.size()); ++i)
                lines.append(u"- Statement warning: "_s +
                             AIRedaction::redact(firstCharacters(statement.warnings[i], 200)));
            // A statement without an operator tree ends here, with its header and warnings but no
            // missing index hints.
            if (!statement.nodes) continue;
            std::vector<const PlanNode*> nodes = preOrder(*statement.nodes);
            // The stable sort keeps tree order among equal costs: operators costing 10, 60 and 10
            // come out as 60, the first 10, then the second.
            std::stable_sort(nodes.begin(), nodes.end(), [](const PlanNode* a, const PlanNode* b) {
                return a->operatorCostPercent > b->operatorCostPercent;
            });
            // A negative limit is raised to 0 before the cast; as size_t it would turn into a huge
            // number and let every operator through.
            const size_t shown = std::min(nodes.size(), size_t(std::max(0, operators)));
            for (size_t i = 0; i < shown; ++i)
                lines.append(operatorLine(*nodes[i]));
            for (size_t i = 0; i < std::min<size_t>(3, statement.missingIndexes.size()); ++i)
                lines.append(u"- Missing index hint: "_s + statement.missingIndexes[i].createStatementLine());
        }
    }
    if (lines.isEmpty()) return std::nullopt;
    return lines.join(u'\n');
}

// A line that starts with three backticks, after trimming, opens a block when outside one and
// otherwise closes it, whatever follows the backticks. Blocks without a tag count as SQL. Other
// languages need the `skipped` state: without it, the closing fence of a Python block would look
// like the start of an untagged SQL block.
QStringList codeBlocks(const QString& answer) {
    enum class State { outside, skipped, collected };
    State state = State::outside;
    QStringList blocks;
    QStringList lines;
    for (const QString& line : answer.split(u'\n')) {
        const QStringView trimmed = Unicode::trimmedWhitespace(line);
        if (!trimmed.startsWith(u"```")) {
            if (state == State::collected) lines.append(line);
            continue;
        }
        if (state != State::outside) {
            if (state == State::collected) blocks.append(lines.join(u'\n'));
            lines.clear();
            state = State::outside;
            continue;
        }
        const QString tag = Unicode::trimmedWhitespace(trimmed.mid(3)).toString().toLower();
        const bool sql =
            tag.isEmpty() || tag == u"sql" || tag == u"tsql" || tag == u"t-sql" || tag == u"mssql";
        state = sql ? State::collected : State::skipped;
    }
    // An answer may end inside a block, as it does while still streaming; the lines so far are
    // returned. An open block without lines gives nothing.
    if (state == State::collected && !lines.isEmpty()) blocks.append(lines.join(u'\n'));
    return blocks;
}

// Takes whole definitions in order until either limit is reached. Without a snapshot the result is
// left at its defaults.
AISchemaContext schemaContext(const QString& sql, const std::optional<SchemaSnapshot>& snapshot,
                              const AISchemaScope& scope, int maxTables, int maxCharacters) {
    AISchemaContext out;
    if (!snapshot) return out;
    const std::vector<const SchemaObject*> kept = selected(sql, *snapshot, scope);
    // Counted before the limits apply, so `tables` and `available` can tell the caller that 10 of
    // 12 went in.
    out.available = int(kept.size());
    QStringList lines;
    qsizetype used = 0;
    for (size_t i = 0; i < kept.size() && int(i) < maxTables; ++i) {
        const QString line = definition(*kept[i]);
        const qsizetype length = Unicode::graphemeCount(line);
        // Stops at the first definition that doesn't fit; a shorter one further on isn't tried.
        // The added 1 is the line break: with a limit of 100, a definition of 60 leaves room for
        // one of 39, as 61 + 39 is 100, but not for one of 40.
        if (used + length > maxCharacters) break;
        lines.append(line);
        used += length + 1;
    }
    out.text = lines.join(u'\n');
    out.tables = int(lines.size());
    out.truncated = out.tables < out.available;
    return out;
}

// Limits the number of objects but not the length of the text, and doesn't report what was left
// out. A limit of 0 or less gives an empty string.
QString schemaContext(const QString& sql, const std::optional<SchemaSnapshot>& snapshot, bool all,
                      int limit) {
    if (!snapshot) return {};
    const auto kept = selected(sql, *snapshot, all ? AISchemaScope::database() : AISchemaScope::query());
    QStringList lines;
    for (size_t i = 0; i < kept.size() && int(i) < limit; ++i)
        lines.append(definition(*kept[i]));
    return lines.join(u'\n');
}

} // namespace orvek::AIPrompts
