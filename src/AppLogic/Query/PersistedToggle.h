#pragma once
// An on/off setting kept in the user defaults, observable by views. `statistics()` makes every run
// collect IO and time statistics; `dataBars()` draws data bars in result grids. Main thread only.

#include <QObject>
#include <QString>

namespace orvek {

class UserDefaults;

class PersistedToggle : public QObject {
    Q_OBJECT
public:
    // Starts from the boolean stored under `key` in `defaults`; anything else (no store, nothing
    // stored, another type) gives `defaultValue`. Creating writes nothing. The store must outlive
    // the toggle; without one the value lives in memory only.
    PersistedToggle(QString key, UserDefaults* defaults, bool defaultValue, QObject* parent = nullptr);

    // Over the standard user defaults, made on first use.
    static PersistedToggle& statistics();
    static PersistedToggle& dataBars();

    const QString& key() const { return m_key; }
    UserDefaults* defaults() const { return m_defaults; }
    bool isOn() const { return m_isOn; }
    // A change notifies and is written; the same value does nothing.
    void setIsOn(bool on);
    void toggle() { setIsOn(!m_isOn); }

Q_SIGNALS:
    void isOnChanged();

private:
    const QString m_key;
    UserDefaults* const m_defaults;
    bool m_isOn = false;
};

} // namespace orvek
