// Plans built in code and hand-written showplan fixtures for the index advisor tests.
#pragma once
#include "../Format/FormatTestText.h"
#include "SQLKit/Advisor/IndexAdvisorContext.h"
#include "SQLKit/Plans/ShowPlan.h"
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace orvek::AdvisorFixtures {

using namespace Qt::Literals::StringLiterals;

// The directory is a string literal set by the build and joined to the rest at compile time. A
// missing file is recorded as a failure without stopping the test, and the caller gets a null
// string.
inline QString load(const QString& name) {
    QFile file(QStringLiteral(ORVEK_FIXTURES_DIR "/advisor/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name.toStdString();
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// A parse error marks the test as failed and yields an empty list, so callers must check the size
// before indexing.
inline std::vector<PlanStatement> parse(const QString& name) {
    auto parsed = ShowPlan::parse(load(name));
    if (!parsed) {
        ADD_FAILURE() << name.toStdString() << ": " << parsed.error().description().toStdString();
        return {};
    }
    return std::move(*parsed);
}

// Index counts from 0. Past the end it records a failure and returns a default-made statement, so
// the test runs on without reading outside the list.
inline PlanStatement statement(const QString& name, size_t index = 0) {
    auto statements = parse(name);
    if (index >= statements.size()) {
        ADD_FAILURE() << name.toStdString() << " has no statement " << index;
        return {};
    }
    return statements[index];
}

// [dbo].[table] or [schema].[table], with an optional database.
inline PlanObjectRef object(const QString& table, const std::optional<QString>& index = std::nullopt,
                            const QString& schema = u"[dbo]"_s,
                            const std::optional<QString>& database = u"[Shop]"_s) {
    // Names are stored as passed, so the caller writes the brackets: u"[Orders]" and not
    // u"Orders".
    return PlanObjectRef{database, schema, table, index, std::nullopt};
}

// The database is fixed to [Shop], the same as the default in object(), so columns and objects
// built here refer to the same table.
inline PlanColumn column(const QString& table, const QString& name, const QString& schema = u"[dbo]"_s) {
    return PlanColumn{u"[Shop]"_s, schema, table, std::nullopt, name};
}

inline PlanComparison compare(const QString& table, const QString& name, const QString& op) {
    return PlanComparison{column(table, name), op};
}

// An empty logical operator means it has the same name as the physical one, as with a scan; pass
// both for operators where they differ.
inline PlanNode node(qint64 id, const QString& physical, const QString& logical = QString()) {
    return PlanNode(id, physical, logical.isEmpty() ? physical : logical);
}

// A scan of `table` with estimated counts and a cost share.
inline PlanNode scan(qint64 id, const QString& table, double rows, double cardinality,
                     const QString& physical = u"Clustered Index Scan"_s) {
    // Only the exact name "Table Scan" leaves the index out, because a heap has none to name. Any
    // other operator, the default included, refers to [PK_T] whatever the table is called.
    PlanNode n = node(id, physical);
    n.objectRef = object(table, physical == u"Table Scan"_s ? std::nullopt : std::optional(u"[PK_T]"_s));
    n.estimatedRows = rows;
    // The table's total row count is kept apart from the estimated rows: rows 10 with cardinality
    // 1000 describes a scan that keeps 1% of the table.
    n.editExtras().tableCardinality = cardinality;
    return n;
}

// Takes the tree by value and moves it in, so a test that still needs its root must pass a copy.
// The SQL text is a placeholder unrelated to the tree.
inline PlanStatement statementOf(PlanNode root, std::vector<MissingIndex> hints = {}) {
    PlanStatement s(u"SELECT 1"_s, u"SELECT"_s, 1);
    s.nodes = std::move(root);
    s.missingIndexes = std::move(hints);
    return s;
}

// The length 4 is the size of an int in bytes.
inline CatalogColumn intColumn(const QString& name, bool identity = false) {
    return CatalogColumn{name, u"int"_s, 4, identity};
}

// The length is stored just as given, with no conversion between characters and bytes.
inline CatalogColumn textColumn(const QString& name, qint64 maxLength) {
    return CatalogColumn{name, u"nvarchar"_s, maxLength, false};
}

} // namespace orvek::AdvisorFixtures
