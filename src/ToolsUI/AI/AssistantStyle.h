#pragma once
// The few looks the assistant's views share: caption text, secondary colours, dividers and
// symbols from the bundled icon table.

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace orvek::AssistantStyle {

QFont caption(const QFont& base);
// The secondary colour of the widget's palette, for hints, captions and notices.
void makeSecondary(QLabel& label);
// A one-pixel horizontal line.
QWidget* divider(QWidget* parent);
// A label showing the symbol, `size` pixels square, in `color`.
QLabel* symbol(const QString& name, const QColor& color, int size, QWidget* parent);
// The window's red for failures, readable on light and dark.
QColor failure(const QWidget& widget);

} // namespace orvek::AssistantStyle
