#pragma once
// Finds an executable by name in /usr/local/bin, /opt/homebrew/bin, then along a search path.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace orvek::ExecutableLocator {

extern const QStringList fixedFolders;

using IsExecutable = std::function<bool(const QString& path)>;

// The first candidate that passes the test. `path` none: the process's PATH; empty entries of it
// are skipped. `isExecutable` none: a file this user may execute.
std::optional<QString> find(const QString& name, std::optional<QString> path = std::nullopt,
                            const IsExecutable& isExecutable = {});

// The default test: a regular file (links followed) with execute permission for this user.
bool isExecutableFile(const QString& path);

} // namespace orvek::ExecutableLocator
