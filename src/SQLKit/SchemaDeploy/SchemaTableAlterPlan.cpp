// The in-place plan of a changed table.
#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/SchemaCompare/SchemaNormalizer.h"
#include "SQLKit/SchemaDeploy/SchemaDeployer.h"
#include "SQLKit/SchemaDeploy/SchemaTableAlter.h"

#include <QHash>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace orvek::SchemaTableAlter {

using ObjectScripter::commentSafe;
using ObjectScripter::qualified;
using ObjectScripter::quote;

namespace {
// Of two entries with one key the first counts.
template <typename H, typename K, typename V>
void keepFirst(H& hash, const K& key, V value) {
    if (!hash.contains(key)) hash.insert(key, value);
}

using Pair = std::pair<const ColumnDetail*, const ColumnDetail*>;

std::optional<QString> defaultNameKey(const ColumnDetail& c, const SchemaCompareOptions& options) {
    if (!c.defaultName) return std::nullopt;
    if (options.ignoreSystemNames && SchemaNormalizer::isSystemName(*c.defaultName)) return QString();
    return c.defaultName->toLower();
}

QString fkMatchKey(const ForeignKeyDetail& k, const SchemaCompareOptions& options) {
    if (options.ignoreSystemNames && SchemaNormalizer::isSystemName(k.name)) return u"sys|"_s + fkBody(k);
    return k.name.toLower();
}

void appendCommented(QStringList& out, const QString& statement) {
    out << SchemaDeployer::commentedOut(statement);
}

} // namespace

Plan statements(const TableDetail& source, const TableDetail& target, const Context& context) {
    const SchemaCompareOptions& options = context.options();
    const QString tq = qualified(target.schema, target.name);
    const auto sourceColumns = columnsByName(source);
    const auto targetColumns = columnsByName(target);

    // 1. Column pairs.
    std::vector<const ColumnDetail*> added, dropped;
    std::vector<Pair> altered, recomputed, switched, defaults;
    QSet<QString> touched;
    QStringList reasons;
    for (const ColumnDetail& s : source.columns)
        if (!targetColumns.contains(s.name.toLower())) added.push_back(&s);
    for (const ColumnDetail& t : target.columns)
        if (!sourceColumns.contains(t.name.toLower())) dropped.push_back(&t);
    for (const ColumnDetail& s : source.columns) {
        const ColumnDetail* t = targetColumns.value(s.name.toLower());
        if (!t) continue;
        if (s.isIdentity != t->isIdentity ||
            (s.isIdentity &&
             (s.identitySeed != t->identitySeed || s.identityIncrement != t->identityIncrement))) {
            reasons << u"the identity of "_s + quote(s.name) + u" changes"_s;
            continue;
        }
        const bool sComputed = s.computedDefinition.has_value(),
                   tComputed = t->computedDefinition.has_value();
        if (sComputed && tComputed) {
            if (*s.computedDefinition != *t->computedDefinition || s.isPersisted != t->isPersisted) {
                recomputed.push_back({&s, t});
                touched.insert(s.name.toLower());
            }
            continue;
        }
        if (sComputed != tComputed) {
            switched.push_back({&s, t});
            touched.insert(s.name.toLower());
            continue;
        }
        if (s.type.toLower() != t->type.toLower() || s.isNullable != t->isNullable ||
            s.collation.value_or(QString()).toLower() != t->collation.value_or(QString()).toLower()) {
            altered.push_back({&s, t});
            touched.insert(s.name.toLower());
        }
        if (s.defaultDefinition != t->defaultDefinition ||
            defaultNameKey(s, options) != defaultNameKey(*t, options))
            defaults.push_back({&s, t});
    }

    // 2. Column order.
    if (!options.ignoreColumnOrder) {
        QStringList sourceOrder, targetOrder;
        for (const ColumnDetail& s : source.columns)
            if (targetColumns.contains(s.name.toLower())) sourceOrder << s.name.toLower();
        for (const ColumnDetail& t : target.columns)
            if (sourceColumns.contains(t.name.toLower())) targetOrder << t.name.toLower();
        sourceOrder.removeDuplicates();
        targetOrder.removeDuplicates();
        if (sourceOrder != targetOrder) reasons << u"its columns are in a different order"_s;
    }

    // 3. Decision.
    if (!reasons.isEmpty()) return rebuild(source, target, reasons, context);

    // 4. Items.
    const std::vector<Item> sourceItems = items(source, options);
    const std::vector<Item> targetItems = items(target, options);
    QHash<QString, const Item*> sourceByKey, targetByKey;
    for (const Item& i : sourceItems)
        keepFirst(sourceByKey, matchKey(i, options), &i);
    for (const Item& i : targetItems)
        keepFirst(targetByKey, matchKey(i, options), &i);
    std::vector<const Item*> droppedItems, addedItems;
    for (const Item& t : targetItems) {
        const Item* s = sourceByKey.value(matchKey(t, options));
        if (!s) {
            droppedItems.push_back(&t);
            continue;
        }
        const bool touches = std::any_of(s->columns.begin(), s->columns.end(),
                                         [&](const QString& c) { return touched.contains(c); });
        if (s->body == t.body && !touches) continue;
        droppedItems.push_back(&t);
        addedItems.push_back(s);
    }
    for (const Item& s : sourceItems)
        if (!targetByKey.contains(matchKey(s, options))) addedItems.push_back(&s);

    // 5. Foreign keys.
    Plan plan;
    FKRefSet dropSet;
    const auto addDrop = [&](FKRef ref) {
        if (dropSet.insert(ref).second) plan.dropForeignKeys.push_back(std::move(ref));
    };
    QHash<QString, const ForeignKeyDetail*> sourceKeys, targetKeys;
    for (const ForeignKeyDetail& k : source.foreignKeys)
        keepFirst(sourceKeys, fkMatchKey(k, options), &k);
    for (const ForeignKeyDetail& k : target.foreignKeys)
        keepFirst(targetKeys, fkMatchKey(k, options), &k);
    for (const ForeignKeyDetail& t : target.foreignKeys) {
        FKRef r = FKRef::of(target, t);
        if (const ForeignKeyDetail* s = sourceKeys.value(fkMatchKey(t, options))) {
            const bool touches = std::any_of(t.columns.begin(), t.columns.end(),
                                             [&](const QString& c) { return touched.contains(c.toLower()); });
            if (fkBody(*s) == fkBody(t) && !touches) continue;
            plan.dropForeignKeys.push_back(r);
            dropSet.insert(r);
            plan.addForeignKeys.push_back(FKRef::of(source, *s));
        } else {
            plan.dropForeignKeys.push_back(r);
            dropSet.insert(r);
            plan.intentionalDrops.insert(std::move(r));
        }
    }
    for (const ForeignKeyDetail& s : source.foreignKeys)
        if (!targetKeys.contains(fkMatchKey(s, options))) plan.addForeignKeys.push_back(FKRef::of(source, s));
    const bool keyChanges = std::any_of(droppedItems.begin(), droppedItems.end(), [](const Item* i) {
        return i->kind == Item::Kind::primaryKey || i->kind == Item::Kind::unique;
    });
    for (const ForeignKeyDetailRef& ref :
         context.referencing(target.schema.toLower(), target.name.toLower())) {
        const bool touches = std::any_of(ref.key->refColumns.begin(), ref.key->refColumns.end(),
                                         [&](const QString& c) { return touched.contains(c.toLower()); });
        if (keyChanges || touches) addDrop(FKRef::of(*ref.owner, *ref.key));
    }

    // 6. Statements.
    QStringList& out = plan.statements;
    const auto dropDefault = [&](const ColumnDetail& c) {
        return u"ALTER TABLE "_s + tq + u" DROP CONSTRAINT "_s + quote(*c.defaultName) + u';';
    };
    for (Item::Kind kind : {Item::Kind::check, Item::Kind::index, Item::Kind::unique, Item::Kind::primaryKey})
        for (const Item* i : droppedItems)
            if (i->kind == kind) out << i->drop;

    QSet<QString> redefaulted;
    for (const Pair& p : altered)
        redefaulted.insert(p.first->name.toLower());
    for (const Pair& p : defaults)
        redefaulted.insert(p.first->name.toLower());
    std::vector<const ColumnDetail*> redefaultedColumns;
    for (const ColumnDetail& s : source.columns) {
        if (!redefaulted.contains(s.name.toLower())) continue;
        redefaultedColumns.push_back(&s);
        const ColumnDetail* t = targetColumns.value(s.name.toLower());
        if (t && t->defaultName && t->defaultDefinition) out << dropDefault(*t);
    }

    for (const ColumnDetail* c : dropped) {
        out << u"-- WARNING: data loss. "_s + commentSafe(quote(c->name)) +
                   u" is not in the source; dropping it deletes its data. Uncomment to drop it:"_s;
        if (c->defaultName && c->defaultDefinition) appendCommented(out, dropDefault(*c));
        appendCommented(out, u"ALTER TABLE "_s + tq + u" DROP COLUMN "_s + quote(c->name) + u';');
    }
    for (const auto& [s, t] : switched) {
        out << u"-- WARNING: data loss. "_s + commentSafe(quote(s->name)) +
                   u" changes between a computed and a stored column; its values are not kept. Uncomment to change it:"_s;
        if (t->defaultName && t->defaultDefinition) appendCommented(out, dropDefault(*t));
        appendCommented(out, u"ALTER TABLE "_s + tq + u" DROP COLUMN "_s + quote(t->name) + u';');
        appendCommented(out, u"ALTER TABLE "_s + tq + u" ADD "_s + columnDefinition(*s) + u';');
    }
    for (const auto& p : recomputed)
        out << u"ALTER TABLE "_s + tq + u" DROP COLUMN "_s + quote(p.second->name) + u';';
    for (const auto& [s, t] : altered) {
        const QString a = u"ALTER TABLE "_s + tq + u" ALTER COLUMN "_s + columnDefinition(*s) + u';';
        if (s->type.toLower() != t->type.toLower() && !isWidening(t->type, s->type)) {
            out << u"-- WARNING: data loss. "_s + commentSafe(quote(s->name)) + u" changes from "_s +
                       commentSafe(t->type) + u" to "_s + commentSafe(s->type) +
                       u", which can truncate or fail to convert values. Uncomment to change it:"_s;
            appendCommented(out, a);
        } else {
            if (t->isNullable && !s->isNullable)
                out << u"-- "_s + commentSafe(quote(s->name)) +
                           u" becomes NOT NULL: this fails if any row has NULL in it."_s;
            out << a;
        }
    }
    for (const ColumnDetail* c : added) {
        QString d = columnDefinition(*c);
        if (!c->computedDefinition && c->defaultDefinition) {
            d += u' ' + (c->defaultName ? named(*c->defaultName, options) : QString()) + u"DEFAULT "_s +
                 *c->defaultDefinition;
        } else if (!c->computedDefinition && !c->isNullable && !c->isIdentity) {
            out << u"-- "_s + commentSafe(quote(c->name)) +
                       u" is NOT NULL with no default: this fails if the table has rows."_s;
        }
        out << u"ALTER TABLE "_s + tq + u" ADD "_s + d + u';';
    }
    for (const auto& p : recomputed)
        out << u"ALTER TABLE "_s + tq + u" ADD "_s + columnDefinition(*p.first) + u';';
    for (const ColumnDetail* c : redefaultedColumns)
        if (c->defaultDefinition)
            out << u"ALTER TABLE "_s + tq + u" ADD "_s +
                       (c->defaultName ? named(*c->defaultName, options) : QString()) + u"DEFAULT "_s +
                       *c->defaultDefinition + u" FOR "_s + quote(c->name) + u';';
    for (Item::Kind kind : {Item::Kind::primaryKey, Item::Kind::unique, Item::Kind::index, Item::Kind::check})
        for (const Item* i : addedItems)
            if (i->kind == kind) out << i->add;
    return plan;
}

} // namespace orvek::SchemaTableAlter
