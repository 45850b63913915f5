#pragma once
// The small panel a folder analysis runs behind: "Analyzing <folder>", a status line, a progress
// bar and Cancel (Escape too). It is not modal: the window stays usable while the folder is read,
// and a cancelled run still hands back what it found so far. Main thread only.

#include "StudioUI/Shell/ProgressPanel.h"

namespace orvek {

class FolderAnalysisProgress : public ProgressPanel {
    Q_OBJECT
public:
    explicit FolderAnalysisProgress(const QString& folder, QWidget* parent = nullptr);

    // Files done of the files in all; no files at all fills the bar.
    void update(qint64 done, qint64 total);
    // What Cancel and Escape do: the label says so, and the run is told to stop at its next file.
    void cancelled() override;

Q_SIGNALS:
    // Cancel or Escape: the run is to stop at its next file.
    void cancelRequested();
};

} // namespace orvek
