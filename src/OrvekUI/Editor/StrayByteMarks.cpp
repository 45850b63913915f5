/*
 * Registers with a view a short text label for each character standing for a byte from 0x80 to
 * 0xFF, keyed by that character's UTF-8 form.
 */
#include "OrvekUI/Editor/StrayByteMarks.h"

#include "AppLogic/FileOperations/TextFileCodec.h"
#include "OrvekUI/Editor/Qsci.h"

#include <QByteArray>
#include <QString>

namespace orvek::StrayByteMarks {

void install(QsciScintillaBase* view) {
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const QByteArray character = QString(QChar(char16_t(TextFileCodec::strayByteBase + byte))).toUtf8();
        // From 0x80 up a byte has exactly two hex digits, so no padding is needed; only the digits
        // are uppercased, 233 giving "xE9".
        const QByteArray shown = "x" + QByteArray::number(byte, 16).toUpper();
        view->SendScintilla(QsciScintillaBase::SCI_SETREPRESENTATION, character.constData(),
                            shown.constData());
    }
}

} // namespace orvek::StrayByteMarks
