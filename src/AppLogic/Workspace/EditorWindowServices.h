#pragma once
// What the editor window model is built from: apart from the model, so that the composition
// building a window does not take every tab kind's declarations.

#include "AppLogic/Environment/AppEnvironment.h"

#include <memory>

namespace orvek {

class EditorSessionStore;
class FavoritesStore;
class HistoryStore;
class LocalHistoryStore;
class PersistedToggle;
class SnippetStore;
class UserDefaults;

// What the window model is built from; the editor window passes the live ones.
struct EditorWindowServices {
    AppEnvironment env;
    std::shared_ptr<EditorSessionStore> sessionStore = {}; // none: no session is read or written
    std::shared_ptr<HistoryStore> history = {};            // none: runs are not recorded
    PersistedToggle* actualPlan = nullptr;                 // outlive the window model
    PersistedToggle* statistics = nullptr;
    std::shared_ptr<LocalHistoryStore> localHistory = {}; // none: "history-local" beside the session
    std::shared_ptr<UserDefaults> defaults = {};          // none: the standard user defaults
    std::shared_ptr<FavoritesStore> favorites = {};       // none: no favourites are kept
    std::shared_ptr<SnippetStore> snippets = {};          // none: the built-in snippets only
};

} // namespace orvek
