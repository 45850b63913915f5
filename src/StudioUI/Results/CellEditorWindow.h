#pragma once
// The large-value editor: one cell's whole value in a window of its own, read or edited as JSON, XML
// or plain text, pretty-printed and checked on request, with a find bar (Ctrl+F). It writes nothing:
// it ends exactly once (a button, Escape, Ctrl+Return or closing the window) and tells its caller
// what the user decided.

#include "AppLogic/DataTools/CellEditorModel.h"
#include "SQLKit/Language/EditorLanguage.h"

#include <QLocale>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orvek {

// What the editor decided: keep a new text or make the cell NULL; absent: no change.
struct CellEditorResult {
    enum class Kind { save, setNull };
    Kind kind = Kind::save;
    QString text;

    static CellEditorResult save(QString text) { return {Kind::save, std::move(text)}; }
    static CellEditorResult setNull() { return {Kind::setNull, {}}; }
    bool operator==(const CellEditorResult&) const = default;
};

struct CellEditorContent {
    QString title;
    QString text;
    bool isEditable = false;
};

class CellEditorWindow : public QWidget {
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<CellEditorResult>)>;
    using OpenInTab = std::function<void(const QString& text, EditorLanguage language, const QString& title)>;
    struct Hooks {
        Done done;
        // Opens the text in a new editor tab. Every grid of the window passes the window's own, so
        // the button is there for read-only values too; absent (a grid outside any window), it is
        // hidden rather than dead.
        OpenInTab openInTab;
        // Why a decision can't be kept now (the grid is writing its edits); the editor then stays open.
        std::function<std::optional<QString>()> refuse;
    };

    // A read-only viewer (deleted when closed) beside `near`'s window; "Open in Tab" hands the value
    // to `openInTab`.
    static CellEditorWindow* show(const CellEditorContent& content, OpenInTab openInTab,
                                  QWidget* near = nullptr);
    // Opens a window on the model (the window keeps it) and returns at once; `hooks.done` is called
    // later, exactly once.
    static CellEditorWindow* show(std::unique_ptr<CellEditorModel> model, Hooks hooks,
                                  QWidget* near = nullptr);

    CellEditorModel& model() const { return *m_model; }
    QString text() const;
    bool isReadOnly() const;
    QPlainTextEdit* editor() const { return m_editor; }
    QLabel* status() const { return m_status; }
    QLabel* kindLabel() const { return m_kind; }
    QLineEdit* findField() const { return m_find; }
    // "Format", "Validate", "Open in Tab", "Set NULL", "Cancel"/"Close", "Save" by their titles.
    QPushButton* button(const QString& title) const;
    bool isFinished() const { return m_finished; }

    // The label of the model's kind: "JSON", "XML", "xml column", "Text".
    static QString kindText(const CellEditorModel& model);
    // The status line's text: the problem, the validity, or the count of characters (graphemes).
    static QString statusText(const CellEditorModel& model, const QLocale& locale = QLocale());

    void finish(std::optional<CellEditorResult> result);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CellEditorWindow(std::unique_ptr<CellEditorModel> model, Hooks hooks);
    void refreshState();
    void findNext();
    void decide(std::optional<CellEditorResult> result);

    std::unique_ptr<CellEditorModel> m_model;
    Hooks m_hooks;
    bool m_finished = false;
    std::optional<QString> m_refusal;
    QPlainTextEdit* m_editor = nullptr;
    QLabel* m_kind = nullptr;
    QLabel* m_status = nullptr;
    QLineEdit* m_find = nullptr;
    QPushButton* m_format = nullptr;
    QPushButton* m_validate = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace orvek
