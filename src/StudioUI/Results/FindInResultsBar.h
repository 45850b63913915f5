#pragma once
// The find bar above a result grid: the term, previous and next, "Match case", "Only matching rows",
// the count text and the close button. Return steps forwards, Shift+Return backwards, Escape closes.

#include "StudioUI/Results/FindInResults.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace orvek {

class FindInResultsBar : public QWidget {
    Q_OBJECT
public:
    explicit FindInResultsBar(QWidget* parent = nullptr);

    // Shows the state (does not announce `findChanged`).
    void show(const FindInResults& find, std::int64_t cells, std::int64_t rows);

    QLineEdit* field() const { return m_field; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QCheckBox* matchCase() const { return m_matchCase; }
    QCheckBox* onlyMatchingRows() const { return m_onlyMatching; }
    QToolButton* closeButton() const { return m_close; }
    QString countText() const;

Q_SIGNALS:
    // A new state from the user: typing or an option clears the current match; steps move it.
    void findChanged(const orvek::FindInResults& find);
    // The close button or Escape.
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void step(bool forward);
    void edited();

    FindInResults m_find;
    std::int64_t m_cells = 0;
    QLineEdit* m_field = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QCheckBox* m_onlyMatching = nullptr;
    QLabel* m_count = nullptr;
    QToolButton* m_close = nullptr;
    bool m_showing = false;
};

} // namespace orvek
