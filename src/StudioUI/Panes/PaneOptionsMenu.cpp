/*
 * Shows a button whose one QMenu lives as long as the button, while its items are thrown away and
 * filled in again just before each opening, so they reflect the state at that moment.
 */
#include "StudioUI/Panes/PaneOptionsMenu.h"

#include "StudioUI/Panes/PaneIcons.h"

#include <QMenu>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

PaneOptionsMenu::PaneOptionsMenu(std::function<void(QMenu*)> populate, QWidget* parent)
    : QToolButton(parent)
    , m_populate(std::move(populate)) {
    setAutoRaise(true);
    setFixedSize(20, 20);
    setIconSize(QSize(14, 14));
    setIcon(PaneIcons::icon(u"ellipsis.vertical"_s, palette(), 14));
    setToolTip(u"Options"_s);
    setAccessibleName(u"Options"_s);
    setFocusPolicy(Qt::NoFocus);
    setPopupMode(QToolButton::InstantPopup);
    setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0px; }"_s);
    auto* menu = new QMenu(this);
    connect(menu, &QMenu::aboutToShow, this, [this] { rebuilt(); });
    setMenu(menu);
}

// Clearing deletes the items the menu owns, so pointers to items from an earlier filling must not
// be kept.
QMenu* PaneOptionsMenu::rebuilt() {
    menu()->clear();
    if (m_populate) m_populate(menu());
    return menu();
}

} // namespace orvek
