#pragma once
// What an editor asks of the window it is in: the user's keymap, what completion draws on, the
// window's context-menu groups, the schema the assists read and the window's clock. An editor
// without services of the window's has no keymap, the built-in snippets, no extra menu groups and no
// schema: what each default here gives. The clock has no default: every window names its own.

#include "Keymaps/Keymap.h"
#include "SQLKit/Schema/SchemaSnapshot.h"
#include "SQLKit/Snippets/Snippets.h"

#include <QDateTime>

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace orvek {

// A context-menu entry supplied from outside the editor.
struct EditorMenuItem {
    QString title;
    std::optional<QString> key; // the chord's text form, shown beside the title
    std::function<void()> action;
};

// What completion draws on: the schema and the snippets.
struct EditorCompletionContext {
    std::optional<SchemaSnapshot> schema;
    std::vector<Snippet> snippets;
};

class SQLEditorServices {
public:
    virtual ~SQLEditorServices() = default;

    virtual Keymap keymap() const { return Keymap{}; }
    virtual EditorCompletionContext completionContext() const {
        return EditorCompletionContext{std::nullopt, Snippets::builtIn()};
    }
    // The groups the window adds to the context menu; `word` is the name clicked, if any.
    virtual std::vector<std::vector<EditorMenuItem>>
    contextMenuExtras(const std::optional<QString>& word) const {
        (void)word;
        return {};
    }
    virtual std::optional<SchemaSnapshot> schemaContext() const { return std::nullopt; }
    // The time snippets are stamped with: the window's clock.
    virtual QDateTime now() const = 0;
};

// An editor outside any window: the defaults above, and no clock, so a snippet's date and time
// fields stay empty there rather than read a clock no window gave.
class WindowlessEditorServices final : public SQLEditorServices {
public:
    QDateTime now() const override { return {}; }
};

} // namespace orvek
