#include "AppLogic/FileOperations/FileOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

QString clean(const QString& path) {
    return QDir::cleanPath(path);
}

QString nameOf(const QString& path) {
    return QFileInfo(clean(path)).fileName();
}

QString parentOf(const QString& path) {
    return QFileInfo(clean(path)).path();
}

QString child(const QString& folder, const QString& name) {
    return clean(folder) + u'/' + name;
}

bool isFolder(const QString& path) { // follows links, as "a folder here" means one can go inside
    struct stat st {};
    return ::stat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRealFolder(const QString& path) {
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

FileSystemError systemError(int code, const QString& what, const QString& path) {
    return {code, u"“%1” couldn't be %2: %3."_s.arg(nameOf(path), what,
                                                    QString::fromLocal8Bit(std::strerror(code)))};
}

// The extension as the Files pane sees it: none for a leading-dot name without another dot.
std::optional<QString> extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0) return std::nullopt;
    return name.mid(dot + 1);
}

std::expected<void, FileSystemError> removeItem(const QString& path) {
    if (isRealFolder(path)) {
        if (!QDir(path).removeRecursively()) return std::unexpected(systemError(EIO, u"removed"_s, path));
        return {};
    }
    if (::unlink(native(path).constData()) != 0)
        return std::unexpected(systemError(errno, u"removed"_s, path));
    return {};
}

std::expected<void, FileSystemError> copyFile(const QString& from, const QString& to, mode_t mode) {
    const int in = ::open(native(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return std::unexpected(systemError(errno, u"copied"_s, from));
    const int out = ::open(native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
    if (out < 0) {
        const int code = errno;
        ::close(in);
        return std::unexpected(systemError(code, u"copied"_s, from));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            ::close(in);
            ::close(out);
            ::unlink(native(to).constData());
            return std::unexpected(systemError(code, u"copied"_s, from));
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                const int code = errno;
                ::close(in);
                ::close(out);
                ::unlink(native(to).constData());
                return std::unexpected(systemError(code, u"copied"_s, from));
            }
            done += w;
        }
    }
    ::close(in);
    if (::close(out) != 0) {
        const int code = errno;
        ::unlink(native(to).constData());
        return std::unexpected(systemError(code, u"copied"_s, from));
    }
    return {};
}

// The .trashinfo of an item in a freedesktop Trash ("<trash>/files/<name>").
QString trashInfoOf(const QString& inTrash) {
    const QFileInfo info(inTrash);
    const QDir files = info.dir();
    if (files.dirName() != u"files"_s) return {};
    return QFileInfo(files.path()).path() + u"/info/"_s + info.fileName() + u".trashinfo"_s;
}

QString describedTitle(const QString& verb, const QString& name) {
    return verb + u" “"_s + name + u"”"_s;
}

} // namespace

FileOperations::FileOperations(Trasher trash)
    : m_trasher(trash ? std::move(trash) : Trasher(&moveToTrash)) {}

// --- Rules.

std::optional<FileNameProblem> FileOperations::problemInSingleName(const QString& name) {
    using K = FileNameProblem::Kind;
    if (name.isEmpty()) return FileNameProblem{K::empty, {}};
    if (name == u"."_s || name == u".."_s) return FileNameProblem{K::reserved, name};
    for (const QChar c : name)
        if (c == u'/' || c == u':') return FileNameProblem{K::invalidCharacter, QString(c)};
    if (name.toUtf8().size() > 255) return FileNameProblem{K::tooLong, {}};
    return std::nullopt;
}

std::expected<QStringList, FileNameProblem> FileOperations::segments(const QString& typed, bool isDirectory) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) return std::unexpected(FileNameProblem{FileNameProblem::Kind::empty, {}});
    QStringList parts = text.split(u'/', Qt::KeepEmptyParts);
    for (const QString& part : parts)
        if (auto problem = problemInSingleName(part)) return std::unexpected(*problem);
    if (!isDirectory) {
        QString& last = parts.last();
        if (!last.startsWith(u'.') && !last.contains(u'.')) {
            last += u".sql"_s;
            if (auto problem = problemInSingleName(last)) return std::unexpected(*problem);
        }
    }
    return parts;
}

FileOperations::Result<QStringList> FileOperations::plan(const QString& typed, const QString& folder,
                                                         bool isDirectory) {
    auto parts = segments(typed, isDirectory);
    if (!parts) return std::unexpected(parts.error());
    QString current = clean(folder);
    QStringList planned;
    for (qsizetype i = 0; i < parts->size(); ++i) {
        const QString& segment = (*parts)[i];
        const QString next = child(current, segment);
        const bool last = i == parts->size() - 1;
        if (!planned.isEmpty()) {
            planned << next;
        } else if (last) {
            if (itemExists(next))
                return std::unexpected(FileNameProblem{FileNameProblem::Kind::exists, segment});
            planned << next;
        } else if (!itemExists(next)) {
            planned << next;
        } else if (!isFolder(next)) {
            return std::unexpected(FileNameProblem{FileNameProblem::Kind::notAFolder, segment});
        }
        current = next;
    }
    return planned;
}

std::optional<FileNameProblem> FileOperations::problemCreating(const QString& typed, const QString& folder,
                                                               bool isDirectory) {
    auto planned = plan(typed, folder, isDirectory);
    if (planned) return std::nullopt;
    if (const auto* problem = std::get_if<FileNameProblem>(&planned.error())) return *problem;
    return std::nullopt;
}

TextSelection FileOperations::renameSelection(const QString& name, bool isDirectory) {
    const TextSelection whole{0, name.size()};
    const auto extension = extensionOf(name);
    if (isDirectory || !extension) return whole;
    const qsizetype before = name.size() - extension->size() - 1;
    if (name.startsWith(u'.') && before < 2) return whole;
    return {0, before};
}

QString FileOperations::freePath(const QString& item, int start,
                                 const std::function<QString(const QString&, int)>& naming) {
    const QString name = nameOf(item);
    const QString parent = parentOf(item);
    std::optional<QString> extension;
    QString base = name;
    const bool dotOnly = name.startsWith(u'.') && name.count(u'.') == 1;
    if (!isFolder(item) && !dotOnly) {
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot >= 0) {
            extension = name.mid(dot + 1);
            base = name.left(dot);
        }
    }
    for (int n = start;; ++n) {
        QString candidate = naming(base, n);
        if (extension) candidate += u'.' + *extension;
        const QString path = child(parent, candidate);
        if (!itemExists(path)) return path;
    }
}

QString FileOperations::duplicatePath(const QString& item) {
    return freePath(item, 1, [](const QString& base, int n) {
        return n == 1 ? base + u" copy"_s : base + u" copy "_s + QString::number(n);
    });
}

QString FileOperations::keepBothPath(const QString& item) {
    return freePath(item, 2, [](const QString& base, int n) { return base + u' ' + QString::number(n); });
}

bool FileOperations::isSelfOrDescendant(const QString& a, const QString& b) {
    const QString pa = clean(a);
    const QString pb = clean(b);
    if (pa == pb) return true;
    return pa.startsWith(pb.endsWith(u'/') ? pb : pb + u'/');
}

bool FileOperations::itemExists(const QString& path) {
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0;
}

bool FileOperations::sameItem(const QString& a, const QString& b) {
    struct stat sa {
    }, sb{};
    if (::lstat(native(a).constData(), &sa) != 0 || ::lstat(native(b).constData(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::optional<FileStamp> FileOperations::stamp(const QString& path) {
    if (isFolder(path)) return std::nullopt;
    return FileStamp::of(path);
}

// --- File-system primitives.

std::expected<QString, FileSystemError> FileOperations::moveToTrash(const QString& path) {
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash)) {
        const int code = itemExists(path) ? EACCES : ENOENT;
        return std::unexpected(systemError(code, u"moved to the Trash"_s, path));
    }
    if (inTrash.isEmpty()) return std::unexpected(systemError(ENOENT, u"moved to the Trash"_s, path));
    return inTrash;
}

std::expected<void, FileSystemError> FileOperations::moveItem(const QString& from, const QString& to) {
    if (::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(), RENAME_NOREPLACE) ==
        0)
        return {};
    const int code = errno;
    if (code == EXDEV) {
        if (auto copied = copyItem(from, to); !copied) return copied;
        if (auto removed = removeItem(from); !removed) return removed;
        return {};
    }
    return std::unexpected(systemError(code, u"moved"_s, from));
}

std::expected<void, FileSystemError> FileOperations::copyItem(const QString& from, const QString& to) {
    struct stat st {};
    if (::lstat(native(from).constData(), &st) != 0)
        return std::unexpected(systemError(errno, u"copied"_s, from));
    if (S_ISLNK(st.st_mode)) {
        QByteArray target(st.st_size > 0 ? st.st_size + 1 : 4096, '\0');
        const ssize_t n = ::readlink(native(from).constData(), target.data(), size_t(target.size()));
        if (n < 0) return std::unexpected(systemError(errno, u"copied"_s, from));
        target.truncate(n);
        if (::symlink(target.constData(), native(to).constData()) != 0)
            return std::unexpected(systemError(errno, u"copied"_s, from));
        return {};
    }
    if (S_ISDIR(st.st_mode)) {
        if (::mkdir(native(to).constData(), st.st_mode & 07777) != 0)
            return std::unexpected(systemError(errno, u"copied"_s, from));
        const QStringList entries =
            QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            if (auto copied = copyItem(child(from, entry), child(to, entry)); !copied) {
                QDir(to).removeRecursively();
                return copied;
            }
        }
        return {};
    }
    if (!S_ISREG(st.st_mode)) return std::unexpected(systemError(ENOTSUP, u"copied"_s, from));
    return copyFile(from, to, st.st_mode);
}

// --- Changes.

void FileOperations::record(FileChange change) {
    m_undoStack.push_back(std::move(change));
    ++m_loggedChanges;
    while (m_undoStack.size() > std::size_t(undoLimit))
        m_undoStack.erase(m_undoStack.begin());
}

FileOperations::Result<QString> FileOperations::create(const QString& typed, const QString& folder,
                                                       bool isDirectory) {
    auto planned = plan(typed, folder, isDirectory);
    if (!planned) return std::unexpected(planned.error());
    const QString title =
        describedTitle(isDirectory ? u"New Folder"_s : u"New File"_s, nameOf(planned->last()));
    std::vector<FileStep> steps;
    for (qsizetype i = 0; i < planned->size(); ++i) {
        const QString& path = (*planned)[i];
        const bool file = !isDirectory && i == planned->size() - 1;
        int failed = 0;
        if (file) {
            const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0)
                failed = errno;
            else
                ::close(fd);
        } else if (::mkdir(native(path).constData(), 0777) != 0) {
            failed = errno;
        }
        if (failed) {
            if (!steps.empty()) record({title, steps});
            return std::unexpected(systemError(failed, u"created"_s, path));
        }
        steps.push_back(FileStep::created(path, stamp(path)));
    }
    record({title, steps});
    return planned->last();
}

FileOperations::Result<QString> FileOperations::rename(const QString& item, const QString& newName) {
    const QString name = newName.trimmed();
    if (auto problem = problemInSingleName(name)) return std::unexpected(*problem);
    const QString target = child(parentOf(item), name);
    const QString oldName = nameOf(item);
    if (name.normalized(QString::NormalizationForm_C) == oldName.normalized(QString::NormalizationForm_C))
        return clean(item);
    const bool same = itemExists(target) && sameItem(item, target);
    if (itemExists(target) && !same)
        return std::unexpected(FileNameProblem{FileNameProblem::Kind::exists, name});
    if (same) { // a change of letter case on a volume that ignores it
        if (::rename(native(item).constData(), native(target).constData()) != 0)
            return std::unexpected(systemError(errno, u"renamed"_s, item));
    } else if (auto moved = moveItem(item, target); !moved) {
        return std::unexpected(moved.error());
    }
    record({describedTitle(u"Rename"_s, oldName), {FileStep::moved(clean(item), target)}});
    return target;
}

FileOperations::Result<QString> FileOperations::duplicate(const QString& item) {
    const QString target = duplicatePath(item);
    if (auto copied = copyItem(item, target); !copied) return std::unexpected(copied.error());
    record({describedTitle(u"Duplicate"_s, nameOf(item)), {FileStep::created(target, stamp(target))}});
    return target;
}

FileOperations::Result<QStringList> FileOperations::trash(const QStringList& items) {
    std::vector<FileStep> steps;
    QStringList done;
    for (const QString& item : items) {
        auto inTrash = m_trasher(item);
        if (!inTrash) {
            if (!steps.empty()) record({u"Move to Trash"_s, steps});
            return std::unexpected(inTrash.error());
        }
        steps.push_back(FileStep::trashed(clean(item), *inTrash));
        done << clean(item);
    }
    if (!steps.empty()) record({u"Move to Trash"_s, steps});
    return done;
}

FileOperations::Result<std::vector<std::pair<QString, QString>>>
FileOperations::transfer(const QStringList& items, const QString& destination, bool copy,
                         const Resolver& resolve) {
    const QString dest = clean(destination);
    for (const QString& item : items) {
        if (isFolder(item) && (dest == clean(item) || dest.startsWith(clean(item) + u'/')))
            return std::unexpected(FileTransferError{FileTransferError::Kind::intoItself, nameOf(item)});
    }
    const QString verb = copy ? u"Copy"_s : u"Move"_s;
    const QString title = items.size() == 1 ? describedTitle(verb, nameOf(items.front()))
                                            : verb + u' ' + QString::number(items.size()) + u" Items"_s;
    std::vector<FileStep> steps;
    std::vector<std::pair<QString, QString>> results;
    const auto finish = [&] {
        if (!steps.empty()) record({title, steps});
    };
    for (const QString& given : items) {
        const QString item = clean(given);
        QString target = child(dest, nameOf(item));
        if (parentOf(item) == dest) {
            if (!copy) continue;
            target = duplicatePath(item);
        } else if (itemExists(target)) {
            switch (resolve ? resolve(target) : ConflictChoice::cancel) {
            case ConflictChoice::replace: {
                if (isSelfOrDescendant(item, target)) {
                    finish();
                    return std::unexpected(
                        FileTransferError{FileTransferError::Kind::replacesItsOwnFolder, nameOf(item)});
                }
                auto inTrash = m_trasher(target);
                if (!inTrash) {
                    finish();
                    return std::unexpected(inTrash.error());
                }
                steps.push_back(FileStep::trashed(target, *inTrash));
                break;
            }
            case ConflictChoice::keepBoth:
                target = keepBothPath(target);
                break;
            case ConflictChoice::cancel:
                finish();
                return results;
            }
        }
        const auto done = copy ? copyItem(item, target) : moveItem(item, target);
        if (!done) {
            finish();
            return std::unexpected(done.error());
        }
        steps.push_back(copy ? FileStep::created(target, stamp(target)) : FileStep::moved(item, target));
        results.emplace_back(item, target);
    }
    finish();
    return results;
}

FileOperations::Result<FileChange> FileOperations::undo() {
    using K = FileUndoError::Kind;
    if (m_undoStack.empty()) return std::unexpected(FileUndoError{K::nothingToUndo, {}});
    FileChange change = std::move(m_undoStack.back());
    m_undoStack.pop_back();

    QSet<QString> cleared;
    for (auto it = change.steps.rbegin(); it != change.steps.rend(); ++it) {
        const FileStep& step = *it;
        switch (step.kind) {
        case FileStep::Kind::created:
            if (!itemExists(step.path)) return std::unexpected(FileUndoError{K::missing, nameOf(step.path)});
            if (isRealFolder(step.path)) {
                const QStringList entries = QDir(step.path).entryList(QDir::AllEntries | QDir::Hidden |
                                                                      QDir::System | QDir::NoDotAndDotDot);
                for (const QString& entry : entries)
                    if (entry != u".DS_Store"_s && !cleared.contains(child(step.path, entry)))
                        return std::unexpected(FileUndoError{K::changed, nameOf(step.path)});
            } else if (stamp(step.path) != step.stamp) {
                return std::unexpected(FileUndoError{K::changed, nameOf(step.path)});
            }
            cleared.insert(clean(step.path));
            break;
        case FileStep::Kind::moved:
            if (!itemExists(step.target))
                return std::unexpected(FileUndoError{K::missing, nameOf(step.target)});
            if (itemExists(step.path) && !sameItem(step.path, step.target))
                return std::unexpected(FileUndoError{K::occupied, nameOf(step.path)});
            break;
        case FileStep::Kind::trashed: {
            if (!itemExists(step.target))
                return std::unexpected(FileUndoError{K::trashEmptied, nameOf(step.path)});
            if (itemExists(step.path)) {
                const QString original = clean(step.path);
                bool freed = cleared.contains(original);
                for (const FileStep& other : change.steps) {
                    if (other.kind == FileStep::Kind::created && clean(other.path) == original) freed = true;
                    if (other.kind == FileStep::Kind::moved && clean(other.target) == original) freed = true;
                }
                if (!freed) return std::unexpected(FileUndoError{K::occupied, nameOf(step.path)});
            }
            break;
        }
        }
    }
    for (auto it = change.steps.rbegin(); it != change.steps.rend(); ++it) {
        const FileStep& step = *it;
        switch (step.kind) {
        case FileStep::Kind::created:
            if (auto trashed = m_trasher(step.path); !trashed) return std::unexpected(trashed.error());
            break;
        case FileStep::Kind::moved:
            if (auto moved = moveItem(step.target, step.path); !moved) return std::unexpected(moved.error());
            break;
        case FileStep::Kind::trashed: {
            if (auto moved = moveItem(step.target, step.path); !moved) return std::unexpected(moved.error());
            // Back from the Trash: its record of the item goes too.
            if (const QString info = trashInfoOf(step.target); !info.isEmpty()) QFile::remove(info);
            break;
        }
        }
    }
    return change;
}

} // namespace orvek
