#include "AppLogic/Workspace/SavedMark.h"

#include <QByteArrayView>
#include <QHash>

namespace orvek {

namespace {

QByteArrayView unitsOf(QStringView text) {
    return QByteArrayView(reinterpret_cast<const char*>(text.data()), text.size() * qsizetype(sizeof(QChar)));
}

} // namespace

SavedMark SavedMark::of(QStringView text) {
    return of(text, text.isValidUtf16());
}

SavedMark SavedMark::of(QStringView text, bool wellFormed) {
    const QByteArrayView units = unitsOf(text);
    // Two fixed seeds, not the process's own: a mark made on one thread is compared on another.
    return SavedMark{text.size(), qHash(units, std::size_t(0x9e3779b97f4a7c15u)),
                     qHash(units, std::size_t(0xc2b2ae3d27d4eb4fu)), wellFormed};
}

bool SavedMark::marks(QStringView text) const {
    if (text.size() != size) return false;
    const QByteArrayView units = unitsOf(text);
    return qHash(units, std::size_t(0x9e3779b97f4a7c15u)) == first &&
           qHash(units, std::size_t(0xc2b2ae3d27d4eb4fu)) == second;
}

} // namespace orvek
