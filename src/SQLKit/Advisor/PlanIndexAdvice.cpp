#include "SQLKit/Advisor/PlanIndexAdvice.h"

#include "SQLKit/Advisor/IndexAdvisor.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

void add(QMap<QString, QStringList>& map, const std::optional<QString>& database,
         const std::optional<QString>& table) {
    const std::optional<QString> key = IndexAdvisor::Context::key(table);
    if (!key) return;
    QString name;
    if (database) {
        const QStringList parts = MissingIndex::parts(*database);
        if (!parts.isEmpty()) name = parts.constFirst();
    }
    if (name.toLower() == u"tempdb"_s) return;
    QStringList& keys = map[name];
    if (!keys.contains(*key)) keys.append(*key);
}

} // namespace

PlanIndexAdvice PlanIndexAdvice::compute(const PlanDocument& document,
                                         const std::optional<IndexCatalogSnapshot>& catalog,
                                         const Check& check, const IndexNamingConfig& config) {
    PlanIndexAdvice advice;
    advice.statements.reserve(qsizetype(document.statements.size()));
    for (const PlanStatement& statement : document.statements)
        advice.statements.push_back(IndexAdvisor::suggest(statement, catalog, config));
    advice.check = check;
    advice.catalog = catalog;
    return advice;
}

std::vector<IndexSuggestion> PlanIndexAdvice::suggestions(qsizetype index) const {
    // Any position outside the list, negative ones included, has no suggestions.
    if (index < 0 || index >= statements.size()) return {};
    return statements[index];
}

std::optional<std::vector<ExistingIndex>> PlanIndexAdvice::existing(const QString& table) const {
    if (!catalog) return std::nullopt;
    const auto found = catalog->indexes.constFind(IndexAdvisor::Context::normalize(table));
    if (found == catalog->indexes.constEnd()) return std::nullopt;
    return *found;
}

QMap<QString, QStringList> PlanIndexAdvice::tables(const PlanDocument& document) {
    QMap<QString, QStringList> map;
    for (const PlanStatement& statement : document.statements) {
        for (const MissingIndex& hint : statement.missingIndexes)
            add(map, hint.database.isEmpty() ? std::nullopt : std::optional(hint.database), hint.table);
        std::vector<const PlanNode*> pending;
        if (statement.nodes) pending.push_back(&*statement.nodes);
        while (!pending.empty()) {
            const PlanNode* node = pending.back();
            pending.pop_back();
            if (node->objectRef) add(map, node->objectRef->database, node->objectRef->qualifiedTable());
            for (const PlanNode& child : node->children)
                pending.push_back(&child);
        }
    }
    return map;
}

} // namespace orvek
