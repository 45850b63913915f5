/*
 * Lays out two rows over the trace model: the controls for view mode, noise and sort, and a tinted
 * strip for the focused query shape. Control goes one way round: a click or choice only calls the
 * model, the model's change signals run a single refresh, and the refresh writes the model's state
 * back to the widgets. The model is held by a guarded pointer, so the handlers and the refresh do
 * nothing once it is gone.
 */
#include "StudioUI/Trace/CalmTraceBar.h"

#include "AppLogic/Trace/TraceViewModel.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "OrvekUI/Style/Tint.h"
#include "StudioUI/Trace/NoiseMenu.h"
#include "StudioUI/Trace/TraceSegmentedControl.h"
#include "ToolsUI/Tools/ToolLabel.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The callout text style: a point below the body.
QFont traceBarCalloutFont(const QFont& base) {
    QFont font = base;
    // Never goes below 7 points: a 13 point body gives 12, a 7.5 point body gives 7. A font sized
    // in pixels reports -1 and so gets 7 as well.
    font.setPointSizeF(qMax(7.0, base.pointSizeF() - 1));
    return font;
}

// The filter symbol in the accent colour of the moment.
class FocusStripSymbol : public QWidget {
public:
    explicit FocusStripSymbol(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The colour is read from the palette at each paint, so a change of accent shows at the
        // next repaint with nothing to update.
        ExplorerIcons::paint(painter, QRectF(rect()), u"line.3.horizontal.decrease.circle.fill"_s,
                             palette().color(QPalette::Highlight));
    }
};

} // namespace

// The row of a narrowed events view, on a faint wash of the accent colour.
class CalmTraceBar::FocusStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), withAlpha(palette().color(QPalette::Highlight), 0.08));
    }
};

// The focused shape on one line, cut at the tail to the room it is given; the whole text is its
// tooltip and its text().
class CalmTraceBar::ShapeLabel : public QLabel {
public:
    explicit ShapeLabel(QWidget* parent)
        : QLabel(parent) {
        // Query text may contain angle brackets, which automatic detection could take for rich
        // text; plain text shows them as they are.
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QString shown() const {
        // One line: line breaks and tabs of the shape read as spaces.
        QString line = text();
        for (QChar& c : line)
            if (c == u'\n' || c == u'\r' || c == u'\t') c = u' ';
        // The cut depends on the current width, so it is worked out at each call rather than
        // stored; text() keeps the whole shape.
        return fontMetrics().elidedText(line, Qt::ElideRight, contentsRect().width());
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics = fontMetrics();
        // Asks for the full line plus 2 pixels, up to 4000. A shape 900 pixels wide asks for 902,
        // and one of 10000 asks for 4000, so a very long query can't demand a huge layout.
        return {qMin(metrics.horizontalAdvance(text()) + 2, 4000), metrics.height()};
    }
    QSize minimumSizeHint() const override {
        const QFontMetrics metrics = fontMetrics();
        // A small minimum lets the layout squeeze the label down to about one word and leave the
        // rest to the elision. With the minimum tied to the full text, a long shape would force
        // the window wide.
        return {metrics.horizontalAdvance(u"SELECT…"_s), metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        // Draws the shortened line itself, because the base class would paint the whole text with
        // its line breaks.
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shown());
    }
};

// Builds both rows once and later only shows, hides or fills them. The model must exist here,
// since the noise menu takes it by reference and the first refresh reads it.
CalmTraceBar::CalmTraceBar(TraceViewModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(&model) {
    setSizePolicy(QSizePolicy::Preferred,
                  QSizePolicy::Fixed); // a strip: it never takes the event area's room
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    // The main row: view mode, noise, and the sort of the query shapes at the far end.
    m_mainRow = new QWidget(this);
    auto* main = new QHBoxLayout(m_mainRow);
    main->setContentsMargins(12, 6, 12, 6);
    main->setSpacing(12);
    m_viewMode = new TraceSegmentedControl({u"Events"_s, u"Queries"_s}, m_mainRow);
    m_viewMode->setAccessibleName(u"View"_s);
    m_viewMode->setToolTip(u"Queries groups the events by query shape (values taken out), with totals — "
                           u"thousands of events become a few rows"_s);
    // Segment 1 is Queries and anything else is Events; the refresh uses the same numbering, so
    // the order of the two titles must not change alone.
    connect(m_viewMode, &TraceSegmentedControl::chosen, this, [this](int index) {
        if (m_model)
            m_model->setViewMode(index == 1 ? TraceViewModel::ViewMode::queries
                                            : TraceViewModel::ViewMode::events);
    });
    main->addWidget(m_viewMode, 0, Qt::AlignVCenter);
    m_noise = new NoiseMenu(model, m_mainRow);
    main->addWidget(m_noise, 0, Qt::AlignVCenter);
    main->addStretch(1);

    m_sortRow = new QWidget(m_mainRow);
    auto* sortLine = new QHBoxLayout(m_sortRow);
    sortLine->setContentsMargins(0, 0, 0, 0);
    sortLine->setSpacing(6);
    auto* sortLabel = new QLabel(u"Sort by"_s, m_sortRow);
    sortLine->addWidget(sortLabel);
    m_sort = new QComboBox(m_sortRow);
    m_sort->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Each item carries its sort value as data, so reading and selecting a sort don't depend on
    // the item's position in the list.
    for (QueryGroupSort sort : QueryGroupSorts::allCases)
        m_sort->addItem(QueryGroupSorts::title(sort), int(sort));
    sortLabel->setBuddy(m_sort);
    // This signal comes only from a user's choice, not from setCurrentIndex, so the refresh can
    // move the selection without writing back to the model.
    connect(m_sort, &QComboBox::activated, this, [this](int index) {
        if (m_model) m_model->setQuerySort(QueryGroupSort(m_sort->itemData(index).toInt()));
    });
    sortLine->addWidget(m_sort);
    m_sortRow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    main->addWidget(m_sortRow, 0, Qt::AlignVCenter);
    rows->addWidget(m_mainRow);

    // The focus strip: which shape the events are narrowed to, and the two ways back.
    m_focusStrip = new FocusStrip(this);
    // The font is set on the strip before its size is read below for the monospaced label, so the
    // shape matches the text around it in size.
    m_focusStrip->setFont(traceBarCalloutFont(font()));
    auto* strip = new QHBoxLayout(m_focusStrip);
    strip->setContentsMargins(12, 5, 12, 5);
    strip->setSpacing(8);
    strip->addWidget(new FocusStripSymbol(m_focusStrip), 0, Qt::AlignVCenter);
    strip->addWidget(new ToolLabel(u"Executions of"_s, ToolLabel::Tone::secondary, m_focusStrip), 0,
                     Qt::AlignVCenter);
    m_focused = new ShapeLabel(m_focusStrip);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(m_focusStrip->font().pointSizeF());
    m_focused->setFont(mono);
    strip->addWidget(m_focused, 1, Qt::AlignVCenter); // and the room after it
    m_backToQueries = new QPushButton(u"Back to Queries"_s, m_focusStrip);
    m_backToQueries->setAutoDefault(false);
    // Going back takes two changes: the narrowing is lifted and the view returns to the query
    // list. The other button lifts only the narrowing and leaves the view mode to the model.
    connect(m_backToQueries, &QPushButton::clicked, this, [this] {
        if (!m_model) return;
        m_model->focus(std::nullopt);
        m_model->setViewMode(TraceViewModel::ViewMode::queries);
    });
    strip->addWidget(m_backToQueries, 0, Qt::AlignVCenter);
    m_showAll = new QPushButton(u"Show All Events"_s, m_focusStrip);
    m_showAll->setAutoDefault(false);
    connect(m_showAll, &QPushButton::clicked, this, [this] {
        if (m_model) m_model->focus(std::nullopt);
    });
    strip->addWidget(m_showAll, 0, Qt::AlignVCenter);
    rows->addWidget(m_focusStrip);

    connect(&model, &TraceViewModel::viewModeChanged, this, &CalmTraceBar::refresh);
    connect(&model, &TraceViewModel::querySortChanged, this, &CalmTraceBar::refresh);
    connect(&model, &TraceViewModel::storeChanged, this, &CalmTraceBar::refresh);
    connect(&model, &TraceViewModel::revisionChanged, this, &CalmTraceBar::refresh);
    // The signals report changes only, so the starting state has to be read once by hand.
    refresh();
}

QWidget* CalmTraceBar::focusStrip() const {
    return m_focusStrip;
}

QLabel* CalmTraceBar::focusedShape() const {
    return m_focused;
}

QString CalmTraceBar::focusedShapeShown() const {
    return m_focused->shown();
}

// Reads the whole state whichever signal came, so it must be cheap to repeat and give the same
// result when nothing has changed.
void CalmTraceBar::refresh() {
    if (!m_model) return;
    const bool queries = m_model->viewMode() == TraceViewModel::ViewMode::queries;
    m_viewMode->setCurrent(queries ? 1 : 0);
    m_sortRow->setVisible(queries);
    // A sort that isn't in the list gives -1, which leaves the box with no selection.
    const int sortIndex = m_sort->findData(int(m_model->querySort()));
    if (sortIndex != m_sort->currentIndex()) m_sort->setCurrentIndex(sortIndex);

    const std::optional<QString> focused = m_model->focusedQuery();
    m_focusStrip->setVisible(bool(focused));
    // The text is set only when it differs, which spares a layout pass on each model change. When
    // the focus ends, the last shape stays in the hidden strip.
    if (focused && m_focused->text() != *focused) {
        m_focused->setText(*focused);
        m_focused->setToolTip(*focused);
        // The size hint is computed from the text, so the layout has to ask for it again.
        m_focused->updateGeometry();
    }
}

} // namespace orvek
