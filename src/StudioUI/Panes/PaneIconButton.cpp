/*
 * Sets up a flat tool button whose glyph comes from PaneIcons, and draws that glyph again whenever
 * the palette changes.
 */
#include "StudioUI/Panes/PaneIconButton.h"

#include "StudioUI/Panes/PaneIcons.h"

#include <QEvent>

namespace orvek {

PaneIconButton::PaneIconButton(const QString& systemImage, const QString& help, std::function<void()> action,
                               QWidget* parent)
    : QToolButton(parent)
    , m_image(systemImage) {
    setAutoRaise(true);
    setFixedSize(20, 20);
    setIconSize(QSize(14, 14));
    setIcon(PaneIcons::icon(m_image, palette(), 14));
    setToolTip(help);
    setAccessibleName(help);
    setFocusPolicy(Qt::NoFocus);
    // Calling an empty std::function throws, so without an action nothing is connected.
    if (action) connect(this, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
}

void PaneIconButton::changeEvent(QEvent* event) {
    // The icon holds pixmaps already painted in the old text colour, so it has to be made anew.
    if (event->type() == QEvent::PaletteChange) setIcon(PaneIcons::icon(m_image, palette(), 14));
    QToolButton::changeEvent(event);
}

} // namespace orvek
