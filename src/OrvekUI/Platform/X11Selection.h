#pragma once
// The text of an X11 selection (the clipboard) that another client owns, read over a connection of
// this reader's own. Qt's clipboard reads it on the window's thread, whole, before the paste that
// asked returns: tens of megabytes held the window for a tenth of a second, and an owner that never
// answers held it for Qt's five seconds. This reader blocks only its caller (a worker), each of the
// owner's answers bounded by an interval, and a stop flag ends it early. Any thread; no Qt GUI.

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <expected>

namespace orvek::X11Selection {

struct Request {
    QByteArray display;                           // as DISPLAY names it; empty: DISPLAY's own
    QByteArray selection = "CLIPBOARD";           // the selection's name
    std::chrono::milliseconds answerWithin{5000}; // the longest wait for each answer of the owner
};

struct Taken {
    QString text;
    QList<QByteArray> targets; // the owner's formats, as its TARGETS named them (none: it named none)
};

enum class Fault {
    noDisplay, // no connection to the display, or it broke
    noOwner,   // no client owns the selection
    noText,    // the owner offers no text, or refused to give it
    noAnswer,  // the owner did not answer within the interval
    stopped,   // the stop flag was set
};

// The selection's text: UTF-8 (UTF8_STRING, or text/plain;charset=utf-8) where the owner offers it,
// else Latin-1 (STRING), a large one taken in increments as the owner sends it.
std::expected<Taken, Fault> read(const Request& request, const std::atomic<bool>& stop);

} // namespace orvek::X11Selection
