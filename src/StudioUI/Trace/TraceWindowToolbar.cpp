#include "StudioUI/Trace/TraceWindowToolbar.h"

#include "AppLogic/Trace/TraceViewModel.h"
#include "OrvekUI/Style/ExplorerIcons.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

const char* const traceToolbarSymbol = "traceToolbarSymbol";

QWidget* traceToolbarStretch(QWidget* parent) {
    auto* stretch = new QWidget(parent);
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return stretch;
}

} // namespace

TraceWindowToolbar::TraceWindowToolbar(TraceViewModel& model, QWidget* parent)
    : QToolBar(parent)
    , m_model(model) {
    setObjectName(u"traceToolbar"_s);
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(16, 16));

    const bool live = m_model.connection().has_value();
    if (live) {
        // Leading: what the capture does now.
        m_stop = addButton(u"Stop"_s, u"stop.fill"_s, u"traceStop"_s);
        m_stop->setToolTip(u"Stop the trace (Ctrl+.)"_s);
        m_stop->setShortcut(QKeySequence(u"Ctrl+."_s));
        connect(m_stop, &QAction::triggered, this, &TraceWindowToolbar::stopRequested);
        m_run = addButton(u"Run"_s, u"play.fill"_s, u"traceRun"_s);
        m_run->setToolTip(u"Choose what to look for and start a new trace"_s);
        connect(m_run, &QAction::triggered, this, &TraceWindowToolbar::runRequested);
        m_resume = addButton(u"Resume"_s, u"play.circle"_s, u"traceResume"_s);
        connect(m_resume, &QAction::triggered, this, [this] { m_model.resume(); });
        m_pause = addButton(u"Pause"_s, u"pause.fill"_s, u"tracePause"_s);
        connect(m_pause, &QAction::triggered, this, [this] { m_model.pause(); });
        m_clear = addButton(u"Clear"_s, u"trash"_s, u"traceClear"_s);
        m_clear->setShortcut(QKeySequence(u"Ctrl+K"_s));
        connect(m_clear, &QAction::triggered, this, [this] { m_model.clear(); });
    }
    addWidget(traceToolbarStretch(this));
    if (live) {
        m_properties = addButton(u"Properties\u2026"_s, QString(), u"traceProperties"_s);
        connect(m_properties, &QAction::triggered, this, &TraceWindowToolbar::propertiesRequested);
        m_columns = addButton(u"Columns\u2026"_s, QString(), u"traceColumns"_s);
        connect(m_columns, &QAction::triggered, this, &TraceWindowToolbar::columnsRequested);
        addSeparator();
    }
    // Trailing, in every trace window: the file actions.
    m_highlight = addButton(u"Highlight Rules\u2026"_s, u"paintpalette"_s, u"traceHighlightRules"_s);
    m_highlight->setToolTip(u"Colour rows by condition (Settings \u25B8 Highlighting)"_s);
    connect(m_highlight, &QAction::triggered, this, &TraceWindowToolbar::highlightRulesRequested);
    m_save = addButton(u"Save"_s, u"square.and.arrow.down"_s, u"traceSave"_s);
    m_save->setToolTip(u"Save the trace (Ctrl+S)"_s); // the File menu's key; the button has none
    connect(m_save, &QAction::triggered, this, &TraceWindowToolbar::saveRequested);

    m_exportMenu = new QMenu(this);
    m_exportMenu->setObjectName(u"traceExportMenu"_s);
    m_exportCSV = m_exportMenu->addAction(u"CSV\u2026"_s);
    connect(m_exportCSV, &QAction::triggered, this, &TraceWindowToolbar::exportCSVRequested);
    m_exportJSON = m_exportMenu->addAction(u"JSON\u2026"_s);
    connect(m_exportJSON, &QAction::triggered, this, &TraceWindowToolbar::exportJSONRequested);
    m_exportButton = new QToolButton(this);
    m_exportButton->setObjectName(u"traceExport"_s);
    m_exportButton->setText(u"Export"_s);
    m_exportButton->setProperty(traceToolbarSymbol, u"square.and.arrow.up"_s);
    m_exportButton->setToolTip(u"Export the rows shown, with the visible columns"_s);
    m_exportButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_exportButton->setPopupMode(QToolButton::InstantPopup);
    m_exportButton->setMenu(m_exportMenu);
    addWidget(m_exportButton);

    refreshIcons();
    connect(&m_model, &TraceViewModel::stateChanged, this, &TraceWindowToolbar::refresh);
    refresh();
}

QAction* TraceWindowToolbar::addButton(const QString& title, const QString& symbol,
                                       const QString& objectName) {
    QAction* action = addAction(title);
    action->setObjectName(objectName);
    if (!symbol.isEmpty()) {
        action->setProperty(traceToolbarSymbol, symbol);
    } else if (QToolButton* button = buttonOf(action)) {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    return action;
}

QToolButton* TraceWindowToolbar::buttonOf(QAction* action) const {
    return action ? qobject_cast<QToolButton*>(widgetForAction(action)) : nullptr;
}

void TraceWindowToolbar::refresh() {
    if (!m_stop) return; // a document: nothing here follows the state
    using Kind = TraceViewModel::State::Kind;
    const Kind kind = m_model.state().kind;
    const bool running = m_model.isRunning();
    m_stop->setVisible(running);
    m_run->setVisible(!running);
    const bool paused = kind == Kind::paused;
    // The key goes to the shown action only; the hidden one lets go of it first.
    QAction* shown = paused ? m_resume : m_pause;
    QAction* hidden = paused ? m_pause : m_resume;
    hidden->setShortcut(QKeySequence());
    hidden->setVisible(false);
    shown->setVisible(true);
    shown->setShortcut(QKeySequence(u"Ctrl+P"_s));
    m_pause->setEnabled(kind == Kind::capturing);
    m_resume->setEnabled(true);
}

void TraceWindowToolbar::refreshIcons() {
    const QColor colour = palette().color(QPalette::ButtonText);
    for (QAction* action : actions()) {
        const QString symbol = action->property(traceToolbarSymbol).toString();
        if (!symbol.isEmpty()) action->setIcon(ExplorerIcons::icon(symbol, colour, 16));
    }
    m_exportButton->setIcon(
        ExplorerIcons::icon(m_exportButton->property(traceToolbarSymbol).toString(), colour, 16));
}

void TraceWindowToolbar::changeEvent(QEvent* event) {
    QToolBar::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_exportButton) refreshIcons();
}

} // namespace orvek
