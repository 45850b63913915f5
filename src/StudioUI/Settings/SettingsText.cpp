#include "StudioUI/Settings/SettingsText.h"

#include <QFontDatabase>

namespace orvek::SettingsText {

namespace {

// The quiet text role, looked up when drawn: a colour copied at construction would stay the light
// theme's on a window that turns dark.
void secondary(QLabel* label) {
    label->setForegroundRole(QPalette::PlaceholderText);
}

} // namespace

QLabel* help(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    secondary(label);
    return label;
}

QLabel* preview(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(label->font().pointSizeF() * 0.85);
    label->setFont(font);
    secondary(label);
    return label;
}

} // namespace orvek::SettingsText
