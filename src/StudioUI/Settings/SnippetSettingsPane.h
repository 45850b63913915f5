#pragma once
// The Snippets tab: the built-in snippets and the user's own, listed together; the user's can be
// added, edited and deleted, and editing a built-in's body makes it the user's. The pane edits a
// working copy and saves the user's part after every change the user makes. Reading sets a damaged
// snippets.json, or the entries it can't read, aside (SnippetStore) and the error line says where it
// went; a file that couldn't be set aside is never written over. A snippet the New Snippet sheet
// saved is listed at once, when the pane is given the count those sheets bump.

#include "AppLogic/Workspace/FavoritesStore.h"
#include "SQLKit/Snippets/Snippets.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace orvek {

class SnippetSheetState;

class SnippetSettingsPane : public QWidget {
    Q_OBJECT
public:
    // `sheetSaves`: the New Snippet sheets' count, followed while both live; none: the list is read
    // again only on showing. A damaged file set aside is named by `time`.
    SnippetSettingsPane(const QString& supportDirectory, std::shared_ptr<TimeSource> time,
                        SnippetSheetState* sheetSaves = nullptr, QWidget* parent = nullptr);

    const std::vector<Snippet>& snippets() const { return m_snippets; }
    const std::optional<QString>& selection() const { return m_selection; }
    void select(const std::optional<QString>& id);
    const std::optional<QString>& error() const { return m_error; }

    // Reads the list again (the pane does on showing and after the New Snippet sheet saved one).
    void reload();

    QTreeWidget* list() const { return m_list; }
    QLineEdit* triggerField() const { return m_trigger; }
    QLineEdit* descriptionField() const { return m_description; }
    QPlainTextEdit* bodyEditor() const { return m_body; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* deleteButton() const { return m_delete; }
    QLabel* errorLabel() const { return m_errorLabel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    Snippet* selected();
    void add();
    void remove();
    void changed(); // a change the user made: save it
    void save();
    void refreshList();
    void refreshEditor();

    SnippetStore m_store;
    std::vector<Snippet> m_snippets;
    std::optional<QString> m_selection;
    std::optional<QString> m_error;

    QTreeWidget* m_list = nullptr;
    QStackedWidget* m_editorStack = nullptr;
    QLineEdit* m_trigger = nullptr;
    QLineEdit* m_description = nullptr;
    QPlainTextEdit* m_body = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QLabel* m_errorLabel = nullptr;
};

} // namespace orvek
