#pragma once
// The settings panes' small shared pieces: help texts in the caption font and secondary colour.

#include <QLabel>

namespace orvek::SettingsText {

QLabel* help(const QString& text, QWidget* parent = nullptr);
// A read-only, selectable preview in a small monospaced font.
QLabel* preview(QWidget* parent = nullptr);

} // namespace orvek::SettingsText
