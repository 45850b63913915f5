#pragma once
// The one switch that makes query runs capture actual execution plans; every tab and the plan
// toolbar share `shared()`. Main thread only.

#include <QObject>

namespace orvek {

class UserDefaults;

class ActualPlanSetting : public QObject {
    Q_OBJECT
public:
    // Starts from the stored "editorIncludeActualPlan" (false when missing); without a store it
    // starts off and is never persisted. The store must outlive the setting.
    explicit ActualPlanSetting(UserDefaults* defaults, QObject* parent = nullptr);

    // Over the standard store, made on first use.
    static ActualPlanSetting& shared();

    UserDefaults* defaults() const { return m_defaults; }
    bool isOn() const { return m_isOn; }
    // A change notifies and, with a store, is written; the same value does nothing.
    void setIsOn(bool on);
    void toggle() { setIsOn(!m_isOn); }

Q_SIGNALS:
    void isOnChanged();

private:
    UserDefaults* const m_defaults;
    bool m_isOn = false;
};

} // namespace orvek
