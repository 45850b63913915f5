/*
 * Hands out the stored identifier if it passes isValid, and otherwise makes one with format,
 * stores it and returns it.
 */
#include "Persistence/InstallID.h"

#include "Persistence/UserDefaults.h"

#include <QRandomGenerator>

namespace orvek::InstallID {

QString format(quint32 number) {
    // 42 is “2a” in base 16 and becomes “0000002a”; without the padding isValid would reject it on
    // the next call.
    return QString::number(number, 16).rightJustified(8, QLatin1Char('0'));
}

bool isValid(const QString& text) {
    if (text.size() != 8) return false;
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

QString current(UserDefaults& defaults) {
    const QString key = QString::fromLatin1(defaultsKey);
    // A stored text of the wrong form is treated like an absent one and overwritten below.
    if (const auto stored = defaults.text(key); stored && isValid(*stored)) return *stored;
    const QString made = format(QRandomGenerator::system()->generate());
    defaults.setText(key, made);
    defaults.sync();
    return made;
}

} // namespace orvek::InstallID
