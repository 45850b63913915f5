#pragma once
// The small panel long work runs behind: a title, a status line, a progress bar and Cancel (Escape
// too). It is not modal: the window stays usable meanwhile. What Cancel does is the work's own.
// Main thread only.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace orvek {

class ProgressPanel : public QDialog {
    Q_OBJECT
public:
    static constexpr int barSteps = 1000;

    QProgressBar* bar() const { return m_bar; }
    QLabel* label() const { return m_label; }
    QPushButton* cancelButton() const { return m_cancel; }

    // What Cancel and Escape do.
    virtual void cancelled() = 0;

protected:
    ProgressPanel(const QString& title, const QString& status, QWidget* parent);
    // Escape stops the work; the panel stays until the work has ended.
    void reject() override;

private:
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace orvek
