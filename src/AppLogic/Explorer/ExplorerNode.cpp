/*
 * Builds the ids of the explorer's nodes, holds the load state of their children and folds names
 * for filtering. Each id is its parent's id plus one escaped segment, so the tests for a subtree
 * need only compare text. NodeState shares its loaded list between copies and can add an index
 * from child id to position. Display names and filter text have to pass through the same fold to
 * be comparable.
 */
#include "AppLogic/Explorer/ExplorerNode.h"

#include "SQLClient/SQLValue.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

std::optional<ExplorerFolder> ExplorerNode::folder() const {
    if (const auto* f = std::get_if<ExplorerFolder>(&content)) return *f;
    return std::nullopt;
}

// An item without a database gives "master" and doesn't fall back to the node's own database.
std::optional<QString> ExplorerNode::scriptDatabase() const {
    if (const auto* i = item()) return i->database.value_or(u"master"_s);
    return database;
}

// Idle, loading and failed states have no list, so they share one static empty list to refer to.
const NodeState::List& NodeState::children() const {
    static const List none;
    return list ? *list : none;
}

// Fills the index from the stored list, since the argument has been moved from. If two children
// had the same id, the later position would win.
NodeState NodeState::indexed(List children) {
    NodeState state = loaded(std::move(children));
    auto index = std::make_shared<QHash<QString, qsizetype>>();
    index->reserve(qsizetype(state.list->size()));
    for (qsizetype i = 0; i < qsizetype(state.list->size()); ++i)
        index->insert((*state.list)[size_t(i)].id, i);
    state.index = std::move(index);
    return state;
}

namespace ExplorerIds {

QString escapePart(const QString& part) {
    // "%" goes first, or the escapes added after it would be escaped again: "a.b" becomes "a%2Eb",
    // not "a%252Eb".
    QString out = part;
    out.replace(u'%', u"%25"_s);
    out.replace(u'/', u"%2F"_s);
    out.replace(u'.', u"%2E"_s);
    return out;
}

QString escapeGroup(const QString& schema) {
    return QString(schema).replace(u'/', u"%2F"_s);
}

QString server(const QUuid& id) {
    return u"s:"_s + id.toString(QUuid::WithoutBraces).toUpper();
}

QString folder(const QString& parentID, ExplorerFolder f) {
    return parentID + u"/f:"_s + ExplorerFolders::rawValue(f);
}

QString item(const QString& parentID, ExplorerItemKind kind, const std::optional<QString>& schema,
             const QString& name) {
    // An absent and an empty schema give the same id, and the dot stays: ".name".
    return parentID + u"/i:"_s + ExplorerItemKinds::rawValue(kind) + u':' + escapePart(schema.value_or(QString())) +
           u'.' + escapePart(name);
}

QString group(const QString& folderID, const QString& schema) {
    return folderID + u"/g:"_s + escapeGroup(schema);
}

bool inSubtree(const QString& id, const QString& prefix) {
    if (!id.startsWith(prefix)) return false;
    // The next character must be "/", so "dbo.OrderLine" isn't taken to lie below "dbo.Order".
    return id.size() == prefix.size() || id[prefix.size()] == u'/';
}

} // namespace ExplorerIds

namespace ExplorerMatch {

QString fold(const QString& text) {
    // Decomposing splits "é" into "e" and a separate mark that the loop can drop.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed[i];
        // Marks beyond the 16-bit range take two units, so the category is read from the joined
        // code point.
        if (c.isHighSurrogate() && i + 1 < decomposed.size()) {
            const char32_t code = QChar::surrogateToUcs4(c, decomposed[i + 1]);
            if (QChar::category(code) != QChar::Mark_NonSpacing) {
                out += c;
                out += decomposed[i + 1];
            }
            ++i;
            continue;
        }
        if (c.category() == QChar::Mark_NonSpacing) continue;
        out += c;
    }
    return out.toCaseFolded();
}

QString foldedFilter(const QString& text) {
    return fold(SQLValueText::trimSpacesAndTabs(text).toString());
}

} // namespace ExplorerMatch

} // namespace orvek
