/*
 * Sets up a window with menus and an empty page stack, to which a derived host adds the trace
 * window by calling showTrace(). Save and export are passed on to TraceFileActions. The derived
 * host calls stopWhenClosed() after the base class has handled the close event, because it relies
 * on the event's accepted state.
 */
#include "StudioUI/Trace/TraceHostWindow.h"

#include "AppLogic/Trace/TraceViewModel.h"
#include "StudioUI/Shell/HostNotice.h"
#include "StudioUI/Shell/WindowMenus.h"
#include "StudioUI/Trace/TraceFileActions.h"
#include "StudioUI/Trace/TraceWindow.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPointer>
#include <QStackedWidget>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

TraceHostWindow::TraceHostWindow(const QString& objectName, TraceWindowContext context, QWidget* parent)
    : QMainWindow(parent)
    , m_context(std::move(context)) {
    setObjectName(objectName);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Trace"_s);
    resize(defaultSize);
    m_context.menus.installWindowMenus(menuBar());
    m_stack = new QStackedWidget(this);
    setCentralWidget(m_stack);
}

void TraceHostWindow::saveTrace(TraceViewModel& trace, bool saveAs, QWidget* window) {
    TraceFileActions::save(trace, saveAs, window);
}

void TraceHostWindow::exportTrace(TraceViewModel& trace, ExportFormat format, QWidget* window) {
    TraceFileActions::exportRows(trace, format, m_context.desktop, window);
}

// Members are destroyed before QWidget deletes child widgets, so leaving m_window to the stack
// would drop the host's share of the model first.
TraceHostWindow::~TraceHostWindow() {
    // The panes read the model: they go first.
    delete m_window;
}

void TraceHostWindow::showTrace(std::shared_ptr<TraceViewModel> model, bool goal) {
    m_model = std::move(model);
    QPointer<TraceHostWindow> self(this);
    // The host deletes itself on close, so the callback holds a QPointer and does nothing once the
    // host is gone.
    m_window = new TraceWindow(
        *m_model, goal,
        [self] {
            if (self) self->close();
        },
        m_context, m_stack);
    m_window->setModelOwner(m_model);
    m_stack->addWidget(m_window);
    m_stack->setCurrentWidget(m_window);
}

void TraceHostWindow::stopWhenClosed(QCloseEvent* event) {
    if (!event->isAccepted() || !m_model || m_stopped) return;
    m_stopped = true;
    HostNotice::stopClosed(m_model);
}

} // namespace orvek
