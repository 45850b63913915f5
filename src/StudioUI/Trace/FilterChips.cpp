/*
 * Shows a trace model's server filters as a row of capsules and ties a search field to the model's
 * search text. The constructor builds both, then connects two model signals: setupChanged leads to
 * refreshChips, which rebuilds the capsules when chipTexts yields a different list, and
 * searchTextChanged leads to followSearch. Typing travels the other way, and both directions
 * compare texts first so that a change doesn't echo. The strip's scroll bars are hidden, yet the
 * horizontal one still holds its state: the wheel moves it, and its signals place and show the
 * edge fades.
 */
#include "StudioUI/Trace/FilterChips.h"

#include "AppLogic/Trace/TraceViewModel.h"
#include "OrvekUI/Style/Tint.h"
#include "Persistence/TraceSetup.h"
#include "ToolsUI/Tools/ToolLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <variant>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The callout text of the bar: a point below the body.
QFont filterChipsCalloutFont(const QFont& base) {
    QFont font = base;
    // A 9 point base gives 8, a 7.5 point base stops at 7. A font sized in pixels reports -1
    // points, so it also ends at 7.
    font.setPointSizeF(qMax(7.0, base.pointSizeF() - 1));
    return font;
}

// The comparison as people read it, not as the server predicate writes it.
QString filterChipsSymbol(NumberOp op) {
    QString symbol = NumberOps::symbol(op);
    if (symbol == u"<>") return u"\u2260"_s;
    if (symbol == u">=") return u"\u2265"_s;
    if (symbol == u"<=") return u"\u2264"_s;
    return symbol;
}

constexpr int chipPadX = 8;
constexpr int chipPadY = 2;

} // namespace

// One server filter condition: its text on a capsule washed and outlined in the accent colour.
// Read-only: no action, menu or tooltip.
class FilterChips::Chip : public QWidget {
public:
    Chip(const QString& text, QWidget* parent)
        : QWidget(parent)
        , m_text(text) {
        // Fixed in both directions, so a narrow strip scrolls instead of squeezing its chips, and
        // spare width goes to the closing stretch.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAccessibleName(text);
    }

    const QString& text() const { return m_text; }
    QSize sizeHint() const override {
        const QFontMetrics metrics = fontMetrics();
        // The extra 2 leaves a pixel on each side for the outline: text 50 wide in a font 14 high
        // gives a chip of 68 by 20.
        return {metrics.horizontalAdvance(m_text) + 2 * chipPadX + 2, metrics.height() + 2 * chipPadY + 2};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside
        // the widget. Half the remaining height as radius makes the ends semicircles.
        const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const double radius = capsule.height() / 2;
        const QColor accent = palette().color(QPalette::Highlight);
        QPainterPath path;
        path.addRoundedRect(capsule, radius, radius);
        painter.fillPath(path, withAlpha(accent, 0.15));
        painter.setPen(QPen(withAlpha(accent, 0.4), 1));
        painter.drawPath(path);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// An edge of the chips' strip fading into the bar: with no scroll bars, it tells that chips lie
// beyond the edge.
class FilterChips::ChipFade : public QWidget {
public:
    ChipFade(bool leading, QWidget* parent)
        : QWidget(parent)
        , m_leading(leading) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // An explicit hide keeps the fade hidden when its parent is shown; placeFades alone
        // decides when it appears.
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor bar = palette().color(QPalette::Window);
        QLinearGradient fade(QPointF(0, 0), QPointF(width(), 0));
        // The clear end is the bar's own colour at zero alpha, so only the opacity changes along
        // the fade. The solid end lies at the outer edge: position 0 for the leading fade, 1 for
        // the trailing one.
        fade.setColorAt(m_leading ? 1.0 : 0.0, withAlpha(bar, 0));
        fade.setColorAt(m_leading ? 0.0 : 1.0, bar);
        painter.fillRect(rect(), fade);
    }

private:
    bool m_leading;
};

// The chips' strip: scrolls sideways with no scroll bars; a plain wheel turn scrolls it too, as it
// has nowhere else to go.
class FilterChips::ChipScroller : public QScrollArea {
public:
    explicit ChipScroller(QWidget* parent)
        : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Lets the row fill the viewport while the chips fit; once they need more width, the row
        // stays wider and the scroll bar gains a range.
        setWidgetResizable(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
        lead = new ChipFade(true, this);
        trail = new ChipFade(false, this);
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeFades(); });
        // Chips added or a resize can change the range while the value stays put, so the value
        // signal alone would leave the trailing fade stale.
        connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { placeFades(); });
    }

    void placeFades() {
        const QRect port = viewport()->geometry();
        // At most a quarter of the width, so the two fades never meet: a port 40 wide gets fades
        // of 10.
        const int side = qMin(18, port.width() / 4);
        lead->setGeometry(port.left(), port.top(), side, port.height());
        // QRect's right() is the last pixel inside, hence the 1: a port from 0, 200 wide, puts an
        // 18 wide fade at 182.
        trail->setGeometry(port.right() + 1 - side, port.top(), side, port.height());
        const QScrollBar* bar = horizontalScrollBar();
        lead->setVisible(bar->value() > bar->minimum());
        trail->setVisible(bar->value() < bar->maximum());
        // The fades are siblings of the viewport and must stay above it to cover the chips.
        lead->raise();
        trail->raise();
    }

    ChipFade* lead = nullptr;
    ChipFade* trail = nullptr;

    QSize sizeHint() const override {
        const int height = widget() ? widget()->sizeHint().height() : 0;
        return {widget() ? widget()->sizeHint().width() : 0, height};
    }
    // Zero width lets the window shrink past the chips, while the height still follows the row's.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        placeFades();
    }
    void wheelEvent(QWheelEvent* event) override {
        const QPoint delta = event->angleDelta();
        // The larger axis wins, the vertical one on a tie, so sideways gestures and plain wheels
        // both work.
        const int step = qAbs(delta.x()) > qAbs(delta.y()) ? delta.x() : delta.y();
        QScrollBar* bar = horizontalScrollBar();
        // With nothing to scroll, the event is left for the parent widget.
        if (step == 0 || bar->maximum() == 0) {
            event->ignore();
            return;
        }
        // A usual notch of 120 moves the strip 60 pixels, towards the start when positive;
        // setValue clamps at the ends.
        bar->setValue(bar->value() - step / 2);
        event->accept();
    }
};

FilterChips::FilterChips(TraceViewModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(&model) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QFont callout = filterChipsCalloutFont(font());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);

    auto* label = new ToolLabel(u"Filters:"_s, ToolLabel::Tone::secondary, this);
    label->setFont(callout);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_label = label;
    row->addWidget(m_label, 0, Qt::AlignVCenter);

    m_area = new ChipScroller(this);
    m_row = new QWidget(m_area);
    m_row->setFont(callout);
    m_row->setAutoFillBackground(false);
    auto* chips = new QHBoxLayout(m_row);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    auto* none = new ToolLabel(u"None"_s, ToolLabel::Tone::secondary, m_row);
    none->setFont(callout);
    m_none = none;
    chips->addWidget(m_none, 0, Qt::AlignVCenter);
    // The order here is "None" first and the stretch last; refreshChips relies on it when it
    // inserts chips from index 1.
    chips->addStretch(1);
    m_area->setWidget(m_row);
    row->addWidget(m_area, 1, Qt::AlignVCenter);

    m_search = new QLineEdit(this);
    m_search->setObjectName(u"traceSearch"_s);
    m_search->setPlaceholderText(u"Search captured rows"_s);
    m_search->setToolTip(
        u"Shows only rows containing this text (Ctrl+F). Doesn't change the server filters."_s);
    m_search->setAccessibleName(u"Search captured rows"_s);
    m_search->setClearButtonEnabled(true);
    m_search->setFixedWidth(240);
    // Set before the connection below, so the starting text isn't sent back as an edit.
    m_search->setText(model.searchText());
    // Only the user's edits go to the model; the model's own changes come back through followSearch.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_model && text != m_model->searchText()) m_model->setSearchText(text);
    });
    row->addWidget(m_search, 0, Qt::AlignVCenter);

    connect(&model, &TraceViewModel::setupChanged, this, &FilterChips::refreshChips);
    connect(&model, &TraceViewModel::searchTextChanged, this, &FilterChips::followSearch);
    // The setup the model already holds raises no signal, so the first chips are made here.
    refreshChips();
}

FilterChips::~FilterChips() = default;

QScrollArea* FilterChips::chipArea() const {
    return m_area;
}

// Visibility counts the ancestors too, so this is false while the window isn't shown, even with
// chips beyond the edge.
bool FilterChips::chipsFadeAtStart() const {
    return m_area->lead->isVisible();
}

bool FilterChips::chipsFadeAtEnd() const {
    return m_area->trail->isVisible();
}

void FilterChips::focusSearch() {
    // A shortcut's focus selects the text, so typing replaces the last search.
    m_search->setFocus(Qt::ShortcutFocusReason);
    // Setting focus on a field that already has it sends no focus event, so the text is selected
    // explicitly.
    m_search->selectAll();
}

QStringList FilterChips::chipTexts(const TraceSetup& setup) {
    QStringList texts;
    for (const ColumnFilter& filter : setup.filters) {
        const Column column = FilterColumns::column(filter.column);
        // The unit moves from the name to behind the value: a display name "Duration (ms)" with at
        // least 100 reads "Duration ≥ 100 ms".
        const QString name = Columns::displayName(column).remove(u" (ms)"_s);
        for (const FilterCondition& condition : filter.conditions) {
            if (const auto* number = std::get_if<NumberCondition>(&condition)) {
                // Duration and CPU are typed in milliseconds and shown as typed, unconverted.
                texts << name + u' ' + filterChipsSymbol(number->op) + u' ' + QString::number(number->value) +
                             (Columns::isMicroseconds(column) ? u" ms"_s : QString());
            } else if (const auto* text = std::get_if<TextCondition>(&condition)) {
                texts << name + (text->op == TextOp::like ? u" like "_s : u" not like "_s) + text->pattern;
            }
        }
        if (filter.excludeEmpty) texts << name + u" not empty"_s;
    }
    // Severity 11 adds no chip; 12 adds "Error severity ≥ 12".
    if (setup.errorMinSeverity != 11)
        texts << u"Error severity \u2265 "_s + QString::number(setup.errorMinSeverity);
    return texts;
}

void FilterChips::refreshChips() {
    if (!m_model) return;
    const QStringList texts = chipTexts(m_model->setup());
    // Setup changes that leave the filters alone keep the existing widgets. A first run without
    // filters also returns here, with "None" still showing as built.
    if (texts == m_shown && m_chips.size() == texts.size()) return;
    m_shown = texts;
    auto* layout = static_cast<QHBoxLayout*>(m_row->layout());
    for (QWidget* chip : std::as_const(m_chips)) {
        layout->removeWidget(chip);
        // Deleted at once, not deferred, so the old chips are gone before the new ones are
        // inserted.
        delete chip;
    }
    m_chips.clear();
    m_none->setVisible(texts.isEmpty());
    int at = 1; // after "None", before the closing stretch
    for (const QString& text : texts) {
        auto* chip = new Chip(text, m_row);
        layout->insertWidget(at++, chip, 0, Qt::AlignVCenter);
        chip->show(); // now, not a turn later as the layout would
        m_chips << chip;
    }
    // The strip takes its height from the row's size hint, so the row is resized first and then
    // the bar's layout is told to ask the strip again.
    m_row->adjustSize();
    m_area->updateGeometry();
}

void FilterChips::followSearch() {
    // Setting the text moves the cursor to the end, so the comparison also keeps it in place while
    // the user types mid-text.
    if (m_model && m_search->text() != m_model->searchText()) m_search->setText(m_model->searchText());
}

} // namespace orvek
