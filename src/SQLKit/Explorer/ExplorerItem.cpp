/*
 * Derives an item's identity, its display and quoted names and its hash from its fields and its
 * catalog row. A "parent_name" value in the row makes the item a child, which is then named
 * without its schema.
 */
#include "SQLKit/Explorer/ExplorerItem.h"

#include "TextKit/SQLQuote.h"

#include <QHashFunctions>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

// A table `Orders` in `dbo` without a database gives `table||dbo|Orders`.
QString ExplorerItem::id() const {
    return ExplorerItemKinds::rawValue(kind) + u'|' + database.value_or(QString()) + u'|' +
           schema.value_or(QString()) + u'|' + name;
}

QString ExplorerItem::displayName() const {
    if (isObjectChild() || !schema) return name;
    return *schema + u'.' + name;
}

QString ExplorerItem::schemaQualifiedName() const {
    if (schema) return SQLQuote::identifier(*schema) + u'.' + SQLQuote::identifier(name);
    return SQLQuote::identifier(name);
}

QString ExplorerItem::quotedName() const {
    if (!isObjectChild()) return schemaQualifiedName();
    // T-SQL writes a parameter as `@name`, without brackets.
    if (kind == ExplorerItemKind::parameter) return name;
    return SQLQuote::identifier(name);
}

std::optional<QString> ExplorerItem::parentQuotedName() const {
    const auto parent = value(u"parent_name"_s);
    if (!parent) return std::nullopt;
    if (const auto parentSchema = value(u"parent_schema"_s))
        return SQLQuote::identifier(*parentSchema) + u'.' + SQLQuote::identifier(*parent);
    return SQLQuote::identifier(*parent);
}

std::optional<QString> ExplorerItem::value(const QString& key) const {
    const auto it = detail.constFind(key);
    if (it == detail.constEnd()) return std::nullopt;
    return *it;
}

size_t qHash(const ExplorerItem& item, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, ExplorerItemKinds::rawValue(item.kind));
    // Equality tells an absent schema from an empty one, so presence is hashed apart from the
    // text; the database is treated alike.
    seed = combine(seed, item.schema.has_value());
    seed = combine(seed, item.schema.value_or(QString()));
    seed = combine(seed, item.name);
    seed = combine(seed, item.database.has_value());
    seed = combine(seed, item.database.value_or(QString()));
    // QMap iterates in key order, so equal rows feed the hash the same sequence.
    for (auto it = item.detail.constBegin(); it != item.detail.constEnd(); ++it) {
        seed = combine(seed, it.key());
        seed = combine(seed, it.value());
    }
    return seed;
}

} // namespace orvek
