#pragma once
// Normalisation Form C over ICU, in time linear in the text. Qt 6.4's own normalisation moves the
// rest of the text for every pair it composes, so a line of a megabyte written with combining
// accents took minutes.

#include <QString>
#include <QStringView>

namespace orvek::UnicodeNormalization {

// Whether the text is in NFC already (an empty text is).
bool isNfc(QStringView text);
// The text in NFC: the same units when it already is.
QString nfc(QStringView text);

} // namespace orvek::UnicodeNormalization
