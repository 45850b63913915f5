#include "AppLogic/FileTreeModel/FolderWatcher.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

namespace orvek {

FolderWatcher::FolderWatcher(std::function<void(const QString&)> onChange, QObject* parent)
    : QObject(parent)
    , m_onChange(std::move(onChange))
    , m_watcher(new QFileSystemWatcher(this)) {
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &FolderWatcher::changed);
}

FolderWatcher::~FolderWatcher() = default;

void FolderWatcher::watch(const QSet<QString>& folders) {
    // The system watch silently ends for a folder that was moved or removed: reconcile with it.
    const QStringList live = m_watcher->directories();
    const QSet<QString> liveSet(live.begin(), live.end());
    for (auto it = m_watched.begin(); it != m_watched.end();) {
        if (!folders.contains(*it) || !liveSet.contains(*it)) {
            if (liveSet.contains(*it)) m_watcher->removePath(*it);
            it = m_watched.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString& folder : folders) {
        if (m_watched.contains(folder)) continue;
        if (!QFileInfo(folder).isDir()) continue;
        if (m_watcher->addPath(folder) || m_watcher->directories().contains(folder)) m_watched.insert(folder);
    }
}

void FolderWatcher::changed(const QString& path) {
    if (!m_watched.contains(path)) return;
    if (!QFileInfo(path).isDir()) { // the folder itself went or moved
        m_watcher->removePath(path);
        m_watched.remove(path);
    }
    if (m_onChange) m_onChange(path);
}

} // namespace orvek
