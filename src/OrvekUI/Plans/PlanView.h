#pragma once
// The execution-plan pane. This form shows each plan's statements with their operator trees
// (operator, object, estimated rows and cost share) and saves a plan.

#include "SQLKit/Plans/PlanDocument.h"

#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QPushButton;
class QTreeWidget;

namespace orvek {

class PlanView : public QWidget {
    Q_OBJECT
public:
    enum class Mode { diagram, tree, operators };

    PlanView(std::vector<PlanDocument> documents, std::function<void(const PlanDocument&)> onSave,
             Mode initialMode = Mode::tree, QWidget* parent = nullptr);

    QTreeWidget* tree() const { return m_tree; }
    QPushButton* saveButton() const { return m_save; }
    // The plan shown (when there are several).
    int current() const;
    void setCurrent(int index);

private:
    void showDocument(int index);

    std::vector<PlanDocument> m_documents;
    std::function<void(const PlanDocument&)> m_onSave;
    QComboBox* m_choice = nullptr;
    QPushButton* m_save = nullptr;
    QTreeWidget* m_tree = nullptr;
};

} // namespace orvek
