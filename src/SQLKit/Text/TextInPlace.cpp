#include "SQLKit/Text/TextInPlace.h"

#include <cstring>

namespace orvek {

QString TextInPlace::withRoom(QStringView text, qsizetype before, qsizetype after) {
    QString out;
    out.reserve(before + text.size() + after);
    out.resize(before); // left unfilled: it is taken off again at once
    out.append(text);
    // Taking units off the start only moves the text's start within its block.
    out.remove(0, before);
    return out;
}

bool TextInPlace::hasRoom(const QString& text, qsizetype room) {
    const auto& block = text.data_ptr();
    return block.freeSpaceAtBegin() >= room && block.freeSpaceAtEnd() >= room;
}

qsizetype TextInPlace::roomBefore(const QString& text) {
    return text.isDetached() ? text.data_ptr().freeSpaceAtBegin() : 0;
}

void TextInPlace::insert(QString& text, qsizetype at, QStringView inserted) {
    const qsizetype n = inserted.size();
    const qsizetype size = text.size();
    if (n == 0) return;
    if (at < size - at && roomBefore(text) >= n) {
        // The start moves back into the room (the copy put there is overwritten), then what preceded
        // `at` moves back to it.
        text.prepend(inserted);
        QChar* data = text.data();
        std::memmove(data, data + n, std::size_t(at) * sizeof(QChar));
        std::memcpy(data + at, inserted.constData(), std::size_t(n) * sizeof(QChar));
        return;
    }
    // Behind: QString::insert near the start of a text filling most of its block moves it to a new
    // one, where there is room behind it to move what follows.
    text.resize(size + n);
    QChar* data = text.data();
    std::memmove(data + at + n, data + at, std::size_t(size - at) * sizeof(QChar));
    std::memcpy(data + at, inserted.constData(), std::size_t(n) * sizeof(QChar));
}

void TextInPlace::remove(QString& text, qsizetype at, qsizetype units) {
    if (units <= 0) return;
    if (at > 0 && at < text.size() - at - units) {
        QChar* data = text.data();
        std::memmove(data + units, data, std::size_t(at) * sizeof(QChar));
        text.remove(0, units);
        return;
    }
    text.remove(at, units);
}

} // namespace orvek
