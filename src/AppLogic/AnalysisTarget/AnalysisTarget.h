#pragma once
// Which file a tab shows and which folder its window has open, for the tab's analysis running off
// the main thread (the project lint file is looked up from there). Read from any thread; follows
// the tab and the window on the main thread.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace orvek {

class EditorTabModel;
class FileTabs;

class AnalysisTarget {
public:
    struct Location {
        std::optional<QString> fileURL;
        std::optional<QString> folder;
        bool operator==(const Location&) const = default;
    };

    AnalysisTarget();
    ~AnalysisTarget();

    Location location() const; // both values from one moment
    void update(std::optional<QString> fileURL, std::optional<QString> folder);

    // Main thread. Keeps `location` in step with the tab's file and the window's folder root; after
    // a change (several quick ones count once) calls `onChange` in a later turn, with the new
    // values in place. Ends when the target, the tab or the window goes.
    void follow(EditorTabModel& tab, FileTabs& window, std::function<void()> onChange);

private:
    mutable std::mutex m_lock;
    Location m_location;
    std::unique_ptr<QObject> m_context; // owns the connections of the current follow
};

} // namespace orvek
