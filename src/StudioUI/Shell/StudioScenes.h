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
#include <map>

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

    // The single windows opened by id besides the editor ("sql-search", …): each made on first
    // showing by its maker and kept, brought forward when shown again. None for an id without a
    // maker.
    std::map<QString, std::function<QWidget*()>> makeWindow;
    QWidget* showWindow(const QString& id);
    QWidget* window(const QString& id) const;

    // The settings window, made on first use, on `pane` when given.
    SettingsWindow* showSettings(std::optional<SettingsPane> pane = std::nullopt);
    SettingsWindow* settingsWindow() const;

private:
    EditorHub& m_hub;
    SettingsServices m_settingsServices;
    SettingsNavigation& m_navigation;
    QPointer<QWidget> m_editor;
    QPointer<QWidget> m_settings; // a SettingsWindow
    std::map<QString, QPointer<QWidget>> m_windows;
};

} // namespace orvek
