/*
 * Lays out a rule's controls above a folded explanation and turns what the user does with them
 * into severityChosen. The row keeps no severity of its own: the switch and the picker both
 * announce through set(), and showSettings() later puts both in step with the settings it is
 * given. Whether the row is open is the state it does keep, and the explanation's height is worked
 * out again when the row opens or is resized.
 */
#include "StudioUI/Settings/AnalysisRuleRow.h"

#include "AppLogic/CodeAnalysisSettings/CodeAnalysisSettings.h"
#include "SQLKit/Analysis/AnalysisRule.h"
#include "StudioUI/Settings/RuleSheetParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

AnalysisRuleRow::AnalysisRuleRow(const AnalysisRule& rule, int idWidth, QWidget* parent)
    : QWidget(parent)
    , m_rule(rule) {
    setObjectName(u"rule:"_s + rule.id());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(2);

    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    m_disclosure = new QToolButton(this);
    m_disclosure->setAutoRaise(true);
    m_disclosure->setArrowType(Qt::RightArrow);
    m_disclosure->setAccessibleName(u"Explain "_s + rule.id());
    m_disclosure->setFixedSize(18, 18);
    line->addWidget(m_disclosure);
    m_toggle = new QCheckBox(this);
    m_toggle->setAccessibleName(rule.id());
    line->addWidget(m_toggle);
    auto* id = new QLabel(rule.id(), this);
    id->setFont(RuleSheetParts::monospaced(this, 0.95));
    // The caller passes the same width to the rows it wants aligned, so the titles after the IDs
    // start at one edge.
    id->setFixedWidth(idWidth);
    line->addWidget(id);
    auto* title = new QLabel(rule.title(), this);
    title->setTextFormat(Qt::PlainText);
    line->addWidget(title, 1);
    auto* source = new QLabel(rule.source(), this);
    source->setFont(RuleSheetParts::scaled(this, 0.85));
    source->setForegroundRole(QPalette::PlaceholderText);
    line->addWidget(source);
    m_severity = RuleSheetParts::severityPicker(rule.defaultSeverity(), this);
    m_severity->setFixedWidth(100);
    m_severity->setAccessibleName(u"Severity of "_s + rule.id());
    line->addWidget(m_severity);
    column->addLayout(line);

    m_details = new QWidget(this);
    auto* details = new QVBoxLayout(m_details);
    // Under the title, past the arrow and the switch.
    details->setContentsMargins(18 + 8 + m_toggle->sizeHint().width() + 8, 0, 0, 4);
    details->setSpacing(2);
    m_explanation = new QLabel(rule.explanation(), m_details);
    m_explanation->setTextFormat(Qt::PlainText);
    m_explanation->setWordWrap(true);
    m_explanation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_explanation->setFont(RuleSheetParts::scaled(this, 0.95));
    m_explanation->setForegroundRole(QPalette::PlaceholderText);
    details->addWidget(m_explanation);
    if (rule.needsSchema()) {
        m_schemaNote = new QLabel(u"Off by default when the tab has no schema loaded."_s, m_details);
        m_schemaNote->setFont(RuleSheetParts::scaled(this, 0.85));
        m_schemaNote->setForegroundRole(QPalette::PlaceholderText);
        details->addWidget(m_schemaNote);
    }
    m_details->setVisible(false);
    column->addWidget(m_details);

    connect(m_disclosure, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
    // toggled also fires when code changes the box, which is why showSettings() blocks its
    // signals.
    connect(m_toggle, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) {
            set(AnalysisSeverity::off);
            return;
        }
        // A rule whose default is error comes back as error. One that is off by default comes back
        // as warning, since announcing its default would leave it off.
        const AnalysisSeverity standard = m_rule.defaultSeverity();
        set(standard == AnalysisSeverity::off ? AnalysisSeverity::warning : standard);
    });
    // activated fires for the user's choice alone, not for setCurrentIndex(). The severity travels
    // as an int in the item's data.
    connect(m_severity, &QComboBox::activated, this,
            [this](int index) { set(AnalysisSeverity(m_severity->itemData(index).toInt())); });
}

void AnalysisRuleRow::showSettings(const CodeAnalysisSettings& settings) {
    // As in a tab with a schema: the user's override, else the rule's own default.
    const AnalysisSeverity severity = settings.severity(m_rule, true);
    // Without the blockers, showing a rule whose state differs from the box would emit toggled,
    // and the mere display would be announced as the user's choice.
    const QSignalBlocker quietToggle(m_toggle);
    const QSignalBlocker quietPicker(m_severity);
    m_toggle->setChecked(severity != AnalysisSeverity::off);
    // The lookup goes by the item's data, so the order of the picker's entries doesn't matter
    // here.
    m_severity->setCurrentIndex(m_severity->findData(int(severity)));
}

void AnalysisRuleRow::setExpanded(bool on) {
    m_expanded = on;
    m_disclosure->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
    m_details->setVisible(on);
    // A folded row skips the measuring, so a resize while it was closed is caught up with here.
    fitExplanation();
}

void AnalysisRuleRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitExplanation();
}

void AnalysisRuleRow::fitExplanation() {
    // The list's scroll area does not ask wrapped text for its height at a width; the row tells
    // the explanation how tall it is at the width it has.
    if (!m_expanded) return;
    // With a switch 20 pixels wide the left margin is 18 + 8 + 20 + 8 = 54, so a row 500 wide
    // leaves the text 446 to wrap in.
    const QMargins margins = m_details->layout()->contentsMargins() + layout()->contentsMargins();
    // A row narrower than its margins would give a zero or negative width to wrap at.
    const int width = std::max(1, this->width() - margins.left() - margins.right());
    // The rectangle's height of 0 is no limit: the result grows downwards to hold the wrapped
    // lines.
    const QRect needed = m_explanation->fontMetrics().boundingRect(QRect(0, 0, width, 0), Qt::TextWordWrap,
                                                                   m_explanation->text());
    m_explanation->setMinimumHeight(needed.height() + 2);
}

void AnalysisRuleRow::set(AnalysisSeverity severity) {
    Q_EMIT severityChosen(severity);
}

} // namespace orvek
