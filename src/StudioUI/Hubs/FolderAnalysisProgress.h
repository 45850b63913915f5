#pragma once
// The small panel a folder analysis runs behind: "Analyzing <folder>", a status line, a progress
// bar and Cancel (Escape too). It is not modal: the window stays usable while the folder is read,
// and a cancelled run still hands back what it found so far. Main thread only.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace orvek {

class FolderAnalysisProgress : public QDialog {
    Q_OBJECT
public:
    explicit FolderAnalysisProgress(const QString& folder, QWidget* parent = nullptr);

    // Files done of the files in all; no files at all fills the bar.
    void update(qint64 done, qint64 total);
    // What Cancel and Escape do: the label says so, and the run is told to stop at its next file.
    void cancelled();

    QProgressBar* bar() const { return m_bar; }
    QLabel* label() const { return m_label; }
    QPushButton* cancelButton() const { return m_cancel; }

    static constexpr int barSteps = 1000;

Q_SIGNALS:
    // Cancel or Escape: the run is to stop at its next file.
    void cancelRequested();

protected:
    void reject() override;

private:
    QProgressBar* m_bar = nullptr;
    QLabel* m_label = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace orvek
