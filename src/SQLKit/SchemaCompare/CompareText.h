#pragma once
#include <QString>
#include <QStringView>

namespace orvek {

// The text forms schema compare identifies and orders names by.
namespace CompareText {
// Lower-cased (locale-free Unicode mapping), then in canonical composed form, so that equal keys
// are equal code unit for code unit.
QString key(QStringView text);
// The code-point order of the texts' canonical composed forms (UTF-16 order would put
// supplementary characters before U+E000..U+FFFF).
bool less(QStringView a, QStringView b);
// `less` for texts already in canonical composed form.
int compareNormalized(QStringView a, QStringView b);
} // namespace CompareText

} // namespace orvek
