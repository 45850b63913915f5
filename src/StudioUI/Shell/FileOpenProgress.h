#pragma once
// The small panel a long file open shows while the file is read: "Opening <name>", how much of it
// is read ("212 MB of 613 MB"), a progress bar and Cancel (Escape too). It comes up only once the
// read has taken a moment (a short one opens without it), and is not modal: the window stays usable
// while the file is read. Cancel stops the read; no tab is made of it. Main thread only.

#include "AppLogic/FileOperations/ReadProgress.h"
#include "StudioUI/Shell/ProgressPanel.h"

#include <memory>

namespace orvek {

class TimeSource;

class FileOpenProgress : public ProgressPanel {
    Q_OBJECT
public:
    // How long a read goes on before the panel comes up, and how often it then shows how far it is.
    static constexpr double showAfterSeconds = 0.4;
    static constexpr double refreshSeconds = 0.1;

    // Shown by `time` once the read has taken showAfterSeconds, then kept up to date on it.
    FileOpenProgress(const QString& name, std::shared_ptr<ReadProgress> progress,
                     std::shared_ptr<TimeSource> time, QWidget* parent = nullptr);
    ~FileOpenProgress() override;

    const std::shared_ptr<ReadProgress>& progress() const { return m_progress; }

    // What Cancel and Escape do: the read is told to stop, and the panel says so until it has.
    void cancelled() override;

Q_SIGNALS:
    // Cancel or Escape, once the progress is cancelled.
    void cancelRequested();

private:
    void refresh();
    void scheduleRefresh();

    std::shared_ptr<ReadProgress> m_progress;
    std::shared_ptr<TimeSource> m_time;
};

} // namespace orvek
