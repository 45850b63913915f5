#include "OrvekUI/Plans/PlanNodeDetails.h"

#include "OrvekUI/Plans/IndexSuggestionText.h"
#include "OrvekUI/Plans/PlanLabels.h"
#include "OrvekUI/Plans/PlanPaneStyle.h"
#include "OrvekUI/Plans/PlanValueText.h"
#include "OrvekUI/Plans/PlanView.h"
#include "OrvekUI/Style/Divider.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "SQLKit/Plans/PlanExplainer.h"
#include "SQLKit/Plans/PlanFormat.h"
#include "SQLKit/Plans/PlanSteps.h"
#include "SQLKit/Text/Regex.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

QLabel* plain(const QString& text, QWidget* parent, bool wrap = true) {
    auto* l = new SteadyLabel<QLabel>(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wrap);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

} // namespace

PlanNodeDetails::PlanNodeDetails(PlanView& pane, QWidget* parent)
    : QScrollArea(parent)
    , m_pane(pane) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Everything in the column wraps to its width: prose at its blanks, long names anywhere, so
    // nothing is left to scroll sideways to.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

std::optional<std::pair<const PlanNode*, const PlanStatement*>>
PlanNodeDetails::resolve(const std::vector<PlanDocument>& documents,
                         const std::optional<PlanSelection>& selection) {
    if (!selection) return std::nullopt;
    const auto document = std::find_if(documents.begin(), documents.end(),
                                       [&](const PlanDocument& d) { return d.id == selection->document; });
    if (document == documents.end()) return std::nullopt;
    if (selection->statement < 0 || selection->statement >= qint64(document->statements.size()))
        return std::nullopt;
    const PlanStatement& statement = document->statements[size_t(selection->statement)];
    if (!statement.nodes) return std::nullopt;
    std::vector<const PlanNode*> stack{&*statement.nodes};
    while (!stack.empty()) {
        const PlanNode* node = stack.back();
        stack.pop_back();
        if (node->id == selection->node) return std::pair{node, &statement};
        for (const PlanNode& child : node->children)
            stack.push_back(&child);
    }
    return std::nullopt;
}

QString PlanNodeDetails::shortenedPredicate(const QString& predicate) {
    static const auto pattern =
        Regex::compile(u"(?:\\[[^\\]]*\\]\\.)*\\[[^\\]]*\\] as (\\[[^\\]]*\\]\\.\\[[^\\]]*\\])"_s);
    return pattern ? pattern->replaceAll(predicate, u"$1"_s) : predicate;
}

std::vector<PlanNodeDetails::Block> PlanNodeDetails::blocks(const PlanNode& n) {
    std::vector<Block> out;
    auto add = [&](const QString& label, const QString& value, bool red = false) {
        out.push_back({label, value, red});
    };
    add(u"Logical operation"_s, n.logicalOp);
    if (n.object) add(u"Object"_s, *n.object);
    add(u"Estimated rows per execution"_s, PlanFormat::count(n.estimatedRows));
    add(u"Estimated rows, all executions"_s, PlanFormat::count(n.estimatedRowsAllExecutions()));
    if (n.actualRows) add(u"Actual rows"_s, PlanFormat::count(double(*n.actualRows)), n.rowEstimateIsOff());
    if (n.actualExecutions) add(u"Actual executions"_s, PlanFormat::count(double(*n.actualExecutions)));
    add(u"Estimated executions"_s, PlanFormat::count(n.estimatedExecutions()));
    if (n.extras().actualElapsedMs)
        add(u"Actual elapsed time"_s, PlanFormat::count(double(*n.extras().actualElapsedMs)) + u" ms"_s);
    add(u"Estimated subtree cost"_s, QString::asprintf("%.6g", n.estimatedCost));
    add(u"Operator cost"_s, PlanLabels::percent(n.operatorCostPercent));
    if (n.extras().avgRowSize > 0)
        add(u"Estimated row size"_s, PlanFormat::count(n.extras().avgRowSize) + u" B"_s);
    add(u"Parallel"_s, n.extras().isParallel ? u"Yes"_s : u"No"_s);
    if (n.extras().seekPredicate) add(u"Seek predicate"_s, shortenedPredicate(*n.extras().seekPredicate));
    if (n.predicate) add(u"Predicate"_s, shortenedPredicate(*n.predicate));
    if (!n.extras().groupBy.isEmpty()) add(u"Group by"_s, n.extras().groupBy.join(u", "_s));
    if (!n.extras().orderBy.isEmpty()) add(u"Order by"_s, n.extras().orderBy.join(u", "_s));
    if (!n.extras().definedValues.isEmpty()) add(u"Defined values"_s, n.extras().definedValues.join(u", "_s));
    if (!n.extras().outputColumns.isEmpty()) add(u"Output list"_s, n.extras().outputColumns.join(u", "_s));
    return out;
}

void PlanNodeDetails::refresh() {
    m_title = m_tipsHeading = nullptr;
    m_indexLine = nullptr;
    m_values.clear();
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    const auto found = resolve(m_pane.documents(), m_pane.selected());
    const QColor secondary = ExplorerColors::secondary(palette());
    if (!found) {
        auto* invite = plain(u"Select an operator to see what it does and its details."_s, page);
        invite->setAlignment(Qt::AlignCenter);
        setTextColour(invite, secondary);
        column->addWidget(invite, 1, Qt::AlignCenter);
        delete takeWidget();
        setWidget(page);
        return;
    }
    const PlanNode& node = *found->first;
    const PlanStatement& statement = *found->second;
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    const PlanSteps steps(*statement.nodes);
    const NodeExplanation explanation = PlanExplainer::explain(node, statement, steps);
    const QPalette& pal = palette();

    m_title = plain(explanation.title, page);
    m_title->setFont(scaled(font(), 1.1, true));
    column->addWidget(m_title);
    auto* step = plain(
        steps.label(node.id).value_or(QString()) + u" (NodeId "_s + QString::number(node.id) + u")"_s, page);
    step->setFont(scaled(font(), 0.85));
    setTextColour(step, secondary);
    column->addWidget(step);

    const auto advice = m_pane.adviceOf(m_pane.selected()->document);
    const auto suggestions =
        advice ? advice->suggestions(m_pane.selected()->statement) : std::vector<IndexSuggestion>();
    if (const auto line = IndexSuggestionText::detailLine(node.id, suggestions)) {
        const QColor green = ExplorerColors::hue(ExplorerColors::Hue::green, pal);
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        auto* key = new QLabel(page);
        key->setPixmap(ExplorerIcons::tinted(u"key.fill"_s, green, 12, devicePixelRatioF()));
        // The suggestion's name runs for a hundred characters without a blank: it breaks anywhere
        // instead of widening the column past its edge.
        m_indexLine = new PlanValueText(*line, page);
        m_indexLine->setFont(scaled(font(), 0.85));
        setTextColour(m_indexLine, green);
        row->addWidget(key, 0, Qt::AlignTop);
        row->addWidget(m_indexLine, 1);
        column->addLayout(row);
    }
    // Explanations name indexes and predicates whole; they wrap anywhere, as the values do.
    column->addWidget(new PlanValueText(explanation.what, page));
    if (!explanation.tips.isEmpty()) {
        m_tipsHeading = plain(u"What to try"_s, page);
        m_tipsHeading->setFont(scaled(font(), 1.0, true));
        if (explanation.severity == NodeExplanation::Severity::notice)
            setTextColour(m_tipsHeading, ExplorerColors::hue(ExplorerColors::Hue::orange, pal));
        else if (explanation.severity == NodeExplanation::Severity::problem)
            setTextColour(m_tipsHeading, ExplorerColors::hue(ExplorerColors::Hue::red, pal));
        column->addWidget(m_tipsHeading);
        for (const QString& tip : explanation.tips) {
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            row->addWidget(plain(u"•"_s, page, false), 0, Qt::AlignTop);
            row->addWidget(new PlanValueText(tip, page), 1);
            column->addLayout(row);
        }
    }
    column->addWidget(Divider::sunken(page));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QColor red = ExplorerColors::hue(ExplorerColors::Hue::red, pal);
    QFont boldMono = mono;
    boldMono.setBold(true);
    for (const Block& b : blocks(node)) {
        auto* block = new QVBoxLayout;
        block->setSpacing(1);
        auto* label = plain(b.label, page);
        label->setFont(scaled(font(), 0.85));
        setTextColour(label, secondary);
        auto* value = new PlanValueText(b.value, page);
        value->setFont(mono);
        // Never colour alone: an off row count is also bold.
        if (b.red) {
            value->setFont(boldMono);
            setTextColour(value, red);
        }
        block->addWidget(label);
        block->addWidget(value);
        column->addLayout(block);
        m_values << value;
    }
    for (const QString& warning : node.warnings) {
        auto* w = new PlanValueText(u"⚠ "_s + warning, page);
        w->setFont(scaled(font(), 0.85));
        setTextColour(w, ExplorerColors::hue(ExplorerColors::Hue::orange, pal));
        column->addWidget(w);
    }
    column->addStretch(1);
    delete takeWidget();
    setWidget(page);
}

QStringList PlanNodeDetails::texts() const {
    QStringList out;
    if (!widget()) return out;
    for (const QWidget* w : widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (const auto* l = qobject_cast<const QLabel*>(w)) out << l->text();
        if (const auto* v = qobject_cast<const PlanValueText*>(w)) out << v->text();
    }
    return out;
}

} // namespace orvek
