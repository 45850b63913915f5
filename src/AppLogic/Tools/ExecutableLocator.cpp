#include "AppLogic/Tools/ExecutableLocator.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek::ExecutableLocator {

const QStringList fixedFolders = {u"/usr/local/bin"_s, u"/opt/homebrew/bin"_s};

bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

std::optional<QString> find(const QString& name, std::optional<QString> path,
                            const IsExecutable& isExecutable) {
    QStringList folders = fixedFolders;
    const QString search = path ? *path : QString::fromLocal8Bit(qgetenv("PATH"));
    if (path || qEnvironmentVariableIsSet("PATH")) folders += search.split(u':', Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        const QString candidate = (folder.endsWith(u'/') ? folder.chopped(1) : folder) + u'/' + name;
        if (isExecutable ? isExecutable(candidate) : isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

} // namespace orvek::ExecutableLocator
