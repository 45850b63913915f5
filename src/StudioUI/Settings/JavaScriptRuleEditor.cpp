#include "StudioUI/Settings/JavaScriptRuleEditor.h"

#include "AppLogic/CodeAnalysisSettings/LintConfigResolver.h"
#include "OrvekUI/Editor/WhenReady.h"
#include "OrvekUI/Modal/Modal.h"
#include "SQLKit/Analysis/JavaScriptRuleRunner.h"
#include "StudioUI/Settings/CustomRuleTrial.h"
#include "StudioUI/Settings/RuleSheetParts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

constexpr int scriptSheetWidth = 600;

// A colour of its own, or none: the text colour of the moment, so the line follows a theme change.
void tintRuleLine(QLabel* label, std::optional<QColor> colour) {
    if (!colour) {
        label->setPalette(QPalette());
        return;
    }
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, *colour);
    label->setPalette(p);
}

} // namespace

JavaScriptRuleEditor::JavaScriptRuleEditor(CustomRuleSpec rule, QSet<QString> existingIDs, QString home,
                                           QWidget* parent)
    : QDialog(parent)
    , m_rule(std::move(rule))
    , m_existing(std::move(existingIDs))
    , m_home(std::move(home)) {
    m_js = m_rule.js;
    m_scriptText = m_rule.script;
    m_fromFile = !m_rule.js && m_rule.script;

    QVBoxLayout* column = RuleSheetParts::column(this, u"JavaScript Rule"_s, scriptSheetWidth);

    auto* form = new QFormLayout;
    m_id = new QLineEdit(m_rule.id, this);
    form->addRow(u"ID"_s, m_id);
    m_title = new QLineEdit(m_rule.message, this);
    form->addRow(u"Title"_s, m_title);
    m_severity = RuleSheetParts::severityPicker(m_rule.severity, this);
    form->addRow(u"Severity"_s, m_severity);

    // Two buttons of one segmented control.
    auto* source = new QWidget(this);
    auto* sourceRow = new QHBoxLayout(source);
    sourceRow->setContentsMargins(0, 0, 0, 0);
    sourceRow->setSpacing(0);
    m_inline = new QPushButton(u"Inline"_s, source);
    m_file = new QPushButton(u"File"_s, source);
    auto* sourceGroup = new QButtonGroup(source);
    for (QPushButton* b : {m_inline, m_file}) {
        b->setCheckable(true);
        b->setAutoDefault(false);
        sourceGroup->addButton(b);
        sourceRow->addWidget(b);
        // The chosen segment in bold as well as pressed: some themes hardly tell the two apart.
        connect(b, &QPushButton::toggled, b, [b](bool on) {
            QFont font = b->font();
            font.setBold(on);
            b->setFont(font);
        });
    }
    sourceRow->addStretch(1);
    (m_fromFile ? m_file : m_inline)->setChecked(true);
    form->addRow(u"Source"_s, source);

    m_fileRow = new QWidget(this);
    auto* fileColumn = new QVBoxLayout(m_fileRow);
    fileColumn->setContentsMargins(0, 0, 0, 0);
    const QString fileTitle = u"Script file (absolute, ~/…, or relative to your home folder)"_s;
    fileColumn->addWidget(new QLabel(fileTitle, m_fileRow));
    auto* fileLine = new QHBoxLayout;
    m_scriptPath = new QLineEdit(m_scriptText.value_or(QString()), m_fileRow);
    m_scriptPath->setFont(RuleSheetParts::monospaced(this));
    m_scriptPath->setAccessibleName(fileTitle);
    m_choose = new QPushButton(u"Choose…"_s, m_fileRow);
    m_choose->setAutoDefault(false);
    fileLine->addWidget(m_scriptPath, 1);
    fileLine->addWidget(m_choose);
    fileColumn->addLayout(fileLine);
    form->addRow(m_fileRow);

    m_explanation = RuleSheetParts::growingField(6, this);
    m_explanation->setPlainText(m_rule.explanation.value_or(QString()));
    form->addRow(u"Explanation"_s, m_explanation);
    column->addLayout(form);

    m_script = RuleSheetParts::framedEditor(170, this);
    m_script->setAccessibleName(u"Script"_s);
    m_script->setPlainText(m_js.value_or(QString()));
    column->addWidget(m_script);

    column->addWidget(RuleSheetParts::hint(
        u"Runs in a sandbox (no network, files or timers) with "_s +
            QString::number(JavaScriptRuleRunner::budget.count()) +
            u" ms per run; a rule that runs over is turned off until the app restarts."_s,
        this));
    m_sample = RuleSheetParts::addSample(
        column, 80, u"SELECT * FROM dbo.Orders WITH (NOLOCK)\nSELECT 'NOLOCK' -- nolock"_s, this);
    m_area = RuleSheetParts::addResults(column, u"ruleFindingCount"_s, listedLines, this);

    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(std::chrono::milliseconds(300));
    connect(m_pause, &QTimer::timeout, this, [this] { runTrial(m_generation); });

    connect(m_area.save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_choose, &QPushButton::clicked, this, [this] { chooseFile(); });
    connect(m_inline, &QPushButton::toggled, this, [this](bool on) {
        if (on) setFromFile(false);
    });
    connect(m_file, &QPushButton::toggled, this, [this](bool on) {
        if (on) setFromFile(true);
    });
    connect(m_scriptPath, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_scriptText = text; // as typed, also when emptied
        follow();
    });
    connect(m_script, &QPlainTextEdit::textChanged, this, [this] {
        m_js = m_script->toPlainText();
        follow();
    });
    for (QLineEdit* field : {m_id, m_title})
        connect(field, &QLineEdit::textChanged, this, [this] { follow(); });
    connect(m_severity, &QComboBox::currentIndexChanged, this, [this] { follow(); });
    connect(m_explanation, &QPlainTextEdit::textChanged, this, [this] { follow(); });
    connect(m_sample, &QPlainTextEdit::textChanged, this, [this] { follow(); });

    m_fileRow->setVisible(m_fromFile);
    m_script->setVisible(!m_fromFile);
    follow();
}

void JavaScriptRuleEditor::setTrialPause(std::chrono::milliseconds pause) {
    m_pause->setInterval(pause);
    if (m_pause->isActive()) m_pause->start();
}

void JavaScriptRuleEditor::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Back from editing the script file elsewhere: read it again, and run it when it changed.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_fromFile) follow();
}

bool JavaScriptRuleEditor::trialPending() const {
    return m_pause->isActive();
}

CustomRuleSpec JavaScriptRuleEditor::saved() const {
    CustomRuleSpec out = m_rule;
    out.id = m_id->text();
    out.message = m_title->text();
    out.severity = AnalysisSeverity(m_severity->currentData().toInt());
    const QString explanation = m_explanation->toPlainText();
    out.explanation = explanation.isEmpty() ? std::nullopt : std::optional(explanation);
    if (m_fromFile) {
        out.js.reset();
        out.script = m_scriptText.value_or(QString());
    } else {
        out.script.reset();
        out.js = m_js.value_or(QString());
    }
    return out;
}

CustomRuleSpec JavaScriptRuleEditor::resolved() const {
    const CustomRuleSpec rule = saved();
    const LintFile read = LintConfigResolver::resolvingScripts(LintFile{{}, std::vector{rule}}, m_home);
    if (!read.customRules || read.customRules->empty()) return rule;
    return read.customRules->front();
}

std::vector<std::pair<QString, bool>> JavaScriptRuleEditor::shownLines() const {
    std::vector<std::pair<QString, bool>> out;
    for (QLabel* line : m_area.lines)
        if (!line->isHidden()) out.emplace_back(line->text(), line->property("note").toBool());
    return out;
}

void JavaScriptRuleEditor::setFromFile(bool on) {
    if (on == m_fromFile) return;
    m_fromFile = on;
    m_fileRow->setVisible(on);
    m_script->setVisible(!on);
    follow();
    adjustSize();
}

void JavaScriptRuleEditor::chooseFile() {
    ModalFileRequest request;
    request.kind = ModalFileRequest::Kind::openFile;
    request.title = u"Choose the Rule's Script"_s;
    request.nameFilters = {u"JavaScript files (*.js *.mjs *.cjs)"_s};
    const QStringList chosen = Modal::choose(request, this);
    if (chosen.isEmpty()) return;
    // The field's change stores the path and reruns the trial.
    m_scriptPath->setText(QFileInfo(chosen.front()).absoluteFilePath());
}

void JavaScriptRuleEditor::follow() {
    const CustomRuleSpec rule = resolved();
    const QString id = m_id->text();
    m_problem = CustomRuleTrial::duplicate(id, m_existing);
    if (!m_problem && m_fromFile && m_scriptText.value_or(QString()).isEmpty())
        m_problem = u"Choose the .js file"_s;
    if (!m_problem) m_problem = rule.problem();

    // The run depends on the script as read, the sample and the ID; the title, severity and
    // explanation change nothing the listed lines show but their words.
    QString key = rule.js.value_or(QString()) + QChar(0) + m_sample->toPlainText() + QChar(0) + id;
    if (m_problem) key += QChar(1);
    if (!m_keySet || key != m_trialKey) {
        m_keySet = true;
        m_trialKey = key;
        ++m_generation; // whatever still runs for the former key is dropped when it comes back
        m_pause->stop();
        if (m_problem)
            m_results.clear();
        else
            m_pause->start();
    }
    showResults();
}

void JavaScriptRuleEditor::showResults() {
    m_area.show(m_problem, CustomRuleTrial::findingCount(m_results), m_results,
                [](QLabel* line, QString text) {
                    const bool note = text.startsWith(u'!');
                    if (note) text.remove(0, 1);
                    text.replace(u'\n', u' ');
                    line->setProperty("note", note);
                    tintRuleLine(line, note ? std::optional(RuleSheetParts::noteOrange) : std::nullopt);
                    line->setText(RuleSheetParts::fitted(text, line->font(),
                                                         RuleSheetParts::lineWidth(scriptSheetWidth), 2));
                });
}

void JavaScriptRuleEditor::runTrial(quint64 generation) {
    const CustomRuleSpec rule = resolved();
    const QString sample = m_sample->toPlainText();
    ++m_trialRuns;
    // A sheet closed before its trial ends takes the watcher with it, so nothing runs then.
    whenReady(this,
              QtConcurrent::run(QThreadPool::globalInstance(),
                                [rule, sample] { return CustomRuleTrial::javaScriptFindings(rule, sample); }),
              [this, generation, sample](const std::vector<SQLDiagnostic>& findings) {
                  if (generation != m_generation) return;
                  m_results = CustomRuleTrial::javaScriptLines(findings, sample);
                  showResults();
                  Q_EMIT trialFinished();
              });
}

void JavaScriptRuleEditor::save() {
    if (m_problem) return;
    Q_EMIT ruleSaved(saved());
    accept();
}

} // namespace orvek
