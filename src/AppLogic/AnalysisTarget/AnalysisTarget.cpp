/*
 * Keeps a file and folder pair behind a mutex, so that a reader on another thread gets a matching
 * pair while the main thread replaces it. follow fills the pair at once, then refreshes it through
 * update whenever the tab or window signals a change.
 */
#include "AppLogic/AnalysisTarget/AnalysisTarget.h"

#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/FileTabs.h"

#include <QTimer>

namespace orvek {

AnalysisTarget::AnalysisTarget() = default;
AnalysisTarget::~AnalysisTarget() = default;

AnalysisTarget::Location AnalysisTarget::location() const {
    std::lock_guard guard(m_lock);
    return m_location;
}

void AnalysisTarget::update(std::optional<QString> fileURL, std::optional<QString> folder) {
    std::lock_guard guard(m_lock);
    m_location = {std::move(fileURL), std::move(folder)};
}

void AnalysisTarget::follow(EditorTabModel& tab, FileTabs& window, std::function<void()> onChange) {
    // Destroying the former context drops its connections and any pending shot, so following anew
    // leaves nothing of the old tab behind.
    m_context = std::make_unique<QObject>();
    QObject* context = m_context.get();
    QPointer<EditorTabModel> guardedTab(&tab);
    QPointer<FileTabs> guardedWindow(&window);
    update(tab.fileURL(), window.folderRoot());
    auto pending = std::make_shared<bool>(false);
    const auto changed = [this, context, guardedTab, guardedWindow, pending, onChange] {
        if (*pending) return; // one re-read covers the changes until it runs
        *pending = true;
        // With `context` as receiver, the shot dies with the target, so `this` is valid whenever
        // it runs.
        QTimer::singleShot(0, context, [this, guardedTab, guardedWindow, pending, onChange] {
            *pending = false;
            if (!guardedTab || !guardedWindow) return;
            update(guardedTab->fileURL(), guardedWindow->folderRoot());
            if (onChange) onChange();
        });
    };
    QObject::connect(&tab, &EditorTabModel::fileURLChanged, context, changed);
    QObject::connect(&window, &FileTabs::folderRootChanged, context, changed);
}

} // namespace orvek
