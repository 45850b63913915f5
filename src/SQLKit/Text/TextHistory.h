#pragma once
// An undo history of a text kept beside an editor's own, for the times the editor's own cannot be
// used: Scintilla places the caret after every undo, laying the caret's whole line out to do so,
// which takes seconds on a line of millions of characters. Each change is kept with the units it
// took out and put in, so a step is taken back (or made again) by replacing text, which needs no
// layout. Steps are made of the changes recorded between open and close (a change outside any is a
// step of its own); typing and deleting character by character join the step before them, as in
// the editor, while they continue one another. The history also tells whether the text is as saved
// by where it stands: the editor's own history, which sees every replacement as a new edit, no
// longer can.

#include "SQLKit/Text/TextRange.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvek {

// One replacement: `removed` taken out at `at`, then `inserted` put in there.
struct TextChange {
    qsizetype at = 0;
    QString removed;
    QString inserted;
    bool operator==(const TextChange&) const = default;
};

class TextHistory {
public:
    // How a step came about: steps of the same kind that continue one another join.
    enum class Kind { other, typing, deletingBack, deletingForward };

    // `atSaved`: whether the text as it is now is the saved one.
    explicit TextHistory(bool atSaved)
        : m_saved(atSaved ? std::optional<size_t>(0) : std::nullopt) {}

    // Brackets the changes of one step; nested brackets belong to the outermost. `selection` is
    // the selection before the step, shown again when it is taken back.
    void open(Kind kind, std::optional<TextRange> selection = std::nullopt);
    // The selection after the step, shown again when it is made again.
    void close(std::optional<TextRange> selection = std::nullopt);
    // A change the text has just taken. Dropped while a step is replayed.
    void record(TextChange change);

    // The changes that take a step back or make it again, in the order to make them, and the
    // selection to show after them.
    struct Replay {
        std::vector<TextChange> changes;
        TextRange selection;
    };
    bool canUndo() const { return m_index > 0; }
    bool canRedo() const { return m_index < m_steps.size(); }
    // Moves back (or on) one step; the text must then be made what the replay says, during which
    // the history takes no changes (replaying()).
    std::optional<Replay> undo();
    std::optional<Replay> redo();
    void replayed() { m_replaying = false; }
    bool replaying() const { return m_replaying; }
    // Whether a step was ever taken back or made again here: the editor's own history then holds
    // those replacements as edits of their own.
    bool stepped() const { return m_stepped; }
    bool isEmpty() const { return m_steps.empty(); }

    // The text as it is now is the saved one.
    void setSaved() { m_saved = m_index; }
    bool atSaved() const { return m_saved && *m_saved == m_index; }

private:
    struct Step {
        Kind kind = Kind::other;
        std::vector<TextChange> changes;
        std::optional<TextRange> before;
        std::optional<TextRange> after;
    };
    // Whether `change` continues the last change of the last step, as a step of `kind` would.
    bool continues(const TextChange& change) const;
    void newStep(Kind kind, std::optional<TextRange> before);

    std::vector<Step> m_steps;
    size_t m_index = 0; // steps before it are made, those from it on taken back
    std::optional<size_t> m_saved;
    int m_depth = 0;
    Kind m_openKind = Kind::other;
    std::optional<TextRange> m_openSelection;
    bool m_stepStarted = false; // whether the open bracket has a step of its own yet
    bool m_replaying = false;
    bool m_stepped = false;
};

} // namespace orvek
