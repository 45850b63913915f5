#pragma once
// A text kept beside a copy that is edited, only to tell how far the edited copy has moved from it
// and to give it back whole when asked: the text a tab last read from its file or saved to it. Held
// as a string, it shares that string's units; packed, every stretch of it whose units are all
// Latin-1 takes one byte a unit, so a script of ordinary text takes half of what its UTF-16 does.
// A 300 MB script kept 600 MB for it beside the editor's own copy. Squeezed, each stretch is kept
// compressed on its own and read back a stretch at a time: the text is rarely read whole (a revert,
// a comparison with the file, the local history), and what a keystroke compares is a stretch or two
// around it. Immutable: copies are shares.

#include "SQLKit/Text/TextChangeSpan.h"

#include <QString>
#include <QStringView>

#include <memory>

namespace orvek {

class PackedText {
public:
    PackedText() = default;
    // The string's own units, shared.
    explicit PackedText(QString text);
    // A packed copy, made in stretches of `stretch` units (the last may be shorter): a stretch of
    // Latin-1 units keeps a byte each, any other its UTF-16. Meant for a worker: it reads all of it.
    static PackedText pack(QStringView text, qsizetype stretch = 64 * 1024);

    // A packing of the same units with every stretch compressed (LZFSE) on its own; a held string
    // or one squeezed already is given back as it is. Meant for a worker: it reads all of it.
    PackedText squeezed() const;

    qsizetype size() const;
    bool isPacked() const { return m_packed != nullptr; }
    bool isSqueezed() const;
    // The whole text: the held string itself, or a fresh copy of a packed one.
    QString toString() const;
    // A copy of the `n` units from `from`, as QString::mid gives them.
    QString mid(qsizetype from, qsizetype n) const;
    // Whether both hold the very same units: a share of one string, or one packing.
    bool isShareOf(const PackedText& other) const;
    bool isValidUtf16() const;
    // The bytes its units take: twice the size held as a string, about the size packed, what they
    // compress to squeezed.
    qsizetype heldBytes() const;

    bool operator==(QStringView other) const;
    // The same units, compared a slice at a time: neither is made whole.
    bool operator==(const PackedText& other) const;
    // A copy of the `units` units from `at`, one fewer where the last would be the first half of a
    // pair: taken one after another from 0, the slices' encodings joined are the whole text's, and
    // no slice is empty before the end (for `units` of 2 or more).
    QString sliceAt(qsizetype at, qsizetype units) const;
    // As TextChangeSpan::between with this text as the earlier one: exact at each end, compared only
    // where `known` leaves the two possibly different.
    TextChangeSpan spanTo(QStringView after, const TextChangeSpan& known) const;

    // How a packing is laid out: the source's own.
    struct Packing;

private:
    // Of the units from `from`, how many equal `other`'s first ones (at most other.size()).
    qsizetype commonPrefix(qsizetype from, QStringView other) const;
    // Of the units before `end`, how many equal `other`'s last ones, counted from the end.
    qsizetype commonSuffix(qsizetype end, QStringView other) const;

    QString m_text;                          // when held as a string
    std::shared_ptr<const Packing> m_packed; // when packed
};

} // namespace orvek
