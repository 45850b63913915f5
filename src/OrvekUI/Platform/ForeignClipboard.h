#pragma once
// Where a paste finds a clipboard that another program owns, to read it off the window's thread
// (ForeignClipboardRead) rather than through Qt's clipboard, which reads it on the window's thread.
// Only an X11 display's is read so; on other platforms, and while the clipboard is this
// application's own, pastes take Qt's clipboard.

#include <QByteArray>

#include <chrono>
#include <functional>
#include <optional>

namespace orvek {

struct ForeignClipboard {
    // The display whose clipboard another program owns now, or none: Qt's clipboard then.
    std::function<std::optional<QByteArray>()> ownedElsewhere = &ForeignClipboard::onThisDisplay;
    // The longest wait for each answer of the owner; Qt's clipboard waits as long, then pastes nothing.
    std::chrono::milliseconds answerWithin{5000};

    // The application's X11 display (as DISPLAY names it), when Qt runs on one and this application
    // does not own its clipboard.
    static std::optional<QByteArray> onThisDisplay();
};

} // namespace orvek
