/*
 * Stateless helpers that make or restyle widgets; colours and pixmaps are worked out from the
 * palette at the call, so they have to be applied again after a theme change.
 */
#include "ToolsUI/AI/AssistantStyle.h"

#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"

#include <QFrame>
#include <QLabel>

namespace orvek::AssistantStyle {

QFont caption(const QFont& base) {
    QFont font = base;
    // A font sized in pixels reports a point size of -1, so its pixel size is scaled instead, but
    // never below 9: 13 becomes 11, and 10 would give 8 and is raised to 9.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 0.85);
    else
        font.setPixelSize(std::max(9, int(font.pixelSize() * 0.85)));
    return font;
}

void makeSecondary(QLabel& label) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, ExplorerColors::secondary(label.palette()));
    label.setPalette(palette);
}

QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    // A plain line is drawn in the WindowText colour, so that role is given the softer Mid tone.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Mid));
    line->setPalette(palette);
    return line;
}

QLabel* symbol(const QString& name, const QColor& color, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    const double ratio = parent ? parent->devicePixelRatioF() : 1.0;
    label->setPixmap(ExplorerIcons::tinted(name, color, size, ratio));
    label->setFixedSize(size, size);
    return label;
}

QColor failure(const QWidget& widget) {
    return ExplorerColors::errorText(widget.palette());
}

} // namespace orvek::AssistantStyle
