#pragma once
// The small rounded counter in the editor's top-right corner: errors and warnings with their
// counts, and previous/next buttons that step through the problems. Hidden while both are 0.

#include <QWidget>

#include <functional>

class QToolButton;

namespace orvek {

class ProblemCounterView : public QWidget {
    Q_OBJECT
public:
    explicit ProblemCounterView(QWidget* parent = nullptr);

    void update(int errors, int warnings);
    std::pair<int, int> counts() const { return {m_errors, m_warnings}; }

    QToolButton* errorsButton() const { return m_errorsButton; }
    QToolButton* warningsButton() const { return m_warningsButton; }
    QToolButton* previousButton() const { return m_previousButton; }
    QToolButton* nextButton() const { return m_nextButton; }

Q_SIGNALS:
    // A step to the next (forward) or previous problem was asked for.
    void moveRequested(bool forward);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QToolButton* m_errorsButton;
    QToolButton* m_warningsButton;
    QToolButton* m_previousButton;
    QToolButton* m_nextButton;
    int m_errors = 0;
    int m_warnings = 0;
};

} // namespace orvek
