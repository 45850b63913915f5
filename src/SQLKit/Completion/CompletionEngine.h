#pragma once
#include "SQLKit/Completion/CompletionItem.h"
#include "SQLKit/Completion/CompletionList.h"
#include "SQLKit/Schema/SchemaSnapshot.h"
#include "SQLKit/Scope/TableAliasing.h"
#include "SQLKit/Scope/TableRef.h"
#include "SQLKit/Snippets/Snippets.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace orvek {

class LineLexCache;
class ScopeCache;

// Completion proposals for a caret in T-SQL text: pure functions without stored state, one of them
// given a cache the caller keeps.
namespace CompletionEngine {

// The system variables offered after "@", in offer order.
const QStringList& systemVariables();

// The ranked proposals at `offset`. Never fails; a context it cannot serve gives an empty list.
std::vector<CompletionItem> items(const QString& text, qsizetype offset,
                                  const std::optional<SchemaSnapshot>& schema,
                                  const std::vector<Snippet>& snippets, const AliasConfig& aliases);
// The same with the editor's per-line lexer states of `text`: the cost follows the batch around the
// caret, not the whole text.
std::vector<CompletionItem> items(const QString& text, const LineLexCache& lines, qsizetype offset,
                                  const std::optional<SchemaSnapshot>& schema,
                                  const std::vector<Snippet>& snippets, const AliasConfig& aliases);
// The same, keeping the analysis of the batches around the caret in `cache` for the next requests
// on the same text: a caret that stays in its batch costs what its own statement costs.
std::vector<CompletionItem> items(const QString& text, const LineLexCache& lines, qsizetype offset,
                                  const std::optional<SchemaSnapshot>& schema,
                                  const std::vector<Snippet>& snippets, const AliasConfig& aliases,
                                  ScopeCache& cache);

// The same proposals as a list sharing the items it is made of: a long statement's column items
// are not copied, and a caller takes the few it shows. Each list's items equal those of `items`.
CompletionList list(const QString& text, qsizetype offset, const std::optional<SchemaSnapshot>& schema,
                    const std::vector<Snippet>& snippets, const AliasConfig& aliases);
CompletionList list(const QString& text, const LineLexCache& lines, qsizetype offset,
                    const std::optional<SchemaSnapshot>& schema, const std::vector<Snippet>& snippets,
                    const AliasConfig& aliases);
CompletionList list(const QString& text, const LineLexCache& lines, qsizetype offset,
                    const std::optional<SchemaSnapshot>& schema, const std::vector<Snippet>& snippets,
                    const AliasConfig& aliases, ScopeCache& cache);

// The name as T-SQL must write it: unchanged when it is a plain identifier and no keyword, else
// bracketed with "]" doubled.
QString quoteIfNeeded(QStringView name);
// Whether the last word before `offset` is FROM or JOIN.
bool afterFromOrJoin(QStringView text, qsizetype offset);
// Items whose label holds the prefix: exact matches, then prefix matches, then the rest, each
// group in the given order. An empty prefix keeps everything.
std::vector<CompletionItem> rank(std::vector<CompletionItem> items, QStringView prefix);
// JOIN clauses built from the foreign keys between the tables in scope and other tables.
std::vector<CompletionItem> joinItems(const std::vector<TableRef>& scope,
                                      const std::optional<SchemaSnapshot>& schema, TextRange replaces,
                                      const AliasConfig& aliases);

} // namespace CompletionEngine
} // namespace orvek
