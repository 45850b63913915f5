#pragma once
// The outer checks of a settings file the user imports (a keymap, a formatting profile): a size
// limit, JSON holding an object, the required members and a whole-number "format".

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <expected>
#include <initializer_list>

namespace orvek::ImportFile {

// The file's top-level object when `bytes` are at most `maxSize` (a whole number of MB), are JSON
// holding an object, and that object has "format" (a whole number) and every one of `members`, none
// of them null. The error is the reason, worded to follow "The file can't be read as ...: ".
std::expected<QJsonObject, QString> object(const QByteArray& bytes, qsizetype maxSize,
                                           std::initializer_list<QString> members);

} // namespace orvek::ImportFile
