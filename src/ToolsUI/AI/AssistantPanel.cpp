/*
 * Builds the pane's widgets once in the constructor and afterwards only refreshes them from the
 * two models. m_body switches between the not-ready page and the ready page; inside the ready page
 * m_conversation switches between the starter and the chat view. Controls write into the models or
 * call the given actions, and the models' signals come back into sync, syncChat and syncQuestion,
 * which block the controls' own signals where an echo would result. When either model is missing
 * at construction, only the header and a blank body are made and the members for the rest stay
 * null.
 */
#include "ToolsUI/AI/AssistantPanel.h"

#include "AppLogic/AI/AIAssistantSettings.h"
#include "AppLogic/AI/AIPanelModel.h"
#include "OrvekUI/Commands/ViewChord.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "ToolsUI/AI/AIChatView.h"
#include "ToolsUI/AI/AssistantStyle.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The order fixes both the place of each button in the grid and its index in m_actionButtons,
// which actionButton relies on. AIAction::chat has no button here.
constexpr AIAction panelQuickActions[] = {AIAction::explain, AIAction::optimize, AIAction::reviewPlan,
                                          AIAction::fixError, AIAction::write};

// The colour is drawn into the pixmap, so an icon made here does not follow a later palette
// change; tintSymbols makes it again. `turn` is in degrees, and 0 leaves the symbol as drawn.
QIcon panelIcon(const QString& symbol, const QWidget& widget, int turn = 0) {
    QPixmap pixmap = ExplorerIcons::tinted(symbol, widget.palette().color(QPalette::WindowText), 16,
                                           widget.devicePixelRatioF());
    if (turn) pixmap = pixmap.transformed(QTransform().rotate(turn), Qt::SmoothTransformation);
    return QIcon(pixmap);
}

// The tint comes from the parent's palette. The button shows no text, so the tooltip also serves
// as its name for screen readers.
QToolButton* panelHeaderButton(const QString& symbol, const QString& help, QWidget* parent, int turn = 0) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(panelIcon(symbol, *parent, turn));
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

// Grows with its text from one line to `maxLines`.
void panelFitField(QPlainTextEdit& field, int maxLines) {
    // The layout of a QPlainTextEdit gives the document height in lines, not pixels, so it can be
    // clamped as a line count: an empty field counts as 1, and 7 lines with maxLines 5 give 5,
    // after which the field scrolls.
    const int lines = std::clamp(int(field.document()->size().height()), 1, maxLines);
    const QMargins m = field.contentsMargins();
    // The fixed height has to cover all that surrounds the text as well, or the last line would be
    // cut. With 3 lines of 16 pixels, a document margin of 4, no contents margins and a frame of 1
    // it is 48 + 8 + 2 = 58.
    field.setFixedHeight(lines * field.fontMetrics().lineSpacing() +
                         int(2 * field.document()->documentMargin()) + m.top() + m.bottom() +
                         2 * field.frameWidth());
}

} // namespace

// Neither model is owned: both are kept as QPointer, so they turn null if the model goes first,
// and the handlers that outlive them test for that. The callbacks may be empty and are tested
// before each call.
AssistantPanel::AssistantPanel(AIPanelModel* panel, AIAssistantSettings* settings, AIChatRoutes host,
                               AIPanelActions actions, bool pinned, std::function<void(bool)> setPinned,
                               std::function<void()> onHide, QWidget* parent)
    : QWidget(parent)
    , m_panel(panel)
    , m_settings(settings)
    , m_host(std::move(host))
    , m_actions(std::move(actions))
    , m_pinned(pinned)
    , m_setPinned(std::move(setPinned))
    , m_onHide(std::move(onHide)) {
    setObjectName(u"assistantPanel"_s);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(AssistantStyle::divider(this));
    m_body = new QStackedWidget(this);
    column->addWidget(m_body, 1);
    // The header exists by now, but no page, control or connection does, so this return leaves the
    // sync functions without a caller. The two chat buttons are turned off here because sync never
    // gets to do it.
    if (!m_panel || !m_settings) {
        m_body->addWidget(new QWidget(m_body));
        m_newChat->setEnabled(false);
        m_openInTab->setEnabled(false);
        return;
    }
    m_notReady = makeNotReady();
    m_body->addWidget(m_notReady);
    m_ready = new QWidget(m_body);
    auto* ready = new QVBoxLayout(m_ready);
    ready->setContentsMargins(0, 0, 0, 0);
    ready->setSpacing(0);
    ready->addWidget(makeControls());
    ready->addWidget(AssistantStyle::divider(m_ready));
    m_conversation = new QStackedWidget(m_ready);
    m_starter = makeStarter();
    m_conversation->addWidget(m_starter);
    ready->addWidget(m_conversation, 1);
    m_body->addWidget(m_ready);

    AIAssistantSettings* s = m_settings;
    // One handler serves all of these, as sync reads the whole state again whatever changed. The
    // list only compiles while the signals share one signature.
    for (auto signal : {&AIAssistantSettings::baseURLChanged, &AIAssistantSettings::modelChanged,
                        &AIAssistantSettings::apiKeyChanged, &AIAssistantSettings::verifiedChanged,
                        &AIAssistantSettings::isEnabledChanged, &AIAssistantSettings::schemaScopeChanged,
                        &AIAssistantSettings::rulesChanged})
        connect(s, signal, this, [this] { sync(); });
    // The wait ends before the settings take in the key it gave (which may be the empty one they
    // had): the page follows a turn later, as the keyring left them.
    connect(
        s, &AIAssistantSettings::isWaitingForKeyringChanged, this, [this] { sync(); }, Qt::QueuedConnection);
    // The chat and the question are followed separately, so typing a draft does not run through
    // the page and settings refresh.
    connect(m_panel, &AIPanelModel::chatChanged, this, [this] { syncChat(); });
    connect(m_panel, &AIPanelModel::draftChanged, this, [this] { syncQuestion(); });
    connect(m_panel, &AIPanelModel::includeQueryChanged, this, [this] { syncQuestion(); });
    // First fill, possible only now that both pages and all controls exist. syncChat ends in sync,
    // so this also picks the page to show.
    syncChat();
    syncQuestion();
}

// There is no default case, so a compiler can warn when an action is added without a label; a
// value outside the enumeration gives an empty string.
QString AssistantPanel::shortTitle(AIAction action) {
    switch (action) {
    case AIAction::explain:
        return u"Explain"_s;
    case AIAction::optimize:
        return u"Optimize"_s;
    case AIAction::reviewPlan:
        return u"Review Plan"_s;
    case AIAction::fixError:
        return u"Fix Error"_s;
    case AIAction::write:
        return u"Write SQL"_s;
    case AIAction::chat:
        return u"Chat"_s;
    }
    return {};
}

// Works on a copy and returns the new scope. With a and b chosen, switching b off gives a alone,
// and switching a off after that leaves no name and returns to the query's tables. Under a scope
// of another kind the list starts empty, so its schemas are not carried over.
AISchemaScope AssistantPanel::toggled(const AISchemaScope& scope, const QString& name, bool on) {
    QStringList names = scope.kind == AISchemaScope::Kind::schemas ? scope.schemas : QStringList();
    // Removing the name first also keeps it from being listed twice: switching a on with a and b
    // chosen gives b, a.
    names.removeAll(name);
    if (on) {
        names.append(name);
        return AISchemaScope::inSchemas(names);
    }
    return names.isEmpty() ? AISchemaScope::query() : AISchemaScope::inSchemas(names);
}

// Runs in every case, with or without models, so the handlers made here test m_panel and the
// callbacks at the click.
QWidget* AssistantPanel::makeHeader() {
    auto* header = new QWidget(this);
    header->setFixedHeight(28);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(4);
    m_headerSymbol = AssistantStyle::symbol(u"sparkles"_s, palette().color(QPalette::WindowText), 16, header);
    row->addWidget(m_headerSymbol);
    auto* title = new QLabel(u"AI Assistant"_s, header);
    title->setObjectName(u"assistantTitle"_s);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    row->addWidget(title);
    row->addStretch(1);
    m_newChat = panelHeaderButton(u"square.and.pencil"_s, u"New chat"_s, header);
    connect(m_newChat, &QToolButton::clicked, this, [this] {
        if (m_panel) m_panel->reset();
    });
    row->addWidget(m_newChat);
    m_openInTab = panelHeaderButton(u"rectangle.portrait.and.arrow.right"_s,
                                    u"Open this conversation in a tab"_s, header);
    connect(m_openInTab, &QToolButton::clicked, this, [this] {
        if (!m_panel) return;
        // handOff gives the chat out of the panel model; a null result opens nothing. The shared
        // pointer is moved on to the tab, so no reference stays behind in this handler.
        if (std::shared_ptr<AIChatModel> chat = m_panel->handOff(); chat && m_actions.openInTab)
            m_actions.openInTab(std::move(chat));
    });
    row->addWidget(m_openInTab);
    m_options = panelHeaderButton(u"ellipsis"_s, u"Options"_s, header, 90);
    m_options->setPopupMode(QToolButton::InstantPopup);
    // A button with a menu draws an arrow beside its icon; this hides it so that only the dots
    // show.
    m_options->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0px; }"_s);
    m_optionsMenu = new QMenu(m_options);
    // The entries are made anew before each opening, so their marks and icons match the state of
    // that moment.
    connect(m_optionsMenu, &QMenu::aboutToShow, this, [this] { fillOptionsMenu(); });
    m_options->setMenu(m_optionsMenu);
    fillOptionsMenu();
    row->addWidget(m_options);
    m_hide = panelHeaderButton(u"minus"_s, u"Hide the AI assistant (Ctrl+Shift+A)"_s, header);
    connect(m_hide, &QToolButton::clicked, this, [this] {
        if (m_onHide) m_onHide();
    });
    row->addWidget(m_hide);
    return header;
}

// The symbols are tinted from the palette when made; a theme switched while the panel lives would
// leave them in the old one's colours (dark glyphs on a dark header).
void AssistantPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // m_scopeSymbol is the last tinted label to be made, after the header and the not-ready page.
    // While it is null, tintSymbols could meet labels that do not exist yet; once it is set,
    // everything touched there is in place.
    if (event->type() == QEvent::PaletteChange && m_scopeSymbol) tintSymbols();
}

// Repeats the symbol names, sizes, colours and the quarter turn used when the widgets were made. A
// change to one of them there has to be made here too, or the look shifts at the first theme
// change.
void AssistantPanel::tintSymbols() {
    const double ratio = devicePixelRatioF();
    const QPalette& p = palette();
    m_headerSymbol->setPixmap(ExplorerIcons::tinted(u"sparkles"_s, p.color(QPalette::WindowText), 16, ratio));
    m_notReadySymbol->setPixmap(ExplorerIcons::tinted(u"sparkles"_s, ExplorerColors::tertiary(p), 40, ratio));
    m_scopeSymbol->setPixmap(ExplorerIcons::tinted(u"tablecells"_s, ExplorerColors::secondary(p), 14, ratio));
    m_newChat->setIcon(panelIcon(u"square.and.pencil"_s, *this));
    m_openInTab->setIcon(panelIcon(u"rectangle.portrait.and.arrow.right"_s, *this));
    m_options->setIcon(panelIcon(u"ellipsis"_s, *this, 90));
    m_hide->setIcon(panelIcon(u"minus"_s, *this));
    // The menu entries carry tinted icons as well, so they are rebuilt along with the rest.
    fillOptionsMenu();
}

void AssistantPanel::fillOptionsMenu() {
    m_optionsMenu->clear();
    // Either entry flips the state, marked or not; the window records it and tells the panel.
    const auto entry = [this](const QString& title, const QString& symbol, bool marked) {
        QAction* action = m_optionsMenu->addAction(panelIcon(symbol, *this), title);
        action->setCheckable(true);
        action->setChecked(marked);
        connect(action, &QAction::triggered, this, [this] {
            if (m_setPinned) m_setPinned(!m_pinned);
        });
    };
    // The two marks are opposites of one flag, so exactly one entry is ticked after each fill.
    entry(u"Pinned (Docked)"_s, u"pin"_s, m_pinned);
    entry(u"Auto-Hide"_s, u"pin.slash"_s, !m_pinned);
}

// Only records the state and redraws the marks. It does not call m_setPinned, so the window can
// call this in answer to that callback without going round in a circle.
void AssistantPanel::setPinned(bool pinned) {
    m_pinned = pinned;
    fillOptionsMenu();
}

// The label and the button get no text here; sync sets both, since they depend on whether the
// assistant is off, not set up or waiting for the keyring.
QWidget* AssistantPanel::makeNotReady() {
    auto* page = new QWidget(m_body);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(10);
    column->addStretch(1);
    m_notReadySymbol = AssistantStyle::symbol(u"sparkles"_s, ExplorerColors::tertiary(palette()), 40, page);
    column->addWidget(m_notReadySymbol, 0, Qt::AlignHCenter);
    m_notReadyText = new QLabel(page);
    m_notReadyText->setObjectName(u"assistantNotReady"_s);
    m_notReadyText->setWordWrap(true);
    m_notReadyText->setAlignment(Qt::AlignHCenter);
    AssistantStyle::makeSecondary(*m_notReadyText);
    column->addWidget(m_notReadyText);
    m_notReadyButton = new QPushButton(page);
    m_notReadyButton->setAutoDefault(false);
    connect(m_notReadyButton, &QPushButton::clicked, this, [this] {
        if (!m_settings) return;
        // Read again: the state may have changed since the title was set.
        if (m_settings->isEnabled()) {
            if (m_actions.openSettings) m_actions.openSettings();
        } else {
            // Only the setting is changed here. The page follows through isEnabledChanged, which
            // is connected to sync.
            m_settings->setEnabled(true);
        }
    });
    column->addWidget(m_notReadyButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

// Builds the upper part of the ready page: quick actions, scope, context line and rules switch.
// The last three are left without their values, which sync fills in once the assistant is ready.
QWidget* AssistantPanel::makeControls() {
    auto* controls = new QWidget(m_ready);
    auto* column = new QVBoxLayout(controls);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    auto* grid = new QGridLayout;
    grid->setSpacing(6);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    int i = 0;
    for (AIAction action : panelQuickActions) {
        auto* button = new QPushButton(shortTitle(action), controls);
        button->setObjectName(u"assistantAction_"_s + AIActions::rawValue(action));
        button->setAutoDefault(false);
        button->setFont(AssistantStyle::caption(button->font()));
        button->setToolTip(AIActions::title(action) +
                           u" \u2014 on the selection, or the statement at the cursor"_s);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(button, &QPushButton::clicked, this, [this, action] {
            if (m_actions.run) m_actions.run(action);
        });
        // Two buttons to a row: index 3 lands in row 1, column 1, and the fifth, index 4, stands
        // alone in row 2, column 0.
        grid->addWidget(button, i / 2, i % 2);
        // Appended in the order of panelQuickActions, so that the same index finds the button
        // again in actionButton.
        m_actionButtons.push_back(button);
        ++i;
    }
    column->addLayout(grid);

    auto* scopeRow = new QHBoxLayout;
    scopeRow->setSpacing(6);
    m_scopeSymbol =
        AssistantStyle::symbol(u"tablecells"_s, ExplorerColors::secondary(palette()), 14, controls);
    scopeRow->addWidget(m_scopeSymbol);
    m_scope = new QToolButton(controls);
    m_scope->setObjectName(u"assistantScope"_s);
    m_scope->setAutoRaise(true);
    m_scope->setPopupMode(QToolButton::InstantPopup);
    m_scope->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_scope->setFont(AssistantStyle::caption(m_scope->font()));
    m_scopeMenu = new QMenu(m_scope);
    connect(m_scopeMenu, &QMenu::aboutToShow, this, [this] { fillScopeMenu(); });
    m_scope->setMenu(m_scopeMenu);
    scopeRow->addWidget(m_scope);
    scopeRow->addStretch(1);
    column->addLayout(scopeRow);

    m_context = new QLabel(controls);
    m_context->setObjectName(u"assistantContext"_s);
    m_context->setWordWrap(true);
    // The summary comes from outside the panel, so it is shown literally; with automatic
    // detection, text that looks like markup would be rendered as such.
    m_context->setTextFormat(Qt::PlainText);
    QFont small = AssistantStyle::caption(m_context->font());
    // A font sized in pixels reports a point size of -1 and is left as it is. Otherwise a 10 point
    // font becomes 8.5 as a caption and about 8.1 here.
    if (small.pointSizeF() > 0) small.setPointSizeF(small.pointSizeF() * 0.95);
    m_context->setFont(small);
    AssistantStyle::makeSecondary(*m_context);
    column->addWidget(m_context);

    m_rules = new QCheckBox(controls);
    m_rules->setObjectName(u"assistantRules"_s);
    m_rules->setFont(AssistantStyle::caption(m_rules->font()));
    connect(m_rules, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_settings) return;
        // The rules are copied, one flag is changed and the whole is written back, so the files
        // and text in them stay as they are. When the flag already matches, nothing is written.
        AIRules rules = m_settings->rules();
        if (rules.enabled == on) return;
        rules.enabled = on;
        m_settings->setRules(rules);
    });
    column->addWidget(m_rules);
    return controls;
}

// Runs on each opening, so the schema list and the ticks are as fresh as the callback and the
// settings at that time. Without a schemas callback, or with an empty list from it, only the two
// fixed choices are offered.
void AssistantPanel::fillScopeMenu() {
    m_scopeMenu->clear();
    if (!m_settings) return;
    // Each entry captures this guarded pointer by value, so a click after the settings are gone
    // does nothing.
    QPointer<AIAssistantSettings> settings = m_settings;
    m_scopeMenu->addAction(u"Tables in the query"_s, this, [settings] {
        if (settings) settings->setSchemaScope(AISchemaScope::query());
    });
    m_scopeMenu->addAction(u"Whole database"_s, this, [settings] {
        if (settings) settings->setSchemaScope(AISchemaScope::database());
    });
    const QStringList names = m_actions.schemas ? m_actions.schemas() : QStringList();
    if (names.isEmpty()) return;
    m_scopeMenu->addSeparator();
    m_scopeMenu->addSection(u"Selected schemas"_s);
    // This copy serves the ticks only. The click handler below reads the scope again, so it
    // toggles the name in the choice that holds at the click, not in the one seen when the menu
    // was filled.
    const AISchemaScope scope = m_settings->schemaScope();
    for (const QString& name : names) {
        QAction* entry = m_scopeMenu->addAction(name);
        entry->setCheckable(true);
        entry->setChecked(scope.kind == AISchemaScope::Kind::schemas && scope.schemas.contains(name));
        connect(entry, &QAction::triggered, this, [settings, name](bool on) {
            if (settings) settings->setSchemaScope(toggled(settings->schemaScope(), name, on));
        });
    }
}

// The page shown while the panel model has no chat. The question field and the include switch are
// views of the panel model, filled by syncQuestion.
QWidget* AssistantPanel::makeStarter() {
    auto* page = new QWidget(m_conversation);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    column->addStretch(1);
    auto* hint =
        new QLabel(u"Ask about the current query, or use a button above. Answers stay here; Open in Tab "
                   u"moves a conversation to its own tab."_s,
                   page);
    hint->setWordWrap(true);
    AssistantStyle::makeSecondary(*hint);
    column->addWidget(hint);
    column->addStretch(1);
    column->addWidget(AssistantStyle::divider(page));
    m_question = new QPlainTextEdit(page);
    m_question->setObjectName(u"assistantQuestion"_s);
    m_question->setPlaceholderText(u"Ask anything\u2026"_s);
    // Tab moves on to the next control instead of putting a tab character into the question.
    m_question->setTabChangesFocus(true);
    m_question->installEventFilter(this);
    // Fits the height to the new text, then passes it to the model. The comparison ends the round
    // trip: text that the model already holds is not set again.
    connect(m_question, &QPlainTextEdit::textChanged, this, [this] {
        panelFitField(*m_question, 5);
        if (m_panel && m_question->toPlainText() != m_panel->draft())
            m_panel->setDraft(m_question->toPlainText());
    });
    column->addWidget(m_question);
    auto* row = new QHBoxLayout;
    m_include = new QCheckBox(u"Include the current query"_s, page);
    m_include->setFont(AssistantStyle::caption(m_include->font()));
    connect(m_include, &QCheckBox::toggled, this, [this](bool on) {
        if (m_panel) m_panel->setIncludeQuery(on);
    });
    row->addWidget(m_include);
    row->addStretch(1);
    m_send = new QPushButton(u"Send"_s, page);
    m_send->setAutoDefault(false);
    m_send->setToolTip(u"Send (Ctrl+Return)"_s);
    connect(m_send, &QPushButton::clicked, this, [this] { send(); });
    row->addWidget(m_send);
    column->addLayout(row);
    // The chord, the button and plain Return in the field all end in send, which ignores a blank
    // question.
    ViewChord::bind(page, QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { send(); });
    // Sets the height for the empty field. Nothing else would do it at the start, as textChanged
    // has not fired and syncQuestion leaves a field alone whose text already matches.
    panelFitField(*m_question, 5);
    return page;
}

// Return and the keypad's Enter send, and the event is swallowed so that no line break enters the
// text. With Shift held the key goes through to the field, which starts a new line.
bool AssistantPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_question && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            send();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The context summary is fetched through a callback and has no signal connected here, so it is
// read again whenever the panel is shown.
void AssistantPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_panel && m_settings) sync();
}

// The question comes from the model's draft, which the field keeps up to date, so this works the
// same for the key, the button and a caller from outside. Text of spaces and line breaks alone is
// not sent and stays in the field.
void AssistantPanel::send() {
    if (!m_panel) return;
    const QString question = m_panel->draft().trimmed();
    if (question.isEmpty()) return;
    // The draft is emptied before the question is handed on, and the local copy is what gets sent.
    // A draft written by the send action is therefore not wiped out afterwards.
    m_panel->setDraft(QString());
    if (m_actions.send) m_actions.send(question);
}

// Null for an action without a button, such as chat, and null for all of them when the panel was
// made without models, because the vector is then empty.
QPushButton* AssistantPanel::actionButton(AIAction action) const {
    for (size_t i = 0; i < std::size(panelQuickActions); ++i)
        if (panelQuickActions[i] == action) return i < m_actionButtons.size() ? m_actionButtons[i] : nullptr;
    return nullptr;
}

// Derived from the models, not from the page on show. Readiness comes first: a chat that is still
// held counts as notReady while the assistant cannot be used.
QString AssistantPanel::state() const {
    if (!m_panel || !m_settings || !m_settings->isReady()) return u"notReady"_s;
    return m_panel->chat() ? u"conversation"_s : u"starter"_s;
}

// Reads everything from the models again, so it may be called at any time and as often as needed
// once the header and, with models, the pages exist.
void AssistantPanel::sync() {
    // The header's buttons come before the return below because they exist even without models.
    const bool hasChat = m_panel && m_panel->chat();
    m_newChat->setEnabled(hasChat);
    m_openInTab->setEnabled(hasChat);
    if (!m_panel || !m_settings) return;
    const bool ready = m_settings->isReady();
    m_body->setCurrentWidget(ready ? m_ready : m_notReady);
    const bool on = m_settings->isEnabled();
    // Until the keyring gives the key the assistant isn't ready, but not for want of setting up.
    const bool reading = on && m_settings->isWaitingForKeyring() && !m_settings->isKeyKnown();
    // Off is decided by the switch alone, even while the keyring is being asked. When on, the wait
    // text appears only as long as the key is unknown; in every other case that isn't ready the
    // setup hint is shown.
    m_notReadyText->setText(
        reading ? AIAssistantSettings::keyringWaitText()
        : on    ? u"Set up an OpenAI-compatible endpoint (OpenAI, Anthropic, Ollama, LM Studio\u2026) "
               u"and press Test to use the assistant here."_s
             : u"The AI assistant is turned off."_s);
    m_notReadyButton->setText(on ? u"Open Settings \u25b8 AI"_s : u"Turn On"_s);
    // The controls below sit on the hidden page; they are filled when a later change makes the
    // assistant ready.
    if (!ready) return;
    m_scope->setText(m_settings->schemaScope().title());
    m_context->setText(m_actions.contextSummary ? m_actions.contextSummary() : QString());
    const AIRules& rules = m_settings->rules();
    {
        // Without the block, setChecked would fire toggled and send the value back to the settings
        // it was just read from.
        const QSignalBlocker block(m_rules);
        m_rules->setChecked(rules.enabled);
    }
    m_rules->setText(u"Use SQL rules ("_s + rules.summary() + u")"_s);
    // With no rule files or text there is nothing to switch, so the box is disabled and its
    // tooltip says where to add some.
    m_rules->setEnabled(!rules.isEmpty());
    m_rules->setToolTip(rules.isEmpty() ? u"Add rule files or text in Settings \u25b8 AI"_s
                                        : u"Send your team's SQL rules with every request"_s);
}

// Called from the constructor and from the panel model's own signal, so m_panel is not null here.
// The view is kept as long as the model holds the same chat, and is replaced or dropped when it
// holds another or none.
void AssistantPanel::syncChat() {
    const std::shared_ptr<AIChatModel>& chat = m_panel->chat();
    if (!m_chatView || m_chatView->chat() != chat) {
        if (m_chatView) {
            m_conversation->removeWidget(m_chatView);
            // The view leaves the stack at once but is destroyed only when control is back in the
            // event loop, so a call that began inside it can still finish.
            m_chatView->deleteLater();
            m_chatView = nullptr;
        }
        if (chat) {
            m_chatView = new AIChatView(chat, m_host, true, m_conversation);
            m_conversation->addWidget(m_chatView);
        }
    }
    // The cast gives both branches one type, as the starter is a plain QWidget.
    m_conversation->setCurrentWidget(m_chatView ? static_cast<QWidget*>(m_chatView) : m_starter);
    // The New chat and Open in tab buttons depend on whether there is a chat, so they are
    // refreshed too.
    sync();
}

void AssistantPanel::syncQuestion() {
    // While the user types, field and draft are already equal and the text is left alone. Setting
    // it again would move the cursor and clear the undo history.
    if (m_question->toPlainText() != m_panel->draft()) {
        const QSignalBlocker block(m_question);
        m_question->setPlainText(m_panel->draft());
        m_question->moveCursor(QTextCursor::End);
        // textChanged is blocked here, so the height has to be fitted by hand.
        panelFitField(*m_question, 5);
    }
    {
        const QSignalBlocker block(m_include);
        m_include->setChecked(m_panel->includeQuery());
    }
    // The same test as in send: a draft of blanks leaves the button off.
    m_send->setEnabled(!m_panel->draft().trimmed().isEmpty());
}

} // namespace orvek
