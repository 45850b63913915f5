#pragma once
#include <QString>
#include <ostream>

// Failures show formatter output as text, line breaks and all.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
