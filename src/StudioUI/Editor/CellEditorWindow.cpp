/*
 * Shows one value as unwrapped fixed-width text in a separate top-level window, placed over the
 * window it was opened from.
 */
#include "StudioUI/Editor/CellEditorWindow.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace orvek {

CellEditorWindow::CellEditorWindow(const CellEditorContent& content)
    : QWidget(nullptr, Qt::Window)
    , m_editor(new QPlainTextEdit(this)) {
    // Closing frees the window, so a caller that keeps the pointer from show must expect it to go
    // stale.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(content.title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_editor->setPlainText(content.text);
    m_editor->setReadOnly(!content.isEditable);
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(m_editor);
    resize(560, 420);
}

CellEditorWindow* CellEditorWindow::show(const CellEditorContent& content, QWidget* near) {
    auto* window = new CellEditorWindow(content);
    // Half of 560 by 420, which centres the window: a centre at (800, 500) puts it at (520, 290).
    if (near && near->window()) window->move(near->window()->geometry().center() - QPoint(280, 210));
    // Qualified because the static show hides QWidget's.
    window->QWidget::show();
    return window;
}

QString CellEditorWindow::text() const {
    return m_editor->toPlainText();
}

bool CellEditorWindow::isReadOnly() const {
    return m_editor->isReadOnly();
}

} // namespace orvek
