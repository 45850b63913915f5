#pragma once
// The details column of the plan pane: for the selected operator, what it does in plain words, the
// index suggestion resting on it, what to try, and its measured and estimated properties and
// warnings; an invitation to select one while nothing (or nothing that still exists) is selected.

#include "SQLKit/Plans/PlanDocument.h"

#include <QScrollArea>

#include <optional>
#include <utility>
#include <vector>

class QLabel;

namespace orvek {

class PlanValueText;
class PlanView;
struct PlanSelection;

class PlanNodeDetails : public QScrollArea {
    Q_OBJECT
public:
    struct Block {
        QString label;
        QString value;
        bool red = false;
        bool operator==(const Block&) const = default;
    };

    explicit PlanNodeDetails(PlanView& pane, QWidget* parent = nullptr);

    // The selected operator and its statement; the statement's tree is searched last child first.
    static std::optional<std::pair<const PlanNode*, const PlanStatement*>>
    resolve(const std::vector<PlanDocument>& documents, const std::optional<PlanSelection>& selection);
    // The property blocks of an operator, in order, those without a value left out.
    static std::vector<Block> blocks(const PlanNode& node);
    // "[db].[dbo].[Orders].[CustomerID] as [o].[CustomerID]" reads "[o].[CustomerID]".
    static QString shortenedPredicate(const QString& predicate);

    void refresh();

    // What the column shows now, top to bottom, as plain texts (labels and values).
    QStringList texts() const;
    QLabel* titleLabel() const { return m_title; }
    PlanValueText* indexLine() const { return m_indexLine; }
    QLabel* tipsHeading() const { return m_tipsHeading; }
    QList<QWidget*> valueLabels() const { return m_values; }

private:
    PlanView& m_pane;
    QLabel* m_title = nullptr;
    PlanValueText* m_indexLine = nullptr;
    QLabel* m_tipsHeading = nullptr;
    QList<QWidget*> m_values;
};

} // namespace orvek
