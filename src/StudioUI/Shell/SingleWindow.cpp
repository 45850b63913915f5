/*
 * Gives each single window its fixed object name, in lower case with hyphens; a value matching no
 * case gives a null string.
 */
#include "StudioUI/Shell/SingleWindow.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString singleWindowName(SingleWindow window) {
    switch (window) {
    case SingleWindow::editor:
        return u"editor"_s;
    case SingleWindow::sqlSearch:
        return u"sql-search"_s;
    case SingleWindow::multiServer:
        return u"multi-server"_s;
    case SingleWindow::serverFile:
        return u"server-file"_s;
    }
    return {};
}

} // namespace orvek
