#include "OrvekUI/Plans/PlanTreeView.h"

#include "AppLogic/Async/OffMainThread.h"
#include "OrvekUI/Commands/RowsCopy.h"
#include "OrvekUI/Plans/IndexSuggestionsSection.h"
#include "OrvekUI/Plans/PlanDiagramArea.h"
#include "OrvekUI/Plans/PlanLabels.h"
#include "OrvekUI/Plans/PlanPaneStyle.h"
#include "OrvekUI/Plans/PlanStatementText.h"
#include "OrvekUI/Plans/PlanView.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "SQLKit/Advisor/PlanIndexAdvice.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QFontDatabase>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

QColor alpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

QString operatorName(const PlanNode& node) {
    return node.logicalOp == node.physicalOp || node.logicalOp.isEmpty()
               ? node.physicalOp
               : node.physicalOp + u" ("_s + node.logicalOp + u")"_s;
}

constexpr int chevronWidth = 10;
constexpr int percentWidth = 44;
constexpr int rowsWidth = 110;

} // namespace

class PlanOutline::Model : public QAbstractListModel {
public:
    std::vector<Row> rows;
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const PlanNode& node = *rows[size_t(index.row())].node;
        if (role == Qt::DisplayRole) return operatorName(node);
        if (role == Qt::ToolTipRole && node.rowEstimateIsOff())
            return u"Actual rows are more than 10× off the estimate"_s;
        return {};
    }
    void reset(std::vector<Row> next) {
        beginResetModel();
        rows = std::move(next);
        endResetModel();
    }
};

namespace {

// Where each item of a row stands; painting and the marks' tooltips read the same places.
struct RowPlaces {
    QRect chevron;
    QRectF symbol;
    QRect name;
    QString shownName;
    std::optional<QRect> parallel;
    std::optional<QRect> warning;
    std::optional<QRect> object;
    QRect percent;
    QRect rows;
};

// The room of the row count. An off count is drawn semibold: measured in the regular font its
// first digits fell off the left of its place. Semibold digits are at most about a tenth wider.
int rowsAdvance(const QFontMetrics& fm, const PlanNode& node, const QString& text) {
    const int regular = fm.horizontalAdvance(text);
    return node.rowEstimateIsOff() ? int(std::ceil(regular * 1.15)) : regular;
}

RowPlaces rowPlaces(const PlanOutline::Row& row, const QRect& r, const QFontMetrics& fm) {
    const PlanNode& node = *row.node;
    RowPlaces at;
    int x = r.left() + 4 + row.depth * PlanOutline::indent;
    const int cy = r.center().y();
    at.chevron = QRect(x, cy - 5, chevronWidth, chevronWidth);
    x += chevronWidth + 6;
    at.symbol = QRectF(x, cy - 7, 14, 14);
    x += 16 + 6;
    const QString rows = PlanLabels::groupedRows(node);
    const int right = r.right() - 4;
    const int rowsLeft = right - std::max(rowsWidth, rowsAdvance(fm, node, rows) + 6);
    const int percentLeft = rowsLeft - 6 - percentWidth;
    const int textRight = percentLeft - 8;
    const QString name = operatorName(node);
    // Advances are rounded: one pixel more keeps a name that fits from being elided.
    const int nameWidth = std::min(fm.horizontalAdvance(name) + 1, std::max(0, textRight - x));
    at.name = QRect(x, r.top(), nameWidth, r.height());
    at.shownName = fm.elidedText(name, Qt::ElideRight, nameWidth);
    x += nameWidth + 6;
    if (node.extras().isParallel && x + 12 < textRight) {
        at.parallel = QRect(x, cy - 6, 12, 12);
        x += 12 + 6;
    }
    if (!node.warnings.isEmpty() && x + 12 < textRight) {
        at.warning = QRect(x, cy - 6, 12, 12);
        x += 12 + 6;
    }
    if (PlanLabels::object(node) && x < textRight) at.object = QRect(x, r.top(), textRight - x, r.height());
    at.percent = QRect(percentLeft, r.top(), percentWidth, r.height());
    at.rows = QRect(rowsLeft, r.top(), right - rowsLeft, r.height());
    return at;
}

class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(PlanView& pane, const PlanOutline& outline)
        : QStyledItemDelegate(const_cast<PlanOutline*>(&outline))
        , m_pane(pane)
        , m_outline(outline) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {200, option.fontMetrics.height() + 8};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const PlanOutline::Row& row = m_outline.rows()[size_t(index.row())];
        const PlanNode& node = *row.node;
        const QPalette& pal = option.palette;
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const auto& sel = m_pane.selected();
        const bool selected = sel && sel->document == m_outline.document() &&
                              sel->statement == m_outline.statement() && sel->node == node.id;
        const bool off = node.rowEstimateIsOff();
        // The background spans the indentation too; the selection beats the misestimate tint.
        const QColor fill = selected ? alpha(pal.color(QPalette::Highlight), 0.2)
                            : off    ? alpha(ExplorerColors::hue(ExplorerColors::Hue::red, pal), 0.1)
                                     : QColor(Qt::transparent);
        if (fill.alpha() > 0) {
            QPainterPath path;
            path.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
            p->fillPath(path, fill);
        }
        const QColor text = pal.color(QPalette::Text);
        const QColor secondary = ExplorerColors::secondary(pal);
        p->setFont(option.font);
        const QFontMetrics fm = p->fontMetrics();
        const RowPlaces at = rowPlaces(row, r, fm);
        if (!node.children.empty())
            ExplorerIcons::paint(*p, at.chevron,
                                 m_outline.isFolded(node.id) ? u"chevron.right"_s : u"chevron.down"_s,
                                 secondary);
        ExplorerIcons::paint(*p, at.symbol, PlanLabels::symbol(node), text);
        p->setPen(text);
        p->drawText(at.name, Qt::AlignVCenter | Qt::AlignLeft, at.shownName);
        if (at.parallel)
            ExplorerIcons::paint(*p, *at.parallel, u"arrow.triangle.branch"_s,
                                 ExplorerColors::hue(ExplorerColors::Hue::yellow, pal));
        if (at.warning)
            ExplorerIcons::paint(*p, *at.warning, u"exclamationmark.triangle.fill"_s,
                                 ExplorerColors::hue(ExplorerColors::Hue::orange, pal));
        if (at.object) {
            p->setPen(secondary);
            p->drawText(*at.object, Qt::AlignVCenter | Qt::AlignLeft,
                        fm.elidedText(*PlanLabels::object(node), Qt::ElideMiddle, at.object->width()));
        }
        QFont digits = option.font;
        p->setFont(digits);
        p->setPen(text);
        p->drawText(at.percent, Qt::AlignVCenter | Qt::AlignRight,
                    PlanLabels::percent(node.operatorCostPercent));
        if (off) {
            // Never colour alone: an off count is semibold too.
            digits.setWeight(QFont::DemiBold);
            p->setFont(digits);
            p->setPen(ExplorerColors::hue(ExplorerColors::Hue::red, pal));
        }
        const QString rows = PlanLabels::groupedRows(node);
        QRect rowsAt = at.rows;
        // Whatever the font's widths, the count is drawn whole: its place grows to the left.
        rowsAt.setLeft(
            std::min(rowsAt.left(), rowsAt.right() - QFontMetrics(digits).horizontalAdvance(rows) - 1));
        p->drawText(rowsAt, Qt::AlignVCenter | Qt::AlignRight, rows);
        p->restore();
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip || !index.isValid()) return false;
        const auto tip = PlanOutline::markTip(m_outline.rows()[size_t(index.row())], option.rect,
                                              QFontMetrics(option.font), event->pos(),
                                              index.data(Qt::ToolTipRole).toString());
        if (!tip) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QToolTip::showText(event->globalPos(), tip->first, view->viewport(), tip->second);
        return true;
    }

private:
    PlanView& m_pane;
    const PlanOutline& m_outline;
};

} // namespace

PlanOutline::PlanOutline(PlanView& pane, qint64 document, qint64 statement, const PlanNode& root,
                         QWidget* parent)
    : QListView(parent)
    , m_pane(pane)
    , m_document(document)
    , m_statement(statement)
    , m_root(root)
    , m_model(new Model) {
    m_model->setParent(this);
    setModel(m_model);
    setItemDelegate(new RowDelegate(pane, *this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    // Its selected row is the pane's operator, and a row shows more than its name.
    RowsCopy::enable(*this, {.selectedRows =
                                 [this] {
                                     const auto& selected = m_pane.selected();
                                     const int row = selected && selected->document == m_document &&
                                                             selected->statement == m_statement
                                                         ? rowOf(selected->node)
                                                         : -1;
                                     return row < 0 ? std::vector<QModelIndex>()
                                                    : std::vector<QModelIndex>{m_model->index(row)};
                                 },
                             .cells =
                                 [this](const QModelIndex& index) {
                                     const PlanNode& node = *m_model->rows[size_t(index.row())].node;
                                     return QStringList{operatorName(node),
                                                        PlanLabels::object(node).value_or(QString()),
                                                        PlanLabels::percent(node.operatorCostPercent),
                                                        PlanLabels::groupedRows(node)};
                                 }});
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    relist();
}

std::vector<PlanOutline::Row> PlanOutline::visibleRows(const PlanNode& root, const QSet<qint64>& folded) {
    std::vector<Row> rows;
    std::vector<Row> stack{{&root, 0}};
    while (!stack.empty()) {
        const Row row = stack.back();
        stack.pop_back();
        rows.push_back(row);
        if (folded.contains(row.node->id)) continue;
        for (auto it = row.node->children.rbegin(); it != row.node->children.rend(); ++it)
            stack.push_back({&*it, row.depth + 1});
    }
    return rows;
}

const std::vector<PlanOutline::Row>& PlanOutline::rows() const {
    return m_model->rows;
}

void PlanOutline::relist() {
    m_model->reset(visibleRows(m_root, m_folded));
    updateGeometry();
    setFixedHeight(sizeHint().height());
}

QSize PlanOutline::sizeHint() const {
    const int rowHeight = fontMetrics().height() + 8;
    return {400, int(m_model->rows.size()) * rowHeight + 2};
}

void PlanOutline::toggle(qint64 node) {
    if (m_folded.remove(node)) {
        relist();
        return;
    }
    // Folding forgets the folds below: unfolding again shows everything below unfolded.
    std::vector<const PlanNode*> stack;
    const PlanNode* found = nullptr;
    std::vector<const PlanNode*> walk{&m_root};
    while (!walk.empty() && !found) {
        const PlanNode* n = walk.back();
        walk.pop_back();
        if (n->id == node) found = n;
        for (const PlanNode& c : n->children)
            walk.push_back(&c);
    }
    if (!found || found->children.empty()) return;
    for (const PlanNode& c : found->children)
        stack.push_back(&c);
    while (!stack.empty()) {
        const PlanNode* n = stack.back();
        stack.pop_back();
        m_folded.remove(n->id);
        for (const PlanNode& c : n->children)
            stack.push_back(&c);
    }
    m_folded.insert(node);
    relist();
}

void PlanOutline::unfoldAll() {
    if (m_folded.isEmpty()) return;
    m_folded.clear();
    relist();
}

std::optional<std::pair<QString, QRect>> PlanOutline::markTip(const Row& row, const QRect& rect,
                                                              const QFontMetrics& metrics, QPoint point,
                                                              const QString& rowsTip) {
    const RowPlaces at = rowPlaces(row, rect, metrics);
    // Tooltips show rich text when a text looks like markup: plan texts go escaped.
    auto escaped = [](const QString& text) {
        return u"<p style=\"white-space:pre-wrap\">"_s + text.toHtmlEscaped() + u"</p>"_s;
    };
    if (at.parallel && at.parallel->adjusted(-2, -2, 2, 2).contains(point))
        return std::pair{u"Parallel"_s, *at.parallel};
    if (at.warning && at.warning->adjusted(-2, -2, 2, 2).contains(point))
        return std::pair{escaped(row.node->warnings.join(u'\n')), *at.warning};
    if (!rowsTip.isEmpty() && at.rows.contains(point)) return std::pair{rowsTip, at.rows};
    return std::nullopt;
}

QRect PlanOutline::chevronRect(int row) const {
    const QRect r = visualRect(m_model->index(row));
    return {r.left() + 4 + m_model->rows[size_t(row)].depth * indent, r.top(), chevronWidth, r.height()};
}

void PlanOutline::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || event->button() != Qt::LeftButton) return;
    const Row& row = m_model->rows[size_t(index.row())];
    if (chevronRect(index.row()).adjusted(-2, 0, 2, 0).contains(event->position().toPoint())) {
        if (!row.node->children.empty()) toggle(row.node->id);
        return;
    }
    m_pane.setSelected(PlanSelection{m_document, m_statement, row.node->id});
}

int PlanOutline::rowOf(qint64 node) const {
    for (size_t i = 0; i < m_model->rows.size(); ++i)
        if (m_model->rows[i].node->id == node) return int(i);
    return -1;
}

namespace {

// The operators of a tree, its outline's rows when nothing is folded.
int operatorCount(const PlanNode& root, std::vector<const PlanNode*>& stack) {
    int count = 0;
    stack.assign(1, &root);
    while (!stack.empty()) {
        const PlanNode* n = stack.back();
        stack.pop_back();
        ++count;
        for (const PlanNode& c : n->children)
            stack.push_back(&c);
    }
    return count;
}

} // namespace

PlanTreeView::PlanTreeView(PlanView& pane, QWidget* parent)
    : QScrollArea(parent)
    , m_pane(pane) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->installEventFilter(this);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { buildNear(); });
}

void PlanTreeView::rebuild() {
    ++m_generation;
    for (Card& c : m_cards)
        delete c.box;
    qDeleteAll(m_headers);
    m_headers.clear();
    m_cards.clear();
    m_rows.clear();
    m_headerRows.clear();
    m_firstCard.clear();
    m_made.clear();
    m_outlines.clear();
    m_sections.clear();
    m_headings.clear();
    m_staged.reset();
    std::vector<const PlanNode*> stack;
    for (const PlanDocument& document : m_pane.documents()) {
        QWidget* header = PlanDiagramArea::documentHeader(m_pane, document, viewport());
        m_headerRows.push_back(m_rows.size());
        m_rows.push_back(PlanStagedColumn::Row{qint32(m_headers.size()), -1});
        m_headers << header;
        header->show();
        m_firstCard.emplace_back(document.id, m_cards.size());
        // A long document's operators are counted on the pool (the same length as the index
        // advice works out there): walking hundreds of thousands of trees takes longer than a turn.
        const bool later = document.textSize() > PlanIndexAdvice::longPlanText;
        m_cards.reserve(m_cards.size() + document.statements.size());
        m_rows.reserve(m_rows.size() + document.statements.size() + 1);
        for (qsizetype i = 0; i < qsizetype(document.statements.size()); ++i) {
            const PlanStatement& statement = document.statements[size_t(i)];
            Card& c = m_cards.emplace_back();
            c.document = document.id;
            c.statement = i;
            c.row = qsizetype(m_rows.size());
            // Until it is made the card holds its place: heading, text, and one line per operator
            // (one until a long document's are counted).
            if (statement.nodes) c.operators = later ? 1 : operatorCount(*statement.nodes, stack);
            m_rows.push_back(PlanStagedColumn::Row{-1, qint32(m_cards.size()) - 1});
        }
        if (later) countLater(document);
    }
    for (size_t i = 0; i < m_cards.size() && qsizetype(i) < PlanDiagramArea::builtAtOnce; ++i)
        build(m_cards[i]);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    measure();
    place();
}

void PlanTreeView::countLater(const PlanDocument& document) {
    [](QPointer<PlanTreeView> self, PlanStatements statements, qint64 document,
       quint64 generation) -> QCoro::Task<> {
        auto counting = offMainThread([statements = std::move(statements)] {
            std::vector<int> counts(statements.size(), 0);
            std::vector<const PlanNode*> stack;
            for (size_t i = 0; i < statements.size(); ++i)
                if (statements[i].nodes) counts[i] = operatorCount(*statements[i].nodes, stack);
            return counts;
        });
        const std::vector<int> counts = co_await counting;
        if (!self || self->m_generation != generation) co_return;
        self->counted(document, counts);
    }(QPointer(this), document.statements, document.id, m_generation);
}

void PlanTreeView::counted(qint64 document, const std::vector<int>& counts) {
    const auto first = std::ranges::find(m_firstCard, document, &std::pair<qint64, size_t>::first);
    if (first == m_firstCard.end()) return;
    for (size_t i = first->second; i < m_cards.size() && m_cards[i].document == document; ++i) {
        Card& c = m_cards[i];
        if (size_t(c.statement) < counts.size() && counts[size_t(c.statement)] > 0)
            c.operators = counts[size_t(c.statement)];
    }
    // The held rows take their counted heights, the row at the top of the view staying there.
    m_staged.invalidateHeights();
    arrangeLater();
}

void PlanTreeView::build(Card& c) {
    const PlanDocument* document = m_pane.document(c.document);
    if (!document || c.built) return;
    c.built = true;
    m_made.push_back(size_t(&c - m_cards.data()));
    const qsizetype i = c.statement;
    const PlanStatement& statement = document->statements[size_t(i)];
    const QPalette& pal = palette();
    QColor fill = pal.color(QPalette::WindowText);
    fill.setAlphaF(0.06f);
    auto* box = new RoundedFill<QFrame>(fill, 6, viewport());
    box->setObjectName(u"statementCard"_s);
    c.box = box;
    c.parts = std::make_unique<Card::Parts>();
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    auto* heading = new QLabel(PlanDiagramArea::statementTitle(i, statement.costPercent), box);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(scaled(heading->font(), 1.0, true));
    layout->addWidget(heading);
    m_headings << heading;
    c.parts->heading = heading;
    // Four lines at most, cut after whole lines with "…"; its start is the tooltip, Copy gives it whole.
    auto* text = new PlanStatementText(4, box);
    text->setStatement(statement.textUtf8);
    text->setToolTip(PlanStatementText::tooltipOf(statement.textUtf8));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(mono.pointSizeF() * 0.85);
    text->setFont(mono);
    setTextColour(text, ExplorerColors::secondary(pal));
    layout->addWidget(text);
    for (const QString& warning : statement.warnings) {
        // Wrapped anywhere: a long expression must not widen the card past its counts.
        auto* w = new PlanStatementText(8, box);
        w->setText(u"⚠ "_s + warning);
        w->setToolTip(warning.toHtmlEscaped());
        setTextColour(w, ExplorerColors::hue(ExplorerColors::Hue::orange, pal));
        layout->addWidget(w);
    }
    auto* section = new IndexSuggestionsSection(m_pane, document->id, i, true, box);
    layout->addWidget(section);
    m_sections.push_back(section);
    c.parts->section = section;
    if (statement.nodes) {
        auto* outline = new PlanOutline(m_pane, document->id, i, *statement.nodes, box);
        layout->addWidget(outline);
        m_outlines.push_back(outline);
        c.parts->outline = outline;
    } else {
        auto* none = new QLabel(u"No plan for this statement."_s, box);
        setTextColour(none, ExplorerColors::secondary(pal));
        layout->addWidget(none);
    }
    // Shown where the column places it, once it is measured.
    box->setVisible(false);
}

void PlanTreeView::unbuild(Card& c) {
    if (!c.built) return;
    const std::vector<int>& heights = m_staged.heights();
    if (c.row < qsizetype(heights.size())) c.measured = heights[size_t(c.row)];
    std::erase(m_made, size_t(&c - m_cards.data()));
    if (c.parts->outline) std::erase(m_outlines, c.parts->outline);
    std::erase(m_sections, c.parts->section);
    m_headings.removeOne(c.parts->heading);
    delete c.box;
    c.box = nullptr;
    c.parts.reset();
    c.built = false;
}

const std::optional<PlanSelection>& PlanTreeView::paneSelection() const {
    return m_pane.selected();
}

int PlanTreeView::heldRowHeight(const Card& c, const PlanStagedColumn::Font& font) const {
    return c.measured >= 0 ? c.measured : 6 * font.lineSpacing + 30 + c.operators * (font.height + 8);
}

void PlanTreeView::measure() {
    m_staged.measure();
}

void PlanTreeView::place() {
    m_staged.place();
}

void PlanTreeView::arrangeLater() {
    m_staged.arrangeLater();
}

void PlanTreeView::buildNear() {
    m_staged.buildNear();
}

PlanTreeView::Card* PlanTreeView::cardAt(qint64 document, qint64 statement) {
    for (const auto& [id, first] : m_firstCard) {
        if (id != document) continue;
        const size_t at = first + size_t(statement);
        if (statement < 0 || at >= m_cards.size()) return nullptr;
        Card& c = m_cards[at];
        return c.document == document && c.statement == statement ? &c : nullptr;
    }
    return nullptr;
}

qint64 PlanTreeView::statementTop(qint64 document, qint64 statement) {
    const Card* c = cardAt(document, statement);
    if (!c) return -1;
    return m_staged.measuredTops()[size_t(c->row)];
}

qint64 PlanTreeView::contentHeight() {
    return m_staged.measuredTops().back();
}

bool PlanTreeView::eventFilter(QObject* watched, QEvent* event) {
    // The view narrows when its scroll bar comes; a made card's contents changed their sizes (an
    // outline folded, an index section opened).
    if (watched == viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        arrangeLater();
    return QScrollArea::eventFilter(watched, event);
}

void PlanTreeView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // Shown, the cards near the view are placed at once (a mode switched to reads as it is drawn),
    // and again once their contents have taken their sizes.
    buildNear();
    QTimer::singleShot(0, this, [this] { buildNear(); });
}

void PlanTreeView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    QTimer::singleShot(0, this, [this] { buildNear(); });
}

void PlanTreeView::revealSelection() {
    const auto& sel = m_pane.selected();
    if (!sel) return;
    Card* c = cardAt(sel->document, sel->statement);
    if (!c) return;
    if (!c->built) build(*c);
    PlanOutline* o = c->parts->outline;
    if (!o) return;
    if (o->rowOf(sel->node) < 0) o->unfoldAll();
    const int row = o->rowOf(sel->node);
    if (row < 0) return;
    // Positions are read after the card has laid its (perhaps new) contents out.
    c->box->layout()->activate();
    measure();
    place();
    const QRect r = o->visualRect(o->model()->index(row, 0));
    const QPoint inCard = o->viewport()->mapTo(c->box, r.center());
    const qint64 top = m_staged.tops()[size_t(c->row)];
    m_staged.scrollToContent(margin + inCard.x(), int(top + inCard.y()), 40, r.height() + 16);
}

void PlanTreeView::selectionChanged() {
    for (PlanOutline* o : m_outlines)
        o->viewport()->update();
}

void PlanTreeView::refreshAdvice() {
    for (IndexSuggestionsSection* s : m_sections)
        s->refresh();
}

void PlanTreeView::unfoldAll() {
    for (PlanOutline* o : m_outlines)
        o->unfoldAll();
}

PlanOutline* PlanTreeView::outline(qint64 document, qint64 statement) const {
    for (PlanOutline* o : m_outlines)
        if (o->document() == document && o->statement() == statement) return o;
    return nullptr;
}

} // namespace orvek
