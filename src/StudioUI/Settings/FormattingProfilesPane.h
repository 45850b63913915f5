#pragma once
// The Formatting tab: the profile the format command applies, chosen from the built-ins and the
// user's own, every formatter option of it, and a sample script formatted with them as they change.
//
// Each control's change is one edit of the store, saved at once. Editing a built-in first makes its
// own copy, "<name> (custom)", and selects it. The user's profiles can be duplicated, renamed in
// place (Return commits; a blank name keeps the old one), deleted without a question, imported and
// exported; files are the host's business, through the two callbacks.

#include "SQLKit/Format/FormatOptions.h"

#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orvek {

class FormatProfileStore;

class FormattingProfilesPane : public QWidget {
    Q_OBJECT
public:
    // The store outlives the pane. `onExport` gets the id of the profile to save.
    FormattingProfilesPane(FormatProfileStore& store, std::function<void()> onImport,
                           std::function<void(const QString&)> onExport, QWidget* parent = nullptr);

    // The preview script, four statements on four lines.
    static QString sample();
    // The sample formatted with `options`, or as written when the formatter refuses it.
    static QString preview(const FormatOptions& options);

    // Starts renaming the selected profile in its row; nothing for a built-in.
    void beginRename();
    // The id of the profile whose row is being renamed; empty when none.
    const QString& renaming() const { return m_renaming; }

    QTreeWidget* list() const { return m_list; }
    // The row of a profile; null when the list has none for the id.
    QTreeWidgetItem* row(const QString& id) const;
    // The rename field while renaming.
    QLineEdit* renameField() const;
    QToolButton* duplicateButton() const { return m_duplicate; }
    QToolButton* renameButton() const { return m_rename; }
    QToolButton* deleteButton() const { return m_delete; }
    QMenu* fileMenu() const { return m_fileMenu; }
    QLabel* builtInNote() const { return m_builtInNote; }
    QComboBox* keywordsMenu() const { return m_keywords; }
    QCheckBox* tabsSwitch() const { return m_tabs; }
    QSpinBox* indentStepper() const { return m_indent; }
    QSpinBox* widthStepper() const { return m_width; }
    QCheckBox* riverSwitch() const { return m_river; }
    QWidget* layoutGroup() const { return m_layoutGroup; }
    QComboBox* listsMenu() const { return m_lists; }
    QCheckBox* leadingCommasSwitch() const { return m_leadingCommas; }
    QCheckBox* singleItemSwitch() const { return m_singleItem; }
    QComboBox* conditionsMenu() const { return m_conditions; }
    QCheckBox* indentJoinsSwitch() const { return m_indentJoins; }
    QCheckBox* onNewLineSwitch() const { return m_onNewLine; }
    QCheckBox* clauseBodySwitch() const { return m_clauseBody; }
    QPlainTextEdit* previewText() const { return m_preview; }

private:
    QWidget* makeProfileColumn();
    QWidget* makeRulesColumn();
    void rebuildList();
    void showOptions();
    void editRules(const std::function<void(FormatRules&)>& change);
    void commitRename();

    FormatProfileStore& m_store;
    std::function<void()> m_onImport;
    std::function<void(const QString&)> m_onExport;
    QString m_renaming;
    QString m_draftName;

    QTreeWidget* m_list = nullptr;
    QToolButton* m_duplicate = nullptr;
    QToolButton* m_rename = nullptr;
    QToolButton* m_delete = nullptr;
    QMenu* m_fileMenu = nullptr;
    QLabel* m_builtInNote = nullptr;
    QComboBox* m_keywords = nullptr;
    QCheckBox* m_tabs = nullptr;
    QSpinBox* m_indent = nullptr;
    QSpinBox* m_width = nullptr;
    QCheckBox* m_river = nullptr;
    QWidget* m_layoutGroup = nullptr;
    QComboBox* m_lists = nullptr;
    QCheckBox* m_leadingCommas = nullptr;
    QCheckBox* m_singleItem = nullptr;
    QComboBox* m_conditions = nullptr;
    QCheckBox* m_indentJoins = nullptr;
    QCheckBox* m_onNewLine = nullptr;
    QCheckBox* m_clauseBody = nullptr;
    QPlainTextEdit* m_preview = nullptr;
};

} // namespace orvek
