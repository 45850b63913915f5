#pragma once
// The Keyboard tab of the settings: the base keymap, a search over the 40 commands by title,
// section or chord, a chord recorder per command with its remove and reset buttons, the chords two
// commands share, the outcome of the last recording, reset all, and the keymap file's import and
// export (callbacks of the window). Every change goes at once to the keymap store, which saves it;
// the pane keeps nothing but its search text and its outcome line, and redraws from the store.

#include "Keymaps/KeyChord.h"
#include "Keymaps/KeyCommand.h"

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace orvek {

class ChordRecorder;
class KeymapStore;

class KeyboardSettingsPane : public QWidget {
    Q_OBJECT
public:
    KeyboardSettingsPane(KeymapStore& store, std::function<void()> onImport, std::function<void()> onExport,
                         QWidget* parent = nullptr);

    // Applies a chord typed into a command's recorder, or the removal of its chord.
    void record(KeyCommand command, const std::optional<KeyChord>& chord);

    // The parts, for tests and grabs.
    QComboBox* presetPicker() const { return m_preset; }
    QLineEdit* search() const { return m_search; }
    QLabel* note() const { return m_note; }
    QLabel* sharedLine() const { return m_shared; }
    QLabel* message() const { return m_message; }
    QPushButton* resetAllButton() const { return m_resetAll; }
    QScrollArea* list() const { return m_scroll; }
    ChordRecorder* recorder(KeyCommand command) const;
    QToolButton* removeButton(KeyCommand command) const;
    QToolButton* resetButton(KeyCommand command) const;
    // The "changed" and "also …" marks of a row (hidden when the row has none).
    QLabel* changedMark(KeyCommand command) const;
    QLabel* alternatesMark(KeyCommand command) const;
    // The rows and section headers shown now, in order: sections as their names, rows as titles.
    QStringList shownLines() const;

private:
    struct Row {
        QWidget* widget = nullptr;
        QLabel* changed = nullptr;
        QLabel* also = nullptr;
        ChordRecorder* recorder = nullptr;
        QToolButton* remove = nullptr;
        QToolButton* reset = nullptr;
    };
    void buildList();
    QWidget* makeRow(KeyCommand command, QWidget* parent);
    // Everything drawn from the store.
    void refresh();
    // The rows the search lets through.
    void filter();
    void setMessage(std::optional<QString> text);
    void restyle();

    KeymapStore& m_store;
    std::function<void()> m_onImport;
    std::function<void()> m_onExport;
    QComboBox* m_preset = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_note = nullptr;
    QWidget* m_sharedRow = nullptr;
    QLabel* m_sharedIcon = nullptr;
    QLabel* m_shared = nullptr;
    QLabel* m_message = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_resetAll = nullptr;
    std::map<KeyCommand, Row> m_rows;
    std::map<KeyCommandCategory, QLabel*> m_sections;

protected:
    void changeEvent(QEvent* event) override;
};

} // namespace orvek
