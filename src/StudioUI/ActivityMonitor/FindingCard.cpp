#include "StudioUI/ActivityMonitor/FindingCard.h"

#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "OrvekUI/Style/Tint.h"

#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

constexpr int evidenceLines = 4;

QFont cardScaled(const QFont& base, double scale) {
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() * scale : 8);
    return f;
}

QLabel* cardText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// The severity label on a capsule tinted with its colour.
class SeverityBadge : public QLabel {
public:
    SeverityBadge(FindingSeverity severity, QWidget* parent)
        : QLabel(FindingSeverities::label(severity), parent)
        , m_severity(severity) {
        setObjectName(u"severityBadge"_s);
        QFont f = cardScaled(font(), 0.85);
        f.setBold(true);
        setFont(f);
        setContentsMargins(6, 2, 6, 2);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const QColor colour = FindingCard::severityColour(m_severity, palette());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(colour, 0.18));
        const QRectF r = QRectF(rect());
        painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        painter.setPen(colour);
        painter.setFont(font());
        painter.drawText(contentsRect(), Qt::AlignCenter, text());
    }

private:
    FindingSeverity m_severity;
};

// The fix script shown in place: monospaced, selectable, on its own rounded panel.
class ScriptPanel : public QLabel {
public:
    ScriptPanel(const QString& script, QWidget* parent)
        : QLabel(script, parent) {
        setObjectName(u"fixScript"_s);
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(cardScaled(font(), 0.85).pointSizeF());
        setFont(mono);
        setContentsMargins(8, 8, 8, 8);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            // A shade apart from the card, which is itself on the field colour.
            painter.setBrush(palette().color(QPalette::AlternateBase));
            painter.drawRoundedRect(QRectF(rect()), 4, 4);
        }
        QLabel::paintEvent(event);
    }
};

QPushButton* linkButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

QColor FindingCard::severityColour(FindingSeverity severity, const QPalette& palette) {
    using Hue = ExplorerColors::Hue;
    switch (severity) {
    case FindingSeverity::high:
        return ExplorerColors::hue(Hue::red, palette);
    case FindingSeverity::medium:
        return ExplorerColors::hue(Hue::orange, palette);
    case FindingSeverity::low:
        return ExplorerColors::hue(Hue::blue, palette);
    case FindingSeverity::pass:
        return ExplorerColors::hue(Hue::green, palette);
    }
    return palette.color(QPalette::WindowText);
}

QColor FindingCard::borderColour(FindingSeverity severity, const QPalette& palette) {
    if (severity == FindingSeverity::pass) return palette.color(QPalette::Mid);
    return withAlpha(severityColour(severity, palette), 0.5);
}

FindingCard::FindingCard(ServerFinding finding, OnFix onFix, QWidget* parent)
    : QWidget(parent)
    , m_finding(std::move(finding))
    , m_onFix(std::move(onFix)) {
    setObjectName(u"findingCard"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    m_badge = new SeverityBadge(m_finding.severity, this);
    header->addWidget(m_badge, 0, Qt::AlignTop);
    m_title = cardText(m_finding.title, this);
    m_title->setObjectName(u"findingTitle"_s);
    QFont headline = m_title->font();
    headline.setBold(true);
    m_title->setFont(headline);
    header->addWidget(m_title, 1);
    column->addLayout(header);

    auto* what = cardText(m_finding.what, this);
    what->setObjectName(u"findingWhat"_s);
    column->addWidget(what);
    if (!m_finding.why.isEmpty()) {
        m_why = cardText(m_finding.why, this);
        m_why->setObjectName(u"findingWhy"_s);
        column->addWidget(m_why);
    }
    if (!m_finding.evidence.isEmpty()) {
        auto* evidence = new QVBoxLayout;
        evidence->setContentsMargins(0, 2, 0, 0);
        evidence->setSpacing(2);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(cardScaled(font(), 0.95).pointSizeF());
        for (const QString& item : m_finding.evidence) {
            auto* line = cardText(u"\u2022 "_s + item, this);
            line->setObjectName(u"findingEvidence"_s);
            line->setFont(mono);
            // A long line is cut after four lines; the report export keeps it whole.
            line->setMaximumHeight(QFontMetrics(mono).lineSpacing() * evidenceLines);
            line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            evidence->addWidget(line);
            m_evidence << line;
        }
        column->addLayout(evidence);
    }
    if (m_finding.fixScript) {
        auto* buttons = new QHBoxLayout;
        buttons->setContentsMargins(0, 2, 0, 0);
        buttons->setSpacing(8);
        m_openFix = new QPushButton(u"Open Fix in New Tab"_s, this);
        m_openFix->setObjectName(u"openFix"_s);
        m_openFix->setAutoDefault(false);
        m_openFix->setToolTip(u"Opens the script in a new query tab on this server. It doesn't run."_s);
        buttons->addWidget(m_openFix);
        m_toggle = linkButton(u"Show Script"_s, this);
        m_toggle->setObjectName(u"scriptToggle"_s);
        buttons->addWidget(m_toggle);
        m_copy = linkButton(u"Copy Script"_s, this);
        m_copy->setObjectName(u"copyScript"_s);
        buttons->addWidget(m_copy);
        buttons->addStretch(1);
        column->addLayout(buttons);
        m_script = new ScriptPanel(*m_finding.fixScript, this);
        m_script->hide();
        column->addWidget(m_script);
        connect(m_openFix, &QPushButton::clicked, this, [this] {
            if (m_onFix) m_onFix(m_finding);
        });
        connect(m_toggle, &QPushButton::clicked, this, [this] { setShowScript(!m_showScript); });
        connect(m_copy, &QPushButton::clicked, this, [this] {
            QClipboard* clipboard = QGuiApplication::clipboard();
            clipboard->clear();
            clipboard->setText(*m_finding.fixScript);
        });
    }
    applyColours();
}

void FindingCard::setShowScript(bool shown) {
    m_showScript = shown;
    m_toggle->setText(shown ? u"Hide Script"_s : u"Show Script"_s);
    m_script->setVisible(shown);
}

void FindingCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColours();
}

void FindingCard::applyColours() {
    if (m_why) {
        QPalette p = m_why->palette();
        p.setColor(QPalette::WindowText, ExplorerColors::secondary(palette()));
        m_why->setPalette(p);
    }
    // The link-styled buttons read as links: the house blue, which stays readable on dark.
    for (QPushButton* link : {m_toggle, m_copy}) {
        if (!link) continue;
        QPalette p = link->palette();
        p.setColor(QPalette::ButtonText, ExplorerColors::hue(ExplorerColors::Hue::blue, palette()));
        link->setPalette(p);
    }
    if (m_openFix)
        m_openFix->setIcon(ExplorerIcons::tinted(
            u"square.and.pencil"_s, palette().color(QPalette::ButtonText), 14, devicePixelRatioF()));
}

void FindingCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(borderColour(m_finding.severity, palette()), 1));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

} // namespace orvek
