#include "StudioUI/Trace/ServerFileOpenView.h"

#include "StudioUI/Shell/SavedConnectionSource.h"
#include "StudioUI/Shell/WindowMenus.h"
#include "StudioUI/Shell/WindowOpener.h"
#include "StudioUI/Trace/ServerFileOpenContent.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QPointer>
#include <QProgressBar>
#include <QShowEvent>

namespace orvek {

ServerFileOpenView::ServerFileOpenView(ServerFileOpenContext context, QWidget* parent)
    : QMainWindow(parent)
    , m_context(std::move(context)) {
    setWindowTitle(windowTitleText());
    resize(defaultSize);
    m_context.menus.installWindowMenus(menuBar());
    showWaiting();
}

ServerFileOpenView::~ServerFileOpenView() = default;

void ServerFileOpenView::showWaiting() {
    auto* waiting = new QWidget(this);
    waiting->setMinimumSize(minimumContentSize);
    auto* centre = new QGridLayout(waiting);
    auto* spinner = new QProgressBar(waiting);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(64, 8);
    centre->addWidget(spinner, 0, 0, Qt::AlignCenter);
    // The form may be closing the window from one of its own buttons or shortcuts: it goes once
    // that call has returned.
    if (QWidget* previous = takeCentralWidget()) {
        previous->hide();
        previous->deleteLater();
    }
    setCentralWidget(waiting);
    m_content = nullptr;
}

void ServerFileOpenView::build() {
    m_model = std::make_shared<ServerFileOpenModel>(m_context.env, m_context.connections.savedConnections());
    ServerFileOpenActions actions;
    actions.openDocument =
        [opener = QPointer<WindowOpener>(&m_context.opener)](const TraceDocumentRequest& request) {
            if (opener) opener->show(request);
        };
    actions.dismiss = [self = QPointer<ServerFileOpenView>(this)] {
        if (self) self->close();
    };
    m_content = new ServerFileOpenContent(m_model, std::move(actions), this);
    m_content->setMinimumSize(minimumContentSize);
    QWidget* waiting = takeCentralWidget();
    setCentralWidget(m_content);
    delete waiting;
}

void ServerFileOpenView::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_model) build();
}

void ServerFileOpenView::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (!event->isAccepted()) return;
    // The next opening starts with a fresh form; a read under way keeps its model and still opens
    // its document when it ends.
    showWaiting();
    m_model.reset();
}

} // namespace orvek
