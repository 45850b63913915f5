#pragma once
// Watches the folders the Files pane shows and reports the path of any that changes. A folder that
// is renamed or deleted drops out of the watch; the next watch() that still lists it (and finds it)
// takes it up again.

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class QFileSystemWatcher;

namespace orvek {

class FolderWatcher : public QObject {
    Q_OBJECT
public:
    explicit FolderWatcher(std::function<void(const QString&)> onChange, QObject* parent = nullptr);
    ~FolderWatcher() override;

    // Makes the watched set equal to `folders`; folders that can't be watched are left out.
    void watch(const QSet<QString>& folders);
    QSet<QString> watched() const { return m_watched; }

private:
    void changed(const QString& path);

    std::function<void(const QString&)> m_onChange;
    QFileSystemWatcher* m_watcher = nullptr;
    QSet<QString> m_watched;
};

} // namespace orvek
