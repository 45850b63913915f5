/*
 * Builds a settings form for an AI endpoint in code and keeps it in step with one settings object.
 * Control runs in a loop: a widget's handler calls a setter on the settings, their change signals
 * run sync(), and sync() reads the settings back into the widgets. The settings are therefore the
 * only source of truth, and the widgets hold nothing that must be saved separately. The loop ends
 * because handlers and sync() compare before they write, listen only to user edits, or run under a
 * signal blocker. The section builders must all have run before the first sync(), which uses the
 * widgets they create.
 */
#include "ToolsUI/AI/AISettingsView.h"

#include "AppLogic/AI/AIAssistantSettings.h"
#include "AppLogic/AI/AIPrompts.h"
#include "OrvekUI/Modal/Modal.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "ToolsUI/AI/AssistantStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

using TestKind = AIAssistantSettings::TestState::Kind;

// "%.1f", whatever the locale.
QString aiOneDecimal(double value) {
    // std::to_chars writes no terminating zero, so the string's length comes from the returned end
    // pointer. It ignores the locale: 0.7 gives "0.7" even where the decimal sign is a comma.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// Text is set as plain, so a "<" in a caption is shown as typed instead of being read as markup.
QLabel* aiCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AssistantStyle::caption(label->font()));
    AssistantStyle::makeSecondary(*label);
    return label;
}

// Works on a copy of the label's palette, so its other colour roles stay. sync() calls it again on
// each pass because the colour of some labels depends on the current state.
void aiTint(QLabel& label, const QColor& color) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

// Grows with its text between `minLines` and `maxLines`.
void aiFitField(QPlainTextEdit& field, int minLines, int maxLines) {
    // The document of a QPlainTextEdit reports its height in lines, not pixels, with wrapped lines
    // counted. With limits 3 and 8, one line gives 3, five give 5 and twelve give 8, after which
    // the field scrolls.
    const int lines = std::clamp(int(field.document()->size().height()), minLines, maxLines);
    const QMargins m = field.contentsMargins();
    // Turns lines into pixels and adds what surrounds the text. Five lines at 16 pixels with a
    // document margin of 4 need 80 + 8, plus the contents margins and the frame on both sides.
    // Leaving those out would cut off part of the last line.
    field.setFixedHeight(lines * field.fontMetrics().lineSpacing() +
                         int(2 * field.document()->documentMargin()) + m.top() + m.bottom() +
                         2 * field.frameWidth());
}

// Both members point at string literals, which live as long as the program, so the table can be
// constexpr and nothing has to be freed.
struct AICapability {
    const char16_t* title;
    const char16_t* detail;
};

// Shown in this order by capabilitiesSection(); a new entry here needs no other change to appear
// in the pane.
constexpr AICapability aiCapabilities[] = {
    {u"Explain Query", u"What the selected SQL (or the statement at the cursor) does, step by step, and "
                       u"anything risky or slow in it."},
    {u"Optimize Query", u"A faster rewrite and any index worth adding. Run with Include Actual Plan first "
                        u"and the plan's summary goes "
                        u"along."},
    {u"Review Execution Plan", u"Run with Include Actual Plan (or Estimated Plan), then press Ask AI to "
                               u"Review on the Execution plan tab: the "
                               u"costly operators, row estimates, warnings such as implicit conversions, and "
                               u"missing indexes go along, and you "
                               u"get the fixes."},
    {u"Explain and Fix Error",
     u"Why the last run failed and the corrected query (the error is sent with its data values taken out)."},
    {u"Write SQL from Description", u"Select a comment such as \u201c-- customers with two orders last "
                                    u"month\u201d and get a query written against "
                                    u"your tables."},
    {u"Chat", u"Ask anything about the current query or SQL Server, with follow-up questions."},
};

} // namespace

// Stores the address of the settings, builds the sections from top to bottom, then connects and
// fills them. The stretch at the end takes up spare height, so the sections stay together at the
// top.
AISettingsView::AISettingsView(AIAssistantSettings& settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(&settings) {
    setObjectName(u"aiSettingsView"_s);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->addWidget(endpointSection());
    column->addWidget(actionRow());
    column->addWidget(contextSection());
    column->addWidget(capabilitiesSection());
    column->addStretch(1);

    // The braces form one initializer list, so the signals in it must share one signature; a
    // signal with other parameters needs its own connect. They all lead to the same full sync(),
    // so a new setting shown in the pane needs its signal here and its read in sync(). With this
    // view as context, the connections end when it is destroyed.
    for (auto signal :
         {&AIAssistantSettings::baseURLChanged, &AIAssistantSettings::modelChanged,
          &AIAssistantSettings::apiKeyChanged, &AIAssistantSettings::temperatureChanged,
          &AIAssistantSettings::schemaScopeChanged, &AIAssistantSettings::rulesChanged,
          &AIAssistantSettings::testStateChanged, &AIAssistantSettings::modelsChanged,
          &AIAssistantSettings::modelsErrorChanged, &AIAssistantSettings::verifiedChanged,
          &AIAssistantSettings::isEnabledChanged, &AIAssistantSettings::isWaitingForKeyringChanged,
          &AIAssistantSettings::keyringErrorChanged})
        connect(&settings, signal, this, [this] { sync(); });
    // No signal has arrived yet at this point, so the widgets would stay empty and the conditional
    // rows visible without this first pass.
    sync();
}

// Creates the widgets and their handlers but fills in no values; that is left to sync(). The box
// owns what is built here through Qt's parent chain, and the members only point into it.
QWidget* AISettingsView::endpointSection() {
    auto* box = new QGroupBox(u"OpenAI-compatible endpoint"_s, this);
    auto* column = new QVBoxLayout(box);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    auto* urlRow = new QHBoxLayout;
    m_baseURL = new QLineEdit(box);
    m_baseURL->setObjectName(u"aiBaseURL"_s);
    m_baseURL->setPlaceholderText(u"https://api.openai.com/v1"_s);
    // textEdited is sent for the user's typing but not for setText(), so sync() can rewrite the
    // field without calling this handler. The model and key fields rely on the same difference.
    connect(m_baseURL, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_settings) m_settings->setBaseURL(text);
    });
    urlRow->addWidget(m_baseURL, 1);
    m_presets = new QToolButton(box);
    m_presets->setText(u"Presets"_s);
    m_presets->setPopupMode(QToolButton::InstantPopup);
    auto* presets = new QMenu(m_presets);
    for (const AIAssistantSettings::Preset& preset : AIAssistantSettings::presets()) {
        // Copied for the lambda, which runs long after the loop's preset reference is gone. The
        // new address reaches the line edit by way of the settings and sync().
        const QString url = preset.url.toString();
        presets->addAction(preset.title, this, [this, url] {
            // The model and the key stay as typed.
            if (m_settings) m_settings->setBaseURL(url);
        });
    }
    m_presets->setMenu(presets);
    urlRow->addWidget(m_presets);
    form->addRow(u"Base URL"_s, urlRow);

    auto* modelRow = new QHBoxLayout;
    m_model = new QLineEdit(box);
    m_model->setObjectName(u"aiModel"_s);
    m_model->setPlaceholderText(u"gpt-4.1-mini, llama3.1, qwen2.5-coder\u2026"_s);
    connect(m_model, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_settings) m_settings->setModel(text);
    });
    modelRow->addWidget(m_model, 1);
    m_models = new QToolButton(box);
    m_models->setText(u"Models"_s);
    m_models->setPopupMode(QToolButton::InstantPopup);
    auto* models = new QMenu(m_models);
    // The list is filled each time the menu is about to open, so it shows the models known at that
    // moment and needs no update from sync().
    connect(models, &QMenu::aboutToShow, this, [this] { fillModelsMenu(); });
    m_models->setMenu(models);
    modelRow->addWidget(m_models);
    form->addRow(u"Model"_s, modelRow);

    m_modelsError = new QLabel(box);
    m_modelsError->setObjectName(u"aiModelsError"_s);
    m_modelsError->setWordWrap(true);
    m_modelsError->setTextFormat(Qt::PlainText);
    m_modelsError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_modelsError->setFont(AssistantStyle::caption(font()));
    // The empty label puts the message in the field column, directly under the model it concerns.
    // sync() hides it while there is no error.
    form->addRow(QString(), m_modelsError);

    m_key = new QLineEdit(box);
    m_key->setObjectName(u"aiKey"_s);
    m_key->setEchoMode(QLineEdit::Password);
    connect(m_key, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_settings) m_settings->setApiKey(text);
    });
    form->addRow(u"API key (leave empty for local servers)"_s, m_key);

    // The keyring may keep the key waiting for its unlock prompt: the pane says so and can stop waiting.
    m_keyringRow = new QWidget(box);
    auto* keyring = new QHBoxLayout(m_keyringRow);
    keyring->setContentsMargins(0, 0, 0, 0);
    auto* keyringSpinner = new QProgressBar(m_keyringRow);
    // A range of 0 to 0 turns a QProgressBar into a busy indicator without a percentage.
    keyringSpinner->setRange(0, 0);
    keyringSpinner->setTextVisible(false);
    keyringSpinner->setFixedSize(36, 6);
    m_keyringSpinner = keyringSpinner;
    keyring->addWidget(m_keyringSpinner);
    m_keyring = new QLabel(m_keyringRow);
    m_keyring->setObjectName(u"aiKeyring"_s);
    m_keyring->setWordWrap(true);
    m_keyring->setTextFormat(Qt::PlainText); // a keyring's error is never markup
    m_keyring->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_keyring->setFont(AssistantStyle::caption(font()));
    keyring->addWidget(m_keyring, 1);
    m_keyringCancel = new QPushButton(u"Cancel"_s, m_keyringRow);
    m_keyringCancel->setObjectName(u"aiKeyringCancel"_s);
    // Inside a dialog a push button is auto-default unless told otherwise, and Enter in a line
    // edit could then press it. The other buttons of this pane switch it off too.
    m_keyringCancel->setAutoDefault(false);
    m_keyringCancel->setToolTip(u"Stop waiting for the keyring; the key it holds stays as it is"_s);
    connect(m_keyringCancel, &QPushButton::clicked, this, [this] {
        if (m_settings) m_settings->cancelKeyringWait();
    });
    keyring->addWidget(m_keyringCancel);
    form->addRow(QString(), m_keyringRow);

    // Icon and text share one widget, so sync() shows or hides them together, depending on whether
    // the settings return a warning.
    m_insecureRow = new QWidget(box);
    auto* insecure = new QHBoxLayout(m_insecureRow);
    insecure->setContentsMargins(0, 0, 0, 0);
    const QColor orange = ExplorerColors::hue(ExplorerColors::Hue::orange, palette());
    insecure->addWidget(AssistantStyle::symbol(u"exclamationmark.triangle.fill"_s, orange, 14, m_insecureRow),
                        0, Qt::AlignTop);
    m_insecure = new QLabel(m_insecureRow);
    m_insecure->setObjectName(u"aiInsecure"_s);
    m_insecure->setWordWrap(true);
    m_insecure->setTextFormat(Qt::PlainText);
    m_insecure->setFont(AssistantStyle::caption(font()));
    aiTint(*m_insecure, orange);
    insecure->addWidget(m_insecure, 1);
    form->addRow(QString(), m_insecureRow);

    m_temperature = new QSlider(Qt::Horizontal, box);
    m_temperature->setObjectName(u"aiTemperature"_s);
    // A slider holds whole numbers, so the temperature is kept in tenths: position 7 stands for
    // 0.7, and the ends are 0.0 and 1.0.
    m_temperature->setRange(0, 10);
    m_temperature->setSingleStep(1);
    m_temperature->setPageStep(1);
    // Compares in tenths before writing, so a position that already matches the setting causes no
    // further change. With 0.7 stored, position 7 is ignored and position 8 stores 0.8. Rounding
    // matters because 10 times a decimal fraction may fall just below the whole number.
    connect(m_temperature, &QSlider::valueChanged, this, [this](int tenths) {
        if (m_settings && std::lround(m_settings->temperature() * 10) != tenths)
            m_settings->setTemperature(tenths / 10.0);
    });
    m_temperatureLabel = new QLabel(box);
    form->addRow(m_temperatureLabel, m_temperature);
    column->addLayout(form);
    column->addWidget(aiCaption(
        u"Works with OpenAI and any server that speaks its chat completions API: Ollama, LM Studio, "
        u"llama.cpp, vLLM, "
        u"OpenRouter and gateways. What's sent: your SQL (with any values typed in it), the definitions of "
        u"the "
        u"tables it uses, and error messages with their values taken out; never result rows. Production "
        u"connections ask first. The key is kept in the keyring."_s,
        box));
    return box;
}

// Starts from an empty menu on each opening; clear() also deletes the actions the menu owns, so
// entries don't pile up. Without settings the menu stays empty.
void AISettingsView::fillModelsMenu() {
    QMenu* menu = m_models->menu();
    menu->clear();
    if (!m_settings) return;
    // With no models the menu gets one disabled line instead: after a failed load it says that
    // none are listed, otherwise it points to Refresh.
    if (m_settings->models().isEmpty())
        menu->addAction(m_settings->modelsError() ? u"No models listed"_s
                                                  : u"Press Refresh to list the server's models"_s)
            ->setEnabled(false);
    for (const QString& id : m_settings->models())
        menu->addAction(id, this, [this, id] {
            if (m_settings) m_settings->setModel(id);
        });
    menu->addSeparator();
    // The request's return value is dropped on purpose; the outcome comes back through the change
    // signals. A new list is seen the next time the menu opens, while an error appears under the
    // model field through sync().
    menu->addAction(u"Refresh"_s, this, [this] {
        if (m_settings) (void)m_settings->loadModels();
    });
}

// The texts and visibility of the on/off button, spinner, icon and status are left to sync(),
// since they depend on the test state.
QWidget* AISettingsView::actionRow() {
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    m_test = new QPushButton(u"Test"_s, row);
    m_test->setAutoDefault(false);
    connect(m_test, &QPushButton::clicked, this, [this] {
        if (m_settings) (void)m_settings->test();
    });
    line->addWidget(m_test);
    m_onOff = new QPushButton(row);
    m_onOff->setAutoDefault(false);
    // Reads the state at the moment of the click, so one button serves both directions; sync()
    // then changes its caption.
    connect(m_onOff, &QPushButton::clicked, this, [this] {
        if (m_settings) m_settings->setEnabled(!m_settings->isEnabled());
    });
    line->addWidget(m_onOff);
    m_clear = new QPushButton(u"Clear Settings\u2026"_s, row);
    m_clear->setAutoDefault(false);
    m_clear->setToolTip(u"Forget the base URL, model and API key"_s);
    connect(m_clear, &QPushButton::clicked, this, [this] { confirmClear(); });
    line->addWidget(m_clear);
    line->addStretch(1);
    auto* spinner = new QProgressBar(row);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(36, 6);
    m_spinner = spinner;
    line->addWidget(m_spinner);
    m_statusIcon = new QLabel(row);
    // The same 14 pixels that sync() uses when it draws the icon.
    m_statusIcon->setFixedSize(14, 14);
    line->addWidget(m_statusIcon);
    m_status = new QLabel(row);
    m_status->setObjectName(u"aiStatus"_s);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setMaximumWidth(420);
    line->addWidget(m_status);
    return row;
}

// Button numbers follow the order of the list, so index 0 is Clear Settings and any other answer
// leaves the settings alone. Reordering the buttons means changing the index below as well. The
// settings pointer is tested after the dialog has answered, not before it opens.
void AISettingsView::confirmClear() {
    ModalAlert alert;
    alert.title = u"Forget the AI settings?"_s;
    alert.text = u"Forget the AI settings?"_s;
    alert.informativeText =
        u"The base URL, model and API key are removed. To only hide the assistant, use Turn Off."_s;
    alert.buttons = {u"Clear Settings"_s, u"Cancel"_s};
    alert.style = ModalAlert::Style::warning;
    const ModalAnswer answer = Modal::run(alert, window());
    if (answer.isButton(0) && m_settings) m_settings->clear();
}

QWidget* AISettingsView::contextSection() {
    auto* box = new QGroupBox(u"Context sent with each request"_s, this);
    auto* column = new QVBoxLayout(box);
    auto* form = new QFormLayout;
    m_scope = new QComboBox(box);
    m_scope->setObjectName(u"aiScope"_s);
    // activated is sent only when the user picks an entry, not when sync() rebuilds the list or
    // sets the index. Indexes 0 and 1 must match the order in which sync() adds the entries.
    connect(m_scope, &QComboBox::activated, this, [this](int index) {
        if (!m_settings) return;
        // The third entry stands for the schemas picked in the panel: choosing it changes nothing.
        if (index == 0) m_settings->setSchemaScope(AISchemaScope::query());
        if (index == 1) m_settings->setSchemaScope(AISchemaScope::database());
    });
    form->addRow(u"Table definitions"_s, m_scope);
    column->addLayout(form);
    m_rulesOn = new QCheckBox(u"Send SQL rules"_s, box);
    m_rulesOn->setObjectName(u"aiRulesOn"_s);
    // toggled is also sent for changes made by code, hence the comparison before writing. The
    // rules are read, changed in one field and stored whole, so the files and the text survive the
    // switch.
    connect(m_rulesOn, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_settings || m_settings->rules().enabled == on) return;
        AIRules rules = m_settings->rules();
        rules.enabled = on;
        m_settings->setRules(rules);
    });
    column->addWidget(m_rulesOn);
    m_files = new QWidget(box);
    m_fileRows = new QVBoxLayout(m_files);
    m_fileRows->setContentsMargins(0, 0, 0, 0);
    m_fileRows->setSpacing(2);
    column->addWidget(m_files);
    m_addFiles = new QPushButton(u"Add Rule Files\u2026"_s, box);
    m_addFiles->setAutoDefault(false);
    connect(m_addFiles, &QPushButton::clicked, this, [this] {
        // An empty choice ends here without a change.
        const QStringList chosen = pickRuleFiles(window());
        if (!m_settings || chosen.isEmpty()) return;
        AIRules rules = m_settings->rules();
        bool added = false;
        // Skips paths already in the list, including one repeated within the same choice. With
        // a.md in use, choosing a.md and b.md appends only b.md; choosing a.md alone stores
        // nothing.
        for (const QString& path : chosen)
            if (!rules.files.contains(path)) {
                rules.files.append(path);
                added = true;
            }
        if (added) m_settings->setRules(rules); // one change, one save
    });
    column->addWidget(m_addFiles, 0, Qt::AlignLeft);
    m_rulesText = new QPlainTextEdit(box);
    m_rulesText->setObjectName(u"aiRulesText"_s);
    m_rulesText->setPlaceholderText(
        u"e.g. Always qualify tables with their schema. Never use SELECT *. Use NOLOCK only in reports."_s);
    // Tab moves on to the next widget instead of typing a tab into the rules, so the keyboard can
    // leave the field.
    m_rulesText->setTabChangesFocus(true);
    // The height is fitted before the early return, because it has to follow the text even when
    // the settings already hold it. The comparison then keeps an unchanged text from being stored
    // again.
    connect(m_rulesText, &QPlainTextEdit::textChanged, this, [this] {
        aiFitField(*m_rulesText, 3, 8);
        if (!m_settings || m_settings->rules().text == m_rulesText->toPlainText()) return;
        AIRules rules = m_settings->rules();
        rules.text = m_rulesText->toPlainText();
        m_settings->setRules(rules);
    });
    auto* rulesForm = new QFormLayout;
    rulesForm->addRow(u"Rules"_s, m_rulesText);
    column->addLayout(rulesForm);
    // No textChanged has been sent for the still empty field, so its starting height of three
    // lines is set here.
    aiFitField(*m_rulesText, 3, 8);
    column->addWidget(
        aiCaption(u"Whole database (or schemas picked in the AI panel) sends up to "_s +
                      QString::number(AIPrompts::maxContextTables) +
                      u" table definitions \u2014 names and column types, never data. Rule files are "
                      u"read each time you ask, so edits to them apply at once; each is capped at "_s +
                      QString::number(20) + u"k characters."_s,
                  box));
    return box;
}

QWidget* AISettingsView::capabilitiesSection() {
    auto* box = new QGroupBox(u"What you can do"_s, this);
    auto* column = new QVBoxLayout(box);
    column->setSpacing(8);
    // QString::fromUtf16 without a length reads up to the terminating zero, which the literals in
    // the table have.
    for (const AICapability& c : aiCapabilities) {
        auto* entry = new QVBoxLayout;
        entry->setSpacing(2);
        auto* title = new QLabel(QString::fromUtf16(c.title), box);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        entry->addWidget(title);
        auto* detail = new QLabel(QString::fromUtf16(c.detail), box);
        detail->setWordWrap(true);
        detail->setTextFormat(Qt::PlainText);
        AssistantStyle::makeSecondary(*detail);
        entry->addWidget(detail);
        column->addLayout(entry);
    }
    column->addWidget(aiCaption(u"Right-click in the SQL editor (Ask AI: \u2026), use Query \u25b8 Ask AI, "
                                u"or open the AI panel on the right "
                                u"with the toolbar's \u2726 button (Ctrl+Shift+A). Answers stream into the "
                                u"panel when it's showing, or their "
                                u"own tab; ask follow-ups there, and each SQL block has Insert, Open in New "
                                u"Tab and Copy. The AI never runs "
                                u"anything itself."_s,
                                box));
    return box;
}

QStringList AISettingsView::pickRuleFiles(QWidget* parent) {
    ModalFileRequest request;
    request.kind = ModalFileRequest::Kind::openFiles;
    request.title = u"Choose your team's SQL rules (Markdown or text)"_s;
    request.nameFilters = {u"SQL rules (*.md *.txt *.text)"_s, u"All files (*)"_s};
    return Modal::choose(request, parent);
}

// Finds the rows by object name among the direct children of the container, so that name is what
// makes a widget count as a current row. The children come in creation order, which is the order
// of the files, and syncFiles() depends on that.
QList<QWidget*> AISettingsView::ruleFileRows() const {
    return m_files->findChildren<QWidget*>(u"aiRuleFile"_s, Qt::FindDirectChildrenOnly);
}

// Rebuilds the rows only when their paths differ from the settings in content or order. Going from
// a.md, b.md to b.md replaces both rows; a change of temperature leaves them untouched. It uses
// m_settings without a test, so the caller must have made one, as sync() does.
void AISettingsView::syncFiles() {
    const QStringList files = m_settings->rules().files;
    const QList<QWidget*> rows = ruleFileRows();
    QStringList shown;
    for (QWidget* row : rows)
        shown << row->property("path").toString();
    if (shown == files) return;
    for (QWidget* row : rows) {
        // A row's own remove button may be the one reporting this change.
        row->setObjectName(QString());
        // deleteLater() destroys the row only after control returns to the event loop. Until then
        // the row must be out of sight, or old and new rows would show together, and without its
        // name, or ruleFileRows() would still count it.
        row->hide();
        row->deleteLater();
    }
    for (const QString& path : files) {
        auto* row = new QWidget(m_files);
        row->setObjectName(u"aiRuleFile"_s);
        // The full path is kept on the row for the comparison above, since the label shows only
        // the file name and two folders may hold files of the same name.
        row->setProperty("path", path);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(AssistantStyle::symbol(u"doc.text"_s, ExplorerColors::secondary(palette()), 14, row));
        auto* name = new QLabel(QFileInfo(path).fileName(), row);
        name->setTextFormat(Qt::PlainText);
        name->setToolTip(path);
        line->addWidget(name);
        line->addStretch(1);
        auto* remove = new QToolButton(row);
        remove->setObjectName(u"aiRuleFileRemove"_s);
        remove->setAutoRaise(true);
        remove->setIcon(QIcon(ExplorerIcons::tinted(u"minus.circle"_s, palette().color(QPalette::WindowText),
                                                    14, devicePixelRatioF())));
        remove->setToolTip(u"Stop using this file"_s);
        // The path is captured by value, so the handler doesn't depend on the list it came from.
        // setRules() may lead back into syncFiles() while this click is still being handled, which
        // is why rows are never deleted on the spot.
        connect(remove, &QToolButton::clicked, this, [this, path] {
            if (!m_settings) return;
            AIRules rules = m_settings->rules();
            rules.files.removeAll(path);
            m_settings->setRules(rules);
        });
        line->addWidget(remove);
        m_fileRows->addWidget(row);
    }
}

// Reads every setting again whichever one changed, so it must be cheap to repeat and must not
// write to the settings. A widget whose signal also fires for changes made by code has to be
// updated under a QSignalBlocker here.
void AISettingsView::sync() {
    if (!m_settings) return;
    AIAssistantSettings& s = *m_settings;
    // Fields being typed in keep their caret: only a change from elsewhere rewrites them.
    if (m_baseURL->text() != s.baseURL()) m_baseURL->setText(s.baseURL());
    if (m_model->text() != s.model()) m_model->setText(s.model());
    if (m_key->text() != s.apiKey()) m_key->setText(s.apiKey());
    // The row serves two cases: waiting, with spinner, Cancel and secondary colour, or an error
    // alone in the error colour. If both hold, the waiting text wins; if neither does, the row is
    // hidden.
    const bool waiting = s.isWaitingForKeyring();
    m_keyringRow->setVisible(waiting || s.keyringError().has_value());
    m_keyringSpinner->setVisible(waiting);
    m_keyringCancel->setVisible(waiting);
    m_keyring->setText(waiting ? AIAssistantSettings::keyringWaitText()
                               : s.keyringError().value_or(QString()));
    aiTint(*m_keyring, waiting ? ExplorerColors::secondary(palette()) : ExplorerColors::errorText(palette()));
    m_modelsError->setVisible(s.modelsError().has_value());
    m_modelsError->setText(s.modelsError().value_or(QString()));
    aiTint(*m_modelsError, ExplorerColors::hue(ExplorerColors::Hue::orange, palette()));
    const std::optional<QString> warning = s.insecureWarning();
    m_insecureRow->setVisible(warning.has_value());
    m_insecure->setText(warning.value_or(QString()));
    {
        // The slider clamps to 0 to 10 and would report the clamped value as if the user had moved
        // it. A setting of 1.5 would become position 10, and the handler would store 1.0 over it;
        // blocked, the setting stays and the label below shows its real value.
        const QSignalBlocker block(m_temperature);
        m_temperature->setValue(int(std::lround(s.temperature() * 10)));
    }
    m_temperatureLabel->setText(u"Temperature "_s + aiOneDecimal(s.temperature()));

    // Test is off while a test runs, and also while the key is both unknown and awaited. A key
    // already known keeps it usable even during a wait.
    const AIAssistantSettings::TestState& state = s.testState();
    // Until the keyring gives the key there is nothing to test it with.
    m_test->setEnabled(state.kind != TestKind::testing && (s.isKeyKnown() || !waiting));
    const bool on = s.isEnabled();
    m_onOff->setText(on ? u"Turn Off"_s : u"Turn On"_s);
    m_onOff->setToolTip(on ? u"Hide the AI assistant; the settings and key are kept"_s
                           : u"Show the AI assistant again"_s);
    m_spinner->setVisible(state.kind == TestKind::testing);
    QString status;
    QString symbol;
    QColor color = ExplorerColors::secondary(palette());
    const QColor green = ExplorerColors::hue(ExplorerColors::Hue::green, palette());
    // Picks text, icon and colour together. Failed and passed show the test's own message with an
    // icon; testing leaves both empty because the spinner speaks for it; idle shows text without
    // an icon.
    switch (state.kind) {
    case TestKind::failed:
        status = state.message;
        symbol = u"xmark"_s;
        color = ExplorerColors::errorText(palette());
        break;
    case TestKind::testing:
        break;
    case TestKind::passed:
        status = state.message;
        symbol = u"checkmark.circle"_s;
        color = green;
        break;
    case TestKind::idle:
        // The order of these tests matters: ready comes first, then a key still awaited, which
        // leaves the status empty, and only then on or off. Testing "on" earlier would show "Not
        // tested" while the keyring has yet to answer.
        if (on && s.isReady()) {
            status = u"Ready"_s;
            color = green;
        } else if (!s.isKeyKnown() && waiting) {
            // Whether it was tested is known once the keyring gives the key; the key's line says it waits.
        } else if (on) {
            status = u"Not tested"_s;
        } else {
            status = s.isTested() ? u"Off (settings kept)"_s : u"Off"_s;
        }
        break;
    }
    m_status->setVisible(!status.isEmpty());
    m_status->setText(status);
    // Only a failure message can be selected with the mouse, so that it can be copied; switching
    // it back matters because the same label shows the other states.
    m_status->setTextInteractionFlags(state.kind == TestKind::failed ? Qt::TextSelectableByMouse
                                                                     : Qt::NoTextInteraction);
    aiTint(*m_status, color);
    m_statusIcon->setVisible(!symbol.isEmpty());
    if (!symbol.isEmpty())
        m_statusIcon->setPixmap(ExplorerIcons::tinted(symbol, color, 14, devicePixelRatioF()));

    const AISchemaScope& scope = s.schemaScope();
    {
        // The entries are rebuilt on each pass because the third one carries the chosen schema
        // names and exists only for that scope. For schemas dbo and sales it reads "Schemas: dbo,
        // sales" and is selected as index 2; for the other two scopes the list ends at index 1.
        const QSignalBlocker block(m_scope);
        m_scope->clear();
        m_scope->addItems({u"Tables in the query"_s, u"Whole database"_s});
        if (scope.kind == AISchemaScope::Kind::schemas)
            m_scope->addItem(u"Schemas: "_s + scope.schemas.join(u", "_s));
        m_scope->setCurrentIndex(scope.kind == AISchemaScope::Kind::query      ? 0
                                 : scope.kind == AISchemaScope::Kind::database ? 1
                                                                               : 2);
    }
    {
        const QSignalBlocker block(m_rulesOn);
        m_rulesOn->setChecked(s.rules().enabled);
    }
    // setPlainText() resets the caret and the undo history, so it must not run when the field
    // already holds the text, as it does after each keystroke of the user.
    if (m_rulesText->toPlainText() != s.rules().text) {
        const QSignalBlocker block(m_rulesText);
        m_rulesText->setPlainText(s.rules().text);
        // The blocker also silences the handler that normally fits the height, so it is done by
        // hand.
        aiFitField(*m_rulesText, 3, 8);
    }
    syncFiles();
}

} // namespace orvek
