#pragma once
// The editor window's files in the support directory: editor-session.json (the saved query tabs),
// editor-layout.json (the split) and editor-folder.json (the files pane's folder). The session file
// and its set-aside copies hold whole SQL texts, so they are owner-only (0600). A large text (and a
// large baseline) is kept out of the session file, in a file of its own in "editor-session-texts"
// beside it, so that the small file stays small and an unchanged large text is never written again.
//
// Writes are serialised: the window's periodic save hands its state to a worker thread of the store
// (saveInBackground), the quit's save writes on the calling thread after flush(). Each file is only
// rewritten when its bytes differ from what this store last wrote or read there, and every file is
// replaced atomically, so a process killed mid-way leaves the previous file whole. A large text is
// encoded and written a slice at a time, never held whole as UTF-8 beside the editor's own copy.
// Called from the main thread.

#include "AppLogic/Workspace/EditorLayoutState.h"
#include "AppLogic/Workspace/EditorTabState.h"
#include "Persistence/StoreError.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <expected>
#include <memory>
#include <optional>
#include <vector>

namespace orvek {

class EditorSessionStore {
public:
    // Creates nothing on disk.
    explicit EditorSessionStore(QString directory);
    // Finishes a background write still waiting or under way.
    ~EditorSessionStore();
    EditorSessionStore(const EditorSessionStore&) = delete;
    EditorSessionStore& operator=(const EditorSessionStore&) = delete;

    const QString& directory() const { return m_directory; }
    QString url() const; // the session file
    // The folder of the texts kept in files of their own.
    QString textsDirectory() const;
    // Texts of more UTF-16 units than this (256 KB as the editor holds them) go to a file of their own.
    static constexpr qsizetype largeText = 128 * 1024;

    // Which edit of which tab a text is: two texts of one revision are the same text, so a text file
    // written from one is not hashed again to learn that it is unchanged.
    struct Revision {
        quintptr owner = 0; // the tab model
        quint64 edits = 0;  // its count of text edits
        bool operator==(const Revision&) const = default;
    };

    // A compact JSON array, written atomically, after the large texts it names; files of texts no
    // record names any more are removed once it is written. `revisions` are those of the tabs' texts,
    // in their order (missing ones are hashed to be compared). Fails with the text shown.
    std::expected<void, QString> save(const std::vector<EditorTabState>& tabs,
                                      const std::vector<std::optional<Revision>>& revisions = {}) const;
    // A missing file is no tab; an unreadable file, or one bad record, fails the whole read. A text
    // kept in a file that can't be read leaves its tab the text of its record.
    std::expected<std::vector<EditorTabState>, QString> load() const;

    // A tab's large text that the user may be editing while it is written. The worker never holds a
    // share of it: a key typed then would copy all of it on the main thread. The main thread encodes
    // it a slice per turn as the worker asks, and a text edited between two slices is not written
    // (the file keeps the text it held, and the next save writes the new one).
    class LiveText {
    public:
        virtual ~LiveText() = default;
        // Main thread only: the text, while it is still the revision handed over; null once it was
        // edited since or its tab is gone.
        virtual const QString* current() const = 0;
    };

    // The session and the layout, as the periodic save hands them over, with the revision of each
    // tab's text, in the order of the tabs (none: hashed to be compared). A tab with a live text has
    // an empty text in its record; its revision must be given.
    struct Snapshot {
        std::vector<EditorTabState> tabs;
        EditorLayoutState layout;
        std::vector<std::optional<Revision>> revisions;
        std::vector<std::shared_ptr<const LiveText>> live; // in the order of the tabs; null: none
    };
    // Writes the snapshot (save, then saveLayout) on the store's worker thread, after any write under
    // way. A snapshot still waiting when a newer one comes is dropped: the newer holds all it held.
    // Texts in the records are shared with the caller's, never changed; the worker lets go of each as
    // soon as it has written (or hashed) it, before the file is synced. Live texts are read on the
    // main thread, in its event loop, or in flush().
    void saveInBackground(Snapshot snapshot) const;
    // Returns once no background write is waiting or under way, encoding on this (the main) thread
    // what a live text's write asks for meanwhile.
    void flush() const;
    // The latest write, in the background or not, failed: what it held is not on disk.
    bool lastSaveFailed() const;

    struct Loaded {
        std::vector<EditorTabState> tabs;
        // Some records couldn't be read: what the user is told. Its `setAsideAs` is where the file as
        // it was went; empty when it couldn't be moved, and then the file must not be saved over.
        std::optional<StoreError> setAside;
        // How many records couldn't be read and were left out.
        qsizetype unreadable = 0;
        // Texts kept in files of their own that couldn't be read: "“title” (reason)" per tab, whose
        // tab came back with what its record held.
        QStringList unreadTexts;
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
    // save(), taking the texts out of `tabs` as it goes, each one's share let go once it is written;
    // live texts are asked of the main thread.
    std::expected<void, QString>
    saveTaking(std::vector<EditorTabState>& tabs, const std::vector<std::optional<Revision>>& revisions,
               const std::vector<std::shared_ptr<const LiveText>>& live = {}) const;
    // Puts the texts kept in files of their own into their records; those that can't be read are
    // named in the answer, and their records keep what they held.
    QStringList readTexts(std::vector<EditorTabState>& tabs) const;

    struct State; // what was last written, and the worker
    QString m_directory;
    std::unique_ptr<State> m_state;
};

} // namespace orvek
