/*
 * Keeps one window-modal picker in step with the pending request held by the tools. The request's
 * change signal and the window's show event both lead to one function, which compares the
 * request's id with that of the open picker, then closes, opens or leaves it. Closing the picker
 * clears the request, which signals again and finds nothing left to show.
 */
#include "StudioUI/Tools/StudioToolsPresenter.h"

#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Workspace/ToolTabs.h"
#include "StudioUI/Tools/SchemaComparePicker.h"
#include "StudioUI/Tools/StudioTools.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace orvek {

StudioToolsPresenter::StudioToolsPresenter(StudioTools& tools, ObjectExplorerModel& explorer,
                                           ToolTabs& editor, QObject* parent)
    : QObject(parent)
    , m_tools(&tools)
    , m_explorer(&explorer)
    , m_editor(&editor) {
    connect(&tools, &StudioTools::pendingCompareChanged, this, &StudioToolsPresenter::present);
}

void StudioToolsPresenter::attach(QWidget* window) {
    // The filter comes off the former window first, so that only the current one can trigger a
    // presentation; a null window just detaches.
    if (m_window) m_window->removeEventFilter(this);
    m_window = window;
    if (!window) return;
    window->installEventFilter(this);
    present();
}

bool StudioToolsPresenter::eventFilter(QObject* watched, QEvent* event) {
    // After the show is done, so the sheet has a shown window to sit on.
    if (watched == m_window && event->type() == QEvent::Show)
        QTimer::singleShot(0, this, &StudioToolsPresenter::present);
    return QObject::eventFilter(watched, event);
}

void StudioToolsPresenter::present() {
    if (!m_tools || !m_explorer || !m_editor) return;
    const auto& pending = m_tools->pendingCompare();
    if (m_picker && (!pending || pending->id != m_shown)) {
        // A newer request replaces the open picker with a fresh one.
        SchemaComparePicker* old = m_picker;
        m_picker = nullptr;
        // Disconnecting before the reject keeps the finished handler below from running for the
        // replaced picker, where it would set the picker pointer to null.
        old->disconnect(this);
        old->reject();
        old->deleteLater();
    }
    if (!pending || m_picker || !m_window || !m_window->isVisible()) return;
    m_shown = pending->id;
    // The compare callback holds guarded pointers of its own, so it does nothing once the editor
    // or the explorer is gone.
    QPointer<ToolTabs> editor(m_editor);
    QPointer<ObjectExplorerModel> explorer(m_explorer);
    auto* picker = new SchemaComparePicker(
        *m_explorer, pending->source,
        [editor, explorer](const DatabaseEndpoint& source, const DatabaseEndpoint& target) {
            if (editor && explorer)
                editor->openSchemaCompare(source, target, StudioTools::compareReader(*explorer));
        },
        m_window);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowModality(Qt::WindowModal);
    m_picker = picker;
    // The id is copied because the request may have changed by the time the picker finishes; only
    // the request this picker was opened for is cleared.
    const QUuid id = pending->id;
    connect(picker, &QDialog::finished, this, [this, id] {
        m_picker = nullptr;
        if (m_tools && m_tools->pendingCompare() && m_tools->pendingCompare()->id == id)
            m_tools->setPendingCompare(std::nullopt);
    });
    picker->open();
}

} // namespace orvek
