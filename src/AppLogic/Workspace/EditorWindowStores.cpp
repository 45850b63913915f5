// What the window's stores set aside when they read their files: the settings file, the favourites
// and the snippets. Each is read here before its notice is taken, so a launch tells of a damaged
// file or entry even when nothing else has read it yet.

#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/FavoritesStore.h"
#include "Persistence/UserDefaults.h"

namespace orvek {

std::optional<QString> EditorWindowModel::takeSettingsNotice() const {
    // The settings file is looked at once, when it is opened.
    const auto problem = defaults().takeProblem();
    if (!problem) return std::nullopt;
    return problem->text;
}

std::optional<QString> EditorWindowModel::takeFavoritesNotice() const {
    if (!m_favorites) return std::nullopt;
    (void)m_favorites->load();
    return m_favorites->takeSetAsideNotice();
}

std::optional<QString> EditorWindowModel::takeSnippetsNotice() const {
    if (!m_snippets) return std::nullopt;
    (void)m_snippets->user();
    return m_snippets->takeSetAsideNotice();
}

} // namespace orvek
