/*
 * Writes the T-SQL script that brings the target of a comparison in line with its source, limited
 * to the differences the user checked. script() prints a header, opens a transaction, runs the
 * steps of a Deployment and commits. The steps share state and must run in the order used there:
 * planTables fills the plans, dropForeignKeys derives the key lists from them, newTables adds to
 * those lists, and restoreForeignKeys finally turns them into statements. Text goes out through
 * Script, which puts a guard ahead of later batches so that a failure stops the rest.
 */
#include "SQLKit/SchemaDeploy/SchemaDeployer.h"

#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/SchemaDeploy/SchemaTableAlter.h"
#include "TextKit/Unicode.h"

#include <QHash>
#include <algorithm>
#include <unordered_map>

using namespace Qt::Literals::StringLiterals;

namespace orvek::SchemaDeployer {

using ObjectScripter::commentSafe;
using SchemaTableAlter::FKRef;
using SchemaTableAlter::FKRefSet;

// @@ERROR catches a batch that failed to compile or stopped on a deferred name-resolution error:
// those leave the transaction open even under XACT_ABORT, and committing it later would leave a
// half-deployed schema. A rolled-back transaction then skips the rest of the script.
const QString guardLine =
    u"IF @@ERROR <> 0 AND @@TRANCOUNT > 0 ROLLBACK TRANSACTION; "
    u"IF @@TRANCOUNT = 0 BEGIN RAISERROR(N'An earlier batch failed and the transaction was rolled back, so the rest of the script is skipped.', 16, 1); SET NOEXEC ON; END;"_s;

// The guard stands first in the batch because @@ERROR reflects the statement just before it, here
// the last one of the previous batch. The opening batch has no predecessor and gets no guard. An
// empty list adds nothing, which lets steps call this without checking.
void Script::batch(const QStringList& statements) {
    if (statements.isEmpty()) return;
    if (batchCount > 0) lines << guardLine;
    lines << statements;
    lines << u"GO"_s;
    ++batchCount;
}

// For statements that T-SQL requires to be first in their batch, such as CREATE VIEW, CREATE
// PROCEDURE or CREATE SCHEMA. The guard therefore gets a batch to itself, and comments go into an
// earlier one.
void Script::ownBatch(const QString& statement, const QStringList& comments) {
    batch(comments);
    if (batchCount > 0) lines << guardLine << u"GO"_s;
    lines << statement << u"GO"_s;
    ++batchCount;
}

namespace {

// A missing key gives a null string; callers that must tell missing from empty use detailOptional.
QString detailValue(const CompareObject& o, const QString& key) {
    const auto it = o.detail.find(key);
    return it == o.detail.end() ? QString() : it->second;
}

std::optional<QString> detailOptional(const CompareObject& o, const QString& key) {
    const auto it = o.detail.find(key);
    return it == o.detail.end() ? std::nullopt : std::optional<QString>(it->second);
}

// The NUL between the parts keeps pairs such as (ab, c) and (a, bc) from producing the same key.
QString tableKey(const QString& schemaLower, const QString& nameLower) {
    return schemaLower + QChar(0) + nameLower;
}

} // namespace

namespace {

// One deployment script, built step by step in the order the script runs; each step adds its batch
// (none when it has nothing to do).
class Deployment {
public:
    Deployment(const SchemaComparison& comparison, std::vector<const SchemaDifference*> selected,
               const SchemaDeployOptions& options, Script& s)
        : comparison(comparison)
        , selected(std::move(selected))
        , options(options)
        , s(s) {
        // Tables of both sides are collected whether or not they are selected, since altering or
        // dropping one table can involve foreign keys of others. The pointers lead into the
        // comparison, which must outlive this object.
        for (const CompareObject& o : comparison.source())
            if (o.table) sourceTables.push_back(&*o.table);
        for (const CompareObject& o : comparison.target())
            if (o.table) targetTables.push_back(&*o.table);
    }

    // Modules and synonyms only in the target, dropped before what they reference.
    void dropTargetModules() {
        std::vector<CompareObject> objects;
        for (const SchemaDifference* d : selected)
            if (d->status == CompareStatus::onlyInTarget && d->target &&
                (CompareObjectTypes::isModule(d->type()) || d->type() == CompareObjectType::synonym))
                objects.push_back(*d->target);
        if (!objects.empty()) {
            std::vector<CompareObject> ordered = moduleOrder(objects);
            QStringList drops;
            // moduleOrder gives the order in which modules() creates, so walking it backwards
            // drops a dependent object before the one it uses.
            for (auto it = ordered.rbegin(); it != ordered.rend(); ++it)
                drops << dropStatement(*it);
            s.batch(QStringList{u"-- Only in the target:"_s} + drop(drops));
        }
    }

    // New schemas, then changed owners.
    void schemas() {
        // CREATE SCHEMA must stand alone in its batch, hence ownBatch for every schema. This runs
        // ahead of the types and tables that may live in the new schemas.
        for (const SchemaDifference* d : of(CompareObjectType::schema, {CompareStatus::onlyInSource}))
            if (d->source) s.ownBatch(d->source->script);

        // Changed owners.
        for (const SchemaDifference* d : of(CompareObjectType::schema, {CompareStatus::different})) {
            if (!d->source) continue;
            // With no owner recorded on the source side there is nothing to transfer to, so the
            // schema is left as it is.
            const auto owner = detailOptional(*d->source, u"owner"_s);
            if (!owner) continue;
            s.batch({u"ALTER AUTHORIZATION ON SCHEMA::"_s + ObjectScripter::quote(d->source->name) +
                     u" TO "_s + ObjectScripter::quote(*owner) + u';'});
        }
    }

    // Types and sequences.
    void typesAndSequences() {
        // Types come before sequences because a sequence may be declared on a user-defined type.
        // Everything collected here goes out as one batch.
        QStringList lines;
        for (const SchemaDifference* d : of(CompareObjectType::type, {CompareStatus::onlyInSource}))
            if (d->source) lines << d->source->script;
        for (const SchemaDifference* d : of(CompareObjectType::type, {CompareStatus::different})) {
            if (!d->source || !d->target) continue;
            lines
                << u"-- "_s + commentSafe(d->source->quotedName()) +
                       u" differs, and a type can't be altered in place: every column, parameter and module using it"_s
                << u"-- has to stop using it before it can be dropped and created again. Uncomment once that's done:"_s;
            // Commented out whatever includeDrops says: SQL Server refuses to drop a type that is
            // still in use, and the failure would roll back the whole deployment.
            lines << commentedOut(QString(dropStatement(*d->target) + u'\n' + d->source->script));
        }
        for (const SchemaDifference* d : of(CompareObjectType::sequence, {CompareStatus::onlyInSource}))
            if (d->source) lines << d->source->script;
        for (const SchemaDifference* d : of(CompareObjectType::sequence, {CompareStatus::different}))
            if (d->source && d->target) lines << alterSequence(*d->source, *d->target);
        s.batch(lines);
    }

    // How each changed table is altered.
    void planTables() {
        const auto changed = of(CompareObjectType::table, {CompareStatus::different});
        if (changed.empty()) return;
        // The context borrows the full table lists of both sides, not just the changed tables.
        // This step writes nothing; dropForeignKeys, changedTables and modules read the plans, so
        // it has to come before them.
        const auto context =
            SchemaTableAlter::Context::borrowing(sourceTables, targetTables, comparison.options());
        for (const SchemaDifference* d : changed)
            if (d->source && d->target && d->source->table && d->target->table)
                plans.emplace_back(
                    d, SchemaTableAlter::statements(*d->source->table, *d->target->table, context));
    }

    // Foreign keys to drop, made room for the table changes; restoreForeignKeys creates them again.
    void dropForeignKeys() {
        // Plans of different tables can name the same key, for instance one for the owning and one
        // for the referenced table. The sets let it through once, and the lists keep the order of
        // first mention, so the output is repeatable.
        for (const auto& [d, plan] : plans) {
            for (const FKRef& r : plan.dropForeignKeys)
                if (dropSet.insert(r).second) dropList.push_back(r);
            // Keys in this set are meant to stay dropped; restoreForeignKeys skips them.
            intentional.insert(plan.intentionalDrops.begin(), plan.intentionalDrops.end());
            for (const FKRef& r : plan.addForeignKeys)
                if (addSet.insert(r).second) addList.push_back(r);
        }
        QStringList lines;
        for (const FKRef& r : dropList)
            lines << u"ALTER TABLE "_s + r.owner() + u" DROP CONSTRAINT "_s +
                         ObjectScripter::quote(r.fk.name) + u';';
        s.batch(lines);
    }

    // New tables, without their foreign keys: those come in restoreForeignKeys, so tables that reference
    // each other deploy in any order.
    void newTables() {
        for (const SchemaDifference* d : of(CompareObjectType::table, {CompareStatus::onlyInSource})) {
            if (!d->source || !d->source->table) continue;
            // Works on a copy, because the foreign keys are cleared before scripting and the
            // comparison must keep its own.
            TableDetail table = *d->source->table;
            for (const ForeignKeyDetail& k : table.foreignKeys) {
                FKRef r = FKRef::of(table, k);
                addSet.insert(r);
                addList.push_back(std::move(r));
            }
            table.foreignKeys.clear();
            QString text = ObjectScripter::createTable(table);
            // Script::batch writes its own GO, so the three characters of a trailing line feed
            // plus GO are cut off.
            if (text.endsWith(u"\nGO"_s)) text.chop(3);
            s.batch({text});
        }
    }

    // Changed tables.
    void changedTables() {
        // A plan can be without statements, for example when just foreign keys change; such a
        // table gets no batch and no heading.
        for (const auto& [d, plan] : plans)
            if (!plan.statements.isEmpty())
                s.batch(QStringList{u"-- "_s + commentSafe(d->source->quotedName())} + plan.statements);
    }

    // Foreign keys created again, in their source definition where the source still has them.
    void restoreForeignKeys() {
        // The source tables by caseless hash, sorted; built only when keys come back.
        std::vector<std::pair<std::size_t, const TableDetail*>> sourceByName;
        if (!dropList.empty()) {
            sourceByName.reserve(sourceTables.size());
            for (const TableDetail* t : sourceTables)
                sourceByName.push_back({SchemaTableAlter::caselessHash(t->schema, t->name), t});
            // The stable sort leaves tables with equal hashes in source order, so the first of
            // several tables with the same caseless name wins.
            std::stable_sort(sourceByName.begin(), sourceByName.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        }
        const auto firstSourceTable = [&](const QString& schemaLower,
                                          const QString& nameLower) -> const TableDetail* {
            const std::size_t hash = SchemaTableAlter::caselessHash(schemaLower, nameLower);
            // Finds the start of the run with this hash, then confirms by name, since different
            // names can share a hash.
            auto it = std::lower_bound(sourceByName.begin(), sourceByName.end(), hash,
                                       [](const auto& entry, std::size_t h) { return entry.first < h; });
            for (; it != sourceByName.end() && it->first == hash; ++it)
                if (SchemaTableAlter::equalLowered(it->second->schema, schemaLower) &&
                    SchemaTableAlter::equalLowered(it->second->name, nameLower))
                    return it->second;
            return nullptr;
        };
        // Brings back keys that were dropped merely to make room. Intentional drops stay away, and
        // a key already in addSet is created from that entry, so adding it here would create it
        // twice.
        for (const FKRef& r : dropList) {
            if (intentional.contains(r) || addSet.contains(r)) continue;
            // The dropped definition is the fallback. If the source table has a key of that name,
            // ignoring case, the source's definition replaces it, while the owner keeps the
            // spelling from the dropped key.
            FKRef back = r;
            if (const TableDetail* table = firstSourceTable(r.schema, r.table)) {
                const QString name = r.fk.name.toLower();
                for (const ForeignKeyDetail& k : table->foreignKeys)
                    if (k.name.toLower() == name) {
                        back = FKRef{r.ownerSchema.toLower(), r.ownerTable.toLower(), r.ownerSchema,
                                     r.ownerTable, k};
                        break;
                    }
            }
            addSet.insert(back);
            addList.push_back(std::move(back));
        }
        QStringList lines;
        // By now new tables exist and changed ones have their final columns, so keys can refer to
        // either, even where two tables reference each other.
        for (const FKRef& r : addList)
            lines << SchemaTableAlter::addForeignKey(r, comparison.options());
        s.batch(lines);
    }

    // Synonyms.
    void synonyms() {
        QStringList lines;
        for (const SchemaDifference* d : of(CompareObjectType::synonym, {CompareStatus::onlyInSource}))
            if (d->source) lines << d->source->script;
        // T-SQL has no ALTER SYNONYM, so a changed one is dropped and created. This drop is live
        // even without includeDrops, as a synonym holds no rows and comes straight back.
        for (const SchemaDifference* d : of(CompareObjectType::synonym, {CompareStatus::different}))
            if (d->source && d->target) lines << dropStatement(*d->target) << d->source->script;
        s.batch(lines);
    }

    // Modules, and the triggers of rebuilt tables, which the rebuild dropped.
    void modules() {
        std::vector<CompareObject> modules;
        for (const SchemaDifference* d : selected)
            if (CompareObjectTypes::isModule(d->type()) && d->status != CompareStatus::onlyInTarget &&
                d->source)
                modules.push_back(*d->source);
        // A rebuild loses the table's triggers even if the user didn't check them, so every source
        // trigger whose parent was rebuilt is added. listedTriggers keeps those already selected
        // from being created twice.
        KeySet rebuiltKeys;
        for (const auto& [d, plan] : plans)
            if (plan.rebuilt) rebuiltKeys.insert(d->key);
        if (!rebuiltKeys.empty()) {
            QSet<QString> listedTriggers;
            for (const CompareObject& m : modules)
                if (m.type == CompareObjectType::trigger)
                    listedTriggers.insert(tableKey(m.schema.toLower(), m.name.toLower()));
            for (const CompareObject& o : comparison.source()) {
                if (o.type != CompareObjectType::trigger) continue;
                const QString key = tableKey(o.schema.toLower(), o.name.toLower());
                if (listedTriggers.contains(key)) continue;
                // The parent is turned into a table key with lowered names so that it can be
                // looked up among the keys of the rebuilt tables.
                const CompareKey parent(CompareObjectType::table,
                                        detailValue(o, u"parent_schema"_s).toLower(),
                                        detailValue(o, u"parent_name"_s).toLower());
                if (!rebuiltKeys.contains(parent)) continue;
                listedTriggers.insert(key);
                modules.push_back(o);
            }
        }
        std::unordered_map<CompareKey, const SchemaDifference*, CompareKeyHash> byKey;
        for (const SchemaDifference* d : selected)
            byKey.try_emplace(d->key, d);
        // Triggers are ordered separately and placed after all other modules, so a trigger on a
        // view, or one that calls a procedure, finds it in place. The elements of modules are
        // moved out here and not read again.
        std::vector<CompareObject> plain, triggers;
        for (CompareObject& m : modules)
            (m.type == CompareObjectType::trigger ? triggers : plain).push_back(std::move(m));
        std::vector<CompareObject> ordered = moduleOrder(plain);
        for (CompareObject& t : moduleOrder(triggers))
            ordered.push_back(std::move(t));
        for (const CompareObject& o : ordered) {
            const QString body = Unicode::trimmedWhitespaceAndLineBreaks(o.script).toString();
            // Triggers added because of a rebuild may have no selected difference; target is then
            // null and they take the CREATE OR ALTER path.
            const auto it = byKey.find(CompareKey(o.type, o.schema.toLower(), o.name.toLower()));
            const CompareObject* target =
                it != byKey.end() && it->second->target ? &*it->second->target : nullptr;
            const auto sourceCode = detailOptional(o, u"type_code"_s);
            const auto targetCode = target ? detailOptional(*target, u"type_code"_s) : std::nullopt;
            // SQL Server can't alter a module into another kind, such as a scalar function into a
            // table-valued one, so the old object is dropped first and the plain body creates the
            // new one. If either code is unknown, CREATE OR ALTER is used.
            if (target && sourceCode && targetCode && *sourceCode != *targetCode) {
                s.batch({u"-- "_s + commentSafe(o.quotedName()) +
                             u" changes kind, so it is dropped and created."_s,
                         dropStatement(*target)});
                s.ownBatch(body);
            } else {
                s.ownBatch(ObjectScripter::createOrAlter(body));
            }
        }
    }

    // Tables only in the target, after the foreign keys that point at them.
    void dropTargetTables() {
        std::vector<const CompareObject*> droppedTables;
        for (const SchemaDifference* d : of(CompareObjectType::table, {CompareStatus::onlyInTarget}))
            if (d->target) droppedTables.push_back(&*d->target);
        if (!droppedTables.empty()) {
            // Dropped tables by caseless hash; a hit is confirmed by name.
            std::unordered_multimap<std::size_t, const CompareObject*> droppedKeys;
            for (const CompareObject* t : droppedTables)
                droppedKeys.emplace(SchemaTableAlter::caselessHash(t->schema, t->name), t);
            const auto isDropped = [&](const QString& schema, const QString& name) {
                const auto [from, to] = droppedKeys.equal_range(SchemaTableAlter::caselessHash(schema, name));
                return std::any_of(from, to, [&](const auto& entry) {
                    return SchemaTableAlter::equalLowered(entry.second->schema, schema) &&
                           SchemaTableAlter::equalLowered(entry.second->name, name);
                });
            };
            QStringList keyLines;
            // SQL Server refuses to drop a table that a foreign key still references. All target
            // tables are searched, including those being dropped themselves, so the table drops
            // below need no particular order among each other.
            for (const TableDetail* table : targetTables)
                for (const ForeignKeyDetail& k : table->foreignKeys) {
                    const TableDetail& t = *table;
                    if (!isDropped(k.refSchema, k.refTable)) continue;
                    const FKRef r = FKRef::of(t, k);
                    // dropForeignKeys has already written a drop for this key, and a second one
                    // would fail.
                    if (dropSet.contains(r)) continue;
                    keyLines << u"ALTER TABLE "_s + r.owner() + u" DROP CONSTRAINT "_s +
                                    ObjectScripter::quote(k.name) + u';';
                }
            // Key drops and table drops pass through drop() alike, so without includeDrops both
            // are comments and no key is lost for a table that stays.
            QStringList lines = drop(keyLines);
            for (const CompareObject* t : droppedTables) {
                lines << u"-- WARNING: data loss. "_s + commentSafe(t->quotedName()) +
                             u" is only in the target; dropping it deletes its rows."_s;
                lines << drop({dropStatement(*t)});
            }
            s.batch(lines);
        }
    }

    // Other objects only in the target.
    void dropTargetOthers() {
        QStringList lines;
        // Sequences go before the types they may be based on, and schemas last, because DROP
        // SCHEMA fails while the schema still contains objects.
        for (CompareObjectType type :
             {CompareObjectType::sequence, CompareObjectType::type, CompareObjectType::schema})
            for (const SchemaDifference* d : of(type, {CompareStatus::onlyInTarget}))
                if (d->target) lines << dropStatement(*d->target);
        s.batch(drop(lines));
    }

private:
    // The selected differences of one type and of one of the statuses, in the comparison's order.
    std::vector<const SchemaDifference*> of(CompareObjectType type,
                                            std::initializer_list<CompareStatus> statuses) const {
        std::vector<const SchemaDifference*> out;
        for (const SchemaDifference* d : selected)
            if (d->type() == type && std::find(statuses.begin(), statuses.end(), d->status) != statuses.end())
                out.push_back(d);
        return out;
    }
    // Drops as they stand when drops are included, else commented out.
    QStringList drop(const QStringList& lines) const {
        if (options.includeDrops) return lines;
        QStringList out;
        for (const QString& line : lines)
            out << commentedOut(line);
        return out;
    }

    // The references and the pointers below lead into objects owned by the caller, so a Deployment
    // must not outlive the call of script() that made it.
    const SchemaComparison& comparison;
    const std::vector<const SchemaDifference*> selected;
    const SchemaDeployOptions& options;
    Script& s;
    std::vector<const TableDetail*> sourceTables, targetTables;
    // One entry per changed table that has a table detail on both sides, in comparison order.
    std::vector<std::pair<const SchemaDifference*, SchemaTableAlter::Plan>> plans;
    // The lists fix the order of the output; the sets beside them answer whether a key is already
    // dropped, already added or meant to stay away.
    std::vector<FKRef> dropList, addList;
    FKRefSet dropSet, addSet, intentional;
};

} // namespace

QString script(const SchemaComparison& comparison, const KeySet& checked,
               const SchemaDeployOptions& options) {
    std::vector<const SchemaDifference*> selected;
    // A key in checked without a difference, or whose status is `same`, has no effect. The
    // pointers lead into the comparison's own list.
    for (const SchemaDifference& d : comparison.differences())
        if (d.status != CompareStatus::same && checked.contains(d.key)) selected.push_back(&d);

    Script s;
    s.lines << u"-- Schema Compare update script"_s
            << u"-- From (source): "_s + commentSafe(options.sourceLabel)
            << u"-- To (target):   "_s + commentSafe(options.targetLabel);
    // Returns before a transaction is opened, so the result consists of comments alone.
    if (selected.empty()) {
        s.lines << u"-- Nothing to deploy: no differences are checked."_s;
        return s.lines.join(u'\n');
    }

    s.lines
        << u"-- Nothing has run: review the script, then run it against the target."_s
        << u"-- Changes that lose data are commented out after a \"WARNING: data loss\" line; uncomment them to opt in."_s
        << (options.includeDrops
                ? u"-- Objects only in the target are dropped."_s
                : u"-- Objects only in the target are listed as commented-out DROP lines (Include drops is off)."_s)
        << QString();

    // As the first batch it gets no guard, which would otherwise find no open transaction and skip
    // the script. XACT_ABORT makes most run-time errors roll back everything.
    s.batch({u"SET XACT_ABORT ON;"_s, u"SET NOCOUNT ON;"_s, u"BEGIN TRANSACTION;"_s});

    Deployment deployment(comparison, std::move(selected), options, s);
    deployment.dropTargetModules();
    deployment.schemas();
    deployment.typesAndSequences();
    deployment.planTables();
    deployment.dropForeignKeys();
    deployment.newTables();
    deployment.changedTables();
    deployment.restoreForeignKeys();
    deployment.synonyms();
    deployment.modules();
    deployment.dropTargetTables();
    deployment.dropTargetOthers();
    // After a failure the guard in front of this line has switched NOEXEC on, so the commit isn't
    // executed.
    s.batch({u"IF @@TRANCOUNT > 0 COMMIT TRANSACTION;"_s});
    // Written directly and not through batch(): after a successful commit @@TRANCOUNT is 0, and a
    // guard here would report a failure. SET NOEXEC OFF takes effect even while NOEXEC is on, so
    // the session is usable again after a skipped script.
    s.lines << u"SET NOEXEC OFF;"_s << u"GO"_s;
    return s.lines.join(u'\n');
}

} // namespace orvek::SchemaDeployer
