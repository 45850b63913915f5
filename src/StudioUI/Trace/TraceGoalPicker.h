#pragma once
// The start sheet of a live trace: "What are you looking for?", one card per goal and the one input
// the chosen goal needs. It captures nothing and builds no setup: Start Trace hands the goal and its
// options, exactly as held, to the window that showed it, which closes it in every case. It never
// closes itself: Escape and the close button only announce cancelRequested.

#include "ProfilerCore/TraceGoal.h"

#include <QDialog>

#include <map>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace orvek {

class TraceGoalPicker : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 640;

    explicit TraceGoalPicker(QString serverName, QWidget* parent = nullptr);

    TraceGoal goal() const { return m_goal; }
    const TraceGoalOptions& options() const { return m_options; }
    // As a click on the goal's card does: a change of goal applies the goal-change rule.
    void chooseGoal(TraceGoal goal);

    // The short host name of this computer followed by "%", read afresh each time.
    static QString thisMacPattern();
    // The pattern of a host name: its first dot-separated piece (empty pieces skipped), then "%".
    static QString thisMacPattern(const QString& hostName);

    // Parts, for the window and tests.
    QLabel* heading() const { return m_heading; }
    QLabel* subtitle() const { return m_subtitle; }
    QAbstractButton* card(TraceGoal goal) const;
    QWidget* thresholdRow() const { return m_thresholdRow; }
    QLineEdit* thresholdField() const { return m_threshold; }
    QLineEdit* valueField() const { return m_value; }
    QPushButton* customButton() const { return m_custom; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* startButton() const { return m_start; }

    void reject() override;

Q_SIGNALS:
    // Start Trace with a goal whose input is ready: the goal and its options, exactly as held.
    void startRequested(TraceGoal goal, TraceGoalOptions options);
    // "Custom Events and Filters…".
    void customRequested();
    // Cancel, Escape or the close button.
    void cancelRequested();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Card;

    void start();
    void refresh();
    void fitHeight();
    void thresholdEdited(const QString& text);
    void showThreshold();

    TraceGoal m_goal = TraceGoal::slowQueries;
    TraceGoalOptions m_options{500, QString(), std::nullopt};

    QLabel* m_heading = nullptr;
    QLabel* m_subtitle = nullptr;
    QButtonGroup* m_cards = nullptr;
    std::map<TraceGoal, Card*> m_cardOf;
    QWidget* m_thresholdRow = nullptr;
    QLineEdit* m_threshold = nullptr;
    QLineEdit* m_value = nullptr;
    QPushButton* m_custom = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_start = nullptr;
};

} // namespace orvek
