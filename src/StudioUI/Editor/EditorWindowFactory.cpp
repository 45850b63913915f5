#include "StudioUI/Editor/EditorWindow.h"

#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "Persistence/AppPaths.h"
#include "StudioUI/Editor/EditorHub.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Keeps the window's model and hub until the window is gone; the hub goes first, it follows the
// model.
class EditorWindowParts : public QObject {
public:
    EditorWindowParts() {
        const QString dir = AppPaths::supportDirectory();
        EditorWindowServices s;
        s.env = AppEnvironment::live();
        s.sessionStore = std::make_shared<EditorSessionStore>(dir);
        s.history = std::make_shared<HistoryStore>(dir, 10000);
        s.favorites = std::make_shared<FavoritesStore>(dir);
        s.snippets = std::make_shared<SnippetStore>(dir);
        s.actualPlan = &PersistedToggle::actualPlan();
        s.statistics = &PersistedToggle::statistics();
        model = std::make_unique<EditorWindowModel>(std::move(s));
        hub = std::make_unique<EditorHub>(*model);
    }
    ~EditorWindowParts() override {
        hub.reset();
        model.reset();
    }
    std::unique_ptr<EditorWindowModel> model;
    std::unique_ptr<EditorHub> hub;
};

} // namespace

EditorWindow* makeEditorWindow(EditorWindowOptions options) {
    auto* parts = new EditorWindowParts;
    auto* window = new EditorWindow(*parts->hub, std::move(options));
    window->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(window, &QObject::destroyed, [parts] { delete parts; });
    return window;
}

} // namespace orvek
