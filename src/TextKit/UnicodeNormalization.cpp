#include "TextKit/UnicodeNormalization.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <climits>

namespace orvek::UnicodeNormalization {

namespace {

const icu::Normalizer2* nfcNormalizer() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? normalizer : nullptr;
}

// A read-only alias of the view's units: ICU reads them in place.
icu::UnicodeString alias(QStringView text) {
    return icu::UnicodeString(false, reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

// The length of the start of the text that is surely in NFC: all of it for most texts.
qsizetype normalizedPrefix(const icu::Normalizer2& normalizer, QStringView text) {
    // Units below U+0300 never change under NFC and never compose with what precedes them.
    qsizetype i = 0;
    while (i < text.size() && text[i].unicode() < 0x300)
        ++i;
    if (i == text.size()) return i;
    // ICU's quick check from there; its span ends before a character that may compose backwards.
    UErrorCode status = U_ZERO_ERROR;
    const qsizetype from = i > 0 ? i - 1 : 0;
    const int32_t span = normalizer.spanQuickCheckYes(alias(text.sliced(from)), status);
    return U_SUCCESS(status) ? from + span : 0;
}

} // namespace

bool isNfc(QStringView text) {
    if (text.size() > INT32_MAX) return false;
    const icu::Normalizer2* normalizer = nfcNormalizer();
    if (!normalizer) return true;
    const qsizetype prefix = normalizedPrefix(*normalizer, text);
    if (prefix == text.size()) return true;
    UErrorCode status = U_ZERO_ERROR;
    const bool normalized = normalizer->isNormalized(alias(text), status);
    return U_FAILURE(status) || normalized;
}

QString nfc(QStringView text) {
    const icu::Normalizer2* normalizer = nfcNormalizer();
    if (!normalizer || text.size() > INT32_MAX) return text.toString();
    const qsizetype prefix = normalizedPrefix(*normalizer, text);
    if (prefix == text.size()) return text.toString();
    // The surely normalised start is kept as it is and the rest normalised onto it.
    icu::UnicodeString out(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(prefix));
    UErrorCode status = U_ZERO_ERROR;
    normalizer->normalizeSecondAndAppend(out, alias(text.sliced(prefix)), status);
    if (U_FAILURE(status)) return text.toString();
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

} // namespace orvek::UnicodeNormalization
