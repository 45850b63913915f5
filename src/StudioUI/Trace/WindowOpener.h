#pragma once
// Opening the windows of the trace tools, and the warning alert of failures that have no window of
// their own.

#include <QString>

class QWidget;

namespace orvek::WindowOpener {

// A warning alert: the title as its message, the message as its informative text, one OK button;
// run modally through Modal (which answers it in test hosts).
void alert(const QString& title, const QString& message, QWidget* parent = nullptr);

} // namespace orvek::WindowOpener
