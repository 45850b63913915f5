#pragma once
// An on/off setting kept in the user defaults, observable by views: the application keeps one each
// for collecting IO and time statistics in every run and for capturing actual execution plans
// (every tab and the plan toolbar share them); `dataBars()` draws data bars in result grids. Main
// thread only.

#include <QObject>
#include <QString>

namespace orvek {

class UserDefaults;

class PersistedToggle : public QObject {
    Q_OBJECT
public:
    // How the stored value is read when the toggle starts.
    enum class Reading {
        booleanOnly, // a stored boolean; anything else gives the default
        lenient,     // also numbers (non-zero) and texts, as AppSettings::storeBoolean reads them
    };

    // Starts from the value stored under `key` in `defaults`, read as `reading` says; no store or
    // nothing stored gives `defaultValue`. Creating writes nothing. The store must outlive the
    // toggle; without one the value lives in memory only.
    PersistedToggle(QString key, UserDefaults* defaults, bool defaultValue,
                    Reading reading = Reading::booleanOnly, QObject* parent = nullptr);

    // Over the standard user defaults, made on first use.
    static PersistedToggle& dataBars();

    const QString& key() const { return m_key; }
    UserDefaults* defaults() const { return m_defaults; }
    bool isOn() const { return m_isOn; }
    // A change is written, then notified; the same value does nothing.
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
