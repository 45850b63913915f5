#pragma once
// What the settings window's panes edit. The application passes its shared objects; tests pass
// their own over a temporary defaults file and support folder.

#include <QString>

#include <functional>
#include <memory>

namespace orvek {

class AIAssistantSettings;
class AliasSettings;
class CodeAnalysisSettingsStore;
class DesktopServices;
class FormatProfileStore;
class IndexNamingSettings;
class KeymapStore;
class ObjectExplorerModel;
class SnippetSheetState;
class TimeSource;
class UserDefaults;

struct SettingsServices {
    UserDefaults* defaults = nullptr;
    // The application's explorer model; none: the schema switch writes its key itself.
    ObjectExplorerModel* explorer = nullptr;
    AliasSettings* aliases = nullptr;
    IndexNamingSettings* indexNaming = nullptr;
    KeymapStore* keymaps = nullptr;
    FormatProfileStore* formatProfiles = nullptr;
    QString supportDirectory;         // where snippets.json lives
    std::shared_ptr<TimeSource> time; // names a damaged snippets.json set aside
    // What the New Snippet sheets count their saves in; none: the Snippets tab reads the file again
    // only when shown.
    SnippetSheetState* snippetSaves = nullptr;
    // The assistant's one settings model; none: the AI pane is empty.
    AIAssistantSettings* assistant = nullptr;
    // Where the code analysis settings are kept; none: the Code Analysis pane is empty.
    std::shared_ptr<const CodeAnalysisSettingsStore> codeAnalysis;
    // Run after every save of the code analysis settings, also a failed one, so the open editors
    // read the file again.
    std::function<void()> analysisChanged;
    // Where the Code Analysis pane looks for the external linters; none: the running desktop's
    // program search path and home folder.
    const DesktopServices* desktop = nullptr;
};

} // namespace orvek
