#pragma once
// The plain failure alert of the editor window: a warning with its message, its detail and one OK
// button, run modally through Modal.

#include <QString>

class QWidget;

namespace orvek::EditorAlerts {

void warn(const QString& title, const QString& message, QWidget* parent = nullptr);

} // namespace orvek::EditorAlerts
