/*
 * Shows the stored code analysis settings and saves a change as soon as it is made. A change takes
 * one round: load a fresh copy from the store, alter it, save it, then refresh() reads the store
 * back into m_settings and all the controls. The controls are therefore never the source of truth,
 * and a refresh must not set off their change signals. Custom rules are edited in a sheet, at most
 * one at a time, whose result comes back through saveEdited(). The linters section saves for
 * itself and asks for a refresh afterwards.
 */
#include "StudioUI/Settings/CodeAnalysisSettingsPane.h"

#include "SQLKit/Analysis/CodeAnalyzer.h"
#include "StudioUI/Settings/AnalysisRuleRow.h"
#include "StudioUI/Settings/CustomRuleEditor.h"
#include "StudioUI/Settings/CustomRuleTrial.h"
#include "StudioUI/Settings/ExternalLintersSection.h"
#include "StudioUI/Settings/JavaScriptRuleEditor.h"
#include "StudioUI/Settings/RuleSheetParts.h"
#include "StudioUI/Settings/SettingsGlyphs.h"

#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// One line of quiet text that gives way to its neighbours, cut with an ellipsis; text() keeps the
// whole of it.
class AnalysisSummaryLabel : public QLabel {
public:
    using QLabel::QLabel;

    // With no minimum width the layout can squeeze the label below its text's length, where a
    // plain QLabel would hold the row wide.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        // Cut anew at each paint, so the ellipsis follows the label's current width.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
        painter.drawText(contentsRect(), int(alignment()), shown);
    }
};

QLabel* analysisSectionHeader(const QString& title, QWidget* parent) {
    auto* header = new QLabel(title, parent);
    header->setObjectName(u"analysisSectionHeader"_s);
    header->setFont(RuleSheetParts::scaled(parent, 1.0, true));
    return header;
}

// The rows of one section in a quiet frame.
QFrame* analysisSectionBox(QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setFrameShape(QFrame::StyledPanel);
    box->setFrameShadow(QFrame::Plain);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(8, 4, 8, 4);
    rows->setSpacing(0);
    return box;
}

// "Design", "Performance", …: the category's text is its title.
QString analysisCategoryTitle(AnalysisCategory category) {
    return jsonText(category);
}

} // namespace

// Builds the fixed parts once: the built-in rules' rows stay for the pane's life, while the custom
// rules' rows are made again at each refresh.
CodeAnalysisSettingsPane::CodeAnalysisSettingsPane(AnalysisSettingsAccess access, QWidget* parent)
    : QWidget(parent)
    , m_access(std::move(access))
    , m_home(QDir::homePath()) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    m_enabled = new QCheckBox(u"Analyze SQL as you type"_s, this);
    m_restore = new QPushButton(u"Restore Defaults"_s, this);
    // In a dialog Qt makes push buttons auto-default, and Enter pressed elsewhere could then click
    // this one and drop the user's severities.
    m_restore->setAutoDefault(false);
    top->addWidget(m_enabled);
    top->addStretch(1);
    top->addWidget(m_restore);
    column->addLayout(top);

    auto* hint = new QLabel(this);
    hint->setTextFormat(Qt::RichText);
    // The label is rich text for the sake of the code element, so the literal pieces around and
    // inside it are escaped one by one.
    hint->setText(u"A .orveklint.json in the script's folder (or a folder above it) overrides these; "_s
                      .toHtmlEscaped() +
                  u"<code>"_s + u"-- orvek-disable-next-line ID"_s.toHtmlEscaped() + u"</code>"_s +
                  u" comments override both."_s.toHtmlEscaped());
    hint->setWordWrap(true);
    hint->setFont(RuleSheetParts::scaled(this, 0.85));
    hint->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(hint);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content is kept to the viewport's width, so long text has to wrap or be cut rather than
    // scroll sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    m_sections = new QVBoxLayout(content);
    m_sections->setContentsMargins(0, 0, 4, 0);
    m_sections->setSpacing(6);

    // One ID column for every row, at least 60 pixels wide.
    int idWidth = 60;
    const QFontMetrics idMetrics(RuleSheetParts::monospaced(this, 0.95));
    // An ID 70 pixels wide makes the column 76; one of 40 needs only 46 and leaves it at 60.
    for (const AnalysisRule* rule : CodeAnalyzer::builtInRules())
        idWidth = std::max(idWidth, idMetrics.horizontalAdvance(rule->id()) + 6);

    for (AnalysisCategory category : allAnalysisCategories) {
        std::vector<const AnalysisRule*> rules;
        for (const AnalysisRule* rule : CodeAnalyzer::builtInRules())
            if (rule->category() == category) rules.push_back(rule);
        // A category without built-in rules gets neither a header nor an empty box.
        if (rules.empty()) continue;
        m_headers.push_back(analysisSectionHeader(analysisCategoryTitle(category), content));
        m_sections->addWidget(m_headers.back());
        QFrame* box = analysisSectionBox(content);
        for (const AnalysisRule* rule : rules) {
            // The row keeps a reference to the rule, so the built-in rules have to live at least
            // as long as the pane.
            auto* row = new AnalysisRuleRow(*rule, idWidth, box);
            const QString id = rule->id();
            const AnalysisSeverity standard = rule->defaultSeverity();
            connect(row, &AnalysisRuleRow::severityChosen, this,
                    [this, id, standard](AnalysisSeverity chosen) { setRule(id, standard, chosen); });
            box->layout()->addWidget(row);
            m_ruleRows.emplace(id, row);
        }
        m_sections->addWidget(box);
    }

    m_headers.push_back(analysisSectionHeader(u"Custom Rules"_s, content));
    m_sections->addWidget(m_headers.back());
    QFrame* customBox = analysisSectionBox(content);
    // The custom rows have a layout of their own above the buttons, so a rebuild can append rows
    // without ever landing below "Add Custom Rule…".
    m_customList = new QVBoxLayout;
    m_customList->setSpacing(0);
    // QWidget::layout() returns a plain QLayout, which has no addLayout(); the cast relies on
    // analysisSectionBox() having made a QVBoxLayout.
    static_cast<QVBoxLayout*>(customBox->layout())->addLayout(m_customList);
    auto* adding = new QHBoxLayout;
    m_addCustom = new QPushButton(u"Add Custom Rule…"_s, customBox);
    m_addJavaScript = new QPushButton(u"Add JavaScript Rule…"_s, customBox);
    for (QPushButton* b : {m_addCustom, m_addJavaScript}) {
        b->setAutoDefault(false);
        adding->addWidget(b);
    }
    adding->addStretch(1);
    static_cast<QVBoxLayout*>(customBox->layout())->addLayout(adding);
    m_sections->addWidget(customBox);

    m_linters = new ExternalLintersSection(m_access, content);
    // The linters section brings its own header, looked up by object name. The result is null when
    // none is found, which sectionTitles() allows for.
    m_headers.push_back(m_linters->findChild<QLabel*>(u"analysisSectionHeader"_s));
    m_sections->addWidget(m_linters);
    m_sections->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) {
        // Starts from what the store holds now rather than from m_settings, so a change saved
        // elsewhere since the last refresh isn't overwritten.
        CodeAnalysisSettings changed = m_access.load();
        changed.enabled = on;
        store(changed);
    });
    connect(m_restore, &QPushButton::clicked, this, [this] {
        // The severities alone: the switch, the custom rules and the linters stay.
        CodeAnalysisSettings changed = m_access.load();
        changed.rules.clear();
        store(changed);
    });
    connect(m_addCustom, &QPushButton::clicked, this, [this] {
        // With two custom rules the new one is given number 3. The missing index marks it as new,
        // so saving appends it.
        present(CustomRuleTrial::newRegexRule(qsizetype(m_settings.customRules.size()) + 1), std::nullopt);
    });
    connect(m_addJavaScript, &QPushButton::clicked, this, [this] {
        present(CustomRuleTrial::newJavaScriptRule(qsizetype(m_settings.customRules.size()) + 1),
                std::nullopt);
    });
    connect(m_linters, &ExternalLintersSection::settingsSaved, this, [this] { refresh(); });
    // Last, because refresh() touches the switch, the rule rows, the custom list and the linters
    // section, which must all exist by then.
    refresh();
}

void CodeAnalysisSettingsPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The editors change the file too ("Disable rule"): show what it holds now.
    refresh();
}

QStringList CodeAnalysisSettingsPane::sectionTitles() const {
    QStringList out;
    for (QLabel* header : m_headers)
        if (header) out << header->text();
    return out;
}

AnalysisRuleRow* CodeAnalysisSettingsPane::ruleRow(const QString& id) const {
    const auto it = m_ruleRows.find(id);
    return it == m_ruleRows.end() ? nullptr : it->second;
}

// The row is valid only until the next refresh, which replaces the custom rows. An index out of
// range gives null.
QWidget* CodeAnalysisSettingsPane::customRuleRow(int index) const {
    return index >= 0 && index < int(m_customRows.size()) ? m_customRows[size_t(index)] : nullptr;
}

void CodeAnalysisSettingsPane::refresh() {
    // Loaded before anything is shown: the rule rows and the rebuilt custom rows both draw on
    // m_settings.
    m_settings = m_access.load();
    {
        // setChecked() emits toggled when the value changes, and its handler would store the
        // settings and call refresh() again from inside this one.
        const QSignalBlocker quiet(m_enabled);
        m_enabled->setChecked(m_settings.enabled);
    }
    for (const auto& [id, row] : m_ruleRows)
        row->showSettings(m_settings);
    rebuildCustomRules();
    m_linters->refresh();
}

void CodeAnalysisSettingsPane::store(const CodeAnalysisSettings& settings) {
    // The result can be ignored: save() shows the alert itself, and the refresh below shows the
    // outcome either way.
    m_access.save(settings, window());
    // What the file holds now, which after a failed save is what it held before.
    refresh();
}

// Keeps only departures from the defaults. For a rule whose default is warning, choosing error
// stores an entry, and choosing warning again removes it. That is why clearing the map is enough
// to restore the defaults.
void CodeAnalysisSettingsPane::setRule(const QString& id, AnalysisSeverity standard,
                                       AnalysisSeverity chosen) {
    CodeAnalysisSettings changed = m_access.load();
    // An entry in another letter case (a hand-edited file) would still steer the analysis.
    for (auto it = changed.rules.begin(); it != changed.rules.end();)
        it = it.key().compare(id, Qt::CaseInsensitive) == 0 ? changed.rules.erase(it) : std::next(it);
    if (chosen != standard) changed.rules.insert(id, chosen);
    store(changed);
}

void CodeAnalysisSettingsPane::rebuildCustomRules() {
    // Later: the button that asked for this may still be in the middle of its click.
    for (QWidget* row : m_customRows) {
        // Deletion waits for the event loop, so the old row is hidden now; otherwise it would stay
        // visible among the new ones until then.
        row->hide();
        row->deleteLater();
    }
    m_customRows.clear();
    // The add button's parent is the section's box, which thus owns the new rows too.
    QWidget* box = m_addCustom->parentWidget();
    const QFont mono = RuleSheetParts::monospaced(this, 0.95);
    const QFont caption = RuleSheetParts::scaled(this, 0.85);
    for (int index = 0; index < int(m_settings.customRules.size()); ++index) {
        const CustomRuleSpec& rule = m_settings.customRules[size_t(index)];
        auto* row = new QWidget(box);
        row->setObjectName(u"customRule:"_s + rule.id);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        line->setSpacing(8);
        auto* id = new QLabel(rule.id, row);
        id->setTextFormat(Qt::PlainText);
        id->setFont(mono);
        line->addWidget(id);
        if (rule.isJavaScript()) {
            auto* badge = new QLabel(u"JS"_s, row);
            badge->setObjectName(u"badge"_s);
            badge->setFont(RuleSheetParts::scaled(this, 0.75, true));
            badge->setStyleSheet(u"QLabel { padding: 0px 4px; border-radius: 3px; "
                                 u"background-color: rgba(255, 204, 0, 77); }"_s);
            line->addWidget(badge, 0, Qt::AlignVCenter);
        }
        // A rule without a message is summed up by its script, and one with neither gets an empty
        // label that still fills the space.
        const QString summary = !rule.message.isEmpty() ? rule.message : rule.script.value_or(QString());
        auto* summaryLabel = new AnalysisSummaryLabel(summary, row);
        summaryLabel->setObjectName(u"summary"_s);
        summaryLabel->setTextFormat(Qt::PlainText);
        summaryLabel->setForegroundRole(QPalette::PlaceholderText);
        summaryLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Ignored drops the text's length from the layout's sums: the label takes what the other
        // parts of the line leave, so a long script can't push the buttons out of sight.
        summaryLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(summaryLabel, 1);
        auto* severity = new QLabel(jsonText(rule.severity), row);
        severity->setObjectName(u"severity"_s);
        severity->setFont(caption);
        line->addWidget(severity);
        auto* edit = new QPushButton(u"Edit…"_s, row);
        edit->setObjectName(u"edit"_s);
        edit->setAutoDefault(false);
        line->addWidget(edit);
        auto* remove = new QToolButton(row);
        remove->setObjectName(u"delete"_s);
        remove->setAutoRaise(true);
        remove->setIcon(SettingsGlyphs::trash(palette()));
        remove->setToolTip(u"Delete "_s + rule.id);
        remove->setAccessibleName(u"Delete "_s + rule.id);
        line->addWidget(remove);
        // The button remembers a position, not the rule. That works because each refresh rebuilds
        // the rows along with m_settings, so positions and rows change together.
        connect(edit, &QPushButton::clicked, this, [this, index] {
            if (index < int(m_settings.customRules.size()))
                present(m_settings.customRules[size_t(index)], index);
        });
        connect(remove, &QToolButton::clicked, this, [this, index] {
            // At once and without asking, as every change here.
            CodeAnalysisSettings changed = m_access.load();
            // The copy was read just now and may hold fewer rules than when the row was built;
            // erasing past the end would be undefined.
            if (index >= int(changed.customRules.size())) return;
            changed.customRules.erase(changed.customRules.begin() + index);
            store(changed);
        });
        m_customList->addWidget(row);
        m_customRows.push_back(row);
    }
}

// Opens the editor that suits the rule, with `index` its place in the list or none for a new rule.
// Returns at once: the sheet is modal to the window but runs on the event loop, and its result
// arrives by signal.
void CodeAnalysisSettingsPane::present(CustomRuleSpec rule, std::optional<int> index) {
    // Before the fields below are filled: closing the old sheet emits finished, whose handler
    // clears m_editing and m_editingIndex and would otherwise wipe the new values.
    if (m_sheet) m_sheet->close();
    m_editingIndex = index;
    // Copied here because the rule itself is moved into the editor further down.
    m_editing = rule;
    QSet<QString> taken;
    // The rule being edited may keep its own ID: at index 1 of three, only the IDs at 0 and 2 are
    // taken. With no index the comparison is true for each i, so a new rule must avoid them all.
    // Upper case makes the clash independent of letter case.
    for (int i = 0; i < int(m_settings.customRules.size()); ++i)
        if (i != index) taken.insert(m_settings.customRules[size_t(i)].id.toUpper());
    QDialog* sheet = nullptr;
    if (rule.isJavaScript()) {
        auto* editor = new JavaScriptRuleEditor(std::move(rule), std::move(taken), m_home, this);
        editor->setTrialPause(m_trialPause);
        connect(editor, &JavaScriptRuleEditor::ruleSaved, this,
                [this](const CustomRuleSpec& edited) { saveEdited(edited); });
        sheet = editor;
    } else {
        auto* editor = new CustomRuleEditor(std::move(rule), std::move(taken), this);
        connect(editor, &CustomRuleEditor::ruleSaved, this,
                [this](const CustomRuleSpec& edited) { saveEdited(edited); });
        sheet = editor;
    }
    sheet->setWindowModality(Qt::WindowModal);
    // The sheet deletes itself once closed, so nothing here may hold on to it by a plain pointer.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QDialog> guard(sheet);
    connect(sheet, &QDialog::finished, this, [this, guard] {
        // A sheet that has already been replaced must not clear the state of the one that took its
        // place.
        if (m_sheet != guard) return;
        m_sheet = nullptr;
        m_editing.reset();
        m_editingIndex.reset();
    });
    m_sheet = sheet;
    sheet->open();
}

// Relies on m_editingIndex, so ruleSaved has to arrive before the sheet's finished, which resets
// it; after that an edited rule would be appended as a second one.
void CodeAnalysisSettingsPane::saveEdited(const CustomRuleSpec& rule) {
    CodeAnalysisSettings changed = m_access.load();
    // The list may have shrunk while the sheet was open. If index 3 was being edited and only
    // three rules are left, the edit is appended as the fourth instead of written past the end.
    if (!m_editingIndex || *m_editingIndex >= int(changed.customRules.size()))
        changed.customRules.push_back(rule);
    else
        changed.customRules[size_t(*m_editingIndex)] = rule;
    store(changed);
}

} // namespace orvek
