#pragma once
// The explorer's catalog statements are written a clause a line, so that a statement read in a
// server's trace or the log looks as a person would write it.

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace orvek {

inline QString queryLines(std::initializer_list<QString> parts) {
    return QStringList(parts).join(u'\n');
}

} // namespace orvek
