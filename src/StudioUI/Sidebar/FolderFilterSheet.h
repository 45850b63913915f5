#pragma once
// Edits the name filter of one folder of the explorer tree: "Filter" (or Return) stores the text as
// typed and expands the folder, "Clear Filter" removes it and expands, "Cancel" changes nothing.

#include "AppLogic/Explorer/ObjectExplorerModel.h"

#include <QDialog>
#include <QPointer>

class QLineEdit;
class QPushButton;

namespace orvek {

class FolderFilterSheet : public QDialog {
    Q_OBJECT
public:
    FolderFilterSheet(ObjectExplorerModel& explorer, ExplorerNode node, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QPushButton* filterButton() const { return m_filter; }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* cancelButton() const { return m_cancel; }

    void apply();
    void clear();

private:
    QPointer<ObjectExplorerModel> m_explorer;
    ExplorerNode m_node;
    QLineEdit* m_field = nullptr;
    QPushButton* m_filter = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace orvek
