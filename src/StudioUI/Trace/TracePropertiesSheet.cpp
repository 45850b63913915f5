/*
 * Builds the sheet around one TracePropertiesModel: the three tabs edit it directly, and its
 * signals drive refresh() for the message and the Run button and rebuildMenus() for the named
 * setups. User actions go to the model first, and failed() puts an error in the bar. Run and
 * Cancel then reach the presenter through Actions. The model is held by a QPointer because it can
 * go before the sheet does, so methods check it before use.
 */
#include "StudioUI/Trace/TracePropertiesSheet.h"

#include "OrvekUI/Modal/Modal.h"
#include "OrvekUI/Style/Divider.h"
#include "StudioUI/Trace/TraceColumnsTab.h"
#include "StudioUI/Trace/TraceEventsTab.h"
#include "StudioUI/Trace/TraceFiltersTab.h"
#include "StudioUI/Trace/TracePropertiesStyle.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// A menu item's title as given: "&" is a mnemonic marker to a menu, so a name with one in it
// would lose it and underline the next letter.
QString traceSetupMenuTitle(const QString& name) {
    QString title = name;
    // A setup named "R&D" becomes "R&&D", which the menu draws as "R&D".
    title.replace(u'&', u"&&"_s);
    return title;
}

} // namespace

TracePropertiesSheet::TracePropertiesSheet(TracePropertiesModel& model, PropertiesTab tab, Actions actions,
                                           QWidget* parent)
    : QDialog(parent)
    , m_model(&model)
    , m_actions(std::move(actions)) {
    setWindowTitle(u"Trace Properties"_s);
    setMinimumSize(720, 520);

    auto* column = new QVBoxLayout(this);
    // No margins here, so the divider reaches both edges of the sheet; the tabs and the bar add
    // their own padding.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const int padding = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);

    auto* tabHolder = new QVBoxLayout;
    tabHolder->setContentsMargins(padding, padding, padding, 0);
    m_tabs = new QTabWidget(this);
    auto page = [this](QWidget* content) {
        auto* holder = new QWidget(m_tabs);
        auto* margins = new QVBoxLayout(holder);
        margins->setContentsMargins(12, 12, 12, 12);
        margins->addWidget(content);
        return holder;
    };
    // The tabs are created without a parent; addWidget() in page() hands each one to its holder,
    // which then owns it.
    m_events = new TraceEventsTab(model);
    m_columns = new TraceColumnsTab(model);
    m_filters = new TraceFiltersTab(model);
    m_tabs->addTab(page(m_events), u"Events"_s);
    m_tabs->addTab(page(m_columns), u"Columns"_s);
    m_tabs->addTab(page(m_filters), u"Filters"_s);
    // The pages must be added in the order of PropertiesTab: events is 0, columns 1 and filters 2.
    // currentTab() casts the index back the same way.
    m_tabs->setCurrentIndex(int(tab));
    tabHolder->addWidget(m_tabs);
    column->addLayout(tabHolder, 1);

    column->addSpacing(8);
    column->addWidget(Divider::sunken(this));

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(padding, padding, padding, padding);
    bar->addWidget(new QLabel(u"Setup:"_s, this), 0, Qt::AlignVCenter);

    m_load = new QToolButton(this);
    m_load->setText(u"Load…"_s);
    m_load->setPopupMode(QToolButton::InstantPopup);
    m_load->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_loadMenu = new QMenu(m_load);
    m_load->setMenu(m_loadMenu);
    bar->addWidget(m_load, 0, Qt::AlignVCenter);

    m_saveAs = new QPushButton(u"Save As…"_s, this);
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
    // then take Return away from Run.
    m_saveAs->setAutoDefault(false);
    connect(m_saveAs, &QPushButton::clicked, this, &TracePropertiesSheet::saveAs);
    bar->addWidget(m_saveAs, 0, Qt::AlignVCenter);

    m_message = new QLabel(this);
    // With QLabel's automatic format, a message that looks like HTML would be rendered as markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setFont(TracePropertiesStyle::callout(m_message->font()));
    // Room for two lines and two spare pixels, so a long message can't stretch the bar: a line
    // spacing of 15 gives a limit of 32.
    m_message->setMaximumHeight(QFontMetrics(m_message->font()).lineSpacing() * 2 + 2);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bar->addWidget(m_message, 1, Qt::AlignVCenter);

    m_cancel = new QPushButton(u"Cancel"_s, this);
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_actions.onCancel) m_actions.onCancel();
    });
    bar->addWidget(m_cancel, 0, Qt::AlignVCenter);

    m_run = new QPushButton(u"Run"_s, this);
    m_run->setDefault(true);
    connect(m_run, &QPushButton::clicked, this, &TracePropertiesSheet::run);
    bar->addWidget(m_run, 0, Qt::AlignVCenter);
    column->addLayout(bar);

    connect(&model, &TracePropertiesModel::setupChanged, this, &TracePropertiesSheet::refresh);
    connect(&model, &TracePropertiesModel::storeErrorChanged, this, &TracePropertiesSheet::refresh);
    connect(&model, &TracePropertiesModel::namedSetupsChanged, this, &TracePropertiesSheet::rebuildMenus);
    // The presenter dropping its model ends the sheet.
    connect(&model, &QObject::destroyed, this, [this] { close(); });
    // The signals report later changes; the first menus and message have to be filled in by hand.
    rebuildMenus();
    refresh();
    m_tabs->currentWidget()->setFocus();
}

TracePropertiesSheet* TracePropertiesSheet::present(TracePropertiesModel& model, PropertiesTab tab,
                                                    Actions actions, QWidget* window) {
    if (!window) return nullptr;
    // The parent is the top-level window, so `window` may be any widget inside it and the whole
    // window is blocked.
    auto* sheet = new TracePropertiesSheet(model, tab, std::move(actions), window->window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
    return sheet;
}

PropertiesTab TracePropertiesSheet::currentTab() const {
    return PropertiesTab(m_tabs->currentIndex());
}

// Nothing here clears m_error, so after a failure its text keeps hiding later validation messages.
// Run doesn't depend on this text: refresh() asks validationError() separately.
QString TracePropertiesSheet::message() const {
    if (m_error) return *m_error;
    if (!m_model) return {};
    if (const auto problem = m_model->validationError()) return *problem;
    return m_model->storeError().value_or(QString());
}

void TracePropertiesSheet::refresh() {
    const QString text = message();
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
    TracePropertiesStyle::setTextColor(m_message, TracePropertiesStyle::failureText(palette()));
    m_run->setEnabled(m_model && !m_model->validationError());
}

void TracePropertiesSheet::rebuildMenus() {
    // An item may be the one being chosen right now: the old ones go once its click is over.
    for (QAction* action : m_loadMenu->actions()) {
        m_loadMenu->removeAction(action);
        // The Delete submenu's own action belongs to that submenu, not to m_loadMenu, so it is
        // skipped here and goes with m_deleteMenu below.
        if (action->parent() == m_loadMenu) action->deleteLater();
    }
    if (m_deleteMenu) m_deleteMenu->deleteLater();
    const std::vector<NamedSetup> named = m_model ? m_model->namedSetups() : std::vector<NamedSetup>();
    if (named.empty()) m_loadMenu->addAction(u"No saved setups"_s)->setEnabled(false);
    for (const NamedSetup& setup : named) {
        // The id is copied into the click handler because `named` is gone by the time an item is
        // chosen.
        const QUuid id = setup.id;
        m_loadMenu->addAction(traceSetupMenuTitle(setup.name), this, [this, id] {
            if (m_model) m_model->load(id);
        });
    }
    m_loadMenu->addSeparator();
    // Delete comes last, after a separator, and stays visible but disabled when there are no
    // setups. With two setups the menu shows two names, the separator and Delete, whose submenu
    // repeats both names.
    m_deleteMenu = m_loadMenu->addMenu(u"Delete"_s);
    m_deleteMenu->setEnabled(!named.empty());
    for (const NamedSetup& setup : named) {
        const QUuid id = setup.id;
        // At once and without a question: the list is the user's own and saving again restores it.
        m_deleteMenu->addAction(traceSetupMenuTitle(setup.name), this, [this, id] { remove(id); });
    }
}

void TracePropertiesSheet::failed(const AppError& error) {
    m_error = userMessage(error);
    refresh();
}

void TracePropertiesSheet::run() {
    if (!m_model) return;
    // A failed commit stops here with its reason in the bar, so onRun receives nothing but a
    // committed setup.
    auto committed = m_model->commitForRun();
    if (!committed) {
        failed(committed.error());
        return;
    }
    // Closing is the presenter's: it may keep the sheet open, for instance when the start fails.
    if (m_actions.onRun) m_actions.onRun(*committed);
}

void TracePropertiesSheet::saveAs() {
    ModalAlert prompt;
    prompt.style = ModalAlert::Style::informational;
    prompt.title = u"Save Setup As"_s;
    prompt.text = u"Save Setup As"_s;
    prompt.informativeText =
        u"Saves the current events, columns and filters. A setup with the same name is replaced."_s;
    prompt.buttons = {u"Save"_s, u"Cancel"_s};
    prompt.textField = QString(); // empty every time, whatever was saved before
    prompt.textFieldPlaceholder = u"Name"_s;
    prompt.textFieldAccessibleName = u"Name"_s;
    const ModalAnswer answer = Modal::run(prompt, this);
    // Button 0 is Save, the first entry in prompt.buttons. The model is checked after the prompt
    // because it may have gone while the prompt was open.
    if (!answer.isButton(0) || !m_model) return;
    if (auto saved = m_model->saveAsNamed(answer.text); !saved) failed(saved.error());
}

// Doesn't touch the menus itself: they are rebuilt when the model emits namedSetupsChanged.
void TracePropertiesSheet::remove(const QUuid& id) {
    if (!m_model) return;
    if (auto removed = m_model->deleteNamed(id); !removed) failed(removed.error());
}

void TracePropertiesSheet::reject() {
    // Escape: the presenter decides whether the sheet goes.
    if (m_actions.onCancel) m_actions.onCancel();
}

void TracePropertiesSheet::closeEvent(QCloseEvent* event) {
    // A spontaneous event comes from the window system, while close() called in code sends one
    // that isn't. Once the model is gone there is nothing to ask about, so either kind closes the
    // sheet.
    if (event->spontaneous() && m_model) {
        // The window's close button asks, like Cancel; the presenter closes.
        event->ignore();
        if (m_actions.onCancel) m_actions.onCancel();
        return;
    }
    // Not QDialog::closeEvent(): that calls reject(), which here just notifies the presenter, and
    // then ignores the event because the sheet is still visible, so close() would never work.
    QWidget::closeEvent(event); // the presenter's own close() goes through
}

void TracePropertiesSheet::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The message colour was taken from the old palette. refresh() sets the label's palette and
    // not the sheet's, so this doesn't trigger itself again.
    if (event->type() == QEvent::PaletteChange) refresh();
}

} // namespace orvek
