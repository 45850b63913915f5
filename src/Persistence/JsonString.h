#pragma once
// The one place a text becomes a JSON string, quotes included: state files, local history,
// result copies and exports, and trace exports all write their strings here. Quote and backslash
// are escaped, as are the control characters (the short forms \b \f \n \r \t where JSON has them,
// \u00XX otherwise). A lone surrogate has no UTF-8 form, so it is written as its \uXXXX escape,
// which keeps it. State files also write "/" as "\/"; copies and exports leave it plain.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace orvek::JsonString {

enum class Slash { plain, escaped };

// Appends the string in UTF-8.
void appendUtf8(QByteArray& out, QStringView text, Slash slash = Slash::plain);
// Appends the string as UTF-16 text.
void append(QString& out, QStringView text, Slash slash = Slash::plain);

} // namespace orvek::JsonString
