#pragma once
// The strip at the top of a trace window's event area: the Events/Queries switch, the noise menu,
// the query sort while query shapes are listed, and, while the events are narrowed to one query
// shape, a line that says which and offers the two ways back. Everything it shows is read from the
// window's trace model each time the model changes; it keeps no state of its own.

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace orvek {

class NoiseMenu;
class TraceSegmentedControl;
class TraceViewModel;

class CalmTraceBar : public QWidget {
    Q_OBJECT
public:
    explicit CalmTraceBar(TraceViewModel& model, QWidget* parent = nullptr);

    // Parts, for the window and tests.
    QWidget* mainRow() const { return m_mainRow; }
    TraceSegmentedControl* viewModeControl() const { return m_viewMode; }
    NoiseMenu* noiseMenu() const { return m_noise; }
    QWidget* sortPicker() const { return m_sortRow; } // the "Sort by" label with its choices
    QComboBox* sortChoices() const { return m_sort; }
    QWidget* focusStrip() const;
    QLabel* focusedShape() const;
    // The focused shape's text as drawn: one line, cut at the tail to the room it has.
    QString focusedShapeShown() const;
    QPushButton* backToQueriesButton() const { return m_backToQueries; }
    QPushButton* showAllEventsButton() const { return m_showAll; }

private:
    class FocusStrip;
    class ShapeLabel;

    void refresh();

    QPointer<TraceViewModel> m_model;
    QWidget* m_mainRow = nullptr;
    TraceSegmentedControl* m_viewMode = nullptr;
    NoiseMenu* m_noise = nullptr;
    QWidget* m_sortRow = nullptr;
    QComboBox* m_sort = nullptr;
    FocusStrip* m_focusStrip = nullptr;
    ShapeLabel* m_focused = nullptr;
    QPushButton* m_backToQueries = nullptr;
    QPushButton* m_showAll = nullptr;
};

} // namespace orvek
