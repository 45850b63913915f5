#pragma once
// The view of a compare tab: a header with the difference count, stepping between differences,
// swapping the sides and the two diff options; a notice while a side's source tab is closed; the
// two side titles; and the two panes of the tab's cached compare editors. Owns no data: actions go
// to the compare model, and the panes are refreshed only when the view is shown and when the
// model recomputes (a new revision). Main thread only.

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QToolButton;

namespace orvek {

class CompareEditorsController;
class CompareModel;
struct CompareSide;

class CompareTabView : public QWidget {
    Q_OBJECT
public:
    CompareTabView(CompareModel& compare, CompareEditorsController& editors, QWidget* parent = nullptr);
    ~CompareTabView() override;

    // "No differences", "1 difference", "<n> differences" (no grouping).
    static QString countText(int differences);

    QLabel* count() const { return m_count; }
    QToolButton* previous() const { return m_previous; }
    QToolButton* next() const { return m_next; }
    QToolButton* swap() const { return m_swap; }
    QCheckBox* ignoreWhitespace() const { return m_ignoreWhitespace; }
    QCheckBox* ignoreCase() const { return m_ignoreCase; }
    QWidget* noticeRow() const { return m_noticeRow; }
    QLabel* notice() const { return m_notice; }
    QLabel* leftTitle() const { return m_leftTitle; }
    QLabel* rightTitle() const { return m_rightTitle; }
    // The symbol beside a side's title: "doc.on.clipboard" without a source tab, else "terminal".
    QLabel* leftIcon() const { return m_leftIcon; }
    QLabel* rightIcon() const { return m_rightIcon; }
    CompareEditorsController& editors() const { return *m_editors; }
    int refreshes() const { return m_refreshes; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void follow();
    void showSide(const CompareSide& side, QLabel* icon, QLabel* title);

    QPointer<CompareModel> m_compare;
    CompareEditorsController* m_editors = nullptr;
    QPointer<QWidget> m_panes;
    QLabel* m_count = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_swap = nullptr;
    QCheckBox* m_ignoreWhitespace = nullptr;
    QCheckBox* m_ignoreCase = nullptr;
    QWidget* m_noticeRow = nullptr;
    QLabel* m_notice = nullptr;
    QLabel* m_leftIcon = nullptr;
    QLabel* m_leftTitle = nullptr;
    QLabel* m_rightIcon = nullptr;
    QLabel* m_rightTitle = nullptr;
    int m_refreshes = 0;
};

} // namespace orvek
