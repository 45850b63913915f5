#pragma once
// How to read the plan diagram: the reading direction, the badges and marks, the arrows, the red row
// count, the outline colours and each operator family's symbol. A popup under the legend button.

#include "SQLKit/Plans/PlanOperatorFamily.h"

#include <QFrame>

#include <utility>
#include <vector>

namespace orvek {

class PlanLegend : public QFrame {
    Q_OBJECT
public:
    static const std::vector<std::pair<PlanOperatorFamily, QString>>& families();

    explicit PlanLegend(QWidget* parent = nullptr);
    // Shows the popup under the button's bottom edge.
    void popUp(QWidget* button);
    QStringList descriptions() const;
};

} // namespace orvek
