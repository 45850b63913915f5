#pragma once
// A script of CR LF lines with an LF line every seventh, as one edited on two systems is: the
// whole-text edits and their undo must keep each line's own ending.

#include <QString>

namespace orvek::apptest {

inline QString twoSystemsScript() {
    using namespace Qt::Literals::StringLiterals;
    QString out;
    for (int i = 0; i < 300; ++i) {
        out +=
            i % 7 == 3 ? u"  -- step %1"_s.arg(i) : u"insert into dbo.Sales values (%1, N'row %1');"_s.arg(i);
        out += i % 7 == 5 ? u"\n"_s : u"\r\n"_s;
    }
    return out;
}

} // namespace orvek::apptest
