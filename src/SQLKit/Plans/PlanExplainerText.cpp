// Operator explanations and arrow texts.
#include "SQLKit/Plans/PlanExplainer.h"
#include "SQLKit/Plans/PlanFormat.h"
#include "SQLKit/Plans/PlanOperatorFamily.h"
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek::PlanExplainer {

namespace {

// Gives the figure together with its noun, so callers add no "rows" of their own.
QString rows(double value) {
    return PlanFormat::rows(value);
}
// Gives the bare figure. Callers put their own noun after it, as in " times", " runs" or " percent
// of the rows".
QString count(double value) {
    return PlanFormat::count(value);
}

// The two texts a Writer method returns. The sentence starts in lower case and leaves out the
// operator's title, because explain() puts "title: " before it. The summary is shown without that
// title, so it starts with a capital and has to make sense alone.
struct Text {
    QString sentence;
    QString summary;
};

// The first two entries (or the only one), then " and N more".
QString firstTwo(const QStringList& values) {
    // Four values a, b, c, d give "a, b and 2 more", and two give "a, b". An empty list gives an
    // empty string, which would leave a dangling colon in a sentence, so the callers test for an
    // empty list first.
    QString text = values.mid(0, 2).join(u", "_s);
    if (values.size() >= 3) text += u" and "_s + QString::number(values.size() - 2) + u" more"_s;
    return text;
}

// Builds the texts for one operator. write() picks a method by the operator's family, and that
// method puts together phrases from the small helpers below. Nothing is changed on the way, so the
// methods can call each other freely, as join fallbacks do with other().
class Writer {
public:
    Writer(const PlanNode& node, const PlanStatement& statement, const std::optional<PlanSteps>& steps)
        : n(node)
        , s(statement)
        , st(steps) {}

    // The entry point. Each branch returns a complete Text; explain() adds the title and the
    // remark about an operator that never ran.
    Text write() const {
        // Tested before the family, so work done by a linked server gets the remote wording
        // whatever family the operator is put in.
        if (n.physicalOp.startsWith(u"Remote "_s)) return remote();
        switch (PlanOperatorFamilies::of(n)) {
        case PlanOperatorFamily::modify:
            return modify();
        case PlanOperatorFamily::seek:
            return seek();
        case PlanOperatorFamily::lookup:
            return lookup();
        case PlanOperatorFamily::constantScan:
            // The figure may be an estimate, so both texts use phrases that add "about" by
            // themselves.
            return {u"produces "_s + rowPhrase(n) + u" from values written in the query; no table is read."_s,
                    u"Makes "_s + nRows() + u" from constants"_s};
        case PlanOperatorFamily::scan:
            return scan();
        case PlanOperatorFamily::aggregate:
            return aggregate();
        case PlanOperatorFamily::join:
            // join() reads children[0] and children[1] without checking, so an operator with fewer
            // than two inputs must not get there.
            return n.children.size() >= 2 ? join() : oneInputJoin();
        case PlanOperatorFamily::parallelism:
            return parallelism();
        case PlanOperatorFamily::sort:
            return sort();
        case PlanOperatorFamily::computeScalar:
            // The value list is optional in the sentence, and the summary stays the same with or
            // without it.
            return {n.extras().definedValues.isEmpty() ? u"calculates new values for each row."_s
                                                       : u"calculates new values for each row: "_s +
                                                             firstTwo(n.extras().definedValues) + u"."_s,
                    u"Calculates values"_s};
        case PlanOperatorFamily::filter:
            return {n.predicate ? u"keeps only the rows where "_s + pred() + u"."_s
                                : u"keeps only the rows that pass its test."_s,
                    u"Keeps "_s + nRows()};
        case PlanOperatorFamily::top:
            return top();
        case PlanOperatorFamily::spool:
            return spool();
        case PlanOperatorFamily::concatenation:
            return concatenation();
        case PlanOperatorFamily::other:
            return other();
        }
        // Reached if the family has a value that no case handles. It keeps every path returning a
        // Text.
        return other();
    }

private:
    double N() const { return rowCount(n); }
    // A figure of the card: "about" when it is the optimizer's estimate, not a count.
    QString about() const { return n.actualRows ? QString() : u"about "_s; }
    // For summaries: 12 actual rows give "12 rows", and an estimate of 12 gives "about 12 rows".
    // An actual count of zero is still a count, so it gets no "about".
    QString nRows() const { return about() + rows(N()); }
    // Numbers come from the same steps that explain() hands to tipsFor(), so the sentence and the
    // tips refer to an operator by the same number.
    QString step(const PlanNode& x) const { return u"step "_s + QString::number(stepNumber(x, st)); }
    // Turns a missing predicate into an empty string. Callers test n.predicate first, otherwise
    // the sentence would read "where ." with nothing in it.
    QString pred() const { return shownPredicate(n.predicate.value_or(QString())); }
    QString spred() const { return shownPredicate(n.extras().seekPredicate.value_or(QString())); }
    std::optional<QString> T() const { return table(n); }
    // The form used in summaries, while sentences use T(). Keep to that split when adding texts.
    std::optional<QString> PT() const { return plainTable(n); }
    std::optional<QString> IX() const { return index(n); }

    Text modify() const {
        const QString t = T().value_or(u"the table"_s);
        // Tested before the name checks: an index build whose operator name contains "Insert"
        // would otherwise be described as writing rows into the table.
        if (n.extras().buildsIndex) {
            QString sentence = u"builds index "_s + IX().value_or(u"the new index"_s) + u" on "_s + t;
            // The source of the rows is named only when there is an input; children[0] on an
            // operator without inputs would be out of bounds.
            if (!n.children.empty())
                sentence +=
                    u" from the rows of "_s + step(n.children[0]) + u" ("_s + rowPhrase(n.children[0]) + u')';
            QString summary = u"Builds an index"_s;
            if (PT()) summary += u" on "_s + *PT();
            return {sentence + u"."_s, summary};
        }
        if (n.physicalOp.contains(u"Insert"_s))
            return {u"writes "_s + rowPhrase(n) + u" into "_s + t + u"."_s, u"Inserts "_s + nRows()};
        if (n.physicalOp.contains(u"Delete"_s))
            return {u"removes "_s + rowPhrase(n) + u" from "_s + t + u"."_s, u"Deletes "_s + nRows()};
        // Matches the bare name and names ending in the separate word, such as "Clustered Index
        // Merge". A MERGE can insert, update and delete at once, so the text gives no single verb
        // with a row count.
        if (n.physicalOp == u"Merge"_s || n.physicalOp.endsWith(u" Merge"_s))
            return {u"applies the MERGE changes to "_s + t + u"."_s, u"Merges rows"_s};
        // The remaining case: a modification that is no index build, insert, delete or merge is
        // worded as an update.
        return {u"changes "_s + rowPhrase(n) + u" in "_s + t + u"."_s, u"Updates "_s + nRows()};
    }

    Text seek() const {
        const QString ix = IX().value_or(u"an index"_s);
        QString sentence;
        // The clustered wording needs a table name as its object. Without one, a clustered seek
        // falls through to the index wording, where the table is optional.
        if (n.physicalOp.startsWith(u"Clustered"_s) && T()) {
            sentence = u"jumps straight to the matching rows of "_s + *T() +
                       u" using its clustered index "_s + ix + u"."_s;
        } else {
            sentence = u"jumps straight to the matching rows in index "_s + ix;
            if (T()) sentence += u" on "_s + *T();
            sentence += u" instead of reading the whole table."_s;
        }
        // The two predicates play different parts and are told in the order they apply: the seek
        // predicate locates rows in the index, then the other predicate is tested on the rows
        // found.
        if (n.extras().seekPredicate) sentence += u" Seek predicate: "_s + spred() + u"."_s;
        if (n.predicate) sentence += u" Then keeps the rows where "_s + pred() + u"."_s;
        QString summary = u"Finds "_s + nRows();
        if (PT()) summary += u" in "_s + *PT();
        return {sentence, summary};
    }

    Text lookup() const {
        // The labels serve both texts: the sentence lists them, and the summary gives their
        // number. One label gives "the column [Total]", several give "the columns [Total],
        // [Code]".
        QStringList labels;
        for (const QString& column : n.extras().outputColumns)
            labels.append(columnLabel(column));
        const QString columns = labels.isEmpty() ? u"the columns"_s
                                                 : (labels.size() > 1 ? u"the columns"_s : u"the column"_s) +
                                                       u' ' + labels.join(u", "_s);
        QString source;
        // A RID Lookup goes to a heap by row ID, which the sentence adds. For other lookups this
        // part stays empty.
        if (n.physicalOp == u"RID Lookup"_s)
            source = u" from the heap "_s + T().value_or(u"table"_s) + u" by row ID"_s;
        // Finding the index operator that feeds the lookup needs a walk from the plan's root.
        // Without a root or a match, the sentence says "the step before" instead of naming a
        // number.
        const PlanNode* other = s.nodes ? lookupSource(n, *s.nodes) : nullptr;
        const QString indexStep = other ? step(*other) : u"the step before"_s;
        // A lookup runs once for each row it fetches for, so its executions are the number of
        // times shown. One column and 40 actual executions give the summary "Looks up 1 column 40
        // times"; estimated executions give "about 40 times".
        const double e = executions(n);
        return {u"fetches "_s + columns + u" that the index in "_s + indexStep + u" doesn't contain"_s +
                    source + u", once per row ("_s + count(e) + u" times)."_s,
                u"Looks up "_s + QString::number(labels.size()) +
                    (labels.size() == 1 ? u" column "_s : u" columns "_s) +
                    (n.actualExecutions ? QString() : u"about "_s) + count(e) + u" times"_s};
    }

    Text scan() const {
        // These two read a trigger's pseudo-tables, so the wording about table reads and missing
        // indexes below doesn't fit them.
        if (n.physicalOp == u"Inserted Scan"_s || n.physicalOp == u"Deleted Scan"_s) return pseudoTable();
        const ScanReading reading = scanReading(n);
        // An exact count needs no qualifier. An estimate raised to the rows passed on is a lower
        // bound, "at least"; other estimates are "about".
        const QString qualifier = reading.exact ? QString() : reading.atLeast ? u"at least "_s : u"about "_s;
        const bool manyRuns = reading.runs >= 2;
        // A Clustered Index Scan is left out on purpose of the wording: a clustered index holds
        // the table's rows, so the table is named instead. A scan without an index name also falls
        // back to the table.
        const bool ofIndex =
            (n.physicalOp == u"Index Scan"_s || n.physicalOp == u"Columnstore Index Scan"_s) && n.objectRef &&
            n.objectRef->index;
        QString object;
        if (ofIndex) {
            object = u"index "_s + *IX();
            if (T()) object += u" on "_s + *T();
        } else {
            object = T().value_or(u"its table"_s);
        }
        // With the bitmap probes removed, a scan whose whole predicate was a probe gets no filter
        // here, and so isn't said to lack a matching index.
        const std::optional<QString> filter = withoutBitmapProbes(n.predicate);
        // Returns before any figure is worded, because "reads 0 rows" would suggest that the scan
        // ran and found nothing.
        if (reading.neverRan) {
            QString sentence = u"never ran, so it read nothing from "_s + object + u"."_s;
            if (filter) sentence += u" Predicate: "_s + shownPredicate(*filter) + u"."_s;
            return {sentence, u"Never ran"_s};
        }
        QString sentence;
        // Rows are summed over all runs, so they are divided back to the size of the table. 3,000
        // exact rows in 3 runs read "every row of [T] (1,000 rows) on each of its 3 runs (3,000
        // rows in all)". Taking at least 1 as divisor prevents a division by zero and keeps an
        // estimate such as 0.5 runs from doubling the figure.
        if (reading.all) {
            sentence = (ofIndex ? u"reads every entry of "_s : u"reads every row of "_s) + object + u" ("_s +
                       qualifier + rows(reading.rows / std::max(reading.runs, 1.0)) + u')';
            if (manyRuns)
                sentence += u" on each of its "_s + count(reading.runs) + u" runs ("_s + qualifier +
                            rows(reading.rows) + u" in all)"_s;
        } else {
            // For a partial read the total over all runs is given, since it can't be tied to the
            // size of the table: "reads about 600 rows of [T] over 3 runs".
            sentence = u"reads "_s + qualifier + rows(reading.rows) + u" of "_s + object;
            if (manyRuns) sentence += u" over "_s + count(reading.runs) + u" runs"_s;
        }
        // Threads of a parallel scan share one run: each reads its part of the table.
        if (reading.threads >= 2) sentence += u", split over "_s + count(reading.threads) + u" threads"_s;
        // Ends the sentence in both cases; the parts added above therefore must not put a full
        // stop of their own.
        sentence +=
            filter ? u" because no index matches the filter. Predicate: "_s + shownPredicate(*filter) + u"."_s
                   : u"."_s;
        // Every row, many times over, is the table's rows per run: the table itself is not that big.
        const double shown = reading.all ? reading.rows / std::max(reading.runs, 1.0) : reading.rows;
        const QString figure = rows(shown);
        QString summary;
        // "All" appears on the card only when the plan says so and the figure was counted: "Reads
        // all 1,000 rows of [T]".
        if (reading.all && reading.exact) {
            summary = u"Reads all "_s + figure;
            if (PT()) summary += u" of "_s + *PT();
        } else if (reading.all) {
            // Every row, but how many there are is the optimizer's estimate: on a card the figure
            // matters more than the word "all", which the explanation gives.
            summary = u"Reads about "_s + figure;
            if (PT()) summary += u" of "_s + *PT();
        } else {
            // The qualifier stays here, so a raised estimate reads "Reads at least 500 rows".
            summary = u"Reads "_s + qualifier + figure;
            if (PT()) summary += u" of "_s + *PT();
        }
        // Added only where the figure is per run, as in "Reads all 1,000 rows of [T], 3 times". A
        // partial read already shows the sum over its runs, and "3 times" after it would count the
        // rows again.
        if (reading.all && manyRuns)
            summary +=
                u", "_s + (n.actualExecutions ? QString() : u"about "_s) + count(reading.runs) + u" times"_s;
        return {sentence, summary};
    }

    // A trigger reads the rows its statement changed from the inserted and deleted pseudo-tables.
    Text pseudoTable() const {
        // scan() comes here for the two pseudo-table operators alone, so anything that isn't
        // Inserted Scan is Deleted Scan.
        const bool inserted = n.physicalOp == u"Inserted Scan"_s;
        QString sentence =
            inserted ? u"reads the new rows of the statement that fired the trigger, from the inserted "
                       u"pseudo-table ("_s
                     : u"reads the removed or old rows of the statement that fired the trigger, from the "
                       u"deleted pseudo-table ("_s;
        sentence += rowPhrase(n) + u")."_s;
        if (const auto filter = withoutBitmapProbes(n.predicate))
            sentence += u" Keeps the rows where "_s + shownPredicate(*filter) + u"."_s;
        return {sentence, u"Reads "_s + nRows() + (inserted ? u" from inserted"_s : u" from deleted"_s)};
    }

    // Work done by a linked server: this server sends the request and takes the rows back.
    Text remote() const {
        // The sentence form, with "the linked server" before the name. The summary uses the bare
        // name, and both fall back to "a linked server".
        const QString server = n.extras().remoteSource ? u"the linked server "_s + *n.extras().remoteSource
                                                       : u"a linked server"_s;
        const QString object = n.extras().remoteObject.value_or(u"the remote table"_s);
        const QString& op = n.physicalOp;
        const QString where = n.extras().remoteSource.value_or(u"a linked server"_s);
        // Handled apart from the reads below because a whole query is sent and no single remote
        // object can be named.
        if (op == u"Remote Query"_s)
            return {u"sends a query to "_s + server + u" and passes on the rows it returns ("_s +
                        rowPhrase(n) + u"); the work of that query is done there."_s,
                    u"Remote query on "_s + where};
        if (op.contains(u"Insert"_s) || op.contains(u"Update"_s) || op.contains(u"Delete"_s)) {
            // The condition above lets in three kinds of change, so the last branch can only be a
            // delete.
            const QString verb = op.contains(u"Insert"_s)   ? u"inserted into "_s
                                 : op.contains(u"Update"_s) ? u"updated in "_s
                                                            : u"deleted from "_s;
            return {u"sends "_s + rowPhrase(n) + u" to "_s + server + u" to be "_s + verb + object + u"."_s,
                    u"Remote change on "_s + where};
        }
        // What is left are reads. A seek or fetch asks for particular rows, "matching rows";
        // others just ask for "rows".
        QString sentence =
            u"asks "_s + server + u" for the "_s +
            (op.contains(u"Seek"_s) || op == u"Remote Fetch"_s ? u"matching rows"_s : u"rows"_s) + u" of "_s +
            object + u" ("_s + rowPhrase(n) + u"); the reading is done there."_s;
        if (n.predicate) sentence += u" Then keeps the rows where "_s + pred() + u"."_s;
        return {sentence, u"Remote rows from "_s + where};
    }

    Text aggregate() const {
        // Goes first because a window aggregate keeps its input rows. The grouping texts below
        // would wrongly say that the rows are reduced to groups or to one total.
        if (n.physicalOp == u"Window Aggregate"_s) {
            QString sentence = u"computes window functions (OVER) for every row from "_s + input();
            if (!n.extras().definedValues.isEmpty()) sentence += u": "_s + firstTwo(n.extras().definedValues);
            return {sentence + u"; the rows stay as they are."_s, u"Computes window values"_s};
        }
        const QString computed =
            n.extras().definedValues.isEmpty() ? u"its totals"_s : firstTwo(n.extras().definedValues);
        // One row comes out per group, so the operator's row count is also the number of groups:
        // 12 rows give "Groups into 12 rows".
        if (!n.extras().groupBy.isEmpty())
            return {u"groups rows by "_s + n.extras().groupBy.join(u", "_s) + u" to compute "_s + computed +
                        u"."_s,
                    u"Groups into "_s + nRows()};
        // Without grouping columns an aggregate yields one row, even over an empty input, so the
        // text needs no figure.
        return {u"computes "_s + computed + u" over all its input rows, returning one row."_s,
                u"Computes one total row"_s};
    }

    // Needs at least two children, which write() checks. The order of the children matters: the
    // first is the outer or build input, the second the inner or probe input. The logical
    // operation is tested before the physical one, since a Hash Match or Merge Join can also carry
    // out a union.
    Text join() const {
        const PlanNode& first = n.children[0];
        const PlanNode& second = n.children[1];
        const QString& op = n.physicalOp;
        // A hash or merge union combines its inputs; it doesn't join them.
        if (n.logicalOp == u"Union"_s)
            return {u"combines the rows of "_s + step(first) + u" and "_s + step(second) +
                        u" and drops the duplicates (UNION)."_s,
                    u"Unions into "_s + nRows()};
        // The summary counts all inputs, while the sentence names the first two.
        if (n.logicalOp == u"Concatenation"_s)
            return {u"appends the rows of "_s + step(first) + u" and "_s + step(second) +
                        u", keeping them in sorted order (UNION ALL)."_s,
                    u"Appends "_s + QString::number(n.children.size()) + u" inputs"_s};
        if (op == u"Nested Loops"_s) {
            // The figure shown is the number of outer rows, not of the join's result, because that
            // decides how often the second input is used. 50 actual rows from step 3 read "for
            // each of the 50 rows from step 3"; without an actual count the estimate over all
            // executions is shown.
            if (first.actualRows)
                return {u"for each of the "_s + rows(double(*first.actualRows)) + u" from "_s + step(first) +
                            u", looks up matching rows with "_s + step(second) + u"."_s,
                        u"Loops over "_s + rows(double(*first.actualRows))};
            return {u"for each row from "_s + step(first) + u" ("_s + rowPhrase(first) +
                        u"), looks up matching rows with "_s + step(second) + u"."_s,
                    u"Loops over about "_s + rows(first.estimatedRowsAllExecutions())};
        }
        // The first child fills the hash table and the second probes it. Swapping them in the text
        // would reverse the advice a reader draws about which input takes memory.
        if (op == u"Hash Match"_s)
            return {u"builds a hash table from the rows of "_s + step(first) + u" ("_s + rowPhrase(first) +
                        u"), then probes it with the rows of "_s + step(second) + u" to find matches."_s,
                    u"Hash-joins into "_s + nRows()};
        if (op == u"Merge Join"_s)
            return {u"walks the rows of "_s + step(first) + u" and "_s + step(second) +
                        u" together, both sorted on the join columns, and pairs the matches."_s,
                    u"Merges into "_s + nRows()};
        // Names only the first input, because its row count decides between the two join methods
        // at run time.
        if (op == u"Adaptive Join"_s)
            return {
                u"chooses at run time between a hash join and nested loops, depending on how many rows "_s +
                    step(first) + u" returns."_s,
                u"Joins into "_s + nRows()};
        // For a join operator with none of the names above; it promises nothing about the method
        // used.
        return {u"combines the rows of "_s + step(first) + u" and "_s + step(second) + u"."_s,
                u"Joins into "_s + nRows()};
    }

    Text parallelism() const {
        QString sentence;
        // The physical operator is the same in each case, so the logical operation tells the
        // direction. Anything other than gathering or distributing, an empty name included, is
        // worded as a redistribution.
        if (n.logicalOp == u"Gather Streams"_s)
            sentence = u"collects the rows from the parallel threads into a single stream."_s;
        else if (n.logicalOp == u"Distribute Streams"_s)
            sentence = u"spreads the rows over the parallel threads."_s;
        else
            sentence = u"redistributes rows between the parallel threads."_s;
        return {sentence, n.logicalOp.isEmpty() ? u"Parallel threads"_s : n.logicalOp};
    }

    Text sort() const {
        // An actual count reads "puts the 12 rows in order", while an estimate has no "the": "puts
        // about 12 rows in order".
        const QString rowsText = n.actualRows ? u"the "_s + rows(double(*n.actualRows)) : rowPhrase(n);
        QString sentence = n.extras().orderBy.isEmpty() ? u"puts "_s + rowsText + u" in order."_s
                                                        : u"puts "_s + rowsText + u" in order by "_s +
                                                              n.extras().orderBy.join(u", "_s) + u"."_s;
        if (n.physicalOp == u"Top N Sort"_s) sentence += u" Only the first rows are kept."_s;
        return {sentence, u"Sorts "_s + nRows()};
    }

    Text spool() const {
        // The local variable hides the method of the same name, so "this->" is required: without
        // it the name would refer to the variable being initialized.
        const QString input = this->input();
        QString sentence;
        // This and the Row Count Spool return early, because the shared summary "Stores rows in
        // tempdb" at the end doesn't suit them.
        if (n.physicalOp == u"Window Spool"_s)
            return {u"holds the rows of each window frame from "_s + input +
                        u" in a worktable, so the window function above can read them again."_s,
                    u"Holds window rows"_s};
        if (n.physicalOp == u"Row Count Spool"_s)
            return {u"counts the rows from "_s + input +
                        u" without keeping them; when asked again it replays only that count instead of "
                        u"reading "_s +
                        input + u" again."_s,
                    u"Counts rows"_s};
        // Must come before the Eager Spool test: an Index Spool can have Eager Spool as its
        // logical operation and would then lose the remark about its temporary index.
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
            // One entry per child, in plan order, which is also the order in which the inputs are
            // read. Three children give "step 2, step 3 and step 4".
            QStringList inputs;
            for (const PlanNode& child : n.children)
                inputs.append(step(child));
            sentence =
                u"appends the rows of "_s + joinedSteps(inputs) + u" one after the other (UNION ALL)."_s;
        }
        return {sentence, u"Appends "_s + QString::number(n.children.size()) + u" inputs"_s};
    }

    // The first input's step, or "its input" when there is none.
    QString input() const { return n.children.empty() ? u"its input"_s : step(n.children[0]); }

    // Like input(), but names all children. It is for operators that run or choose among several
    // inputs, Sequence and Switch.
    QString inputSteps() const {
        QStringList inputs;
        for (const PlanNode& child : n.children)
            inputs.append(step(child));
        return inputs.isEmpty() ? u"its inputs"_s : joinedSteps(inputs);
    }

    // An amount a Top's expression gives, as a phrase: "1 row", "[@n] rows".
    struct Amount {
        // The figure or expression without a noun, so that it can be followed by "rows" as well as
        // by "percent of the rows".
        QString text;
        // Set when the expression is a plain number. None for a variable or a calculation, whose
        // value isn't known here.
        std::optional<double> number;
    };
    // Removes the parentheses around the expression, then tries it as a number: "((10))" gives the
    // text "10" and the number 10, and "([@n])" gives "[@n]" without a number.
    Amount amount(const QString& expression) const {
        QStringView text = QStringView(expression).trimmed();
        // The length test must come first: front() and back() need a character to look at, and a
        // single parenthesis is not a pair, for which the new length would be negative.
        while (text.size() >= 2 && text.front() == u'(' && text.back() == u')')
            text = text.mid(1, text.size() - 2).trimmed();
        bool isNumber = false;
        const double value = text.toDouble(&isNumber);
        if (isNumber) return {count(value), value};
        return {shownPredicate(text.toString()), std::nullopt};
    }

    // With a number the noun can agree, "1 row" or "10 rows". An expression takes the plural,
    // "[@n] rows".
    QString rowsOf(const Amount& a) const { return a.number ? rows(*a.number) : a.text + u" rows"_s; }

    // The limit of a Top as a phrase ("1 row", "10 percent of the rows", "[@n] rows"); none when
    // the plan doesn't write it.
    std::optional<QString> topLimit() const {
        // None tells top() to describe the rows passed on instead of a limit.
        if (!n.extras().topExpression) return std::nullopt;
        const Amount limit = amount(*n.extras().topExpression);
        // Uses the bare text: a limit of 10 gives "10 percent of the rows", where rowsOf() would
        // have given "10 rows percent".
        if (n.extras().topIsPercent) return limit.text + u" percent of the rows"_s;
        return rowsOf(limit);
    }

    // A Top's limit holds for each execution: under a loop it runs once per outer row.
    Text top() const {
        const double runs = executions(n);
        // Estimated runs may be fractions. An estimate of 1.5 is treated as a single run, and the
        // wording about repeated runs starts at 2.
        const bool manyRuns = runs >= 2;
        const std::optional<QString> limit = topLimit();
        QString sentence = u"passes on only the first "_s;
        QString summary = u"Keeps the first "_s;
        if (limit && n.extras().topOffset) {
            // OFFSET ... FETCH: the limit counts from after the skipped rows.
            const QString skipped = rowsOf(amount(*n.extras().topOffset));
            // Replaces the opening instead of adding to it. Skipping 20 and keeping 10 gives
            // "skips the first 20 rows and passes on only the next 10 rows" and the summary "Skips
            // 20 rows, keeps 10 rows".
            sentence = u"skips the first "_s + skipped + u" and passes on only the next "_s;
            summary = u"Skips "_s + skipped + u", keeps "_s;
        }
        if (limit) {
            sentence += *limit;
            summary += *limit;
            if (n.extras().topWithTies) sentence += u" (with ties)"_s;
        } else if (manyRuns) {
            sentence += u"rows"_s;
            summary = u"Keeps "_s + nRows();
        } else if (n.actualRows) {
            // Without a written limit, the actual rows of a single run are the best figure for
            // what was kept.
            sentence += rows(N());
            summary += rows(N());
        } else {
            sentence += u"rows (about "_s + rows(N()) + u')';
            // Replaces the opening "Keeps the first", because an estimate isn't a limit: "Keeps
            // about 10 rows".
            summary = u"Keeps "_s + nRows();
        }
        if (manyRuns) {
            // Estimated runs are the optimizer's guess too.
            const QString runsText = (n.actualExecutions ? QString() : u"about "_s) + count(runs);
            sentence += u" each time it runs"_s;
            // With a limit the figure before it is per run, "Keeps the first 1 row, 40 times".
            // Without one the figure is the total, "Keeps 40 rows over 40 runs".
            summary += (limit ? u", "_s : u" over "_s) + runsText + (limit ? u" times"_s : u" runs"_s);
        }
        if (!n.children.empty()) sentence += u", then stops asking "_s + step(n.children[0]) + u" for more"_s;
        sentence += u"."_s;
        // Adds what happened after what was asked. A limit of 10 rows with 4 found ends in "It
        // passed on 4 rows." Without a limit a single run adds nothing, as its count is already in
        // the sentence.
        if (n.actualRows) {
            if (runs == 0)
                sentence += u" It never ran."_s;
            else if (manyRuns)
                sentence +=
                    u" It ran "_s + count(runs) + u" times and passed on "_s + rows(N()) + u" in all."_s;
            else if (limit)
                sentence += u" It passed on "_s + rows(N()) + u"."_s;
        } else if (manyRuns) {
            // The same remark for a plan without actual rows, worded as an expectation.
            sentence += u" SQL Server expects it to run "_s + count(runs) + u" times, about "_s + rows(N()) +
                        u" in all."_s;
        }
        return {sentence, summary};
    }

    // A Hash Match with one input removes duplicates instead of joining.
    Text oneInputJoin() const {
        // Both distinct operations share one text. Flow Distinct passes a new row on at once,
        // hence "as they arrive". The noun is chosen by comparing the formatted figure with "1",
        // so that it agrees with the number as printed.
        if (n.logicalOp == u"Flow Distinct"_s || n.logicalOp == u"Distinct"_s)
            return {u"removes duplicate rows from "_s + input() +
                        (n.logicalOp == u"Flow Distinct"_s ? u" as they arrive"_s : QString()) +
                        u", keeping "_s + (n.actualRows ? QString() : u"about "_s) + rows(N()) + u"."_s,
                    u"Keeps "_s + about() + count(N()) +
                        (count(N()) == u"1"_s ? u" distinct row"_s : u" distinct rows"_s)};
        // Other operators with too few inputs for join() get the general text, which doesn't read
        // the children by position.
        return other();
    }

    // An extended operator: FOR XML and FOR JSON build their text from the rows below them.
    Text udx() const {
        QString name = n.extras().udxName.value_or(QString());
        if (name.isEmpty()) {
            // A plan without the operator's name: the statement says which one it can be.
            const QString sql = s.text();
            const bool xml = sql.contains(u"FOR XML"_s, Qt::CaseInsensitive);
            const bool json = sql.contains(u"FOR JSON"_s, Qt::CaseInsensitive);
            // The statement settles the name only when it mentions exactly one of the two. With
            // both or neither the name stays empty, and the last return gives the general UDX
            // text.
            if (xml != json) name = xml ? u"FOR XML"_s : u"FOR JSON"_s;
        }
        // One value is built per run, so under a loop "into one XML value" would be misleading
        // without this addition.
        const QString each = executions(n) >= 2 ? u" each time it runs"_s : QString();
        if (name.contains(u"XML"_s, Qt::CaseInsensitive))
            return {u"turns the rows of "_s + input() + u" into one XML value (FOR XML)"_s + each + u"."_s,
                    u"Builds XML (FOR XML)"_s};
        if (name.contains(u"JSON"_s, Qt::CaseInsensitive))
            return {u"turns the rows of "_s + input() + u" into one JSON text (FOR JSON)"_s + each + u"."_s,
                    u"Builds JSON (FOR JSON)"_s};
        // A name that points to neither XML nor JSON is shown as it stands.
        if (!name.isEmpty())
            return {u"runs the extended operator "_s + name + u" over the rows of "_s + input() + u"."_s,
                    u"Runs "_s + name};
        return {u"runs an extended operator (UDX) over the rows of "_s + input() + u"."_s,
                u"Extended operator"_s};
    }

    Text other() const {
        // The tests below compare the full operator name. A name that matches none of them reaches
        // the general text at the end, so a new operator still gets an explanation.
        const QString& op = n.physicalOp;
        if (op == u"Assert"_s) {
            QString sentence =
                u"checks every row from "_s + input() +
                u" against a rule the statement must keep (a CHECK or FOREIGN KEY constraint, "
                u"or a subquery that may return only one value) and stops the statement with an "
                u"error when a row breaks it."_s;
            if (n.predicate) sentence += u" Predicate: "_s + pred() + u"."_s;
            return {sentence, u"Checks rows"_s};
        }
        if (op == u"Bitmap"_s)
            return {u"builds a bitmap of the join keys of the rows from "_s + input() +
                        u", so the join's other input can drop rows that cannot match early."_s,
                    u"Builds a bitmap"_s};
        if (op == u"Segment"_s) {
            QString sentence = u"marks where each group of rows from "_s + input() + u" begins"_s;
            // The grouping columns are added only when the plan lists them; the sentence reads on
            // without them.
            if (!n.extras().groupBy.isEmpty())
                sentence += u" (by "_s + n.extras().groupBy.join(u", "_s) + u')';
            return {sentence + u", so the step above can number or pick rows per group."_s,
                    u"Marks groups"_s};
        }
        if (op == u"Sequence Project"_s) {
            QString sentence = u"numbers the rows from "_s + input() + u" for a ranking or window function"_s;
            if (!n.extras().definedValues.isEmpty()) sentence += u": "_s + firstTwo(n.extras().definedValues);
            return {sentence + u"."_s, u"Numbers rows"_s};
        }
        // The inputs run in order, and the rows of the earlier ones are not passed on, so the
        // sentence names every step but speaks of the rows of the last.
        if (op == u"Sequence"_s)
            return {u"runs "_s + inputSteps() + u" one after the other and passes on the rows of the last."_s,
                    u"Runs "_s + QString::number(n.children.size()) + u" inputs in turn"_s};
        if (op == u"Collapse"_s)
            return {u"turns a delete and an insert of the same key from "_s + input() +
                        u" into one update."_s,
                    u"Collapses changes"_s};
        if (op == u"Split"_s)
            return {u"turns each update from "_s + input() +
                        u" into a delete and an insert, so that index keys can change in order."_s,
                    u"Splits updates"_s};
        if (op == u"Merge Interval"_s)
            return {u"merges overlapping ranges from "_s + input() + u", so that no row is sought twice."_s,
                    u"Merges ranges"_s};
        if (op == u"Switch"_s)
            return {u"runs one of "_s + inputSteps() + u", chosen at run time by a condition of the plan."_s,
                    u"Picks an input"_s};
        // The space after the name is added together with the name. Without one the sentence reads
        // "the table-valued function returns" with no double space.
        if (op == u"Table-valued function"_s)
            return {u"reads the rows that the table-valued function "_s + T().value_or(QString()) +
                        (T() ? u" "_s : QString()) + u"returns ("_s + rowPhrase(n) + u")."_s,
                    u"Reads "_s + nRows() + u" of "_s + PT().value_or(u"a function"_s)};
        if (op == u"Foreign Key References Check"_s)
            return {u"checks that no rows of other tables still refer to the rows this statement removes or "
                    u"changes (FOREIGN KEY)."_s,
                    u"Checks references"_s};
        if (op == u"Batch Hash Table Build"_s)
            return {u"builds the hash table of a batch-mode hash join from the rows of "_s + input() + u"."_s,
                    u"Builds a hash table"_s};
        if (op == u"UDX"_s) return udx();
        // The general text says no more than the operator's name, its table if known and its
        // predicates, since nothing is known here of how it works.
        QString sentence =
            article(op) + u" "_s + op + u" step on "_s + T().value_or(u"its input rows"_s) + u"."_s;
        if (n.extras().seekPredicate) sentence += u" Seek predicate: "_s + spred() + u"."_s;
        if (n.predicate) sentence += u" Predicate: "_s + pred() + u"."_s;
        QString summary = op;
        if (PT()) summary += u" on "_s + *PT();
        return {sentence, summary};
    }

    // All three members are references, so a Writer must not outlive its arguments. explain() uses
    // it as a temporary within one statement.
    const PlanNode& n;
    const PlanStatement& s;
    const std::optional<PlanSteps>& st;
};

} // namespace

// Numbers the steps, writes the text, corrects it for an operator that never ran, then adds title,
// tips and severity.
NodeExplanation explain(const PlanNode& node, const PlanStatement& statement,
                        const std::optional<PlanSteps>& given) {
    // A copy, because the argument is const and may be empty. When no steps are given they are
    // computed from the statement's plan; a caller that explains many operators can pass them and
    // save that work on each call.
    std::optional<PlanSteps> steps = given;
    if (!steps && statement.nodes) steps = PlanSteps(*statement.nodes);
    Text text = Writer(node, statement, steps).write();
    // scan() and top() may already have said so, hence the search for "never ran" in the sentence.
    // Changing that wording in either place would make the remark appear twice.
    if (node.neverRan()) {
        // Its rows and reads are all zero because it did nothing: the card says so.
        if (!text.sentence.contains(u"never ran"_s)) text.sentence += u" It never ran."_s;
        text.summary = u"Never ran"_s;
    }
    // Gets the completed steps, not the argument, so that tips use the same numbers as the
    // sentence even when the caller gave none.
    auto [tips, severity] = tipsFor(node, statement, steps);
    NodeExplanation result;
    result.title = title(node);
    // Joins the title and the lower-case sentence, as in "Sort: puts the 12 rows in order by
    // [Code]."
    result.what = result.title + u": "_s + text.sentence;
    result.summary = text.summary;
    result.tips = std::move(tips);
    result.severity = severity;
    return result;
}

// The steps are used as given; unlike explain(), nothing is computed when they are missing. Pass
// the same steps to both so that arrows and explanations agree.
QString arrowText(const PlanNode& child, const PlanNode& parentNode, const std::optional<PlanSteps>& steps) {
    const QString from = u"Step "_s + QString::number(stepNumber(child, steps));
    const QString to = u"step "_s + QString::number(stepNumber(parentNode, steps));
    // Without an actual count the estimate is the main figure and is marked twice, by "about" and
    // "(estimated)".
    if (!child.actualRows)
        return from + u" passes about "_s + PlanFormat::rows(child.estimatedRowsAllExecutions()) +
               u" (estimated) to "_s + to;
    // The actual count comes first with the estimate beside it: 1,500 counted and 1,200 estimated
    // give "Step 3 passes 1,500 rows (est. 1,200) to step 5". The estimate covers all executions,
    // because a per-execution figure could not be compared with the actual total.
    return from + u" passes "_s + PlanFormat::rows(double(*child.actualRows)) + u" (est. "_s +
           PlanFormat::count(child.estimatedRowsAllExecutions()) + u") to "_s + to;
}

} // namespace orvek::PlanExplainer
