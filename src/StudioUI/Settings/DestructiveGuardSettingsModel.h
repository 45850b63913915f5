#pragma once
// The guard levels the settings window edits: read from user defaults once, when made, and the
// whole map written back at every choice. A tag nobody set shows its default level; a stored value
// that can't be read counts as nothing set, and the first choice replaces it. Main thread only.

#include "AppLogic/Settings/DestructiveGuardLevels.h"

#include <QObject>

namespace orvek {

class UserDefaults;

class DestructiveGuardSettingsModel : public QObject {
    Q_OBJECT
public:
    // The defaults must outlive the model.
    explicit DestructiveGuardSettingsModel(UserDefaults& defaults, QObject* parent = nullptr);

    const DestructiveGuardLevels& levels() const { return m_levels; }
    // The stored level of the tag, or its default.
    GuardLevel level(ConnectionColorTag tag) const { return m_levels.level(tag); }
    // Stored even when it equals the tag's default; written at once.
    void set(GuardLevel level, ConnectionColorTag tag);

Q_SIGNALS:
    void levelsChanged();

private:
    UserDefaults& m_defaults;
    DestructiveGuardLevels m_levels;
};

} // namespace orvek
