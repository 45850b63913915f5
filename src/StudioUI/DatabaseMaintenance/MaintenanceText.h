#pragma once
// The small text pieces the backup and restore forms share: plain-text labels (server paths and
// messages never render as markup), the bold title, secondary captions, and the last part of a
// server path, whichever separator the server uses.

#include <QColor>
#include <QString>
#include <QStringView>

class QLabel;
class QWidget;

namespace orvek::MaintenanceText {

QLabel* plain(const QString& text, QWidget* parent);
// A plain label in the caption size and the secondary colour, wrapping.
QLabel* caption(const QString& text, QWidget* parent);
void makeTitle(QLabel* label);
void makeSecondary(QLabel* label);
void setTextColor(QLabel* label, const QColor& color);
// The text after the last "/" or "\"; the whole text when it has neither.
QString lastComponent(QStringView path);

} // namespace orvek::MaintenanceText
