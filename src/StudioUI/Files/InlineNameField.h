#pragma once
// The one-line name field of the Files tree: typed into a new file's or folder's row, or over an
// item's name to rename it. It takes the keyboard once, on the next turn of the event loop after it
// shows, selecting the given part of the name; reports every change; and reports Return, Escape
// and the end of editing (focus gone elsewhere) as three separate events: Return commits and keeps
// the field (a refused name stays to be corrected), Escape cancels, and the end of editing after an
// Escape reports nothing. The problem with the typed name shows under it in red, with a mark.

#include "AppLogic/FileOperations/FileOperations.h"

#include <QLineEdit>
#include <QWidget>

#include <optional>

class QLabel;

namespace orvek {

class InlineNameField : public QWidget {
    Q_OBJECT
public:
    InlineNameField(const QString& text, TextSelection selection, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QLabel* problemLabel() const { return m_problem; }
    // Where the field starts in its row (after the indentation and the item's symbol).
    void setLeading(int points);
    // Shows the text of the model's edit unless the user is typing in the field.
    void setText(const QString& text);
    void setProblem(const std::optional<QString>& problem);
    bool cancelled() const { return m_cancelled; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void heightChanged();
    // The user typed: the field's whole text.
    void edited(const QString& text);
    // Return or Enter.
    void commitRequested();
    // Escape.
    void cancelRequested();
    // Focus went elsewhere, unless Escape came first.
    void editingEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_field = nullptr;
    QLabel* m_problem = nullptr;
    TextSelection m_selection;
    bool m_cancelled = false;
    bool m_focusedOnce = false;
};

} // namespace orvek
