#pragma once
// The "Parameters" sheet: the types and values of the parameters a query uses without declaring
// them, asked before it runs. A window-modal dialog on the editor window; Run hands back the edited
// list, Cancel none. The query text is not changed. Main thread only.

#include "SQLKit/Parameters/QueryParameter.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace orvek {

class ParametersSheetView : public QDialog {
    Q_OBJECT
public:
    ParametersSheetView(const std::vector<QueryParameter>& initial, QWidget* parent);

    // The rows as edited, in the given order.
    std::vector<QueryParameter> rows() const;

    struct Row {
        QComboBox* type = nullptr;
        QLineEdit* value = nullptr;
        QCheckBox* isNull = nullptr;
    };
    const std::vector<Row>& rowWidgets() const { return m_rowWidgets; }
    QPushButton* runButton() const { return m_run; }
    QPushButton* cancelButton() const { return m_cancel; }

    // The choices of a row's type: its own type first when it isn't a common one.
    static QStringList typeChoices(const QString& current);

private:
    std::vector<QueryParameter> m_initial;
    std::vector<Row> m_rowWidgets;
    QPushButton* m_run = nullptr;
    QPushButton* m_cancel = nullptr;
};

namespace ParametersSheet {

using Completion = std::function<void(std::optional<std::vector<QueryParameter>>)>;

// Shows the sheet on the window and returns at once; the completion runs after the sheet has
// ended. Without a window nothing is shown and the completion is never called.
ParametersSheetView* present(const std::vector<QueryParameter>& parameters, QWidget* window,
                             Completion completion);

} // namespace ParametersSheet
} // namespace orvek
