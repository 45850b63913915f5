// Operator tips: advice with the figures and names of one operator, and how much attention it needs.
#include "SQLKit/Plans/PlanExplainer.h"
#include "SQLKit/Plans/PlanFormat.h"
#include "SQLKit/Plans/PlanNumbers.h"
#include "SQLKit/Plans/PlanOperatorFamily.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::PlanExplainer {

namespace {

using Severity = NodeExplanation::Severity;

class Tips {
public:
    void add(const QString& tip) {
        if (!m_tips.contains(tip)) m_tips.append(tip);
    }
    void set(Severity severity) { m_severity = severity; }
    void raiseToNotice() {
        if (m_severity == Severity::neutral) m_severity = Severity::notice;
    }
    std::pair<QStringList, Severity> result() const { return {m_tips, m_severity}; }

private:
    QStringList m_tips;
    Severity m_severity = Severity::neutral;
};

// A trigger's pseudo-tables and a linked server's tables take no index of ours.
bool readsOwnTable(const PlanNode& node) {
    return node.physicalOp != u"Inserted Scan"_s && node.physicalOp != u"Deleted Scan"_s &&
           !node.physicalOp.startsWith(u"Remote "_s);
}

// The filter's parts joined by AND at its top level, outside brackets, strings and parentheses.
QStringList conjuncts(const QString& filter) {
    QStringList parts;
    qsizetype start = 0;
    int depth = 0;
    QChar closer;
    for (qsizetype i = 0; i < filter.size(); ++i) {
        const QChar c = filter[i];
        if (!closer.isNull()) {
            if (c == closer) closer = QChar();
        } else if (c == u'[') {
            closer = u']';
        } else if (c == u'\'') {
            closer = u'\'';
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (depth == 0 && QStringView(filter).mid(i).startsWith(u" AND ")) {
            parts.append(filter.mid(start, i - start));
            start = i + 5;
            i += 4;
        }
    }
    parts.append(filter.mid(start));
    return parts;
}

// A LIKE whose pattern starts with a wildcard ("like N'%x%'") matches anywhere in the value.
bool hasLeadingWildcardLike(QStringView part) {
    for (qsizetype at = part.indexOf(u"like", 0, Qt::CaseInsensitive); at >= 0;
         at = part.indexOf(u"like", at + 4, Qt::CaseInsensitive)) {
        if (at > 0 && (part[at - 1].isLetterOrNumber() || part[at - 1] == u'_')) continue;
        qsizetype i = at + 4;
        if (i >= part.size() || !part[i].isSpace()) continue;
        while (i < part.size() && part[i].isSpace())
            ++i;
        if (i < part.size() && part[i] == u'N') ++i;
        if (i + 1 < part.size() && part[i] == u'\'' && (part[i + 1] == u'%' || part[i + 1] == u'_'))
            return true;
    }
    return false;
}

// No index can seek such a LIKE: a filter made only of them gets no seek advice.
bool onlyLeadingWildcards(const QString& filter) {
    for (const QString& part : conjuncts(filter))
        if (!hasLeadingWildcardLike(part)) return false;
    return true;
}

} // namespace

std::pair<QStringList, NodeExplanation::Severity>
tipsFor(const PlanNode& node, const PlanStatement& statement, const std::optional<PlanSteps>& steps) {
    Tips tips;
    const PlanOperatorFamily family = PlanOperatorFamilies::of(node);

    // 1. A scan that filters many rows.
    const std::optional<QString> filter = withoutBitmapProbes(node.predicate);
    if (family == PlanOperatorFamily::scan && filter && readsOwnTable(node)) {
        const ScanReading reading = scanReading(node);
        const double total = reading.rows;
        if (total >= 1000) {
            const MissingIndex* best = nullptr;
            if (const auto nodeTable = table(node)) {
                for (const MissingIndex& hint : statement.missingIndexes)
                    if (hint.table == *nodeTable && (!best || hint.impact > best->impact)) best = &hint;
            }
            const bool seekable = best || !onlyLeadingWildcards(*filter);
            if (best) {
                QString tip = u"Consider an index on "_s + *table(node) + u" ("_s +
                              (best->equality + best->inequality).join(u", "_s) + u')';
                if (!best->include.isEmpty()) tip += u" INCLUDE ("_s + best->include.join(u", "_s) + u')';
                tip += u"; the optimizer estimates it would cut this query's cost by "_s +
                       PlanNumbers::fixed(best->impact, 1) + u"%."_s;
                tips.add(tip);
            } else if (seekable) {
                tips.add(u"Consider an index on the columns in the filter ("_s + shownPredicate(*filter) +
                         u") so SQL Server can seek instead of reading "_s +
                         (reading.all ? u"all "_s : QString()) + PlanFormat::rows(total) + u"."_s);
            }
            if (seekable) tips.set(Severity::notice);
        }
    }

    // 2. A lookup done many times.
    if (family == PlanOperatorFamily::lookup && executions(node) >= 100 && statement.nodes) {
        if (const PlanNode* other = lookupSource(node, *statement.nodes)) {
            QStringList labels;
            for (const QString& column : node.extras().outputColumns)
                labels.append(columnLabel(column));
            const QString columns = labels.join(u", "_s);
            QString tip = u"Add "_s + (columns.isEmpty() ? u"the looked-up columns"_s : columns) +
                          u" as INCLUDE columns to the index from step "_s +
                          QString::number(stepNumber(*other, steps));
            if (other->objectRef && other->objectRef->index) tip += u" ("_s + *other->objectRef->index + u')';
            tip += u", so the lookup isn't needed."_s;
            tips.add(tip);
            tips.set(Severity::notice);
        }
    }

    // 3. Row misestimate, compared per run.
    if (node.rowEstimateIsOff() && node.actualRows) {
        const double runs = node.actualRuns().value_or(1);
        QString tip;
        if (runs >= 2)
            tip = u"SQL Server expected "_s + PlanFormat::rows(node.estimatedRows) +
                  u" per execution but got "_s + PlanFormat::count(double(*node.actualRows) / runs) +
                  u" on average over "_s + PlanFormat::count(runs) + u" executions."_s;
        else
            tip = u"SQL Server expected "_s + PlanFormat::rows(node.estimatedRowsAllExecutions()) +
                  u" but got "_s + PlanFormat::count(double(*node.actualRows)) + u"."_s;
        const std::optional<QString> nearest = nearestTable(node);
        if (nearest && isTableVariable(*nearest)) {
            // No statistics to update: the estimate for it is fixed, whatever it holds.
            tip += u" "_s + *nearest +
                   u" is a table variable or table-valued parameter: it has no statistics, so SQL Server's "
                   u"estimate for it is fixed. A temporary table (#table) has statistics, and OPTION "
                   u"(RECOMPILE) lets SQL Server see how many rows it holds."_s;
        } else if (nearest && isSystemTable(*nearest)) {
            tip += u" "_s + *nearest +
                   u" is a system table whose statistics SQL Server keeps itself; the predicate may be hard "
                   u"to estimate."_s;
        } else {
            tip += u" Statistics may be out of date"_s;
            if (nearest) tip += u" (UPDATE STATISTICS "_s + statementTableName(*nearest) + u')';
            tip += u" or the predicate may be hard to estimate."_s;
        }
        tips.add(tip);
        tips.set(Severity::problem);
    }

    // 4. Implicit conversions, in the predicates and in conversion warnings.
    QStringList converted = convertedColumns(node.predicate.value_or(QString()) + u' ' +
                                             node.extras().seekPredicate.value_or(QString()));
    for (const QString& warning : node.warnings)
        if (warning.startsWith(u"Type conversion"_s)) converted += convertedColumns(warning);
    for (const QString& column : converted)
        tips.add(u"A data type mismatch forces a conversion on "_s + column +
                 u", which can stop index use; compare the parameter or column types."_s);
    if (!converted.isEmpty()) tips.set(Severity::problem);

    // 5. Warnings.
    static const QString noStatistics = u"Columns with no statistics: "_s;
    for (const QString& warning : node.warnings) {
        if (warning.startsWith(u"Spilled to tempdb"_s) || warning.contains(u" spill: "_s)) {
            tips.add(
                u"Sort or hash ran out of memory and spilled to tempdb, which is much slower. Up-to-date "
                u"statistics help SQL Server ask for enough memory."_s);
            tips.set(Severity::problem);
        } else if (warning == u"No join predicate"_s) {
            tips.add(
                u"There's no join condition here, so every row is paired with every row of the other input. "
                u"Check the ON clause."_s);
            tips.set(Severity::problem);
        } else if (warning.startsWith(noStatistics)) {
            tips.add(u"SQL Server has no statistics on "_s + warning.mid(noStatistics.size()) +
                     u", so its row estimates are guesses. Create statistics on them, or turn "
                     u"AUTO_CREATE_STATISTICS on."_s);
            tips.raiseToNotice();
        } else if (warning.startsWith(u"Memory grant"_s)) {
            tips.add(u"The memory SQL Server reserved for this query didn't fit what it used ("_s +
                     warning.mid(14) + u"). Better estimates usually fix the grant."_s);
            tips.raiseToNotice();
        }
    }

    // 6. By family.
    if (family == PlanOperatorFamily::spool &&
        (node.physicalOp == u"Table Spool"_s || node.physicalOp == u"Index Spool"_s ||
         node.logicalOp == u"Eager Spool"_s)) {
        tips.add(u"A spool usually means the same rows are read more than once. An index or a rewrite of the "
                 u"query "
                 u"can often remove it."_s);
        tips.raiseToNotice();
    } else if (family == PlanOperatorFamily::parallelism) {
        tips.add(
            u"This part of the plan runs on several threads at once. That's normal for big queries; on small "
            u"ones the overhead can cost more than it saves."_s);
    }
    return tips.result();
}

} // namespace orvek::PlanExplainer
