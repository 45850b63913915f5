#pragma once
// The "Local History" sheet of a tab, in the form the editor window needs until the local history
// views come: the tab it is for and the recorded versions' folder.

#include <QDialog>

namespace orvek {

class EditorWindowModel;
class EditorTabModel;

class LocalHistoryPanel : public QDialog {
    Q_OBJECT
public:
    LocalHistoryPanel(EditorWindowModel& model, EditorTabModel& tab, QWidget* parent = nullptr);
};

} // namespace orvek
