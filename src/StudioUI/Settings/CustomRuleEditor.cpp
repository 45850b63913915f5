/*
 * Builds the sheet's fields from the rule and keeps its verdict in step with them. A change in a
 * field, a picker or the sample runs follow(), which copies the widgets into m_rule, settles
 * m_problem, tries the rule on the sample if there is none, and hands the outcome to the result
 * area. save() relies on the m_problem that the last follow() left, so an input that affects the
 * rule must also be connected to follow().
 */
#include "StudioUI/Settings/CustomRuleEditor.h"

#include "StudioUI/Settings/CustomRuleTrial.h"
#include "StudioUI/Settings/RuleSheetParts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Sets both the column's width and the width at which match lines are cut, so the two stay in
// agreement.
constexpr int customSheetWidth = 520;

// The scope's JSON word with its first letter in upper case. The empty check is needed because
// text[0] on an empty string is out of range.
QString customRuleScopeTitle(CustomRuleSpec::Scope scope) {
    QString text = jsonText(scope);
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

} // namespace

CustomRuleEditor::CustomRuleEditor(CustomRuleSpec rule, QSet<QString> existingIDs, QWidget* parent)
    : QDialog(parent)
    , m_rule(std::move(rule))
    , m_existing(std::move(existingIDs)) {
    QVBoxLayout* column = RuleSheetParts::column(this, u"Custom Rule"_s, customSheetWidth);

    const QFont mono = RuleSheetParts::monospaced(this);
    auto* form = new QFormLayout;
    m_id = new QLineEdit(m_rule.id, this);
    form->addRow(u"ID"_s, m_id);
    m_message = new QLineEdit(m_rule.message, this);
    form->addRow(u"Message"_s, m_message);
    m_severity = RuleSheetParts::severityPicker(m_rule.severity, this);
    form->addRow(u"Severity"_s, m_severity);
    m_scope = new QComboBox(this);
    for (CustomRuleSpec::Scope s : CustomRuleSpec::allScopes)
        m_scope->addItem(customRuleScopeTitle(s), int(s));
    // Takes the scope's number as the row, so allScopes must list the scopes in numeric order from
    // 0. takeFields() reads the item's data instead, which doesn't depend on the row.
    m_scope->setCurrentIndex(int(m_rule.scope));
    form->addRow(u"Scope"_s, m_scope);
    m_match = new QLineEdit(m_rule.match, this);
    m_match->setFont(mono);
    form->addRow(u"Match (regex, case-insensitive)"_s, m_match);
    // A rule with no pattern here shows an empty field, which takeFields() turns back into no
    // value.
    m_unless = new QLineEdit(m_rule.unless.value_or(QString()), this);
    m_unless->setFont(mono);
    form->addRow(u"Unless (optional regex)"_s, m_unless);
    m_explanation = RuleSheetParts::growingField(6, this);
    m_explanation->setPlainText(m_rule.explanation.value_or(QString()));
    form->addRow(u"Explanation"_s, m_explanation);
    column->addLayout(form);

    column->addWidget(
        RuleSheetParts::hint(u"Patterns run over the code with strings and comments blanked out."_s, this));
    // Afresh each time the sheet opens; never stored.
    m_sample = RuleSheetParts::addSample(
        column, 90, u"DELETE FROM dbo.Orders\nSELECT * FROM dbo.Orders WITH (NOLOCK)"_s, this);
    m_area = RuleSheetParts::addResults(column, u"ruleMatchCount"_s, listedMatches, this);

    connect(m_area.save, &QPushButton::clicked, this, [this] { save(); });
    // Connected only after the fields are filled, so the initial values don't each start a trial.
    // The follow() call at the end makes the first one, when the widgets it reads all exist.
    for (QLineEdit* field : {m_id, m_message, m_match, m_unless})
        connect(field, &QLineEdit::textChanged, this, [this] { follow(); });
    for (QComboBox* picker : {m_severity, m_scope})
        connect(picker, &QComboBox::currentIndexChanged, this, [this] { follow(); });
    connect(m_explanation, &QPlainTextEdit::textChanged, this, [this] { follow(); });
    connect(m_sample, &QPlainTextEdit::textChanged, this, [this] { follow(); });
    follow();
}

QStringList CustomRuleEditor::shownMatches() const {
    QStringList out;
    // isHidden() tells the label's own state; isVisible() would be false for every line until the
    // sheet itself is on screen.
    for (QLabel* line : m_area.lines)
        if (!line->isHidden()) out << line->text();
    return out;
}

// Text is taken exactly as typed, blanks included. The pickers yield the enum's number from their
// item data.
void CustomRuleEditor::takeFields() {
    m_rule.id = m_id->text();
    m_rule.message = m_message->text();
    m_rule.severity = AnalysisSeverity(m_severity->currentData().toInt());
    m_rule.scope = CustomRuleSpec::Scope(m_scope->currentData().toInt());
    m_rule.match = m_match->text();
    // An emptied field stores nothing rather than an empty pattern or text.
    const QString unless = m_unless->text();
    m_rule.unless = unless.isEmpty() ? std::nullopt : std::optional(unless);
    const QString explanation = m_explanation->toPlainText();
    m_rule.explanation = explanation.isEmpty() ? std::nullopt : std::optional(explanation);
}

void CustomRuleEditor::follow() {
    takeFields();
    // A taken ID is reported ahead of the rule's own problems. With either one the trial is
    // skipped, so an unusable pattern never reaches the analysis and the old matches are cleared.
    m_problem = CustomRuleTrial::duplicate(m_rule.id, m_existing);
    if (!m_problem) m_problem = m_rule.problem();
    const QString sample = m_sample->toPlainText();
    m_matches = m_problem ? QStringList() : CustomRuleTrial::regexMatches(m_rule, sample);

    // The count comes from the whole list, so 12 matches read "12 matches" however few lines are
    // shown. The callback alters its own copy of the text, so matches() keeps the full wording.
    m_area.show(m_problem, CustomRuleTrial::matchCount(m_matches.size()), m_matches,
                [](QLabel* line, QString text) {
                    // One line each, however long the match or however many lines it spans.
                    text.replace(u'\n', u' ');
                    line->setText(line->fontMetrics().elidedText(
                        text, Qt::ElideRight, RuleSheetParts::lineWidth(customSheetWidth)));
                });
}

// Announces the rule before accept(), so a directly connected receiver runs while the sheet is
// still open.
void CustomRuleEditor::save() {
    takeFields();
    if (m_problem) return;
    Q_EMIT ruleSaved(m_rule);
    accept();
}

} // namespace orvek
