/*
 * Builds one suggestion's card: a monospaced index name, a line with kind, table and confidence
 * badge, then reasons, costs and script actions. Everything except the popup is created once in
 * the constructor from the card's own copy of the suggestion, so a changed suggestion needs a new
 * card. Links in the reasons and the open action go back to the owner through the two callbacks.
 * The list of existing indexes is built anew at each opening, from whatever m_existing holds at
 * that moment. Card and badge paint their own translucent backgrounds before the base class draws.
 */
#include "OrvekUI/Plans/IndexSuggestionCard.h"

#include "OrvekUI/Plans/IndexSuggestionText.h"
#include "OrvekUI/Plans/PlanPaneStyle.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/TextContrast.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

// Plain text is set explicitly because a QLabel otherwise guesses the format, and a table or index
// name that looks like markup would be rendered as such.
QLabel* suggestionCardLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The index name on a line of its own: a long name is cut in its middle to the card's width (its
// whole text in the tooltip and the script) rather than running under the labels beside it.
class IndexNameLabel : public QLabel {
public:
    // Keeps the full name in m_name, since text() may hold a shortened form after the first
    // resize.
    IndexNameLabel(const QString& name, QWidget* parent)
        : QLabel(name, parent)
        , m_name(name) {
        setTextFormat(Qt::PlainText);
        setToolTip(name);
    }
    // Measured from m_name, not from text(): a label already cut would otherwise ask only for its
    // cut width and never grow back. A name 300 pixels wide without margins asks for 302, the 2
    // being slack against cutting a name that just fits.
    QSize sizeHint() const override {
        const QMargins m = contentsMargins();
        return {fontMetrics().horizontalAdvance(m_name) + 2 + m.left() + m.right(),
                QLabel::sizeHint().height()};
    }
    // Lets the card become narrower than a long name. A hint of 302 gives a minimum of 120, while
    // a short name with a hint of 82 keeps 82 and is not cut by the layout.
    QSize minimumSizeHint() const override {
        return {std::min(sizeHint().width(), 120), QLabel::minimumSizeHint().height()};
    }

protected:
    // Cuts from the full name each time, so widening the card brings letters back. The comparison
    // avoids a needless setText, which would make the label announce new geometry to the layout
    // during a resize.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        const QString shown = fontMetrics().elidedText(m_name, Qt::ElideMiddle, contentsRect().width());
        if (shown != text()) setText(shown);
    }

private:
    QString m_name;
};

// The confidence badge: its text on a capsule of its colour, the text made readable on the capsule
// whatever the theme (the lower confidence's grey read 3.6:1 on a dark card).
class ConfidenceBadge : public QLabel {
public:
    // The alpha must be lowered before the text colour is chosen, because readability is judged
    // against the capsule as it appears over the opaque colour passed as under, not against the
    // pure tint.
    ConfidenceBadge(const QString& text, const QColor& tint, const QColor& under, QWidget* parent)
        : QLabel(text, parent)
        , m_fill(tint) {
        setTextFormat(Qt::PlainText);
        m_fill.setAlphaF(0.18f);
        setContentsMargins(6, 1, 6, 1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setTextColour(this, TextContrast::readable(tint, palette().color(QPalette::WindowText),
                                                   {blended(m_fill, under)}));
    }
    QColor fill() const { return m_fill; }
    // A translucent colour as drawn over an opaque one.
    static QColor blended(const QColor& top, const QColor& under) {
        // Mixes each channel by the alpha of the top colour: at 0.18, a channel of 1.0 over 0.5
        // gives 0.18 + 0.41 = 0.59. The result is opaque, so it can serve as the lower colour of a
        // further blend.
        const double a = top.alphaF();
        return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
                                float(top.greenF() * a + under.greenF() * (1 - a)),
                                float(top.blueF() * a + under.blueF() * (1 - a)));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            // The inner scope ends this painter before QLabel::paintEvent opens its own; Qt allows
            // only one active painter on a widget. Painting first also puts the capsule beneath
            // the text.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_fill);
            // Half the height rounds the ends into full semicircles at whatever font size the
            // badge has.
            const double radius = height() / 2.0;
            painter.drawRoundedRect(QRectF(rect()), radius, radius);
        }
        QLabel::paintEvent(event);
    }

private:
    QColor m_fill;
};

} // namespace

// Takes the suggestion and existing indexes by value and moves them in, so the body must read
// m_suggestion and not the emptied parameter. Steps, document and statement are used only here, to
// turn step mentions into links. No steps means plain reasons, and no existing value means the
// catalog was not read.
IndexSuggestionCard::IndexSuggestionCard(IndexSuggestion suggestion, std::optional<PlanSteps> steps,
                                         qint64 document, qint64 statement,
                                         std::optional<std::vector<ExistingIndex>> existing,
                                         std::function<void(const QString&)> onOpenScript,
                                         std::function<void(const QString&)> onLink, QWidget* parent)
    : QFrame(parent)
    , m_suggestion(std::move(suggestion))
    , m_existing(std::move(existing)) {
    setObjectName(u"indexSuggestionCard"_s);
    m_fill = palette().color(QPalette::WindowText);
    m_fill.setAlphaF(0.07f);
    // Escaping has to come before the line breaks are inserted, or the br tags would themselves be
    // escaped and shown as text. The pre element keeps the script's indentation.
    setToolTip(m_suggestion.script.toHtmlEscaped()
                   .replace(u'\n', u"<br>"_s)
                   .prepend(u"<pre>"_s)
                   .append(u"</pre>"_s));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(5);

    const QColor secondary = ExplorerColors::secondary(palette());
    auto* name = new IndexNameLabel(m_suggestion.name, this);
    name->setFont(scaled(QFontDatabase::systemFont(QFontDatabase::FixedFont), 1.0, true));
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(name);
    // Kind and table wrap beside the badge, which keeps its own width.
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* kind =
        suggestionCardLabel(IndexSuggestion::label(m_suggestion.kind) + u" on "_s + m_suggestion.table, this);
    kind->setFont(scaled(font(), 0.85));
    kind->setWordWrap(true);
    setTextColour(kind, secondary);
    // Green stands for high and orange for medium; whatever else arrives gets the secondary text
    // colour.
    const QColor tint = m_suggestion.confidence == IndexSuggestion::Confidence::high
                            ? ExplorerColors::hue(ExplorerColors::Hue::green, palette())
                        : m_suggestion.confidence == IndexSuggestion::Confidence::medium
                            ? ExplorerColors::hue(ExplorerColors::Hue::orange, palette())
                            : secondary;
    // The badge lies on the card's fill, which itself lies on the base colour, so the fill is
    // blended first and the badge then blends its capsule over that result.
    m_confidence =
        new ConfidenceBadge(IndexSuggestion::label(m_suggestion.confidence), tint,
                            ConfidenceBadge::blended(m_fill, palette().color(QPalette::Base)), this);
    m_confidence->setFont(scaled(font(), 0.8, true));
    header->addWidget(kind, 1);
    header->addWidget(m_confidence, 0, Qt::AlignTop);
    column->addLayout(header);

    for (const QString& reason : std::as_const(m_suggestion.reasons)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* bullet = suggestionCardLabel(u"•"_s, this);
        bullet->setAlignment(Qt::AlignTop);
        // Rich text built from escaped runs: links carry integers only.
        auto* text = new QLabel(
            IndexSuggestionText::html(IndexSuggestionText::reason(reason, steps, document, statement)), this);
        text->setTextFormat(Qt::RichText);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextBrowserInteraction);
        // QLabel emits linkActivated only while it does not open links itself, so turning this on
        // would leave onLink uncalled.
        text->setOpenExternalLinks(false);
        // The callback is copied into the lambda and may be empty; a click on a link then does
        // nothing.
        connect(text, &QLabel::linkActivated, this, [onLink](const QString& link) {
            if (onLink) onLink(link);
        });
        row->addWidget(bullet, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        column->addLayout(row);
        m_reasons << text;
    }
    if (!m_suggestion.costs.isEmpty()) {
        auto* costs = suggestionCardLabel(m_suggestion.costs.join(u" · "_s), this);
        costs->setWordWrap(true);
        costs->setFont(scaled(font(), 0.85));
        setTextColour(costs, secondary);
        column->addWidget(costs);
    }
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // Without a callback the button is not created and m_openScript stays null, which
    // openScriptButton() passes on and the font loop below has to allow for.
    if (onOpenScript) {
        m_openScript = new QPushButton(u"Open Script in New Tab"_s, this);
        connect(m_openScript, &QPushButton::clicked, this,
                [this, onOpenScript] { onOpenScript(m_suggestion.script); });
        actions->addWidget(m_openScript);
    }
    m_copyScript = new QPushButton(u"Copy Script"_s, this);
    connect(m_copyScript, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(m_suggestion.script); });
    actions->addWidget(m_copyScript);
    m_showExisting = new QPushButton(u"Show Existing Indexes"_s, this);
    connect(m_showExisting, &QPushButton::clicked, this, &IndexSuggestionCard::toggleExisting);
    actions->addWidget(m_showExisting);
    for (auto* b : {m_openScript, m_copyScript, m_showExisting})
        if (b) b->setFont(scaled(font(), 0.9));
    actions->addStretch(1);
    column->addLayout(actions);
}

// The fill goes under the frame and child widgets. As in the badge, the painter must be finished
// before the base class paints.
void IndexSuggestionCard::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    QFrame::paintEvent(event);
}

void IndexSuggestionCard::toggleExisting() {
    // m_popup is a QPointer and becomes null once the popup is destroyed, however it was closed,
    // so no close handler has to reset it. While it is set, a call closes the popup and does not
    // open a second one.
    if (m_popup) {
        m_popup->close();
        return;
    }
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);
    // A fixed width gives the wrapped detail lines a known width, from which adjustSize below can
    // work out the height.
    popup->setFixedWidth(420);
    auto* column = new QVBoxLayout(popup);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    auto* title = suggestionCardLabel(u"Indexes on "_s + m_suggestion.table, popup);
    title->setFont(scaled(font(), 1.0, true));
    column->addWidget(title);
    const QColor secondary = ExplorerColors::secondary(palette());
    auto note = [&](const QString& text) {
        auto* l = suggestionCardLabel(text, popup);
        setTextColour(l, secondary);
        column->addWidget(l);
    };
    // No value and an empty list mean different things: the first says the catalog was not read,
    // the second that it was read and holds no index for this table. A later setExisting shows
    // only when the popup is next opened.
    if (!m_existing) {
        note(u"Not checked against the database."_s);
    } else if (m_existing->empty()) {
        note(u"None"_s);
    } else {
        for (const auto& row : IndexSuggestionText::existingRows(*m_existing)) {
            auto* name = suggestionCardLabel(row.name, popup);
            name->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            auto* detail = suggestionCardLabel(row.detail, popup);
            detail->setWordWrap(true);
            detail->setFont(scaled(font(), 0.85));
            setTextColour(detail, secondary);
            auto* entry = new QVBoxLayout;
            entry->setSpacing(1);
            entry->addWidget(name);
            entry->addWidget(detail);
            column->addLayout(entry);
        }
    }
    // Sizing has to follow the last row, since rows added later would not be counted.
    popup->adjustSize();
    // A popup is a window of its own and is placed in global coordinates, here with its top left
    // corner at the button's lower left.
    popup->move(m_showExisting->mapToGlobal(QPoint(0, m_showExisting->height())));
    m_popup = popup;
    popup->show();
}

} // namespace orvek
