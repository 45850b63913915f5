#pragma once
// The Files pane of the editor sidebar. Until the file tree is built it says so (the README lists
// it among the panes still to come).

#include <QWidget>

namespace orvek {

class EditorWindowModel;

class FilesPane : public QWidget {
    Q_OBJECT
public:
    explicit FilesPane(EditorWindowModel* model, QWidget* parent = nullptr);
};

} // namespace orvek
