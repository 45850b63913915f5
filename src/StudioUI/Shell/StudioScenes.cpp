#include "StudioUI/Shell/StudioScenes.h"

#include "StudioUI/Settings/SettingsWindow.h"
#include "StudioUI/Shell/Modal.h"
#include "StudioUI/Window/EditorHub.h"

#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString StudioScenes::editorTitle() {
    return u"Orvek Riva Dovero"_s;
}

StudioScenes::StudioScenes(EditorHub& hub, SettingsServices settings, SettingsNavigation& navigation,
                           QObject* parent)
    : QObject(parent)
    , m_hub(hub)
    , m_settingsServices(std::move(settings))
    , m_navigation(navigation) {
    Modal::installForTools();
}

StudioScenes::~StudioScenes() {
    for (auto& [id, window] : m_windows)
        delete window.data();
    delete m_settings.data();
    delete m_editor.data();
}

QWidget* StudioScenes::showEditorWindow() {
    if (!m_editor) {
        QWidget* window = makeEditorWindow ? makeEditorWindow() : nullptr;
        if (!window) {
            window = new QWidget;
            window->setWindowTitle(editorTitle());
        }
        window->setObjectName(u"editor"_s);
        if (window->size() == QSize(640, 480) || !window->testAttribute(Qt::WA_Resized))
            window->resize(editorDefaultSize);
        m_editor = window;
        if (!m_hub.window()) m_hub.setWindow(window);
    }
    if (m_editor->isMinimized()) m_editor->showNormal();
    m_editor->show();
    m_editor->raise();
    m_editor->activateWindow();
    return m_editor;
}

QWidget* StudioScenes::showWindow(const QString& id) {
    QPointer<QWidget>& window = m_windows[id];
    if (!window) {
        const auto maker = makeWindow.find(id);
        if (maker == makeWindow.end() || !maker->second) return nullptr;
        window = maker->second();
        if (!window) return nullptr;
        window->setObjectName(id);
    }
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QWidget* StudioScenes::window(const QString& id) const {
    const auto found = m_windows.find(id);
    return found == m_windows.end() ? nullptr : found->second.data();
}

SettingsWindow* StudioScenes::settingsWindow() const {
    return static_cast<SettingsWindow*>(m_settings.data());
}

SettingsWindow* StudioScenes::showSettings(std::optional<SettingsPane> pane) {
    if (pane) m_navigation.setPane(*pane);
    if (!m_settings) m_settings = new SettingsWindow(m_settingsServices, m_navigation);
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
    return settingsWindow();
}

} // namespace orvek
