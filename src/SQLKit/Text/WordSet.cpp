#include "SQLKit/Text/WordSet.h"

namespace orvek {

QSet<QString> wordSet(std::initializer_list<const char*> words) {
    QSet<QString> out;
    for (const char* w : words)
        out.insert(QString::fromLatin1(w));
    return out;
}

} // namespace orvek
