/*
 * Turns a path into a comparable key by climbing to the nearest item that exists, resolving links
 * there and putting the missing names back. Both arguments of keyIsUnder() should be such keys,
 * since it compares plain text.
 */
#include "AppLogic/Workspace/MovableKey.h"

#include "AppLogic/FileOperations/FileOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace orvek {

namespace {

QString keyOf(const QString& path, int hops) {
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    while (!FileOperations::itemExists(current)) {
        if (current == QStringLiteral("/") || current.isEmpty()) break;
        const qsizetype slash = current.lastIndexOf(u'/');
        // Prepended because the climb runs from the end: for /a/b/c with only /a present, c is met
        // first and the list ends as b, c.
        missing.prepend(current.mid(slash + 1));
        current = slash <= 0 ? QStringLiteral("/") : current.left(slash);
    }
    QString key;
    const QFileInfo info(current);
    if (const QString canonical = info.canonicalFilePath(); !canonical.isEmpty())
        key = canonical;
    else if (info.isSymLink() && hops < 40)
        // A link whose target moved away: resolve the target as far as it still exists.
        key = keyOf(QDir(info.absolutePath()).absoluteFilePath(info.symLinkTarget()), hops + 1);
    else
        key = current;
    for (const QString& name : missing) {
        if (!key.endsWith(u'/')) key += u'/';
        key += name;
    }
    return key;
}

} // namespace

QString movableKey(const QString& path) {
    return keyOf(path, 0).normalized(QString::NormalizationForm_C);
}

bool keyIsUnder(const QString& key, const QString& base) {
    if (key == base) return true;
    // The slash keeps /a/bc from counting as below /a/b.
    const QString folder = base.endsWith(u'/') ? base : base + u'/';
    return key.startsWith(folder);
}

} // namespace orvek
