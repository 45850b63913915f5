#pragma once
// The comparison of a run's plans with the previous run's: statements with plans paired in order
// across documents, five measures side by side with their change coloured (and told in the
// tooltip) as better or worse, and the operators that changed, appeared or went. A window-modal
// dialog the pane opens with open().

#include "SQLKit/Plans/PlanDiff.h"
#include "SQLKit/Plans/PlanDocument.h"

#include <QDialog>

#include <optional>
#include <utility>
#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;

namespace orvek {

class PlanDiffView : public QDialog {
    Q_OBJECT
public:
    struct Cell {
        QString before;
        QString after;
        QString change;
        enum class Tint { none, better, worse } tint = Tint::none;
        bool operator==(const Cell&) const = default;
    };

    // The k-th statement with a plan before against the k-th after.
    static std::vector<std::pair<PlanStatement, PlanStatement>> pairs(const std::vector<PlanDocument>& before,
                                                                      const std::vector<PlanDocument>& after);
    // One measure row; lowerIsBetter none: a change is neither better nor worse.
    static Cell metric(const PlanDiff::Metric& metric, std::optional<bool> lowerIsBetter);

    PlanDiffView(std::vector<PlanDocument> before, std::vector<PlanDocument> after,
                 QWidget* parent = nullptr);

    QPushButton* doneButton() const { return m_done; }
    QLabel* emptyLabel() const { return m_empty; }
    int cardCount() const { return m_cards; }
    // Every text of the cards in reading order.
    QStringList texts() const;

private:
    QPushButton* m_done = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_page = nullptr;
    int m_cards = 0;
};

} // namespace orvek
