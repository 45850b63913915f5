#pragma once
// One folder of the files pane: which items it lists (folders and text files; dot names are
// hidden) and in which order (folders, then .sql files, then other files, each by name with letter
// case ignored and runs of digits by value). Any thread.

#include <QString>

#include <expected>
#include <vector>

namespace orvek {

struct FileEntry {
    QString url; // the folder's path with the name appended
    QString name;
    bool isDirectory = false;

    const QString& id() const { return url; }
    bool operator==(const FileEntry&) const = default;
};

namespace FileTree {

// Extensions in lower case.
const std::vector<QString>& textExtensions();
// Never listed, letter case included.
const std::vector<QString>& alwaysHidden();
// Listed even while hidden items are not.
const std::vector<QString>& alwaysShown();

// The text after the last dot; none for a name whose only dot is its first character.
QString extension(const QString& name);

// Fails with a text for the user when the folder can't be read.
std::expected<std::vector<FileEntry>, QString> list(const QString& folder, bool showHidden);

} // namespace FileTree

} // namespace orvek
