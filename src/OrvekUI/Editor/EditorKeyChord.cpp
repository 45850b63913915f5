/*
 * Turns a key press into the chord that bindings are compared with, dropping lone modifiers and
 * undoing what Shift did to a symbol.
 */
#include "OrvekUI/Editor/EditorKeyChord.h"

#include <QKeyEvent>

namespace orvek::EditorKeyChord {

// Letters, digits and symbols typed without Shift are not in the table and come back unchanged.
QChar unshifted(QChar symbol) {
    static constexpr char16_t pairs[][2] = {
        {u'+', u'='},  {u'_', u'-'}, {u'!', u'1'},  {u'@', u'2'}, {u'#', u'3'}, {u'$', u'4'}, {u'%', u'5'},
        {u'^', u'6'},  {u'&', u'7'}, {u'*', u'8'},  {u'(', u'9'}, {u')', u'0'}, {u'{', u'['}, {u'}', u']'},
        {u'|', u'\\'}, {u':', u';'}, {u'"', u'\''}, {u'<', u','}, {u'>', u'.'}, {u'?', u'/'}, {u'~', u'`'},
    };
    for (const auto& p : pairs)
        if (symbol == QChar(p[0])) return QChar(p[1]);
    return symbol;
}

std::optional<KeyChord> fromEvent(const QKeyEvent& event) {
    const int key = event.key();
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_unknown:
        return std::nullopt;
    default:
        break;
    }
    // Caps Lock, the keypad flag and the like take no part in a chord.
    const Qt::KeyboardModifiers mods =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    int code = key;
    // Only printable ASCII is mapped, as Qt's codes for special keys do not fit a QChar. Shift
    // stays in `mods`: Shift with "+" (0x2B) becomes Shift with "=" (0x3D), not a bare "=".
    if ((mods & Qt::ShiftModifier) && code > 0x20 && code < 0x7F) code = unshifted(QChar(code)).unicode();
    return KeyChord::fromQt(QKeyCombination(mods, Qt::Key(code)));
}

} // namespace orvek::EditorKeyChord
