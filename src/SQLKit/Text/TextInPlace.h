#pragma once
#include <QString>
#include <QStringView>

namespace orvek {

// Edits of a long text inside its own block, moving whichever side of the edit is shorter. QString
// moves what follows an edit, so a key typed on the first line of a script of hundreds of megabytes
// moved all of it; a text made with room before its first character (withRoom) takes an insertion
// near its start by moving only what precedes it, and a deletion near the start frees more such room.
struct TextInPlace {
    // A copy of `text` in a block with `before` units free ahead of it and `after` behind it. The room
    // is address space only until edits fill it.
    static QString withRoom(QStringView text, qsizetype before, qsizetype after);
    // The room a long text is given on either side, so that a long while of typing never makes its
    // block grow, which copies all of it.
    static qsizetype typingRoom(qsizetype units) { return qMax<qsizetype>(64 * 1024, units / 16); }
    // Whether the block of `text` has `room` units free ahead of it and behind it, shared or not: a
    // copy made withRoom(text, room, room) would have no more.
    static bool hasRoom(const QString& text, qsizetype room);
    // The room free ahead of the first character; none while the block is shared.
    static qsizetype roomBefore(const QString& text);
    // Inserts at `at` (0 to size). Outside the room a block has, the text grows as QString grows it.
    static void insert(QString& text, qsizetype at, QStringView inserted);
    // Removes `units` from `at`, within the text.
    static void remove(QString& text, qsizetype at, qsizetype units);
};

} // namespace orvek
