/*
 * Gives a display name only when Qt's platform is exactly "xcb", the clipboard exists and is not
 * this application's, and DISPLAY is set and non-empty.
 */
#include "OrvekUI/Platform/ForeignClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace orvek {

std::optional<QByteArray> ForeignClipboard::onThisDisplay() {
    if (QGuiApplication::platformName() != QLatin1StringView("xcb")) return std::nullopt;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || clipboard->ownsClipboard()) return std::nullopt;
    QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) return std::nullopt;
    return display;
}

} // namespace orvek
