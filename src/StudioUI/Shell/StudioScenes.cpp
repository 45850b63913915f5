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
    delete m_multiServer.data();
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

QWidget* StudioScenes::showMultiServerWindow() {
    if (!m_multiServer && makeMultiServerWindow) {
        m_multiServer = makeMultiServerWindow();
        if (m_multiServer) m_multiServer->setObjectName(u"multi-server"_s);
    }
    if (!m_multiServer) return nullptr;
    if (m_multiServer->isMinimized()) m_multiServer->showNormal();
    m_multiServer->show();
    m_multiServer->raise();
    m_multiServer->activateWindow();
    return m_multiServer;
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
