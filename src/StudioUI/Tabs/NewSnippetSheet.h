#pragma once
// The sheet that makes one snippet of the user's own: a trigger word checked as it is typed (a red
// problem, or an orange warning when it would override a built-in or replace one of the user's),
// the text it expands to and an optional description. Replacing asks first; a failed save keeps
// the sheet open with its fields; a saved one is counted in the window's SnippetSheetState and closes the
// sheet. Window-modal over the editor window. Main thread only.

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orvek {

class SnippetSheetState;
class WindowStores;
struct Snippet;

class NewSnippetSheet : public QDialog {
    Q_OBJECT
public:
    // Each snippet saved is counted in `saves`, which outlives the sheet.
    NewSnippetSheet(WindowStores& model, SnippetSheetState& saves, const QString& body,
                    QWidget* parent = nullptr);

    // A fresh sheet over the window for each request, replacing one still open there; it deletes
    // itself when closed.
    static NewSnippetSheet* openOver(QWidget* window, WindowStores& model, SnippetSheetState& saves,
                                     const QString& body);
    // The newest sheet over the window not yet deleted, if any.
    static NewSnippetSheet* newestOver(const QWidget* window);

    QLineEdit* trigger() const { return m_trigger; }
    QPlainTextEdit* expansion() const { return m_expansion; }
    QLineEdit* about() const { return m_about; }
    QLabel* message() const { return m_message; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

    // The snippet the trigger would replace: read from the store each time (the built-ins alone
    // when it can't be read).
    std::optional<Snippet> existing() const;
    bool canSave() const;

private:
    void follow();
    void press();
    void save();

    WindowStores& m_model;
    SnippetSheetState& m_saves;
    QLineEdit* m_trigger = nullptr;
    QPlainTextEdit* m_expansion = nullptr;
    QLineEdit* m_about = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace orvek
