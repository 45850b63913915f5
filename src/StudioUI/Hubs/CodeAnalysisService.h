#pragma once
// The analyses the menus start: the code analysis of the current tab and of a folder, and the
// analysis report of a server. The studio implements it over the editor window's code analysis and
// the server reports; tests hand in one that records what was asked. Main thread only.

#include <QString>
#include <QUuid>

namespace orvek {

class CodeAnalysisService {
public:
    // The code analysis of the editor window's current tab.
    virtual void analyzeScript() = 0;
    // The code analysis of every script under a folder.
    virtual void analyzeFolder(const QString& folder) = 0;
    // The analysis report of a saved connection's server, in a tab of the editor window.
    virtual void analyzeServer(const QUuid& connectionID) = 0;

protected:
    ~CodeAnalysisService() = default;
};

} // namespace orvek
