#pragma once
// The short identifier of this installation: eight lower-case hexadecimal digits, made once and kept
// in the user defaults under "installID".

#include <QString>

namespace orvek {

class UserDefaults;

namespace InstallID {

inline constexpr char defaultsKey[] = "installID";

// The stored identifier when it has the right form, else a new random one, stored and returned.
QString current(UserDefaults& defaults);

// The eight-digit form of a number, leading zeros kept.
QString format(quint32 number);

// Exactly eight characters of 0-9 and a-f.
bool isValid(const QString& text);

} // namespace InstallID

} // namespace orvek
