#pragma once
// The application's windows, reached through one object: the editor window (made once, on first
// showing, by the hook the editor module installs; "editor" is the one opened at launch) and the
// settings window (one, on the tab SettingsNavigation names). Creating it points the tool views'
// alert and file-chooser seams at Modal, before any window opens. Main thread only.

#include "StudioUI/Settings/SettingsNavigation.h"
#include "StudioUI/Settings/SettingsServices.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>

class QWidget;

namespace orvek {

class EditorHub;
class SettingsWindow;

class StudioScenes : public QObject {
    Q_OBJECT
public:
    static constexpr QSize editorDefaultSize{1280, 820};
    static QString editorTitle();

    StudioScenes(EditorHub& hub, SettingsServices settings, SettingsNavigation& navigation,
                 QObject* parent = nullptr);
    ~StudioScenes() override;

    EditorHub& hub() const { return m_hub; }

    // Makes the editor window; none set: a bare window with the title and the default size.
    std::function<QWidget*()> makeEditorWindow;

    // Opens the editor window or brings it forward (restoring it when minimised).
    QWidget* showEditorWindow();
    // None while it has not been made, or after it was closed for good.
    QWidget* editorWindow() const { return m_editor; }

    // The single window "multi-server" (Run on Several Servers), made on first showing by the hook
    // and kept until the scenes go; none set: nothing opens.
    std::function<QWidget*()> makeMultiServerWindow;
    QWidget* showMultiServerWindow();
    QWidget* multiServerWindow() const { return m_multiServer; }

    // The settings window, made on first use, on `pane` when given.
    SettingsWindow* showSettings(std::optional<SettingsPane> pane = std::nullopt);
    SettingsWindow* settingsWindow() const;

private:
    EditorHub& m_hub;
    SettingsServices m_settingsServices;
    SettingsNavigation& m_navigation;
    QPointer<QWidget> m_editor;
    QPointer<QWidget> m_settings; // a SettingsWindow
    QPointer<QWidget> m_multiServer;
};

} // namespace orvek
