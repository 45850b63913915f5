#pragma once
// How text goes into a wrapped view without a turn that lays out more than a few lines.
//
// Scintilla wraps a line by laying all of it out (about a microsecond and a half a character). Text
// inserted while wrap is on has its lines wrapped there and then; a change of the wrap itself leaves
// every line to be wrapped again, which Scintilla does while idle a screenful and a hundred lines
// per step, from the first line still waiting, however long those lines are. So a text whose lines
// are long goes into a wrapped view in small stretches of whole lines, each wrapped as it goes in,
// and nothing is left waiting afterwards; a text of ordinary lines goes in unwrapped and is wrapped
// while idle, each step cheap.

#include <QByteArrayView>
#include <QStringView>
#include <QtGlobal>

namespace orvek::WrapPacing {

// About this many UTF-16 units are laid out in one turn of the window.
inline constexpr qsizetype turnUnits = 32'000;
// What a stretch of text put into a wrapped view holds, in UTF-16 units, by default: with the
// stretch wrapped, the insertion and the window's paint stay within a turn.
inline constexpr qsizetype sliceUnits = 8 * 1024;

// The most UTF-16 units any `lines` consecutive lines of `text` hold, with their breaks; stops
// early and returns more than `enough` once a run holds that many.
qsizetype dearestRun(QStringView text, qsizetype lines, qsizetype enough);

// Whether one of Scintilla's idle wrapping steps of `lines` lines over `text` would hold the window
// for longer than a turn.
inline bool wrapsSlowly(QStringView text, qsizetype lines) {
    return dearestRun(text, lines, turnUnits) > turnUnits;
}

// Where a stretch of `text` that starts at `from` ends so that it holds at most `units` units in
// whole lines: after the last line feed within them, or after the first line feed when the line at
// `from` alone is longer (a line is never wrapped in parts). A last line without a break ends it.
qsizetype sliceEnd(QStringView text, qsizetype from, qsizetype units);
// The same over UTF-8 bytes, in bytes: breaks are single bytes, so a stretch never parts a character.
qsizetype sliceEnd(QByteArrayView bytes, qsizetype from, qsizetype units);

} // namespace orvek::WrapPacing
