#pragma once
// Which tab the settings window shows. One object per process, so that commands elsewhere ("Manage
// Snippets…", the assistant's settings) can open the window on a chosen tab; not saved, so each
// run starts on General. Main thread only.

#include <QObject>

namespace orvek {

enum class SettingsPane { general, highlighting, editor, formatting, snippets, keyboard, codeAnalysis, ai };

class SettingsNavigation : public QObject {
    Q_OBJECT
public:
    explicit SettingsNavigation(QObject* parent = nullptr)
        : QObject(parent) {}
    static SettingsNavigation& shared();

    SettingsPane pane() const { return m_pane; }
    // Notifies only when the pane differs.
    void setPane(SettingsPane pane);

Q_SIGNALS:
    void paneChanged(orvek::SettingsPane pane);

private:
    SettingsPane m_pane = SettingsPane::general;
};

} // namespace orvek
