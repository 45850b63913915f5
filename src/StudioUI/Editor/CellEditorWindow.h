#pragma once
// The large-value editor: a cell's whole value in a window of its own. This form is read-only.

#include <QString>
#include <QWidget>

class QPlainTextEdit;

namespace orvek {

struct CellEditorContent {
    QString title;
    QString text;
    bool isEditable = false;
};

class CellEditorWindow : public QWidget {
    Q_OBJECT
public:
    // Opens a window (deleted when closed) beside `near`'s window.
    static CellEditorWindow* show(const CellEditorContent& content, QWidget* near = nullptr);

    QString text() const;
    bool isReadOnly() const;

private:
    explicit CellEditorWindow(const CellEditorContent& content);
    QPlainTextEdit* m_editor = nullptr;
};

} // namespace orvek
