#pragma once
// The pane the editor sidebar shows ("explorer", "files" or "history"), kept in the user defaults
// under "editorSidebarPane" (default "explorer"). The defaults store notifies nobody, so every
// writer — the sidebar's pickers and the reveal actions — goes through this one object, which
// tells the sidebar.

#include <QObject>
#include <QString>

namespace orvek {

class UserDefaults;

class EditorSidebarPane : public QObject {
    Q_OBJECT
public:
    static constexpr char16_t key[] = u"editorSidebarPane";

    // `defaults` may be null (nothing persists); it must outlive this object.
    explicit EditorSidebarPane(UserDefaults* defaults, QObject* parent = nullptr);

    const QString& value() const { return m_value; }
    void setValue(const QString& pane);

Q_SIGNALS:
    void valueChanged();

private:
    UserDefaults* m_defaults;
    QString m_value;
};

} // namespace orvek
