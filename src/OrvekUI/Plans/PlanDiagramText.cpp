#include "OrvekUI/Plans/PlanDiagramText.h"

#include "OrvekUI/Plans/PlanLabels.h"
#include "SQLKit/Plans/PlanExplainer.h"
#include "SQLKit/Plans/PlanFormat.h"
#include "SQLKit/Plans/PlanNumbers.h"
#include "TextKit/NumberText.h"
#include "SQLKit/Text/Regex.h"
#include "TextKit/Unicode.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek::PlanDiagramText {
namespace {

const QString ellipsis = QString(QChar(0x2026));
const QString linkPrefix = u"orvek-plan://select/"_s;

double estimate(const PlanNode& node) {
    return node.estimatedRowsAllExecutions();
}

// "[db].[dbo].[T].[Id] as [t].[Id]" keeps only the alias; long texts end in "…" at 200.
QString shortenedPredicate(const QString& text) {
    static const Regex aliased =
        *Regex::compile(uR"((?:\[[^\]]*\]\.)*\[[^\]]*\] as (\[[^\]]*\]\.\[[^\]]*\]))");
    const QString replaced = aliased.replaceAll(text, u"$1");
    if (Unicode::graphemeCount(replaced) <= 200) return replaced;
    return Unicode::graphemePrefix(replaced, 199).toString() + ellipsis;
}

QString outputList(const QStringList& columns) {
    QString text = columns.mid(0, 5).join(u", "_s);
    if (columns.size() > 5) text += u" … ("_s + QString::number(columns.size()) + u" columns)"_s;
    return text;
}

QString stepLine(const PlanNode& node, const PlanSteps& steps) {
    return steps.label(node.id).value_or(QString()) + u" (NodeId "_s + QString::number(node.id) + u')';
}

} // namespace

Box box(const PlanNode& node, const NodeExplanation& explanation) {
    Box box;
    box.name = node.physicalOp;
    if (!node.logicalOp.isEmpty() && node.logicalOp != node.physicalOp)
        box.logical = u'(' + node.logicalOp + u')';
    box.object = PlanLabels::object(node);
    box.cost = u"Cost: "_s + PlanFormat::percent(node.operatorCostPercent) + u" %"_s;
    if (node.actualRows) {
        const double actual = double(*node.actualRows);
        const double share = actual / std::max(estimate(node), 1e-9) * 100;
        box.rows = PlanFormat::count(actual) + u" of "_s + PlanFormat::count(estimate(node)) + u" ("_s +
                   PlanFormat::percent(share) + u"%)"_s;
    }
    box.rowsAreOff = node.rowEstimateIsOff();
    if (node.extras().actualElapsedMs)
        box.elapsed = QString::number(*node.extras().actualElapsedMs) + u" ms"_s;
    box.summary = explanation.summary;
    return box;
}

QStringList properties(const PlanNode& node) {
    QStringList lines;
    lines << u"Physical Operation: "_s + node.physicalOp << u"Logical Operation: "_s + node.logicalOp;
    if (node.object) lines << u"Object: "_s + *node.object;
    lines << u"Estimated Operator Cost: "_s + PlanLabels::percent(node.operatorCostPercent);
    lines << u"Estimated Subtree Cost: "_s + NumberText::general(node.estimatedCost, 6);
    if (node.actualRows) lines << u"Actual Number of Rows: "_s + PlanFormat::count(double(*node.actualRows));
    lines << u"Estimated Number of Rows: "_s + PlanFormat::count(estimate(node));
    if (node.actualExecutions)
        lines << u"Actual Executions: "_s + PlanFormat::count(double(*node.actualExecutions));
    lines << u"Estimated Number of Executions: "_s + PlanFormat::count(node.estimatedExecutions());
    if (node.extras().actualElapsedMs)
        lines << u"Actual Elapsed Time: "_s + PlanFormat::count(double(*node.extras().actualElapsedMs)) +
                     u" ms"_s;
    if (node.extras().avgRowSize > 0)
        lines << u"Estimated Row Size: "_s + PlanFormat::count(node.extras().avgRowSize) + u" B"_s;
    if (node.extras().isParallel) lines << u"Parallel: Yes"_s;
    if (node.extras().seekPredicate)
        lines << u"Seek Predicate: "_s + shortenedPredicate(*node.extras().seekPredicate);
    if (node.predicate) lines << u"Predicate: "_s + shortenedPredicate(*node.predicate);
    if (!node.extras().outputColumns.isEmpty())
        lines << u"Output List: "_s + outputList(node.extras().outputColumns);
    for (const QString& warning : node.warnings)
        lines << u"Warning: "_s + warning;
    return lines;
}

QString nodeTooltip(const PlanNode& node, const PlanStatement& statement, const PlanSteps& steps) {
    const NodeExplanation explanation = PlanExplainer::explain(node, statement, steps);
    QStringList lines{explanation.what, stepLine(node, steps), QString()};
    lines << properties(node);
    return lines.join(u'\n');
}

QString copyText(const PlanNode& node, const PlanStatement& statement, const PlanSteps& steps) {
    const NodeExplanation explanation = PlanExplainer::explain(node, statement, steps);
    QStringList lines{stepLine(node, steps), explanation.what};
    if (!explanation.tips.isEmpty()) {
        lines << QString() << u"What to try:"_s;
        for (const QString& tip : explanation.tips)
            lines << u"\u2022 "_s + tip;
    }
    lines << QString() << properties(node);
    return lines.join(u'\n');
}

QString arrowTooltip(const PlanNode& child, const PlanNode& parent, const PlanSteps& steps) {
    QStringList lines{PlanExplainer::arrowText(child, parent, steps), QString()};
    if (child.actualRows)
        lines << u"Actual Number of Rows: "_s + PlanFormat::count(double(*child.actualRows));
    lines << u"Estimated Number of Rows: "_s + PlanFormat::count(estimate(child));
    if (child.extras().avgRowSize > 0) {
        lines << u"Estimated Row Size: "_s + PlanFormat::count(child.extras().avgRowSize) + u" B"_s;
        lines << u"Estimated Data Size: "_s + bytes(estimate(child) * child.extras().avgRowSize);
    }
    return lines.join(u'\n');
}

QString bytes(double amount) {
    if (amount < 1024) return PlanFormat::count(amount) + u" B"_s;
    if (amount < 1048576)
        return PlanFormat::count(double(PlanNumbers::roundHalfAway(amount / 1024))) + u" KB"_s;
    return NumberText::fixed(amount / 1024 / 1024, 1) + u" MB"_s;
}

double arrowWidth(double rows) {
    if (std::isnan(rows) || rows <= 1) return 1;
    return std::clamp(1 + std::log10(rows) * 11 / 6, 1.0, 12.0);
}

QString link(const PlanSelection& selection) {
    return linkPrefix + QString::number(selection.document) + u'/' + QString::number(selection.statement) +
           u'/' + QString::number(selection.node);
}

QString summary(const std::vector<PlanSummaryPart>& parts, qint64 document, qint64 statement,
                const QColor& problemColor) {
    QString html;
    for (const PlanSummaryPart& part : parts) {
        QString style = u"white-space:pre-wrap"_s;
        if (part.isProblem) style += u";color:"_s + problemColor.name();
        QString run = u"<span style=\""_s + style + u"\">"_s + part.text.toHtmlEscaped() + u"</span>"_s;
        if (part.nodeID) {
            const QString href = link({document, statement, *part.nodeID});
            run = u"<a href=\""_s + href + u"\" style=\"text-decoration:underline"_s +
                  (part.isProblem ? u";color:"_s + problemColor.name() : QString()) + u"\">"_s + run +
                  u"</a>"_s;
        }
        html += run;
    }
    return html;
}

std::optional<PlanSelection> selection(const QString& link) {
    const qsizetype colon = link.indexOf(u':');
    if (colon <= 0 || link.left(colon) != u"orvek-plan"_s || !link.mid(colon + 1).startsWith(u"//"_s))
        return std::nullopt;
    QString rest = link.mid(colon + 3);
    rest = rest.left(std::min(rest.indexOf(u'?') < 0 ? rest.size() : rest.indexOf(u'?'),
                              rest.indexOf(u'#') < 0 ? rest.size() : rest.indexOf(u'#')));
    const qsizetype slash = rest.indexOf(u'/');
    const QString host = slash < 0 ? rest : rest.left(slash);
    if (host != u"select"_s || slash < 0) return std::nullopt;
    std::vector<qint64> numbers;
    for (const QString& component : rest.mid(slash + 1).split(u'/', Qt::SkipEmptyParts)) {
        QString digits = QUrl::fromPercentEncoding(component.toUtf8());
        if (digits.startsWith(u'+') && !digits.startsWith(u"+-"_s)) digits.remove(0, 1);
        if (const auto value = NumberText::parseInt64(digits)) numbers.push_back(*value);
    }
    if (numbers.size() != 3) return std::nullopt;
    return PlanSelection{numbers[0], numbers[1], numbers[2]};
}

QString middleTruncated(const QString& text, qsizetype max) {
    if (max <= 1 || Unicode::graphemeCount(text) <= max) return text;
    return Unicode::graphemePrefix(text, max / 2).toString() + ellipsis +
           Unicode::graphemeSuffix(text, (max - 1) / 2).toString();
}

} // namespace orvek::PlanDiagramText
