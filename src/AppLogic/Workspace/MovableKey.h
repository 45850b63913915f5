#pragma once
// The key by which file tabs are matched to files and folders: the absolute path without "." and
// "..", symbolic links resolved, in canonical composition (NFC), compared case-sensitively. For a
// path that no longer exists the nearest existing folder is resolved and the missing names are
// appended again, so a tab's old path still matches after its file or folder moved away. Any thread.

#include <QString>

namespace orvek {

QString movableKey(const QString& path);
// True when `key` is `base` or lies below it (a sibling that only shares its first letters doesn't).
bool keyIsUnder(const QString& key, const QString& base);

} // namespace orvek
