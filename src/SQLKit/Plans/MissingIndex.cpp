/*
 * Turns an optimizer's index hint into T-SQL. createScript() writes the full script, and
 * createStatementLine() derives the one-line form by filtering that script's lines, so the two
 * must change together.
 */
#include "SQLKit/Plans/MissingIndex.h"

#include "SQLKit/Plans/IndexNaming.h"
#include "SQLKit/Plans/PlanNames.h"
#include "SQLKit/Plans/PlanNumbers.h"
#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QStringList MissingIndex::parts(const QString& text) {
    return PlanNames::parts(text);
}

static QString quoted(const QString& name) {
    QStringList quotedParts;
    for (const QString& part : PlanNames::parts(name))
        quotedParts.append(PlanNames::bracket(part));
    return quotedParts.join(u'.');
}

QString MissingIndex::createScript() const {
    // Equality columns come first: an index seek can use an inequality on a key column only after
    // equalities on the columns before it.
    const QStringList keys = equality + inequality;
    // Only the last part of the table name is used, so [dbo].[Orders] with the key [CustomerId]
    // gives IX_Orders_CustomerId. The table must yield at least one part, as constLast() needs a
    // non-empty list.
    QStringList words{PlanNames::parts(table).constLast()};
    for (const QString& key : keys)
        words.append(PlanNames::parts(key).join(u'.'));
    // SQL Server names are at most 128 characters: a longer name is cut as generated index names are.
    const QString name = IndexNaming::fitted(u"IX_"_s + words.join(u'_'));

    QString script;
    // GO is recognized as a batch separator only on a line of its own.
    if (!database.isEmpty()) script += u"USE "_s + quoted(database) + u";\nGO\n"_s;
    script += u"-- Missing index suggested by the optimizer (estimated impact "_s +
              PlanNumbers::fixed(impact, 1) + u"%). Review before running.\n"_s;
    QStringList keyList;
    for (const QString& key : keys)
        keyList.append(quoted(key));
    script += u"CREATE NONCLUSTERED INDEX "_s + PlanNames::bracket(name) + u"\nON "_s + quoted(table) +
              u" ("_s + keyList.join(u", "_s) + u')';
    if (!include.isEmpty()) {
        QStringList includeList;
        for (const QString& column : include)
            includeList.append(quoted(column));
        script += u"\nINCLUDE ("_s + includeList.join(u", "_s) + u')';
    }
    script += u';';
    return script;
}

QString MissingIndex::createStatementLine() const {
    QStringList kept;
    for (const QString& line : createScript().split(u'\n')) {
        // These tests mirror the lines createScript() puts before the CREATE statement; a new kind
        // of leading line needs a test here too.
        if (line.startsWith(u"USE "_s) || line == u"GO"_s || line.startsWith(u"--"_s)) continue;
        kept.append(line);
    }
    return kept.join(u' ');
}

// Covers the same six members that equality compares.
size_t qHash(const MissingIndex& index, size_t seed) {
    return qHashMulti(seed, index.impact, index.database, index.table, index.equality, index.inequality,
                      index.include);
}

} // namespace orvek
