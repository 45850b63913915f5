/*
 * Makes and recolours labels and cuts the file name out of a path. caption() builds on plain() and
 * makeSecondary(), and the latter passes its colour to setTextColor().
 */
#include "StudioUI/DatabaseMaintenance/MaintenanceText.h"

#include "OrvekUI/Style/ExplorerColors.h"

#include <QLabel>

namespace orvek::MaintenanceText {

QLabel* plain(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* caption(const QString& text, QWidget* parent) {
    QLabel* label = plain(text, parent);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 0.9);
    label->setFont(f);
    makeSecondary(label);
    return label;
}

void makeTitle(QLabel* label) {
    QFont f = label->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    label->setFont(f);
}

void makeSecondary(QLabel* label) {
    // The parent's palette is preferred because setTextColor() overwrites the label's own.
    setTextColor(label, ExplorerColors::secondary(label->parentWidget() ? label->parentWidget()->palette()
                                                                        : label->palette()));
}

void setTextColor(QLabel* label, const QColor& color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    label->setPalette(p);
}

QString lastComponent(QStringView path) {
    // For "C:\Backup\a.bak" the cut is 9 and the result "a.bak". With no separator both searches
    // give -1, so mid(0) returns everything; a trailing separator gives an empty string.
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1).toString();
}

} // namespace orvek::MaintenanceText
