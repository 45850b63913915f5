#pragma once
// The guard against destructive statements, one level per connection colour tag, in its first
// form: a menu per tag. Each choice is stored at once.

#include "Persistence/ConnectionColorTag.h"

#include <QGroupBox>

class QComboBox;

namespace orvek {

class UserDefaults;

class DestructiveGuardSection : public QGroupBox {
    Q_OBJECT
public:
    explicit DestructiveGuardSection(UserDefaults& defaults, QWidget* parent = nullptr);

    QComboBox* levelMenu(ConnectionColorTag tag) const;

private:
    UserDefaults& m_defaults;
};

} // namespace orvek
