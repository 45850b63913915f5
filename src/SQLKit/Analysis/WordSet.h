#pragma once
#include <QSet>
#include <QString>
#include <initializer_list>

namespace orvek {

// A fixed set of upper-case words, built once by its owner.
inline QSet<QString> wordSet(std::initializer_list<const char*> words) {
    QSet<QString> out;
    out.reserve(qsizetype(words.size()));
    for (const char* w : words)
        out.insert(QString::fromUtf8(w));
    return out;
}

} // namespace orvek
