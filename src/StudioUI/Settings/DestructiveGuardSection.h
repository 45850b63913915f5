#pragma once
// How hard the editor asks before DROP, TRUNCATE or DROP COLUMN, one menu per connection colour
// tag from production down to untagged connections. Each choice is written at once and holds for
// the next run; there is nothing to apply.

#include "Persistence/ConnectionColorTag.h"

#include <QGroupBox>

class QComboBox;
class QLabel;

namespace orvek {

class DestructiveGuardSettingsModel;
class UserDefaults;

class DestructiveGuardSection : public QGroupBox {
    Q_OBJECT
public:
    // Reads the stored levels once, now.
    explicit DestructiveGuardSection(UserDefaults& defaults, QWidget* parent = nullptr);

    DestructiveGuardSettingsModel& model() const { return *m_model; }
    QComboBox* levelMenu(ConnectionColorTag tag) const;
    QLabel* note() const { return m_note; }

private:
    DestructiveGuardSettingsModel* m_model = nullptr;
    QLabel* m_note = nullptr;
};

} // namespace orvek
