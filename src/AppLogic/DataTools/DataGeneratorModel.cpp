/*
 * Plans and scripts generated test rows for one table. load() reads the table's columns and keys,
 * samples parent values for its single-column foreign keys and gets a suggested plan for each
 * column; setKind() and setNullRate() then adjust those plans. preview() and script() both hand
 * the same plans, seed and reference time to DataGenerator. A new load() that succeeds replaces
 * the plans, adjustments included. The model's own statements only read parent values; the script
 * is returned, not run.
 */
#include "AppLogic/DataTools/DataGeneratorModel.h"

#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Results/GridEditModel.h"
#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/Tools/ToolSQL.h"

#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>
#include <optional>

namespace orvek {

using namespace Qt::Literals::StringLiterals;

// The clock is read once here, so repeated previews with one seed share a reference time instead
// of drifting with the current time.
DataGeneratorModel::DataGeneratorModel(DataTableRef table, std::uint64_t seed, Detail detail, Query query,
                                       const std::shared_ptr<TimeSource>& time, QObject* parent)
    : ToolModel(parent)
    , m_table(std::move(table))
    , m_seed(seed)
    , m_detail(std::move(detail))
    , m_query(std::move(query))
    , m_reference(time->now()) {}

void DataGeneratorModel::setPlans(std::vector<ColumnPlan> plans) {
    if (plans == m_plans) return;
    m_plans = std::move(plans);
    Q_EMIT plansChanged();
}

void DataGeneratorModel::addNote(QString note) {
    m_notes.append(std::move(note));
    Q_EMIT notesChanged();
}

void DataGeneratorModel::setRowCount(qint64 count) {
    // Clamped before the comparison: 0 or a negative count becomes 1, and asking for 0 when 1 is
    // stored emits nothing.
    count = std::clamp<qint64>(count, 1, maxRows);
    if (count == m_storedRowCount) return;
    m_storedRowCount = count;
    Q_EMIT storedRowCountChanged();
}

void DataGeneratorModel::setSeed(std::uint64_t seed) {
    if (seed == m_seed) return;
    m_seed = seed;
    Q_EMIT seedChanged();
}

void DataGeneratorModel::newSeed() {
    // The upper bound is exclusive, so seeds run from 1 to 999,999. Drawing the current seed again
    // changes nothing and emits no signal.
    setSeed(QRandomGenerator::system()->bounded(1u, 1000000u));
}

QString DataGeneratorModel::title() const {
    return u"Test Data: "_s + m_table.table;
}

ToolTabContent DataGeneratorModel::tabContent(std::shared_ptr<DataGeneratorModel> model) {
    return {model->title(), systemImage(), model->reuseKey(), std::move(model)};
}

QString DataGeneratorModel::reuseKey() const {
    return u"test-data:"_s + m_table.id();
}

QString DataGeneratorModel::parentSQL(const ForeignKeyDetail& key) {
    // load() calls this only for keys with exactly one referenced column, so the first entry
    // exists.
    const QString column = ObjectScripter::quote(key.refColumns.value(0));
    // The alias v is the name load() reads the values by. NULLs are left out because a NULL is no
    // parent to point at, and without an ORDER BY the server chooses which rows make up the
    // sample.
    return u"SELECT TOP ("_s + QString::number(parentSample) + u") "_s + column + u" AS v FROM "_s +
           ObjectScripter::qualified(key.refSchema, key.refTable) + u" WHERE "_s + column + u" IS NOT NULL"_s;
}

QCoro::Task<> DataGeneratorModel::load() {
    setPhase(ToolPhase::loading(u"Reading the table\u2026"_s));
    // Notes belong to one run; without this a second load would add its notes to the old ones.
    if (!m_notes.isEmpty()) {
        m_notes.clear();
        Q_EMIT notesChanged();
    }
    QPointer<DataGeneratorModel> self(this);
    // The table and both callables are copied into the coroutine, as the model may be destroyed
    // during any wait below. After each wait self is checked before it is used.
    const DataTableRef table = m_table;
    const Detail detail = m_detail;
    const Query query = m_query;
    std::expected<TableDetail, CatalogReadError> read = co_await detail(table);
    if (!self) co_return;
    if (!read) {
        // Plans from an earlier load stay in place when this read fails.
        self->setPhase(ToolPhase::failed(read.error().description()));
        co_return;
    }

    // Only a single-column key makes its column unique; indexes are not consulted.
    QStringList unique;
    // In a key over two columns each one may repeat on its own, so neither is marked unique.
    if (read->primaryKey && read->primaryKey->columns.size() == 1)
        unique.append(read->primaryKey->columns[0].name);
    for (const KeyDetail& k : read->uniques)
        if (k.columns.size() == 1) unique.append(k.columns[0].name);

    // An empty list asks for a foreign-key column without parents; no entry asks for nothing.
    std::map<QString, std::vector<CellValue>> parents;
    for (const ForeignKeyDetail& key : read->foreignKeys) {
        const QString parent = key.refSchema + u'.' + key.refTable;
        if (key.columns.size() != 1 || key.refColumns.size() != 1) {
            self->addNote(
                key.name +
                u" spans several columns: its nullable columns get NULL; check the others point at real parents."_s);
            // Only nullable columns get the empty list; the others have no entry from this key and
            // are planned like ordinary columns, which is why the note asks for a check.
            for (const QString& c : key.columns)
                if (const auto column = read->column(c); column && column->isNullable) parents[c] = {};
            continue;
        }
        const QString column = key.columns[0];
        QString sql = ToolSQL::inDatabase(table.endpoint.database, parentSQL(key));
        RowsResult rows = co_await query(std::move(sql));
        if (!self) co_return;
        if (!rows) {
            // A failed parent read doesn't fail the load: the column is treated as having no
            // parents, a note gives the reason, and the next key is read.
            parents[column] = {};
            self->addNote(u"Couldn't read "_s + parent + u" for "_s + column + u": "_s +
                          userMessage(AppError(rows.error())));
            continue;
        }
        std::vector<CellValue> values;
        values.reserve(rows->size());
        for (const SQLRow& row : *rows)
            values.push_back(GridEditModel::cellValue(row.value(u"v")));
        if (values.empty())
            self->addNote(parent + u" is empty, so "_s + column + u" has no parent to point at."_s);
        parents[column] = std::move(values);
    }

    std::vector<ColumnPlan> plans;
    plans.reserve(read->columns.size());
    for (const ColumnDetail& c : read->columns) {
        // The values are matched to the fields by position, and the trailing ones are all flags,
        // so a changed order could compile and still mislabel the column.
        const EditColumn column{
            c.name,       c.baseType.value_or(c.type),      c.isNullable,
            c.isIdentity, c.computedDefinition.has_value(), c.defaultDefinition.has_value()};
        const auto entry = parents.find(c.name);
        const std::optional<std::vector<CellValue>> parentValues =
            entry == parents.end() ? std::nullopt : std::optional(entry->second);
        ColumnPlan plan = DataGenerator::suggest(column, unique.contains(c.name), parentValues);
        // Left out of the INSERT, the column takes its default.
        if (plan.kind == GeneratorKind::null && column.hasDefault) plan.kind = GeneratorKind::skip;
        plans.push_back(std::move(plan));
    }
    // The plans are in place before the phase turns to loaded, so a listener on the phase finds
    // them ready.
    self->setPlans(std::move(plans));
    self->setPhase(ToolPhase::loaded());
}

void DataGeneratorModel::setKind(GeneratorKind kind, const QString& column) {
    const auto it = std::find_if(m_plans.begin(), m_plans.end(),
                                 [&](const ColumnPlan& p) { return p.column.name == column; });
    // An unknown column is ignored. Whether the kind suits the column isn't checked here;
    // missingRequired() reports a null kind on a NOT NULL column.
    if (it == m_plans.end() || it->kind == kind) return;
    it->kind = kind;
    Q_EMIT plansChanged();
}

void DataGeneratorModel::setNullRate(double rate, const QString& column) {
    const auto it = std::find_if(m_plans.begin(), m_plans.end(),
                                 [&](const ColumnPlan& p) { return p.column.name == column; });
    if (it == m_plans.end()) return;
    // A NOT NULL column is held at 0 whatever is asked; for a nullable one 1.5 becomes 1.0. The
    // comparison uses the kept value, so a rate clamped to the stored one emits nothing.
    const double kept = it->column.isNullable ? std::clamp(rate, 0.0, 1.0) : 0.0;
    if (kept == it->nullRate) return;
    it->nullRate = kept;
    Q_EMIT plansChanged();
}

// A skipped column is left out of the INSERT and gets no heading, while one with the null kind
// still does.
QStringList DataGeneratorModel::previewColumns() const {
    QStringList out;
    for (const ColumnPlan& p : m_plans)
        if (p.kind != GeneratorKind::skip) out.append(p.column.name);
    return out;
}

std::vector<std::vector<CellValue>> DataGeneratorModel::preview(qint64 n) const {
    // Never asks for more rows than the script would have: with 10 stored rows, a preview of 50
    // gives 10.
    return DataGenerator::rows(m_plans, std::min(m_storedRowCount, n), m_seed, m_reference);
}

QStringList DataGeneratorModel::missingRequired() const {
    QStringList out;
    for (const ColumnPlan& p : m_plans) {
        const EditColumn& c = p.column;
        if (c.isNullable) continue;
        // Skipping a NOT NULL column is fine when the server fills it: a default, an identity, a
        // computed value or a rowversion. The null kind is reported even with a default, because
        // an explicit NULL doesn't fall back to it.
        const bool skippedWithoutValue = p.kind == GeneratorKind::skip && !c.hasDefault && !c.isIdentity &&
                                         !c.isComputed && !c.isRowversion();
        if (p.kind == GeneratorKind::null || skippedWithoutValue) out.append(c.name);
    }
    return out;
}

std::expected<QString, DataEditError> DataGeneratorModel::script(const QDateTime& date) const {
    // Uses the full stored row count; an error from DataGenerator reaches the caller unchanged.
    return DataGenerator::script(m_table.schema, m_table.table, m_plans, m_storedRowCount, m_seed,
                                 m_table.endpoint.serverName, m_table.endpoint.database, 1000, m_reference,
                                 date);
}

} // namespace orvek
