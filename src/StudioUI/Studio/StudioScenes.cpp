/*
 * Makes, keeps and brings forward the application's windows, and hands files and links from the
 * opener on to the editor hub. A show method looks up its window's slot, fills it when empty and
 * raises the window; the slots are QPointers, so a deleted window reads as null and is made again
 * on the next showing. Trace and monitor windows also clear their slots as they are destroyed,
 * unless m_ending is set, which stops that bookkeeping while the application shuts down. The open
 * monitor requests are written to the user defaults as well, from which restoreMonitorWindows
 * opens them again.
 */
#include "StudioUI/Studio/StudioScenes.h"

#include "AppLogic/Workspace/TabOpener.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Settings/SettingsWindow.h"
#include "StudioUI/Shell/WindowOpener.h"
#include "StudioUI/Tabs/EditorFileActions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWidget>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString StudioScenes::editorTitle() {
    return u"Orvek Riva Dovero"_s;
}

// `settings` is moved into m_settingsServices first, and the opener then reads the time service
// from that member, not from the emptied parameter. This relies on m_settingsServices being
// declared before m_opener in the class.
StudioScenes::StudioScenes(EditorHub& hub, StudioWindowMakers& makers, SettingsServices settings,
                           SettingsNavigation& navigation, OpenDocuments& documents,
                           TraceDocumentBounds traceBounds, QObject* parent)
    : QObject(parent)
    , m_hub(hub)
    , m_makers(makers)
    , m_settingsServices(std::move(settings))
    , m_navigation(navigation)
    // Files and links handed to the application reach the editor, the single windows and the
    // document windows through the opener, whoever hands them over.
    , m_opener(*this, documents, traceBounds, m_settingsServices.time) {}

void StudioScenes::showTraceDocument(const TraceDocumentRequest& request) {
    showTraceDocumentWindow(request);
}

void StudioScenes::showSingleWindow(SingleWindow window) {
    showWindow(window);
}

void StudioScenes::openInEditor(const QStringList& paths) {
    EditorFileActions::open(m_hub, paths);
}

void StudioScenes::openLinkQuery(const AppURL::NewQuery& query) {
    m_hub.tabOpener().openFromLink(query.sql, query.connectionName, query.database);
}

// m_ending has to be set before the first delete: the destroyed handlers would otherwise erase
// from m_traceOrder while it is being walked, and drop the monitor requests from the user
// defaults. Slots whose window is already gone hold null, which delete accepts.
StudioScenes::~StudioScenes() {
    // Deleted, not closed: the requests stay kept for the next launch.
    m_ending = true;
    for (const QPointer<QWidget>& window : m_traceOrder)
        delete window.data();
    const QList<QPointer<QWidget>> monitors = m_monitors.values();
    for (const QPointer<QWidget>& window : monitors)
        delete window.data();
    for (auto& [id, window] : m_windows)
        delete window.data();
    delete m_settings.data();
    delete m_editor.data();
}

// The window is kept in m_editor and reused while it exists; hiding it does not lead to a second
// one.
QWidget* StudioScenes::showEditorWindow() {
    if (!m_editor) {
        QWidget* window = m_makers.makeEditorWindow();
        if (!window) {
            window = new QWidget;
            window->setWindowTitle(editorTitle());
        }
        window->setObjectName(singleWindowName(SingleWindow::editor()));
        // 640x480 is the size a QWidget reports before anyone has sized it, so it counts as
        // unsized here, as does a missing WA_Resized. A maker that chose 1000x700 keeps it; one
        // that left the size alone gets 1280x820.
        if (window->size() == QSize(640, 480) || !window->testAttribute(Qt::WA_Resized))
            window->resize(editorDefaultSize);
        m_editor = window;
        // A window the hub already has is left in place.
        if (!m_hub.window()) m_hub.setWindow(window);
    }
    // show() alone would leave a minimised window minimised, so its state is reset first.
    if (m_editor->isMinimized()) m_editor->showNormal();
    m_editor->show();
    m_editor->raise();
    m_editor->activateWindow();
    return m_editor;
}

// The editor has its own slot and is sent to showEditorWindow, so it is not entered in m_windows.
QWidget* StudioScenes::showWindow(SingleWindow kind) {
    if (kind == SingleWindow::editor()) return showEditorWindow();
    QPointer<QWidget>& window = m_windows[kind];
    if (!window) {
        window = m_makers.makeSingleWindow(kind);
        if (!window) {
            // operator[] has already added an empty entry for this kind; it is taken out again
            // when the makers give no window. `window` refers into that entry and must not be used
            // after the erase.
            m_windows.erase(kind);
            return nullptr;
        }
        window->setObjectName(singleWindowName(kind));
    }
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

// A look-up only: it makes nothing, and returns null both for a kind not yet shown and for one
// whose window has been deleted.
QWidget* StudioScenes::window(SingleWindow kind) const {
    if (kind == SingleWindow::editor()) return m_editor;
    const auto found = m_windows.find(kind);
    return found == m_windows.end() ? nullptr : found->second.data();
}

namespace {

// A window brought to the front, restored when minimised.
QWidget* bringTraceWindowForward(QWidget* window) {
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace

// `window` refers into the hash, so no other entry may be added to m_traces while it is in use.
// The new window is also appended to m_traceOrder, which live and document windows share, so that
// traceWindows can list both by age.
QWidget* StudioScenes::showTraceWindow(const TraceWindowRequest& request) {
    QPointer<QWidget>& window = m_traces[request];
    if (!window) {
        window = m_makers.makeTraceWindow(request);
        if (!window) {
            m_traces.remove(request);
            return nullptr;
        }
        m_traceOrder.push_back(window);
        // The request is captured by value, because the caller's object may be gone by the time
        // the window closes.
        connect(window, &QObject::destroyed, this, [this, request] {
            if (m_ending) return;
            m_traces.remove(request);
            // Qt clears the QPointers to an object before it emits destroyed, so the closed
            // window's entry is already null here and is found that way.
            std::erase_if(m_traceOrder, [](const QPointer<QWidget>& w) { return w.isNull(); });
        });
    }
    return bringTraceWindowForward(window);
}

// Works as showTraceWindow does, with m_documents as the table.
QWidget* StudioScenes::showTraceDocumentWindow(const TraceDocumentRequest& request) {
    QPointer<QWidget>& window = m_documents[request];
    if (!window) {
        window = m_makers.makeTraceDocumentWindow(request);
        if (!window) {
            m_documents.remove(request);
            return nullptr;
        }
        m_traceOrder.push_back(window);
        connect(window, &QObject::destroyed, this, [this, request] {
            if (m_ending) return;
            m_documents.remove(request);
            std::erase_if(m_traceOrder, [](const QPointer<QWidget>& w) { return w.isNull(); });
        });
    }
    return bringTraceWindowForward(window);
}

QWidget* StudioScenes::traceWindow(const TraceWindowRequest& request) const {
    // value() gives a null pointer for an unknown request without adding an entry, as operator[]
    // would.
    return m_traces.value(request).data();
}

QWidget* StudioScenes::traceDocumentWindow(const TraceDocumentRequest& request) const {
    return m_documents.value(request).data();
}

std::vector<QWidget*> StudioScenes::traceWindows() const {
    std::vector<QWidget*> open;
    // Null entries can remain once m_ending is set, as the handlers then no longer tidy the list.
    for (const QPointer<QWidget>& window : m_traceOrder)
        if (window) open.push_back(window);
    return open;
}

SettingsWindow* StudioScenes::settingsWindow() const {
    // The cast holds because showSettings is the one place that fills m_settings, with a
    // SettingsWindow.
    return static_cast<SettingsWindow*>(m_settings.data());
}

SettingsWindow* StudioScenes::showSettings(std::optional<SettingsPane> pane) {
    // The pane is set before the window is made, so a new window already finds it in the
    // navigation. Without a pane the navigation stays where it was.
    if (pane) m_navigation.setPane(*pane);
    if (!m_settings) {
        m_settings = new SettingsWindow(m_settingsServices, m_navigation);
        m_makers.prepareSettingsWindow(m_settings);
    }
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
    return settingsWindow();
}

QWidget* StudioScenes::showMonitorWindow(const ActivityMonitorRequest& request) {
    QPointer<QWidget>& window = m_monitors[request];
    if (!window) {
        window = m_makers.makeMonitorWindow(request);
        if (!window) {
            m_monitors.remove(request);
            return nullptr;
        }
        // A monitor window goes only when the user closes it (it deletes itself then), or with
        // the scenes at the end, which keep its request for the next launch.
        connect(window, &QObject::destroyed, this, [this, request] {
            if (m_ending) return;
            m_monitors.remove(request);
            std::vector<ActivityMonitorRequest> kept = keptMonitorRequests();
            std::erase(kept, request);
            keepMonitorRequests(kept);
        });
        std::vector<ActivityMonitorRequest> kept = keptMonitorRequests();
        // A request being restored is in the kept list already and is not added twice: with A and
        // B kept, reopening A leaves the list at A, B.
        if (std::find(kept.begin(), kept.end(), request) == kept.end()) {
            kept.push_back(request);
            keepMonitorRequests(kept);
        }
    }
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QWidget* StudioScenes::monitorWindow(const ActivityMonitorRequest& request) const {
    return m_monitors.value(request).data();
}

// Reads the defaults afresh on each call. Text that is not a JSON array gives an empty list.
std::vector<ActivityMonitorRequest> StudioScenes::keptMonitorRequests() const {
    std::vector<ActivityMonitorRequest> requests;
    const auto text = m_hub.defaults().text(monitorRequestsKey());
    if (!text) return requests;
    // An entry that no longer reads is left out; the others still open.
    for (const QJsonValue& value : QJsonDocument::fromJson(text->toUtf8()).array())
        if (auto request = ActivityMonitorRequest::fromJson(value)) requests.push_back(*request);
    return requests;
}

void StudioScenes::keepMonitorRequests(const std::vector<ActivityMonitorRequest>& requests) {
    QJsonArray array;
    for (const ActivityMonitorRequest& request : requests)
        array.append(request.toJson());
    // With nothing left open the key is removed, so no empty array is stored.
    if (array.isEmpty())
        m_hub.defaults().remove(monitorRequestsKey());
    else
        m_hub.defaults().setText(monitorRequestsKey(),
                                 QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

void StudioScenes::restoreMonitorWindows() {
    // The loop runs over a list read once at the start, so writes to the defaults during it do not
    // disturb it. A request for which the maker gives no window stays kept.
    for (const ActivityMonitorRequest& request : keptMonitorRequests())
        showMonitorWindow(request);
}

} // namespace orvek
