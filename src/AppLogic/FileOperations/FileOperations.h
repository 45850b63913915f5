#pragma once
// The file-system side of the Files pane: judges typed names, creates files and folders, renames,
// duplicates, moves or copies into a folder, moves to the Trash, and keeps an in-memory undo log
// whose changes are undone newest first, only after every effect they left has been verified.
// Synchronous; main thread; paths are absolute file paths.

#include "AppLogic/FileOperations/FileOperationError.h"
#include "AppLogic/FileOperations/FileStamp.h"

#include <QString>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace orvek {

enum class ConflictChoice { replace, keepBoth, cancel };

struct FileStep {
    enum class Kind { created, moved, trashed };
    Kind kind = Kind::created;
    QString path;                   // created: the item; moved: from; trashed: the original place
    QString target;                 // moved: to; trashed: the item's path in the Trash
    std::optional<FileStamp> stamp; // created: right after it was made; none for a folder

    static FileStep created(QString path, std::optional<FileStamp> stamp) {
        return {Kind::created, std::move(path), {}, stamp};
    }
    static FileStep moved(QString from, QString to) {
        return {Kind::moved, std::move(from), std::move(to), {}};
    }
    static FileStep trashed(QString original, QString trash) {
        return {Kind::trashed, std::move(original), std::move(trash), {}};
    }
    bool operator==(const FileStep&) const = default;
};

struct FileChange {
    QString title;
    std::vector<FileStep> steps;
    bool operator==(const FileChange&) const = default;
};

struct TextSelection {
    qsizetype location = 0;
    qsizetype length = 0;
    bool operator==(const TextSelection&) const = default;
};

class FileOperations {
public:
    // Moves an item to the Trash and gives its path there.
    using Trasher = std::function<std::expected<QString, FileSystemError>(const QString& path)>;
    using Resolver = std::function<ConflictChoice(const QString& existing)>;
    template <typename T>
    using Result = std::expected<T, FileOperationError>;

    static constexpr int undoLimit = 20;

    // None: the freedesktop Trash of the user (or of the item's volume).
    explicit FileOperations(Trasher trash = {});

    const std::vector<FileChange>& undoStack() const { return m_undoStack; }
    // How many changes were ever logged: a caller compares it around a failed action to learn whether
    // the part done before the failure was logged (then it is the newest change).
    std::uint64_t loggedChanges() const { return m_loggedChanges; }

    // --- Rules (they read the disk, never change it).
    static std::optional<FileNameProblem> problemInSingleName(const QString& name);
    static std::expected<QStringList, FileNameProblem> segments(const QString& typed, bool isDirectory);
    static std::optional<FileNameProblem> problemCreating(const QString& typed, const QString& folder,
                                                          bool isDirectory);
    static TextSelection renameSelection(const QString& name, bool isDirectory);
    static QString duplicatePath(const QString& item);
    static QString keepBothPath(const QString& item);
    static bool isSelfOrDescendant(const QString& a, const QString& b);
    static bool itemExists(const QString& path); // a dangling link counts
    static bool sameItem(const QString& a, const QString& b);
    static std::optional<FileStamp> stamp(const QString& path);

    // --- Changes; each records one change when it changed anything.
    Result<QString> create(const QString& typed, const QString& folder, bool isDirectory);
    Result<QString> rename(const QString& item, const QString& newName);
    Result<QString> duplicate(const QString& item);
    Result<QStringList> trash(const QStringList& items);
    Result<std::vector<std::pair<QString, QString>>>
    transfer(const QStringList& items, const QString& destination, bool copy, const Resolver& resolve);
    Result<FileChange> undo();

    // The default trasher: the freedesktop Trash under $XDG_DATA_HOME (or a volume's own).
    static std::expected<QString, FileSystemError> moveToTrash(const QString& path);
    // Moves without ever replacing an existing item; across file systems it copies then removes.
    static std::expected<void, FileSystemError> moveItem(const QString& from, const QString& to);
    // Copies a file or a whole folder; links are copied as links, never followed.
    static std::expected<void, FileSystemError> copyItem(const QString& from, const QString& to);

private:
    static Result<QStringList> plan(const QString& typed, const QString& folder, bool isDirectory);
    static QString freePath(const QString& item, int start,
                            const std::function<QString(const QString&, int)>& naming);
    void record(FileChange change);

    Trasher m_trasher;
    std::vector<FileChange> m_undoStack;
    std::uint64_t m_loggedChanges = 0;
};

} // namespace orvek
