// Chats of the editor's AI actions, made from a tab and shown in a tool tab.

#include "AIClient/OpenAICompatibleClient.h"
#include "AppLogic/AI/AIAction.h"
#include "AppLogic/AI/AIChatModel.h"
#include "AppLogic/AI/AIPrompts.h"
#include "AppLogic/AI/AISchemaScope.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/TabEditors.h"
#include "SQLKit/Text/LineEnding.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

// Builds the chat without opening a tab or asking for a reply; openAIChat does both. `from` may be
// null, and then the schema, server and database are left unset.
std::shared_ptr<AIChatModel>
EditorWindowModel::makeAIChat(AIAction action, const QString& sql, const std::optional<QString>& extra,
                              const EditorTabModel* from, const OpenAICompatibleClient& client,
                              const AISchemaScope& scope, const std::optional<QString>& rules) {
    const std::optional<SchemaSnapshot> snapshot = from ? from->schema() : std::nullopt;
    // Only a write action with the query scope is widened. A snapshot of 60 objects goes out
    // whole, one of 61 keeps the query scope, and a missing snapshot widens it too.
    AISchemaScope chosen = scope;
    // Describing new SQL names no tables yet, so a small database goes out whole.
    if (action == AIAction::write && scope.kind == AISchemaScope::Kind::query &&
        (!snapshot || snapshot->objects.size() <= 60))
        chosen = AISchemaScope::database();
    // The space keeps the last word of the SQL and the first word of the extra text from running
    // together.
    const AISchemaContext definitions =
        AIPrompts::schemaContext(sql + u' ' + extra.value_or(QString()), snapshot, chosen,
                                 AIPrompts::maxContextTables, AIPrompts::maxContextCharacters);

    // Stays unset when the tab's connection is no longer among the saved ones.
    std::optional<QString> server;
    if (from && from->connectionID()) {
        for (const SavedConnection& saved : connections())
            if (saved.id == *from->connectionID()) {
                server = saved.name;
                break;
            }
    }
    const AIContext context{server, from ? from->database() : std::nullopt, std::nullopt, definitions.text,
                            rules};
    std::vector<ChatMessage> messages = AIPrompts::messages(action, sql, extra, context);
    // With neither SQL nor extra text there is nothing to ask yet, so only the first message is
    // kept. An unset extra counts the same as an empty one.
    if (action == AIAction::chat && sql.isEmpty() && extra.value_or(QString()).isEmpty()) messages.resize(1);

    // The client is captured by copy: the streamer moves into the chat and can be called after the
    // caller's reference has ended.
    AIStreamer streamer = [client](std::vector<ChatMessage> history) {
        return client.stream(std::move(history));
    };
    return AIChatModel::make(action, std::move(messages),
                             from ? std::optional<QUuid>(from->id()) : std::nullopt,
                             from ? from->connectionID() : std::nullopt,
                             from ? from->database() : std::nullopt, std::move(streamer));
}

std::shared_ptr<AIChatModel>
EditorWindowModel::openAIChat(AIAction action, const QString& sql, const std::optional<QString>& extra,
                              const EditorTabModel* from, const OpenAICompatibleClient& client,
                              const AISchemaScope& scope, const std::optional<QString>& rules) {
    std::shared_ptr<AIChatModel> chat = makeAIChat(action, sql, extra, from, client, scope, rules);
    ToolTabContent content = chat->toolContent();
    // Must be set before openTool, which is handed the content by move.
    content.model = chat;
    openTool(std::move(content));
    // A blank chat waits for its first question. The result is dropped, so the caller gets the
    // chat back and not the outcome of the reply.
    if (!chat->isBlank()) (void)chat->respond();
    return chat;
}

// Returns false, with the selected tab unchanged, when the tab is gone or is not a query tab.
bool EditorWindowModel::insert(const QString& text, const QUuid& tabID, TabEditors& editors) {
    EditorTabModel* target = tab(tabID);
    if (!target || !target->kind().isQuery()) return false;
    if (!editors.replaceSelection(tabID, text)) {
        // Put after the tab's text, in the line ending the text has.
        QString stored = target->text();
        const LineEnding ending = LineEndings::dominant(stored);
        // A lone carriage return at the end counts as a line break too, so no second one is added.
        // For example, "a\r\nb" becomes "a\r\nb\r\n" before the new text follows.
        if (!stored.isEmpty() && !stored.endsWith(u'\n') && !stored.endsWith(u'\r'))
            stored += LineEndings::text(ending);
        target->setText(stored + LineEndedText(text, ending).text());
    }
    setSelectedTabID(tabID);
    return true;
}

} // namespace orvek
