#include "OrvekUI/Plans/IndexSuggestionCard.h"

#include "OrvekUI/Plans/IndexSuggestionText.h"
#include "OrvekUI/Plans/PlanPaneStyle.h"
#include "OrvekUI/Style/ExplorerColors.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

IndexSuggestionCard::IndexSuggestionCard(IndexSuggestion suggestion, std::optional<PlanSteps> steps,
                                         qint64 document, qint64 statement,
                                         std::optional<std::vector<ExistingIndex>> existing,
                                         std::function<void(const QString&)> onOpenScript,
                                         std::function<void(const QString&)> onLink, QWidget* parent)
    : QFrame(parent)
    , m_suggestion(std::move(suggestion))
    , m_existing(std::move(existing)) {
    setObjectName(u"indexSuggestionCard"_s);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.07f);
    setStyleSheet(u"#indexSuggestionCard { background: %1; border-radius: 6px; }"_s.arg(css(fill)));
    setToolTip(m_suggestion.script.toHtmlEscaped()
                   .replace(u'\n', u"<br>"_s)
                   .prepend(u"<pre>"_s)
                   .append(u"</pre>"_s));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(5);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* name = plainLabel(m_suggestion.name, this);
    name->setFont(scaled(QFontDatabase::systemFont(QFontDatabase::FixedFont), 1.0, true));
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* kind = plainLabel(IndexSuggestion::label(m_suggestion.kind) + u" on "_s + m_suggestion.table, this);
    kind->setFont(scaled(font(), 0.85));
    kind->setStyleSheet(u"color: %1"_s.arg(css(ExplorerColors::secondary(palette()))));
    const QColor tint = m_suggestion.confidence == IndexSuggestion::Confidence::high
                            ? ExplorerColors::hue(ExplorerColors::Hue::green, palette())
                        : m_suggestion.confidence == IndexSuggestion::Confidence::medium
                            ? ExplorerColors::hue(ExplorerColors::Hue::orange, palette())
                            : ExplorerColors::secondary(palette());
    QColor badge = tint;
    badge.setAlphaF(0.18f);
    m_confidence = plainLabel(IndexSuggestion::label(m_suggestion.confidence), this);
    m_confidence->setFont(scaled(font(), 0.8, true));
    m_confidence->setStyleSheet(
        u"color: %1; background: %2; border-radius: 7px; padding: 1px 6px;"_s.arg(css(tint), css(badge)));
    header->addWidget(name);
    header->addWidget(kind);
    header->addWidget(m_confidence);
    header->addStretch(1);
    column->addLayout(header);

    for (const QString& reason : std::as_const(m_suggestion.reasons)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* bullet = plainLabel(u"•"_s, this);
        bullet->setAlignment(Qt::AlignTop);
        // Rich text built from escaped runs: links carry integers only.
        auto* text = new QLabel(
            IndexSuggestionText::html(IndexSuggestionText::reason(reason, steps, document, statement)), this);
        text->setTextFormat(Qt::RichText);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextBrowserInteraction);
        text->setOpenExternalLinks(false);
        connect(text, &QLabel::linkActivated, this, [onLink](const QString& link) {
            if (onLink) onLink(link);
        });
        row->addWidget(bullet, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        column->addLayout(row);
        m_reasons << text;
    }
    if (!m_suggestion.costs.isEmpty()) {
        auto* costs = plainLabel(m_suggestion.costs.join(u" · "_s), this);
        costs->setWordWrap(true);
        costs->setFont(scaled(font(), 0.85));
        costs->setStyleSheet(u"color: %1"_s.arg(css(ExplorerColors::secondary(palette()))));
        column->addWidget(costs);
    }
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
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

void IndexSuggestionCard::toggleExisting() {
    if (m_popup) {
        m_popup->close();
        return;
    }
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);
    popup->setFixedWidth(420);
    auto* column = new QVBoxLayout(popup);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    auto* title = plainLabel(u"Indexes on "_s + m_suggestion.table, popup);
    title->setFont(scaled(font(), 1.0, true));
    column->addWidget(title);
    const QString secondary = u"color: %1"_s.arg(css(ExplorerColors::secondary(palette())));
    auto note = [&](const QString& text) {
        auto* l = plainLabel(text, popup);
        l->setStyleSheet(secondary);
        column->addWidget(l);
    };
    if (!m_existing) {
        note(u"Not checked against the database."_s);
    } else if (m_existing->empty()) {
        note(u"None"_s);
    } else {
        for (const auto& row : IndexSuggestionText::existingRows(*m_existing)) {
            auto* name = plainLabel(row.name, popup);
            name->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            auto* detail = plainLabel(row.detail, popup);
            detail->setWordWrap(true);
            detail->setFont(scaled(font(), 0.85));
            detail->setStyleSheet(secondary);
            auto* entry = new QVBoxLayout;
            entry->setSpacing(1);
            entry->addWidget(name);
            entry->addWidget(detail);
            column->addLayout(entry);
        }
    }
    popup->adjustSize();
    popup->move(m_showExisting->mapToGlobal(QPoint(0, m_showExisting->height())));
    m_popup = popup;
    popup->show();
}

} // namespace orvek
