#pragma once
// The editor window's files in the support directory: editor-session.json (the saved query tabs),
// editor-layout.json (the split) and editor-folder.json (the files pane's folder). The session file
// and its set-aside copies hold whole SQL texts, so they are owner-only (0600). Main thread.

#include "AppLogic/Workspace/EditorLayoutState.h"
#include "AppLogic/Workspace/EditorTabState.h"
#include "Persistence/StoreError.h"

#include <QDateTime>
#include <QString>

#include <expected>
#include <optional>
#include <vector>

namespace orvek {

class EditorSessionStore {
public:
    // Creates nothing on disk.
    explicit EditorSessionStore(QString directory);

    const QString& directory() const { return m_directory; }
    QString url() const; // the session file

    // A compact JSON array, written atomically. Fails with the text shown.
    std::expected<void, QString> save(const std::vector<EditorTabState>& tabs) const;
    // A missing file is no tab; an unreadable file, or one bad record, fails the whole read.
    std::expected<std::vector<EditorTabState>, QString> load() const;

    struct Loaded {
        std::vector<EditorTabState> tabs;
        // Some records couldn't be read: what the user is told. Its `setAsideAs` is where the file as
        // it was went; empty when it couldn't be moved, and then the file must not be saved over.
        std::optional<StoreError> setAside;
    };
    // As load(), but a file only some of whose records can be read gives those: the file as it was
    // is moved aside (moveAside, at `now`) with the bad records still in it, and the readable ones
    // are written back in its place. A file none of whose records can be read fails as load() does.
    std::expected<Loaded, QString> loadKeepingReadable(const QDateTime& now) const;
    // Moves the session file to "editor-session.corrupt-<yyyyMMdd-HHmmss>[-n].json" beside it
    // (local time), never over another file; answers the new path.
    std::expected<QString, QString> moveAside(const QDateTime& now) const;

    // The folder's file URL, or null.
    std::expected<void, QString> saveFolder(const std::optional<QString>& folder) const;
    // Every failure is no folder.
    std::optional<QString> loadFolder() const;

    std::expected<void, QString> saveLayout(const EditorLayoutState& layout) const;
    // A missing or damaged file is no layout.
    std::optional<EditorLayoutState> loadLayout() const;

private:
    QString m_directory;
};

} // namespace orvek
