#include "StudioUI/Trace/TraceDocumentHost.h"

#include "AppLogic/Trace/OpenDocuments.h"
#include "AppLogic/Trace/TraceViewModel.h"
#include "StudioUI/Shell/HostNotice.h"
#include "StudioUI/Trace/TraceWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

TraceDocumentHost::TraceDocumentHost(TraceDocumentRequest request, TraceWindowContext context,
                                     QWidget* parent)
    : QMainWindow(parent)
    , m_request(std::move(request))
    , m_context(std::move(context)) {
    setObjectName(u"traceDocumentHost"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Trace"_s);
    resize(defaultSize);
    if (m_context.installMenus) {
        QPointer<TraceDocumentHost> self(this);
        m_context.installMenus(menuBar(),
                               [self]() -> TraceViewModel* { return self ? self->model() : nullptr; });
    }
    m_stack = new QStackedWidget(this);
    m_progress = new QProgressBar;
    m_progress->setObjectName(u"traceDocumentProgress"_s);
    m_progress->setRange(0, 0); // indeterminate
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(160);
    m_stack->addWidget(HostNotice::centred(m_progress, m_stack));
    m_missingLabel = new QLabel(missingText());
    m_missingLabel->setObjectName(u"traceDocumentMissing"_s);
    m_stack->addWidget(HostNotice::centred(m_missingLabel, m_stack));
    setCentralWidget(m_stack);
}

TraceDocumentHost::~TraceDocumentHost() {
    // The panes read the model: they go first.
    delete m_window;
}

void TraceDocumentHost::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    takeStep();
}

void TraceDocumentHost::takeStep() {
    // Shown again, the window keeps its model and takes nothing a second time.
    if (m_model || m_missing) return;
    // Taking removes the entry, so a second window for the same request finds nothing.
    std::optional<ParkedDocument> parked = OpenDocuments::shared().take(m_request.id);
    if (!parked) {
        m_missing = true;
        m_stack->setCurrentIndex(1);
        // The text is what the window shows while it goes.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    m_model =
        std::make_shared<TraceViewModel>(m_context.env, parked->document, std::move(parked->title),
                                         std::move(parked->filePath), m_context.schedule, m_context.clock);
    QPointer<TraceDocumentHost> self(this);
    m_window = new TraceWindow(
        *m_model, false,
        [self] {
            if (self) self->close();
        },
        m_context, m_stack);
    m_window->setModelOwner(m_model);
    m_stack->addWidget(m_window);
    m_stack->setCurrentWidget(m_window);
}

void TraceDocumentHost::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (!event->isAccepted() || !m_model || m_stopped) return;
    m_stopped = true;
    HostNotice::stopClosed(m_model);
}

} // namespace orvek
