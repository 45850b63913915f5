#pragma once
// The strip under the backup and restore forms: the running step with a spinner until the server
// reports progress and a bar after, the last error, and the server's messages of the last run in a
// box that scrolls once it is 90 pixels tall. It shows what it is given and keeps nothing else;
// with nothing to show it takes no room.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace orvek {

class RunStatus : public QWidget {
    Q_OBJECT
public:
    explicit RunStatus(QWidget* parent = nullptr);

    void setState(const std::optional<QString>& busy, std::optional<int> percent, const QStringList& log,
                  const std::optional<QString>& error);

    // Parts, for tests.
    QWidget* busyRow() const { return m_busyRow; }
    QProgressBar* spinner() const { return m_spinner; }
    QProgressBar* bar() const { return m_bar; }
    QLabel* percentLabel() const { return m_percent; }
    QLabel* busyLabel() const { return m_busy; }
    QWidget* errorRow() const { return m_errorRow; }
    QLabel* errorLabel() const { return m_error; }
    QPlainTextEdit* logBox() const { return m_log; }

    static constexpr int logHeightLimit = 90;

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    void fitLog();

    QWidget* m_busyRow = nullptr;
    QProgressBar* m_spinner = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_percent = nullptr;
    QLabel* m_busy = nullptr;
    QWidget* m_errorRow = nullptr;
    QLabel* m_errorIcon = nullptr;
    QLabel* m_error = nullptr;
    QPlainTextEdit* m_log = nullptr;
};

} // namespace orvek
