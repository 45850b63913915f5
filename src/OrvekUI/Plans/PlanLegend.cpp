#include "OrvekUI/Plans/PlanLegend.h"

#include "OrvekUI/Plans/PlanLabels.h"
#include "OrvekUI/Plans/PlanPaneStyle.h"
#include "OrvekUI/Style/Divider.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

// A sample mark drawn in its 26-point column.
class Sample : public QWidget {
public:
    enum class Kind { symbol, step, text, outline };
    Sample(Kind kind, QString what, QColor colour, QWidget* parent)
        : QWidget(parent)
        , m_kind(kind)
        , m_what(std::move(what))
        , m_colour(colour) {
        setFixedSize(40, 18);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = m_colour.isValid() ? m_colour : palette().color(QPalette::WindowText);
        switch (m_kind) {
        case Kind::symbol:
            ExplorerIcons::paint(p, QRectF(12, 1, 16, 16), m_what, colour);
            break;
        case Kind::step: {
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawEllipse(QRectF(12, 1, 16, 16));
            QFont f = font();
            f.setBold(true);
            f.setPointSizeF(f.pointSizeF() * 0.7);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(QRectF(12, 1, 16, 16), Qt::AlignCenter, m_what);
            break;
        }
        case Kind::text: {
            QFont f = font();
            f.setBold(true);
            f.setPointSizeF(f.pointSizeF() * 0.7);
            p.setFont(f);
            p.setPen(colour);
            p.drawText(rect(), Qt::AlignCenter, m_what);
            break;
        }
        case Kind::outline: {
            QColor c = colour;
            c.setAlphaF(0.7f);
            p.setPen(QPen(c, 2));
            p.drawRoundedRect(QRectF(11, 3, 18, 12), 3, 3);
            break;
        }
        }
    }

private:
    Kind m_kind;
    QString m_what;
    QColor m_colour;
};

} // namespace

const std::vector<std::pair<PlanOperatorFamily, QString>>& PlanLegend::families() {
    using F = PlanOperatorFamily;
    static const std::vector<std::pair<PlanOperatorFamily, QString>> list{
        {F::scan, u"Scan: reads a whole table or index"_s},
        {F::seek, u"Seek: jumps to matching rows in an index"_s},
        {F::lookup, u"Lookup: fetches extra columns per row"_s},
        {F::join, u"Join: combines two inputs"_s},
        {F::aggregate, u"Aggregate: groups and totals rows"_s},
        {F::sort, u"Sort: puts rows in order"_s},
        {F::parallelism, u"Parallelism: moves rows between threads"_s},
        {F::spool, u"Spool: stores rows in tempdb to reuse"_s},
        {F::computeScalar, u"Compute Scalar: calculates values"_s},
        {F::filter, u"Filter: drops rows that don't match"_s},
        {F::top, u"Top: keeps only the first rows"_s},
        {F::modify, u"Insert / Update / Delete: changes data"_s},
        {F::constantScan, u"Constant Scan: rows written in the query"_s},
        {F::concatenation, u"Concatenation: UNION ALL"_s},
        {F::other, u"Any other operator"_s},
    };
    return list;
}

PlanLegend::PlanLegend(QWidget* parent)
    : QFrame(parent, Qt::Popup) {
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(6);
    auto* title = new QLabel(u"Reading the diagram"_s, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    auto* direction = new QLabel(
        u"Data flows right to left: the first step is on the right, the final result (the root) on the left."_s,
        this);
    direction->setWordWrap(true);
    direction->setMinimumHeight(direction->heightForWidth(380 - 28));
    setTextColour(direction, ExplorerColors::secondary(palette()));
    column->addWidget(direction);
    auto divider = [&] { column->addWidget(Divider::sunken(this)); };
    auto row = [&](Sample* sample, const QString& description) {
        auto* r = new QHBoxLayout;
        r->setSpacing(8);
        r->addWidget(sample, 0, Qt::AlignVCenter);
        auto* text = new QLabel(description, this);
        text->setObjectName(u"description"_s);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        // A popup's layout gives wrapped labels one line unless told their height at this width.
        text->setMinimumHeight(text->heightForWidth(380 - 28 - 40 - 8));
        r->addWidget(text, 1);
        column->addLayout(r);
    };
    divider();
    const QPalette& pal = palette();
    const QColor yellow = ExplorerColors::hue(ExplorerColors::Hue::yellow, pal);
    const QColor red = ExplorerColors::hue(ExplorerColors::Hue::red, pal);
    using K = Sample::Kind;
    row(new Sample(K::step, u"1"_s, pal.color(QPalette::Highlight), this),
        u"Step number: follow 1, 2, 3… to read the plan in the order rows are produced"_s);
    row(new Sample(K::symbol, u"exclamationmark.triangle.fill"_s, yellow, this),
        u"Warning: hover or select the step to see it"_s);
    row(new Sample(K::symbol, u"arrow.left.arrow.right"_s, yellow, this),
        u"Runs in parallel on several threads"_s);
    row(new Sample(K::text, u"⟵"_s, QColor(), this),
        u"Arrow: rows passed to the next step; thicker means more rows"_s);
    row(new Sample(K::text, u"12 of 1"_s, red, this),
        u"Red row count: actual rows more than 10× off the estimate"_s);
    row(new Sample(K::outline, QString(), red, this),
        u"Red outline: a likely problem; orange: worth a look"_s);
    divider();
    for (const auto& [family, description] : families())
        row(new Sample(K::symbol, PlanLabels::symbol(family), QColor(), this), description);
}

void PlanLegend::popUp(QWidget* button) {
    adjustSize();
    move(button->mapToGlobal(QPoint(0, button->height())));
    show();
}

QStringList PlanLegend::descriptions() const {
    QStringList out;
    for (const QLabel* l : findChildren<QLabel*>(u"description"_s))
        out << l->text();
    return out;
}

} // namespace orvek
