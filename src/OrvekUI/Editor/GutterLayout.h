#pragma once
// The gutter's width for a line count: room for the widest number and, in T-SQL, for the run-error
// icon and the lightbulb before it; never below 44 pixels.

#include <QtGlobal>

namespace orvek {

struct GutterLayout {
    GutterLayout(qsizetype lineCount, bool showsIcons);

    static constexpr int minimumWidth = 44;
    static constexpr int iconRoom = 31; // the run-error icon at 2 and the lightbulb at 15
    int width = minimumWidth;
    int iconsWidth = 0; // the two symbol margins together
    int digits = 1;
};

} // namespace orvek
