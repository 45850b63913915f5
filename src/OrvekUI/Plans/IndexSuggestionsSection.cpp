/*
 * Shows one statement's advice and keeps it in step with the pane. Showing the section asks the
 * pane to load advice; refresh() then reads the pane's current state, updates header, progress and
 * check text, and rebuilds the cards only if their data changed. Whether the content is open is
 * computed from the user's choice, or else from the room and the suggestions, and updateOpen()
 * applies it. Hints are built once and stay below the cards through later rebuilds.
 */
#include "OrvekUI/Plans/IndexSuggestionsSection.h"

#include "OrvekUI/Plans/IndexSuggestionCard.h"
#include "OrvekUI/Plans/IndexSuggestionText.h"
#include "OrvekUI/Plans/PlanPaneStyle.h"
#include "OrvekUI/Plans/PlanView.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

// Holds the pane by reference, so the pane must outlive the section. The call to refresh() comes
// last because it writes to the widgets created above it.
IndexSuggestionsSection::IndexSuggestionsSection(PlanView& pane, qint64 document, qint64 statement,
                                                 bool roomy, QWidget* parent)
    : QWidget(parent)
    , m_pane(pane)
    , m_document(document)
    , m_statement(statement)
    , m_roomy(roomy) {
    setMaximumWidth(900);
    auto* column = new CappedColumnLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    m_header = new QToolButton(this);
    m_header->setAutoRaise(true);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    m_header->setIcon(
        ExplorerIcons::icon(u"key.fill"_s, ExplorerColors::hue(ExplorerColors::Hue::green, palette())));
    // Flips the state as shown, not the stored choice: if the section opened by itself, the first
    // click closes it.
    connect(m_header, &QToolButton::clicked, this, [this] { setOpen(!isOpen()); });
    m_chevron = new QToolButton(this);
    m_chevron->setAutoRaise(true);
    m_chevron->setFixedSize(16, 16);
    connect(m_chevron, &QToolButton::clicked, this, [this] { setOpen(!isOpen()); });
    m_progress = new QProgressBar(this);
    // An equal minimum and maximum of 0 makes Qt show a busy indicator in place of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setFixedSize(40, 8);
    m_progress->setTextVisible(false);
    // A failed check's reason can be long (the server's own message): it wraps under the header
    // rather than running out of the section.
    m_check = new SteadyLabel<QLabel>(this);
    m_check->setTextFormat(Qt::PlainText);
    m_check->setWordWrap(true);
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_check->setFont(caption);
    setTextColour(m_check, ExplorerColors::secondary(palette()));
    header->addWidget(m_chevron);
    header->addWidget(m_header);
    header->addWidget(m_progress);
    header->addWidget(m_check, 1);
    column->addLayout(header);
    m_content = new QWidget(this);
    m_cardColumn = new QVBoxLayout(m_content);
    m_cardColumn->setContentsMargins(16, 4, 0, 0);
    m_cardColumn->setSpacing(8);
    column->addWidget(m_content);
    refresh();
}

// Safe to call before the pane has advice: the suggestions are then empty and the check counts as
// not done.
void IndexSuggestionsSection::refresh() {
    const auto advice = m_pane.adviceOf(m_document);
    std::vector<IndexSuggestion> suggestions =
        advice ? advice->suggestions(m_statement) : std::vector<IndexSuggestion>();
    const PlanIndexAdvice::Check check = advice ? advice->check : PlanIndexAdvice::Check::notChecked();
    const std::optional<IndexCatalogSnapshot> catalog = advice ? advice->catalog : std::nullopt;
    const PlanDocument* document = m_pane.document(m_document);
    const PlanStatement* statement = document && m_statement < qint64(document->statements.size())
                                         ? &document->statements[size_t(m_statement)]
                                         : nullptr;
    const bool hasHints = statement && !statement->missingIndexes.empty();
    // Hints alone are enough to keep the section visible, with a count of 0 in the header.
    setVisible(!suggestions.empty() || hasHints);
    m_header->setText(u"Index suggestions ("_s + QString::number(suggestions.size()) + u")"_s);
    m_progress->setVisible(check.state == PlanIndexAdvice::Check::State::checking ||
                           check.state == PlanIndexAdvice::Check::State::working);
    const auto text = IndexSuggestionText::check(check);
    m_check->setVisible(text.has_value());
    m_check->setText(text.value_or(QString()));
    m_check->setToolTip(text.value_or(QString()));
    // m_built forces the first pass. Without it, a statement with hints but no suggestions would
    // compare equal to the empty initial members and its hints would not be built.
    if (!m_built || suggestions != m_suggestions || catalog != m_catalog) {
        m_built = true;
        // The local list is moved from here on; the code below must use m_suggestions.
        m_suggestions = std::move(suggestions);
        m_catalog = catalog;
        // Deleting a widget also takes it out of its layout, so the insert positions below start
        // again from 0.
        for (IndexSuggestionCard* card : m_cards)
            delete card;
        m_cards.clear();
        // Numbered only for the cards that name steps: a statement of fifty thousand operators
        // without suggestions is not walked.
        const auto steps = !m_suggestions.empty() && statement && statement->nodes
                               ? std::optional<PlanSteps>(PlanSteps(*statement->nodes))
                               : std::nullopt;
        int at = 0;
        for (const IndexSuggestion& s : m_suggestions) {
            // Stays without a value when there is no advice, which the card's popup reports as not
            // checked.
            std::optional<std::vector<ExistingIndex>> existing =
                advice ? advice->existing(s.table) : std::nullopt;
            auto* card = new IndexSuggestionCard(
                s, steps, m_document, m_statement, std::move(existing), m_pane.onOpenScript(),
                [pane = &m_pane](const QString& link) { pane->openLink(link); }, m_content);
            // Inserted by position so that the cards stay above the hints, which remain in the
            // column across rebuilds: two new cards go to 0 and 1 and push the hints button to 2.
            m_cardColumn->insertWidget(at++, card);
            m_cards.push_back(card);
        }
        if (hasHints && !m_hintsButton) buildHints();
    }
    // Comes after m_suggestions is replaced, because the default open state depends on whether
    // that list is empty.
    updateOpen();
}

// Call only when the document, the statement and at least one hint are known to exist, as
// refresh() has checked; nothing is tested again here.
void IndexSuggestionsSection::buildHints() {
    const PlanStatement& statement = m_pane.document(m_document)->statements[size_t(m_statement)];
    const qsizetype count = qsizetype(statement.missingIndexes.size());
    m_hintsButton = new QToolButton(m_content);
    m_hintsButton->setAutoRaise(true);
    m_hintsButton->setCheckable(true);
    m_hintsButton->setArrowType(Qt::RightArrow);
    m_hintsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_hintsButton->setText(u"SQL Server's own hint"_s + (count == 1 ? QString() : u"s"_s));
    m_hints = new QWidget(m_content);
    auto* rows = new QVBoxLayout(m_hints);
    rows->setContentsMargins(16, 0, 0, 0);
    const QColor green = ExplorerColors::hue(ExplorerColors::Hue::green, palette());
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(mono.pointSizeF() * 0.9);
    for (const MissingIndex& hint : statement.missingIndexes) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        // The impact is rounded to one decimal, so 87.46 reads "87.5". The label shows the
        // one-line statement, while the button copies the result of createScript().
        auto* text = new QLabel(u"Missing Index (Impact "_s + QString::asprintf("%.1f", hint.impact) +
                                    u"): "_s + hint.createStatementLine(),
                                m_hints);
        text->setTextFormat(Qt::PlainText);
        // hintLabels() finds the labels by this name, so the two must change together.
        text->setObjectName(u"hint"_s);
        text->setWordWrap(true);
        text->setFont(mono);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setTextColour(text, green);
        auto* copy = new QPushButton(u"Copy"_s, m_hints);
        // The script is copied into the lambda, so a click does not depend on the hint still being
        // alive.
        const QString script = hint.createScript();
        connect(copy, &QPushButton::clicked, this, [script] { QApplication::clipboard()->setText(script); });
        row->addWidget(text, 1);
        row->addWidget(copy, 0, Qt::AlignTop);
        rows->addLayout(row);
    }
    // Starts hidden to match the unchecked button; from then on the toggled signal keeps arrow and
    // rows together.
    m_hints->setVisible(false);
    connect(m_hintsButton, &QToolButton::toggled, this, [this](bool on) {
        m_hintsButton->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        m_hints->setVisible(on);
    });
    m_cardColumn->addWidget(m_hintsButton);
    m_cardColumn->addWidget(m_hints);
}

// Empty until buildHints() has run.
QList<QLabel*> IndexSuggestionsSection::hintLabels() const {
    return m_hints ? m_hints->findChildren<QLabel*>(u"hint"_s) : QList<QLabel*>();
}

// Room affects only the default, so once the user has chosen, a change here leaves the section as
// it is.
void IndexSuggestionsSection::setRoomy(bool roomy) {
    if (roomy == m_roomy) return;
    m_roomy = roomy;
    updateOpen();
}

// A stored choice wins, even a false one with room to spare. Without one, two suggestions in a
// roomy pane give open, and the same two in a narrow pane give closed.
bool IndexSuggestionsSection::isOpen() const {
    return m_expanded.value_or(!m_suggestions.empty() && m_roomy);
}

// Records the choice even when it equals the current state, which fixes the section against later
// changes of room or suggestions.
void IndexSuggestionsSection::setOpen(bool open) {
    m_expanded = open;
    updateOpen();
}

// Has to run after each change to the choice, the room or the suggestions, since isOpen() is
// computed and notifies nobody.
void IndexSuggestionsSection::updateOpen() {
    const bool open = isOpen();
    m_chevron->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    m_content->setVisible(open);
}

// Runs at each show event, not just the first, so loadAdvice can be called repeatedly for the same
// document.
void IndexSuggestionsSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_pane.loadAdvice(m_document);
}

} // namespace orvek
