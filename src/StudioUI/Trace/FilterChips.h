#pragma once
// The bar at the top of a trace window: "Filters:" with the trace's server-side filters as
// read-only chips ("None" without any), and the search field that narrows the captured rows.
// Everything is read from the model: the chips follow its setup, the field its search text; typing
// writes the model's search at every keystroke (the model re-filters at once, nothing waits here).

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace orvek {

class TraceViewModel;
struct TraceSetup;

class FilterChips : public QWidget {
    Q_OBJECT
public:
    explicit FilterChips(TraceViewModel& model, QWidget* parent = nullptr);
    ~FilterChips() override;

    // Moves the keyboard focus into the search field (Ctrl+F).
    void focusSearch();

    // The chip texts of a setup, in order: each server filter's conditions and its empty check,
    // then the error severity when it isn't the default.
    static QStringList chipTexts(const TraceSetup& setup);

    // Parts, for the window and tests.
    QLabel* filtersLabel() const { return m_label; }
    QScrollArea* chipArea() const;
    QLabel* noneLabel() const { return m_none; }
    QLineEdit* searchField() const { return m_search; }
    // The chips drawn, in order.
    QList<QWidget*> chips() const { return m_chips; }
    const QStringList& shownChipTexts() const { return m_shown; }
    // Whether the strip fades out at its leading or trailing edge, where chips lie beyond it.
    bool chipsFadeAtStart() const;
    bool chipsFadeAtEnd() const;

private:
    class Chip;
    class ChipFade;
    class ChipScroller;

    void refreshChips();
    void followSearch();

    QPointer<TraceViewModel> m_model;
    QLabel* m_label = nullptr;
    ChipScroller* m_area = nullptr;
    QWidget* m_row = nullptr;
    QLabel* m_none = nullptr;
    QLineEdit* m_search = nullptr;
    QList<QWidget*> m_chips;
    QStringList m_shown;
};

} // namespace orvek
