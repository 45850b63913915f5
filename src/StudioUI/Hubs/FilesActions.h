#pragma once
// The window's actions the Files pane's items and commands run: opening files as tabs, choosing the
// window's folder, comparing a file with the selected source. The window fills them; each empty one
// does nothing. Main thread only.

#include "AppLogic/Workspace/CompareSource.h"

#include <QStringList>

#include <functional>

namespace orvek {

struct FilesActions {
    // Opens the files as the window's tabs.
    std::function<void(const QStringList& paths)> open;
    // Asks for a folder and makes it the window's.
    std::function<void()> chooseFolder;
    // Compares the source with the one selected for compare.
    std::function<void(const CompareSource& source)> compareWithSelected;
};

} // namespace orvek
