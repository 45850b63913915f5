// Operator explanations and arrow texts.
#include "SQLKit/Plans/PlanExplainer.h"
#include "SQLKit/Plans/PlanFormat.h"
#include "SQLKit/Plans/PlanOperatorFamily.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::PlanExplainer {

namespace {

QString rows(double value) {
    return PlanFormat::rows(value);
}
QString count(double value) {
    return PlanFormat::count(value);
}

struct Text {
    QString sentence;
    QString summary;
};

// The first two entries (or the only one), then " and N more".
QString firstTwo(const QStringList& values) {
    QString text = values.mid(0, 2).join(u", "_s);
    if (values.size() >= 3) text += u" and "_s + QString::number(values.size() - 2) + u" more"_s;
    return text;
}

class Writer {
public:
    Writer(const PlanNode& node, const PlanStatement& statement, const std::optional<PlanSteps>& steps)
        : n(node)
        , s(statement)
        , st(steps) {}

    Text write() const {
        switch (PlanOperatorFamilies::of(n)) {
        case PlanOperatorFamily::modify:
            return modify();
        case PlanOperatorFamily::seek:
            return seek();
        case PlanOperatorFamily::lookup:
            return lookup();
        case PlanOperatorFamily::constantScan:
            return {u"produces "_s + rowPhrase(n) + u" from values written in the query; no table is read."_s,
                    u"Makes "_s + rows(N()) + u" from constants"_s};
        case PlanOperatorFamily::scan:
            return scan();
        case PlanOperatorFamily::aggregate:
            return aggregate();
        case PlanOperatorFamily::join:
            return n.children.size() >= 2 ? join() : other();
        case PlanOperatorFamily::parallelism:
            return parallelism();
        case PlanOperatorFamily::sort:
            return sort();
        case PlanOperatorFamily::computeScalar:
            return {n.definedValues.isEmpty()
                        ? u"calculates new values for each row."_s
                        : u"calculates new values for each row: "_s + firstTwo(n.definedValues) + u"."_s,
                    u"Calculates values"_s};
        case PlanOperatorFamily::filter:
            return {n.predicate ? u"keeps only the rows where "_s + pred() + u"."_s
                                : u"keeps only the rows that pass its test."_s,
                    u"Keeps "_s + rows(N())};
        case PlanOperatorFamily::top:
            return {n.children.empty()
                        ? u"passes on only the first "_s + rows(N()) + u"."_s
                        : u"passes on only the first "_s + rows(N()) + u", then stops asking "_s +
                              step(n.children[0]) + u" for more."_s,
                    u"Keeps the first "_s + rows(N())};
        case PlanOperatorFamily::spool:
            return spool();
        case PlanOperatorFamily::concatenation:
            return concatenation();
        case PlanOperatorFamily::other:
            return other();
        }
        return other();
    }

private:
    double N() const { return rowCount(n); }
    QString step(const PlanNode& x) const { return u"step "_s + QString::number(stepNumber(x, st)); }
    QString pred() const { return shownPredicate(n.predicate.value_or(QString())); }
    QString spred() const { return shownPredicate(n.seekPredicate.value_or(QString())); }
    std::optional<QString> T() const { return table(n); }
    std::optional<QString> PT() const { return plainTable(n); }
    std::optional<QString> IX() const { return index(n); }

    Text modify() const {
        const QString t = T().value_or(u"the table"_s);
        if (n.buildsIndex) {
            QString sentence = u"builds index "_s + IX().value_or(u"the new index"_s) + u" on "_s + t;
            if (!n.children.empty())
                sentence +=
                    u" from the rows of "_s + step(n.children[0]) + u" ("_s + rowPhrase(n.children[0]) + u')';
            QString summary = u"Builds an index"_s;
            if (PT()) summary += u" on "_s + *PT();
            return {sentence + u"."_s, summary};
        }
        if (n.physicalOp.contains(u"Insert"_s))
            return {u"writes "_s + rowPhrase(n) + u" into "_s + t + u"."_s, u"Inserts "_s + rows(N())};
        if (n.physicalOp.contains(u"Delete"_s))
            return {u"removes "_s + rowPhrase(n) + u" from "_s + t + u"."_s, u"Deletes "_s + rows(N())};
        if (n.physicalOp == u"Merge"_s)
            return {u"applies the MERGE changes to "_s + t + u"."_s, u"Merges rows"_s};
        return {u"changes "_s + rowPhrase(n) + u" in "_s + t + u"."_s, u"Updates "_s + rows(N())};
    }

    Text seek() const {
        const QString ix = IX().value_or(u"an index"_s);
        QString sentence;
        if (n.physicalOp.startsWith(u"Clustered"_s) && T()) {
            sentence = u"jumps straight to the matching rows of "_s + *T() +
                       u" using its clustered index "_s + ix + u"."_s;
        } else {
            sentence = u"jumps straight to the matching rows in index "_s + ix;
            if (T()) sentence += u" on "_s + *T();
            sentence += u" instead of reading the whole table."_s;
        }
        if (n.seekPredicate) sentence += u" Seek predicate: "_s + spred() + u"."_s;
        if (n.predicate) sentence += u" Then keeps the rows where "_s + pred() + u"."_s;
        QString summary = u"Finds "_s + rows(N());
        if (PT()) summary += u" in "_s + *PT();
        return {sentence, summary};
    }

    Text lookup() const {
        QStringList labels;
        for (const QString& column : n.outputColumns)
            labels.append(columnLabel(column));
        const QString columns = labels.isEmpty() ? u"the columns"_s
                                                 : (labels.size() > 1 ? u"the columns"_s : u"the column"_s) +
                                                       u' ' + labels.join(u", "_s);
        QString source;
        if (n.physicalOp == u"RID Lookup"_s)
            source = u" from the heap "_s + T().value_or(u"table"_s) + u" by row ID"_s;
        const PlanNode* other = s.nodes ? lookupSource(n, *s.nodes) : nullptr;
        const QString indexStep = other ? step(*other) : u"the step before"_s;
        const double e = executions(n);
        return {u"fetches "_s + columns + u" that the index in "_s + indexStep + u" doesn't contain"_s +
                    source + u", once per row ("_s + count(e) + u" times)."_s,
                u"Looks up "_s + QString::number(labels.size()) +
                    (labels.size() == 1 ? u" column "_s : u" columns "_s) + count(e) + u" times"_s};
    }

    Text scan() const {
        const double total = n.tableCardinality    ? *n.tableCardinality
                             : n.estimatedRowsRead ? *n.estimatedRowsRead
                                                   : n.estimatedRowsAllExecutions();
        QString sentence;
        if ((n.physicalOp == u"Index Scan"_s || n.physicalOp == u"Columnstore Index Scan"_s) && n.objectRef &&
            n.objectRef->index) {
            sentence = u"reads every entry of index "_s + *IX();
            if (T()) sentence += u" on "_s + *T();
            sentence += u" (about "_s + rows(total) + u')';
        } else {
            sentence =
                u"reads every row of "_s + T().value_or(u"its table"_s) + u" (about "_s + rows(total) + u')';
        }
        const std::optional<QString> filter = withoutBitmapProbes(n.predicate);
        sentence +=
            filter ? u" because no index matches the filter. Predicate: "_s + shownPredicate(*filter) + u"."_s
                   : u"."_s;
        QString summary = u"Reads all "_s + rows(total);
        if (PT()) summary += u" of "_s + *PT();
        return {sentence, summary};
    }

    Text aggregate() const {
        const QString computed = n.definedValues.isEmpty() ? u"its totals"_s : firstTwo(n.definedValues);
        if (!n.groupBy.isEmpty())
            return {u"groups rows by "_s + n.groupBy.join(u", "_s) + u" to compute "_s + computed + u"."_s,
                    u"Groups into "_s + rows(N())};
        return {u"computes "_s + computed + u" over all its input rows, returning one row."_s,
                u"Computes one total row"_s};
    }

    Text join() const {
        const PlanNode& first = n.children[0];
        const PlanNode& second = n.children[1];
        const QString& op = n.physicalOp;
        if (op == u"Nested Loops"_s) {
            if (first.actualRows)
                return {u"for each of the "_s + rows(double(*first.actualRows)) + u" from "_s + step(first) +
                            u", looks up matching rows with "_s + step(second) + u"."_s,
                        u"Loops over "_s + rows(double(*first.actualRows))};
            return {u"for each row from "_s + step(first) + u" ("_s + rowPhrase(first) +
                        u"), looks up matching rows with "_s + step(second) + u"."_s,
                    u"Loops over "_s + rows(first.estimatedRowsAllExecutions())};
        }
        if (op == u"Hash Match"_s)
            return {u"builds a hash table from the rows of "_s + step(first) + u" ("_s + rowPhrase(first) +
                        u"), then probes it with the rows of "_s + step(second) + u" to find matches."_s,
                    u"Hash-joins into "_s + rows(N())};
        if (op == u"Merge Join"_s)
            return {u"walks the rows of "_s + step(first) + u" and "_s + step(second) +
                        u" together, both sorted on the join columns, and pairs the matches."_s,
                    u"Merges into "_s + rows(N())};
        if (op == u"Adaptive Join"_s)
            return {
                u"chooses at run time between a hash join and nested loops, depending on how many rows "_s +
                    step(first) + u" returns."_s,
                u"Joins into "_s + rows(N())};
        return {u"combines the rows of "_s + step(first) + u" and "_s + step(second) + u"."_s,
                u"Joins into "_s + rows(N())};
    }

    Text parallelism() const {
        QString sentence;
        if (n.logicalOp == u"Gather Streams"_s)
            sentence = u"collects the rows from the parallel threads into a single stream."_s;
        else if (n.logicalOp == u"Distribute Streams"_s)
            sentence = u"spreads the rows over the parallel threads."_s;
        else
            sentence = u"redistributes rows between the parallel threads."_s;
        return {sentence, n.logicalOp.isEmpty() ? u"Parallel threads"_s : n.logicalOp};
    }

    Text sort() const {
        const QString rowsText = n.actualRows ? u"the "_s + rows(double(*n.actualRows)) : rowPhrase(n);
        QString sentence = n.orderBy.isEmpty() ? u"puts "_s + rowsText + u" in order."_s
                                               : u"puts "_s + rowsText + u" in order by "_s +
                                                     n.orderBy.join(u", "_s) + u"."_s;
        if (n.physicalOp == u"Top N Sort"_s) sentence += u" Only the first rows are kept."_s;
        return {sentence, u"Sorts "_s + rows(N())};
    }

    Text spool() const {
        const QString input = n.children.empty() ? u"its input"_s : step(n.children[0]);
        QString sentence;
        if (n.physicalOp == u"Row Count Spool"_s)
            return {u"counts the rows from "_s + input +
                        u" without keeping them; when asked again it replays only that count instead of "
                        u"reading "_s +
                        input + u" again."_s,
                    u"Counts rows"_s};
        if (n.physicalOp == u"Index Spool"_s)
            sentence = u"builds a temporary index in tempdb over the rows from "_s + input +
                       u", so they can be searched again."_s;
        else if (n.logicalOp == u"Eager Spool"_s)
            sentence =
                u"reads all the rows from "_s + input +
                u" first and keeps them in a hidden temporary table in tempdb so they can be read again."_s;
        else
            sentence =
                u"keeps the rows from "_s + input +
                u" in a hidden temporary table in tempdb as they are requested, so they can be read again."_s;
        return {sentence, u"Stores rows in tempdb"_s};
    }

    Text concatenation() const {
        QString sentence;
        if (n.children.empty()) {
            sentence = u"appends its inputs one after the other (UNION ALL)."_s;
        } else {
            QStringList inputs;
            for (const PlanNode& child : n.children)
                inputs.append(step(child));
            sentence =
                u"appends the rows of "_s + joinedSteps(inputs) + u" one after the other (UNION ALL)."_s;
        }
        return {sentence, u"Appends "_s + QString::number(n.children.size()) + u" inputs"_s};
    }

    Text other() const {
        QString sentence =
            u"a "_s + n.physicalOp + u" step on "_s + T().value_or(u"its input rows"_s) + u"."_s;
        if (n.seekPredicate) sentence += u" Seek predicate: "_s + spred() + u"."_s;
        if (n.predicate) sentence += u" Predicate: "_s + pred() + u"."_s;
        QString summary = n.physicalOp;
        if (PT()) summary += u" on "_s + *PT();
        return {sentence, summary};
    }

    const PlanNode& n;
    const PlanStatement& s;
    const std::optional<PlanSteps>& st;
};

} // namespace

NodeExplanation explain(const PlanNode& node, const PlanStatement& statement,
                        const std::optional<PlanSteps>& given) {
    std::optional<PlanSteps> steps = given;
    if (!steps && statement.nodes) steps = PlanSteps(*statement.nodes);
    const Text text = Writer(node, statement, steps).write();
    auto [tips, severity] = tipsFor(node, statement, steps);
    NodeExplanation result;
    result.title = title(node);
    result.what = result.title + u": "_s + text.sentence;
    result.summary = text.summary;
    result.tips = std::move(tips);
    result.severity = severity;
    return result;
}

QString arrowText(const PlanNode& child, const PlanNode& parentNode, const std::optional<PlanSteps>& steps) {
    const QString from = u"Step "_s + QString::number(stepNumber(child, steps));
    const QString to = u"step "_s + QString::number(stepNumber(parentNode, steps));
    if (!child.actualRows)
        return from + u" passes about "_s + PlanFormat::rows(child.estimatedRowsAllExecutions()) +
               u" (estimated) to "_s + to;
    return from + u" passes "_s + PlanFormat::rows(double(*child.actualRows)) + u" (est. "_s +
           PlanFormat::count(child.estimatedRowsAllExecutions()) + u") to "_s + to;
}

} // namespace orvek::PlanExplainer
